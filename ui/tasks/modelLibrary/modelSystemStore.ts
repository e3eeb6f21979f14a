// The model-person generator's own slice: the result list, kept under "amq_model_system_state" as {tasks}.
// Every change goes through `setModelSystemTasks`, which merges the list into the stored object (read again
// before each write) in its stored form; the page reload's reset removes the key after it has been read.
import { create } from 'zustand';
import { localStore } from '@core/session/storage';
import { STATE_KEY, storedTasks, type ModelPersonTask } from './modelPerson';

function readStored(): Record<string, unknown> {
  try {
    const value = JSON.parse(localStore.get(STATE_KEY) ?? 'null');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

function readTasks(): ModelPersonTask[] {
  const tasks = readStored().tasks;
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
