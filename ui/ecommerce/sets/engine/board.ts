// The board (the set the page shows) and the list of unfinished sets finished in the background.
import type { BackgroundSet, BackgroundSets, BoardState, SetBoard } from './types';

export function createBoard(persist?: (state: BoardState) => void): SetBoard {
  let state: BoardState = { tasks: [], groupId: null, generating: false, saving: false };
  const listeners = new Set<() => void>();
  const emit = (tasksChanged: boolean) => {
    if (tasksChanged && persist) {
      try {
        persist(state);
      } catch {
        // storage errors are ignored
      }
    }
    for (const l of [...listeners]) l();
  };
  return {
    get: () => state,
    set(patch) {
      state = { ...state, ...patch };
      emit('tasks' in patch || 'groupId' in patch || 'title' in patch);
    },
    update(fn) {
      state = { ...state, tasks: fn(state.tasks) };
      emit(true);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The background list, with the setter that drops every set once all its positions are done. */
export function createBackground(): {
  background: BackgroundSets;
  setBackground: (fn: (list: BackgroundSet[]) => BackgroundSet[]) => void;
} {
  let backgroundList: BackgroundSet[] = [];
  const backgroundListeners = new Set<() => void>();
  const setBackground = (fn: (list: BackgroundSet[]) => BackgroundSet[]) => {
    backgroundList = fn(backgroundList).filter((b) => b.done < b.total);
    for (const l of [...backgroundListeners]) l();
  };
  const background: BackgroundSets = {
    get: () => backgroundList,
    subscribe(listener) {
      backgroundListeners.add(listener);
      return () => backgroundListeners.delete(listener);
    },
  };
  return { background, setBackground };
}
