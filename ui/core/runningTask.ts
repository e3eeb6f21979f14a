// The running-task record that the interface keeps while it waits for a service task (persisted by the
// store under `amq_running_tasks`). The task runtime builds on these types.

/** Client task statuses; "unconfirmed" marks a submission whose reply was lost. */
export type ClientTaskStatus =
  'pending' | 'queued' | 'running' | 'success' | 'failed' | 'cancelled' | 'unconfirmed' | 'draft';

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
