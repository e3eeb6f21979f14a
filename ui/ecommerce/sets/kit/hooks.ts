// Hooks of the set pages: the board of a set engine, the display addresses of saved versions, and the
// prompt-box draft that is applied after a pause, on blur, on Ctrl/Cmd+Enter or when another item is chosen.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { isDesktopShell } from '@core/host';
import { readFile } from '@core/shop/projectFs';
import { getLocalFileUrl } from '@media/fileSystem';
import type { BoardState, SetBoard, SetPositionTask } from '../setEngine';
import { relativeSubPath } from '../setLayoutPlan';

export function useBoard(board: SetBoard): BoardState {
  return useSyncExternalStore(board.subscribe, board.get, board.get);
}

const bytesType = (b: Uint8Array) => (b[0] === 137 && b[1] === 80 ? 'image/png' : 'image/jpeg');

/**
 * The display address of each version with a local path, computed once per position and version: the
 * loopback address in the desktop host, else a blob address of the file read from the shop folder. A
 * failure keeps an empty address.
 */
export function useDisplayUrls(
  tasks: readonly SetPositionTask[],
  rootPath: string,
  galleryDir: string,
): [Record<string, string>, (patch: Record<string, string> | null, drop?: string[]) => void] {
  const [urls, setUrls] = useState<Record<string, string>>({});
  const asked = useRef(new Set<string>());
  const change = useCallback((patch: Record<string, string> | null, drop: string[] = []) => {
    if (patch === null) {
      asked.current.clear();
      setUrls({});
      return;
    }
    for (const k of drop) asked.current.delete(k);
    setUrls((u) => {
      const next = { ...u, ...patch };
      for (const k of drop) delete next[k];
      return next;
    });
    for (const k of Object.keys(patch)) asked.current.add(k);
  }, []);
  useEffect(() => {
    for (const t of tasks) {
      const v = t.versions[t.currentVersion];
      const key = `${t.positionId}-${t.currentVersion}`;
      if (!v?.localPath || asked.current.has(key)) continue;
      asked.current.add(key);
      const path = v.localPath;
      void (async () => {
        let url = '';
        try {
          if (isDesktopShell()) url = await getLocalFileUrl(path);
          else {
            const sub = relativeSubPath(path.slice(0, path.lastIndexOf('/')), rootPath);
            const name = path.slice(path.lastIndexOf('/') + 1);
            const bytes = await readFile(rootPath, sub || `gallery/${galleryDir}`, name);
            url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: bytesType(bytes) }));
          }
        } catch {
          url = '';
        }
        setUrls((u) => ({ ...u, [key]: url }));
      })();
    }
  }, [tasks, rootPath, galleryDir]);
  return [urls, change];
}

/** A text draft applied 500 ms after the last keystroke (or at once through `flush`). */
export function useDraft(value: string, apply: (text: string) => void, delayMs = 500) {
  const [state, setState] = useState({ draft: value, dirty: false, seen: value });
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ draft: value, apply, dirty: false });
  useLayoutEffect(() => {
    latest.current.apply = apply;
  });
  // A new value from outside replaces an untouched draft.
  if (state.seen !== value) setState((s) => ({ ...s, seen: value, draft: s.dirty ? s.draft : value }));
  const flush = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (!latest.current.dirty) return;
    latest.current.dirty = false;
    setState((s) => ({ ...s, dirty: false }));
    latest.current.apply(latest.current.draft);
  }, []);
  const type = useCallback(
    (text: string) => {
      latest.current.draft = text;
      latest.current.dirty = true;
      setState((s) => ({ ...s, draft: text, dirty: true }));
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(flush, delayMs);
    },
    [flush, delayMs],
  );
  const reset = useCallback((text: string) => {
    if (timer.current) clearTimeout(timer.current);
    latest.current.dirty = false;
    latest.current.draft = text;
    setState((s) => ({ ...s, draft: text, dirty: false }));
  }, []);
  useEffect(() => () => flush(), [flush]);
  return { draft: state.draft, type, flush, reset };
}
