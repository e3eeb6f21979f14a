// The result list of a page that keeps one card per task (fusion, buyer show, white background, try-on): the
// list lives in a small store of the page's feature, mirrored into local storage under the feature's key
// as {tasks} in its stored form; every queued or running task is bound to the global task sync, so a
// result that arrives while the page is away is handled when it comes back; a finished result is saved
// once and shown from its saved file. Removing a card only removes it from the list.
import { useEffect, useRef } from 'react';
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { localStore } from '@core/session/storage';
import type { RunningTask } from '@core/tasks/runningTask';
import { ledgerKeyOf } from '@core/tasks/ledgerStorage';
import { useStore } from '@core/session/store';
import { findLedgerTask, isTaskSaved, savedPathsOf, useSaveClaims } from '@core/tasks/taskLedger';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';

export const UNSAVED_TEXT = '生成成功，未自动保存';
export const REMOVED_TEXT = '已从显示区移除';

export interface ListTask {
  status?: string;
  taskId?: string | number;
  prompt?: string;
}

/** A card of one drawing task whose picture is saved into the page's folder as it arrives. */
export type SavedResultTask = {
  id: string;
  prompt: string;
  status: 'queued' | 'running' | 'success' | 'failed';
  taskId?: string | number;
  imageUrl?: string;
  localPath?: string;
  savedAt?: string;
  error?: string;
};

export type TaskListUpdate<T> = T[] | ((current: T[]) => T[]);

export interface TaskListSlice<T> {
  tasks: T[];
  /** Replaces the list, or maps the current one (updates of different entries never overwrite each other). */
  setTasks(next: TaskListUpdate<T>): void;
  /** Changes the entry with this id (a patch or a function of the entry). */
  updateTask(id: string, patch: Partial<T> | ((task: T) => T)): void;
  /** Takes the entry out of the list (its files stay). */
  removeTask(id: string): void;
  clearTasks(): void;
}

export interface TaskListStoreOptions<T> {
  storageKey: string;
  idOf: (task: T) => string;
  /** The form a list is stored in (blob addresses dropped, for example); the list itself as it is by default. */
  stored?: (tasks: T[]) => T[];
  /** Rules applied to the stored list when it is read. */
  loaded?: (tasks: T[]) => T[];
}

