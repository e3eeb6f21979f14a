// What the try-on page keeps in memory for the application's run (across page changes, not a reload): the
// folder-batch switch, the folder path, the per-file switches, the running batch with its progress and its
// stop, and the pending analysis task.
import { create } from 'zustand';
import type { BatchProgress } from './folderBatch';

export interface BatchRunProgress extends BatchProgress {
  phase: 'dna' | 'submit';
}

export interface TryonSession {
  folderBatch: boolean;
  folderPath: string;
  /** Per file name: whether the file is submitted (all on after each scan). */
  enabled: Record<string, boolean>;
  running: boolean;
  stopping: boolean;
  progress: BatchRunProgress | null;
  cancel: (() => void) | null;
  pendingAnalysisId: string | number | null;
  /** What a batch cut by a reload submitted and saved, and what not (shown until the page reset). */
  cutNote: string;
  set(patch: Partial<Omit<TryonSession, 'set' | 'reset'>>): void;
  reset(): void;
}

const INITIAL = {
  folderBatch: false,
  folderPath: '',
  enabled: {} as Record<string, boolean>,
  running: false,
  stopping: false,
  progress: null,
  cancel: null,
  pendingAnalysisId: null,
  cutNote: '',
};

export const useTryonSession = create<TryonSession>((set) => ({
  ...INITIAL,
  set: (patch) => set(patch),
  reset: () => set({ ...INITIAL, enabled: {} }),
}));
