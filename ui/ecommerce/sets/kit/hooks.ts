// Hooks of the set pages: the board of a set engine, the display addresses of saved versions, the
// prompt-box draft that is applied after a pause, on blur, on Ctrl/Cmd+Enter or when another item is chosen,
// the saved-sets dialog, the set named by the address, the engine's notices, other instances of the page
// and the page's stored state.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useSearchParams } from 'react-router-dom';
import { isDesktopShell } from '@core/host';
import { readFile } from '@core/shop/projectFs';
import { getLocalFileUrl } from '@media/fileSystem';
import { showToast } from '@core/tasks/taskToast';
import { isSafeGroupId, type BoardState, type SetBoard, type SetPositionTask } from '../setEngine';
import { relativeSubPath } from '../setLayoutPlan';
import type { HistoryDialogProps } from './SetDialogs';
import { restoredTasks, storableTasks } from './setPageState';
import { scanSetHistory, type HistoryEntry } from './setHistory';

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

/** The state of the saved-sets dialog: opened by `open`, which lists the sets of `folders`. */
export interface SetHistory {
  open: () => Promise<void>;
  /** Closes the dialog and forgets the listed sets. */
  reset: () => void;
  /** The props of its HistoryDialog but the chosen entry's `onLoad`. */
  dialog: Omit<HistoryDialogProps, 'onLoad'>;
}

/**
 * The saved sets of the shop folder's `folders`: none without a shop folder, or, with `noShopWarning`, that
 * warning in place of the dialog.
 */
export function useSetHistory(
  rootPath: string,
  folders: readonly string[],
  noShopWarning?: string,
): SetHistory {
  const [state, setState] = useState<{
    open: boolean;
    loading: boolean;
    failed: boolean;
    entries: HistoryEntry[];
  }>({ open: false, loading: false, failed: false, entries: [] });
  const open = async () => {
    if (!rootPath && noShopWarning) return void showToast('warning', noShopWarning);
    setState({ open: true, loading: true, failed: false, entries: [] });
    try {
      const entries = rootPath ? await scanSetHistory(rootPath, folders) : [];
      setState({ open: true, loading: false, failed: false, entries });
    } catch {
      setState({ open: true, loading: false, failed: true, entries: [] });
    }
  };
  return {
    open,
    reset: () => setState({ open: false, loading: false, failed: false, entries: [] }),
    dialog: { ...state, onClose: () => setState((h) => ({ ...h, open: false })) },
  };
}

/**
 * Loads the set the address names ("?loadSet=<id>") once a shop folder is open: only the first id the page
 * sees, or each new one with `everyId`. An unsafe id shows `invalidText` instead.
 */
export function useSetFromAddress(
  rootPath: string,
  load: (id: string) => void,
  invalidText: string,
  everyId = false,
): void {
  const [search] = useSearchParams();
  const seen = useRef(new Set<string>());
  const latest = useRef(load);
  useLayoutEffect(() => {
    latest.current = load;
  });
  useEffect(() => {
    const id = search.get('loadSet');
    if (!id || !rootPath || (everyId ? seen.current.has(id) : seen.current.size > 0)) return;
    seen.current.add(id);
    if (!isSafeGroupId(id)) return void showToast('error', invalidText);
    latest.current(id);
  }, [search, rootPath, invalidText, everyId]);
}

/** Opens the insufficient-points notice when the page's engine posts `eventName`. */
export function usePointsEvent(eventName: string, onPoints: () => void): void {
  const latest = useRef(onPoints);
  useLayoutEffect(() => {
    latest.current = onPoints;
  });
  useEffect(() => {
    const on = () => latest.current();
    window.addEventListener(eventName, on);
    return () => window.removeEventListener(eventName, on);
  }, [eventName]);
}

export interface SharedBoardEvents {
  /** Posted lists of other instances (none: the page has no other instances to follow). */
  sourceId?: string;
  stateEvent?: string;
  finalizedEvent: string;
  storedTasks: () => unknown[];
  /** The end of a run shows the stored tasks even over a shown list (default: only on an empty board). */
  finalOverShown?: boolean;
}

/**
 * Keeps the board in step with other instances of the page: their posted tasks (`stateEvent`, not from
 * `sourceId`) replace different ones, and the end of a run (`finalizedEvent`) shows the stored tasks. A page
 * without events (`undefined`) has no other instances to follow.
 */
export function useSharedBoard(board: SetBoard, events: SharedBoardEvents | undefined): void {
  const { sourceId, stateEvent, finalizedEvent, storedTasks, finalOverShown } = events ?? {};
  useEffect(() => {
    if (!finalizedEvent || !storedTasks) return;
    const onState = (e: Event) => {
      const d = (e as CustomEvent<{ sourceId?: string; tasks?: SetPositionTask[] }>).detail;
      if (!d || d.sourceId === sourceId || !Array.isArray(d.tasks)) return;
      if (JSON.stringify(storableTasks(board.get().tasks)) !== JSON.stringify(d.tasks))
        board.set({ tasks: restoredTasks(d.tasks) });
    };
    const onFinal = () => {
      const stored = restoredTasks(storedTasks());
      if (stored.length && (finalOverShown || board.get().tasks.length === 0)) board.set({ tasks: stored });
    };
    if (stateEvent) window.addEventListener(stateEvent, onState);
    window.addEventListener(finalizedEvent, onFinal);
    return () => {
      if (stateEvent) window.removeEventListener(stateEvent, onState);
      window.removeEventListener(finalizedEvent, onFinal);
    };
  }, [board, sourceId, stateEvent, finalizedEvent, storedTasks, finalOverShown]);
}

/**
 * The page's stored state: `write` gets the latest `state` `delayMs` (2 s) after the last change of
 * `changes`, and when the page goes; the returned function writes it at once.
 */
export function useStoredState<T>(
  state: T,
  write: (state: T) => void,
  changes: readonly unknown[],
  delayMs = 2000,
): () => void {
  const latest = useRef({ state, write });
  useLayoutEffect(() => {
    latest.current = { state, write };
  });
  const persist = useCallback(() => latest.current.write(latest.current.state), []);
  useEffect(() => {
    const t = setTimeout(persist, delayMs);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `changes` lists what the state is made of
  }, [...changes, persist, delayMs]);
  useEffect(() => () => persist(), [persist]);
  return persist;
}
