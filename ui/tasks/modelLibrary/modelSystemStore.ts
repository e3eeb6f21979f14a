// The model-person generator's own slice: the result list, kept under "amq_model_system_state" as {tasks}.
// Every change goes through `setModelSystemTasks`, which merges the list into the stored object (read again
// before each write) in its stored form. The page reload's reset removes the key; a store made after it reads
// the list as the reset found it, so the entries of a reload mid-run are bound and saved again.
import { create } from 'zustand';
import { localStore } from '@core/session/storage';
import { takeReloadSnapshot } from '@core/shop/usePageMemory';
import { STATE_KEY, storedTasks, type ModelPersonTask } from './modelPerson';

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
  return Array.isArray(tasks) ? (tasks as ModelPersonTask[]) : [];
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
