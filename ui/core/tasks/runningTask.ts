// The interface's vocabulary of tasks: client statuses, the running-task record that the interface keeps
// while it waits for a service task (persisted by the store under `amq_running_tasks`) and the service's
// task record as the interface reads it.

/** Every status a task record can carry on the client side. */
export type TaskStatus =
  'pending' | 'queued' | 'running' | 'success' | 'failed' | 'cancelled' | 'unconfirmed' | 'draft';

/** Client task statuses; "unconfirmed" marks a submission whose reply was lost. */
export type ClientTaskStatus = TaskStatus;

/** The statuses a finished task has; nothing moves a task out of them except a new submission. */
export const TERMINAL_STATUSES: readonly string[] = ['success', 'failed', 'cancelled'];

export function isTerminalStatus(status: unknown): boolean {
  return typeof status === 'string' && TERMINAL_STATUSES.includes(status);
}

export interface RunningTaskResult {
  imageUrls?: string[];
  base64Data?: string[];
  analysis?: string;
  text?: string;
  directDownload?: boolean;
  saved?: boolean;
  savedPaths?: string[];
  savedPath?: string;
  [extra: string]: unknown;
}

export interface RunningTask {
  id: number | string;
  taskNo?: string;
  taskType?: string;
  status?: ClientTaskStatus | string;
  prompt?: string;
  submittedAt?: number;
  pointsConsumed?: number;
  errorMessage?: string;
  resultUrl?: string;
  resultData?: RunningTaskResult;
  processingStartedAt?: number;
  completedAt?: number;
  timedout?: boolean;
  reconciledFrom?: string;
  [extra: string]: unknown;
}

/** The service's task, after `normalizeTaskRecord`. */
export interface TaskRecord {
  id: number;
  taskType?: string;
  status: ClientTaskStatus | string;
  prompt?: string;
  params?: Record<string, unknown> | string;
  resultLocalPaths: string[];
  resultBase64?: string[];
  directDownload?: boolean;
  errorMessage?: string;
  createdAt?: string;
  finishedAt?: string;
  [extra: string]: unknown;
}

/**
 * Largest amount of Base64 result text (in characters) that the persisted running-task list keeps. Local
 * storage holds a few megabytes per origin; results beyond this stay in memory only.
 */
export const PERSISTED_BASE64_BUDGET = 1_000_000;

/**
 * The copy of the running-task list that is written to local storage: Base64 results of saved tasks are left
 * out (the shop folder holds them), and unsaved ones are kept, newest task first, only within
 * PERSISTED_BASE64_BUDGET characters. The in-memory list is not changed.
 */
export function toPersistedRunningTasks(list: RunningTask[]): RunningTask[] {
  let budget = PERSISTED_BASE64_BUDGET;
  const keep = new Set<number>();
  for (let i = list.length - 1; i >= 0; i--) {
    const data = list[i]?.resultData;
    if (!data || !Array.isArray(data.base64Data) || data.base64Data.length === 0) continue;
    if (data.saved === true || (Array.isArray(data.savedPaths) && data.savedPaths.length > 0)) continue;
    const size = data.base64Data.reduce((n, s) => n + (typeof s === 'string' ? s.length : 0), 0);
    if (size <= budget) {
      budget -= size;
      keep.add(i);
    }
  }
  return list.map((t, i) => {
    const data = t?.resultData;
    if (!data || !Array.isArray(data.base64Data) || data.base64Data.length === 0 || keep.has(i)) return t;
    const { base64Data: _dropped, ...rest } = data;
    return { ...t, resultData: rest };
  });
}