function readStored(key: string): Record<string, unknown> {
  const value = localStore.getJson(key);
  return value && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

/** A feature's list store; each write merges {tasks} into the object stored under its key (read again first). */
export function createTaskListStore<T>(
  options: TaskListStoreOptions<T>,
): UseBoundStore<StoreApi<TaskListSlice<T>>> {
  const { storageKey, idOf } = options;
  const stored = options.stored ?? ((t: T[]) => t);
  const readTasks = (): T[] => {
    const tasks = readStored(storageKey).tasks;
    const list = Array.isArray(tasks) ? (tasks.filter((t) => t && typeof t === 'object') as T[]) : [];
    return options.loaded ? options.loaded(list) : list;
  };
  return create<TaskListSlice<T>>((set, get) => {
    const write = (tasks: T[]) => {
      set({ tasks });
      localStore.set(storageKey, JSON.stringify({ ...readStored(storageKey), tasks: stored(tasks) }));
    };
    return {
      tasks: readTasks(),
      setTasks(next) {
        write(typeof next === 'function' ? next(get().tasks) : next);
      },
      updateTask(id, patch) {
        write(
          get().tasks.map((t) =>
            idOf(t) === id ? (typeof patch === 'function' ? patch(t) : { ...t, ...patch }) : t,
          ),
        );
      },
      removeTask(id) {
        write(get().tasks.filter((t) => idOf(t) !== id));
      },
      clearTasks() {
        set({ tasks: [] });
        localStore.remove(storageKey);
      },
    };
  });
}

/** `n` random characters of 0-9 and a-z: the tail that keeps ids made in the same millisecond apart. */
export function randomBase36(n: number): string {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

/** The id of a list entry made from a gallery picture sent to the page. */
export const galleryEntryId = (now = Date.now()) => `edit-${now}-${randomBase36(4)}`;

/** A stored list's tasks with every in-memory (blob:) result address emptied. */
export const withoutBlobImages = <T extends { imageUrl?: string }>(tasks: T[]): T[] =>
  tasks.map((t) => (t.imageUrl?.startsWith('blob:') ? { ...t, imageUrl: '' } : t));

/** The picture of a finished task: its first address, else its first Base64 result as a PNG data URL. */
export function resultImageOf(task: RunningTask | undefined): string | undefined {
  const data = task?.resultData;
  const url = data?.imageUrls?.find((u) => typeof u === 'string' && u !== '') ?? task?.resultUrl;
  if (url) return url;
  const b64 = data?.base64Data?.find((b) => typeof b === 'string' && b !== '');
  if (!b64) return undefined;
  return 'data:image/png;base64,' + b64.replace(/^data:[^,]*,/, '');
}

export const isWaiting = (task: ListTask) => task.status === 'queued' || task.status === 'running';

export interface TaskListSyncOptions<T extends ListTask> {
  tasks: readonly T[];
  idOf: (task: T) => string;
  /** The number the bound running task carries ("WBG-" + task id, for example). */
  taskNo: (taskId: string | number) => string;
  taskType: string;
  /** Called once per finished task with the list entry as it is then. */
  onSuccess: (task: T, running: RunningTask) => void | Promise<void>;
  onFail: (task: T, running: RunningTask) => void;
}

/**
 * Binds every queued or running entry that has a task id (once per task id while the page is shown); the
 * handlers get the entry of the current list, or nothing happens when it has left the list meanwhile.
 * The page claims the save of every bound task while it is shown (the task ledger's runtime saves what is
 * left when it goes), so its handler saves through the ledger's gate exactly once. A task whose entry
 * leaves the list (a newer batch took the list's place, a retry gave the entry a new task, the card was
 * removed) is no longer the page's: its claim ends, and the runtime saves its result when it finishes.
 */
export function useTaskListSync<T extends ListTask>(options: TaskListSyncOptions<T>): void {
  const { bind, unbind } = useGlobalTaskSync();
  const claims = useSaveClaims();
  const latest = useRef(options);
  const bound = useRef(new Set<string>());
  useEffect(() => {
    latest.current = options;
  });
  // The sync's bindings and the claims end with the effects (an unmount, or React running the effects
  // again on a kept component, as its strict mode does): what was bound is then bound and claimed anew.
  useEffect(() => {
    const set = bound.current;
    return () => set.clear();
  }, []);
  useEffect(() => {
    const current = (taskId: string) => latest.current.tasks.find((t) => String(t.taskId) === taskId);
    // Compared by ledger record: an entry may carry either id of a task the ledger adopted for a placeholder.
    const recordOf = (taskId: string) => {
      const record = findLedgerTask(taskId);
      return record ? ledgerKeyOf(record) : taskId;
    };
    const listed = new Set(
      options.tasks.filter((t) => t.taskId !== undefined).map((t) => recordOf(String(t.taskId))),
    );
    for (const taskId of [...bound.current]) {
      if (listed.has(recordOf(taskId))) continue;
      bound.current.delete(taskId);
      unbind(taskId);
      claims.release(taskId);
    }
    for (const task of options.tasks) {
      if (!isWaiting(task) || task.taskId === undefined || task.taskId === null || task.taskId === '')
        continue;
      const taskId = String(task.taskId);
      if (bound.current.has(taskId)) continue;
      bound.current.add(taskId);
      claims.claim(task.taskId);
      bind(task.taskId, {
        taskNo: options.taskNo(task.taskId),
        taskType: options.taskType,
        prompt: task.prompt ?? '',
        onSuccess: (running) => {
          const entry = current(taskId);
          if (entry) void latest.current.onSuccess(entry, running);
        },
        onFail: (running) => {
          const entry = current(taskId);
          if (entry) latest.current.onFail(entry, running);
        },
      });
    }
  }, [options.tasks, bind, unbind, claims]); // eslint-disable-line react-hooks/exhaustive-deps
}

/**
 * Finished entries shown as unsaved whose result the task ledger saved later (the runtime's next try after
 * the page's save failed, or a save that a reload cut short in the page's earlier document): each takes the
 * saved file's path, once the ledger has it.
 */
export function useLaterSaves<T extends ListTask>(
  tasks: readonly T[],
  unsaved: (task: T) => boolean,
  take: (task: T, path: string) => void,
): void {
  const latest = useRef({ tasks, unsaved, take });
  useEffect(() => {
    latest.current = { tasks, unsaved, take };
  });
  useEffect(() => {
    const look = () => {
      const { tasks: list, unsaved: isUnsaved, take: onSaved } = latest.current;
      for (const task of list) {
        if (task.status !== 'success' || task.taskId === undefined || task.taskId === null) continue;
        if (!isUnsaved(task) || !isTaskSaved(task.taskId)) continue;
        const path = savedPathsOf(findLedgerTask(task.taskId))[0];
        if (path) onSaved(task, path);
      }
    };
    look();
    return useStore.subscribe((s, prev) => {
      if (s.runningTasks !== prev.runningTasks) look();
    });
  }, [tasks]);
}

/** Runs one save per key at a time: a second result of the same task while one is saving is ignored. */
export function createSaveOnce(): (key: string, save: () => Promise<void>) => Promise<void> {
  const running = new Set<string>();
  return async (key, save) => {
    if (running.has(key)) return;
    running.add(key);
    try {
      await save();
    } finally {
      running.delete(key);
    }
  };
}
