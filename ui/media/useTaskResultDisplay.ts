// The display addresses of finished tasks on result pages: a saved file's local address when the task
// has one, else the in-memory blob address the page made of the result. Blob addresses are remembered
// for the web view's life, shared by every page (keys namespace + ":" + task id), and released when their
// task is no longer finished or a newer one replaces them.
import { useCallback, useEffect, useRef, useState } from 'react';

export interface TaskLike {
  id?: string | number;
  taskId?: string | number;
  status?: string;
  [field: string]: unknown;
}

export interface TaskResultDisplayOptions<T extends TaskLike> {
  tasks: readonly T[];
  getLocalPath: (task: T) => string | null | undefined;
  resolveLocalUrl: (path: string, task: T) => string | Promise<string>;
  hasResult: (task: T) => boolean;
  namespace?: string;
}

export interface TaskResultDisplay<T extends TaskLike> {
  getTaskDisplayUrl: (task: T) => string;
  setBlobUrl: (taskId: string | number, bytes: BlobPart, type?: string) => string;
  cacheBlob: (taskId: string | number, url: string) => void;
}

/** Remembered addresses of every use of the hook, for the web view's life. */
const rememberedUrls = new Map<string, string>();

const isBlob = (url: string | undefined) => !!url && url.startsWith('blob:');
const revoke = (url: string | undefined) => {
  if (isBlob(url)) URL.revokeObjectURL(url!);
};
const idOf = (task: TaskLike) => String(task.id ?? task.taskId ?? '');

interface Shown {
  url: string;
  localPath: string;
}

export function useTaskResultDisplay<T extends TaskLike>(
  options: TaskResultDisplayOptions<T>,
): TaskResultDisplay<T> {
  const namespace = options.namespace ?? 'default';
  const key = useCallback((id: string | number) => `${namespace}:${String(id)}`, [namespace]);
  const [shown, setShown] = useState<Record<string, Shown>>({});
  const shownRef = useRef(shown);
  const latest = useRef(options);
  // The newest callbacks and shown addresses, for the effect below (it runs when the tasks change).
  useEffect(() => {
    latest.current = options;
    shownRef.current = shown;
  });

  useEffect(() => {
    let cancelled = false;
    const { tasks, getLocalPath, resolveLocalUrl, hasResult } = latest.current;
    const finished = tasks.filter((t) => t.status === 'success' && hasResult(t));
    const finishedIds = new Set(finished.map(idOf));
    void (async () => {
      const updates: Record<string, Shown> = {};
      for (const task of finished) {
        const id = idOf(task);
        const localPath = getLocalPath(task) || '';
        const current = shownRef.current[id];
        const blob = rememberedUrls.get(key(id));
        if (current) {
          if (!localPath && current.url === blob) continue;
          if (localPath && !isBlob(current.url)) continue;
          if (localPath && current.localPath === localPath) continue;
        }
        let url = blob ?? '';
        if (localPath) {
          try {
            url = await resolveLocalUrl(localPath, task);
          } catch (e) {
            console.warn('[useTaskResultDisplay] 本地图片 URL 解析失败，保留临时 blob 兜底:', e);
            url = blob ?? '';
          }
        }
        updates[id] = { url, localPath };
      }
      if (cancelled) return;
      // Blob addresses of tasks of this namespace that are no longer finished are released.
      const prefix = `${namespace}:`;
      for (const [k, url] of [...rememberedUrls]) {
        if (k.startsWith(prefix) && !finishedIds.has(k.slice(prefix.length))) {
          revoke(url);
          rememberedUrls.delete(k);
        }
      }
      setShown((prev) => {
        const next: Record<string, Shown> = {};
        for (const [id, entry] of Object.entries({ ...prev, ...updates }))
          if (finishedIds.has(id)) next[id] = entry;
        return next;
      });
    })();
    return () => {
      cancelled = true;
    };
  }, [options.tasks, key, namespace]);

  const getTaskDisplayUrl = useCallback(
    (task: T) => {
      const id = idOf(task);
      return shown[id]?.url || rememberedUrls.get(key(id)) || '';
    },
    [key, shown],
  );

  const setBlobUrl = useCallback(
    (taskId: string | number, bytes: BlobPart, type = 'image/png') => {
      const url = URL.createObjectURL(new Blob([bytes], { type }));
      const k = key(taskId);
      revoke(rememberedUrls.get(k));
      rememberedUrls.set(k, url);
      setShown((prev) => ({ ...prev, [String(taskId)]: { url, localPath: '' } }));
      return url;
    },
    [key],
  );

  const cacheBlob = useCallback(
    (taskId: string | number, url: string) => {
      const k = key(taskId);
      const previous = rememberedUrls.get(k);
      if (previous && previous !== url) revoke(previous);
      rememberedUrls.set(k, url);
    },
    [key],
  );

  return { getTaskDisplayUrl, setBlobUrl, cacheBlob };
}
