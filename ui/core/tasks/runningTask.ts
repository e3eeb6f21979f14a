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
  /**
   * When this client first knew the service's id (its reply, or its adoption): the service had created
   * the task by then, so a task this client submits later is created after it on the service's clock.
   */
  acceptedAt?: number;
  /** The task's key in the ledger (its first id); stays when the placeholder takes the service's id. */
  ledgerKey?: string;
  /** Where and how its result is saved (see taskLedger.ts). */
  savePlan?: SavePlan;
  /** The ledger's save state of the result; absent means not saved yet. */
  saveState?: SaveState;
  /** Shop paths an interrupted save was writing ("category/name"), checked after a reload. */
  saveTargets?: string[];
  /** Failed automatic saves so far. */
  saveAttempts?: number;
  [extra: string]: unknown;
}

/** A result's save in the ledger: being written, written (with paths), or given up after failures. */
export type SaveState = 'saving' | 'saved' | 'failed';

/** A text metadata value written into a saved PNG. */
export type PlanMetadata = Record<string, string | number | boolean | undefined | null>;

/**
 * What a submission records, before its request goes out, about saving its result: which saver handles
 * it (`kind`, registered by the room that owns the saver), which page submitted it, the shop root, the
 * folder, the naming inputs and the metadata. Small values only: never image bytes.
 */
export interface SavePlan {
  /** The saver: "gallery" (media library), "analysis-report", or a kind a higher room registers. */
  kind: string;
  /** The submitting page's key (its route), for the page to find its tasks again. */
  page?: string;
  /** The shop root at submission; the result goes there even if another shop is open later. */
  rootPath?: string;
  /** Gallery folder id (as `subDir` of the media library's saves). */
  folder?: string;
  /** Route whose gallery folder is used when no folder is named. */
  route?: string;
  /** Naming inputs of the saver (store name, set name, group prefix, page label, file name …). */
  naming?: Record<string, string | number | boolean | undefined | null>;
  /** Metadata written with the file (PNG text chunks for pictures). */
  metadata?: PlanMetadata;
  /** The set (group) the result belongs to and its slot there. */
  setId?: string;
  slot?: string | number;
  /** Position of a batch child among its siblings (0-based). */
  index?: number;
  /** Who saves while the page is mounted: "page" (the page claims it) or "runtime". */
  owner?: 'page' | 'runtime';
  /** Small saver-specific inputs (sizes, source addresses on disk, …). */
  data?: Record<string, unknown>;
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

/** Task types whose results the runtime saves into the gallery even when their submission named no plan. */
export const DEFAULT_GALLERY_TYPES: ReadonlySet<string> = new Set([
  'drawing',
  'all_power_drawing',
  'inpaint',
  'outpaint',
  'txt2img',
  'img2img',
]);

/** Whether the task's result is saved (by the ledger, or marked by its page, also with no paths). */
export function isResultSaved(task: RunningTask | undefined): boolean {
  if (!task) return false;
  if (task.saveState === 'saved') return true;
  const data = task.resultData;
  return !!data && (data.saved === true || (Array.isArray(data.savedPaths) && data.savedPaths.length > 0));
}

/** Whether somebody is still to save the task's result: finished, unsaved, with a plan (or a default one). */
export function needsSave(task: RunningTask): boolean {
  if (task.status !== 'success' || isResultSaved(task) || task.saveState === 'failed') return false;
  if (task.savePlan) return task.savePlan.kind !== 'none';
  const type = String(task.taskType ?? '');
  return DEFAULT_GALLERY_TYPES.has(type) || type === 'image_analysis';
}

/** A finished task with nothing left to do: only shown by the monitors, and pruned beyond the newest ones. */
export function isSettledTask(task: RunningTask): boolean {
  return isTerminalStatus(task.status) && !needsSave(task);
}

// The placeholders of this document whose submission request is still on its way: its reply (or its
// failure) settles them, so the reconciliation leaves them alone until then. A placeholder of an earlier
// document (cut by a reload) is never in here.
const inFlight = new Set<string>();

/** Marks a placeholder's submission request as out (`true`) or settled (`false`). */
export function setSubmissionInFlight(placeholderId: string, out: boolean): void {
  if (out) inFlight.add(placeholderId);
  else inFlight.delete(placeholderId);
}

/** Whether a placeholder's submission request is still on its way in this document. */
export const isSubmissionInFlight = (placeholderId: string): boolean => inFlight.has(placeholderId);
