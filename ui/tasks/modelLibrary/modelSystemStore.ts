// The model-person generator's own slice: the result list, kept under "amq_model_system_state" as {tasks}.
// Every change goes through `setModelSystemTasks`, which merges the list into the stored object (read again
// before each write) in its stored form. The page reload's reset removes the key; a store made after it reads
// the list as the reset found it, so the entries of a reload mid-run are bound and saved again.
import { create } from 'zustand';
import { useStore } from '@core/session/store';
import { localStore } from '@core/session/storage';
import { takeReloadSnapshot } from '@core/shop/usePageMemory';
import { ROUTE, STATE_KEY, storedTasks, type ModelPersonTask } from './modelPerson';

export const RELOAD_UNFINISHED_TEXT = '提交未完成（页面已重载），请重新生成';

function readStored(): Record<string, unknown> {
  try {
    const value = JSON.parse(localStore.get(STATE_KEY) ?? 'null');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

/** The list as stored, else as a reload found it (this store is made when the page's code first loads). */
function readTasks(): ModelPersonTask[] {
  let stored = readStored();
  if (localStore.get(STATE_KEY) === null) {
    try {
      const kept = JSON.parse(takeReloadSnapshot(STATE_KEY) ?? 'null');
      if (kept && typeof kept === 'object' && !Array.isArray(kept)) stored = kept;
    } catch {
      // an unreadable copy counts as empty
    }
  }
  const tasks = stored.tasks;
  return Array.isArray(tasks) ? resumedEntries(tasks as ModelPersonTask[]) : [];
}

/** The ledger's task (its current id) that an entry's submission recorded, if it may still finish. */
function submittedTaskOfEntry(entryId: string): string | number | undefined {
  const task = useStore
    .getState()
    .runningTasks.find((r) => r.savePlan?.page === ROUTE && r.savePlan?.data?.entry === entryId);
  return task && task.status !== 'failed' && task.status !== 'cancelled' ? task.id : undefined;
}

/**
 * The list as a reload leaves it: an unfinished entry whose reply the reload cut waits on the task the
 * ledger recorded when its request went out; one without such a task failed (nothing was submitted).
 */
export function resumedEntries(
  tasks: ModelPersonTask[],
  submittedFor: (entryId: string) => string | number | undefined = submittedTaskOfEntry,
): ModelPersonTask[] {
  return tasks.map((t) => {
    const waiting = t.status === 'queued' || t.status === 'running';
    if (!waiting || (t.taskId !== undefined && t.taskId !== '')) return t;
    const taskId = submittedFor(t.id);
    return taskId !== undefined
      ? { ...t, status: 'running', taskId }
      : { ...t, status: 'failed', error: RELOAD_UNFINISHED_TEXT };
  });
}

interface ModelSystemSlice {
  tasks: ModelPersonTask[];
  /** Replaces the list, or maps the current one (updates of different entries never overwrite each other). */
  setModelSystemTasks(next: ModelPersonTask[] | ((current: ModelPersonTask[]) => ModelPersonTask[])): void;
  clearModelSystemTasks(): void;
}

export const useModelSystemStore = create<ModelSystemSlice>((set, get) => ({
  tasks: readTasks(),
  setModelSystemTasks(next) {
    const tasks = typeof next === 'function' ? next(get().tasks) : next;
    set({ tasks });
    localStore.set(STATE_KEY, JSON.stringify({ ...readStored(), tasks: storedTasks(tasks) }));
  },
  clearModelSystemTasks() {
    set({ tasks: [] });
    localStore.remove(STATE_KEY);
  },
}));

/** Changes one entry by id in the current list. */
export function updateModelTask(id: string, patch: Partial<ModelPersonTask>): void {
  useModelSystemStore
    .getState()
    .setModelSystemTasks((list) => list.map((t) => (t.id === id ? { ...t, ...patch } : t)));
}
