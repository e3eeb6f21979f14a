// Task records as the service reports them: the one status mapping, the record normalisers and the task
// calls over the service's task endpoints, each reply read into its record.
import * as tasksApi from '@core/service/api/tasks';
import type { TaskRecord } from './runningTask';

export type { TaskRecord } from './runningTask';

/**
 * The one mapping by which every status the service reports is read: pending and queued → queued,
 * processing and running → running, success and completed → success, failed and error → failed,
 * cancelled stays, anything else → queued.
 */
export function normalizeTaskStatus(
  status: unknown,
): 'queued' | 'running' | 'success' | 'failed' | 'cancelled' {
  const s = typeof status === 'string' ? status.toLowerCase() : '';
  switch (s) {
    case 'processing':
    case 'running':
      return 'running';
    case 'success':
    case 'completed':
      return 'success';
    case 'failed':
    case 'error':
      return 'failed';
    case 'cancelled':
      return 'cancelled';
    default:
      return 'queued';
  }
}

function nonEmptyTexts(list: unknown[]): string[] {
  return list.filter((v) => v !== undefined && v !== null && v !== '').map((v) => String(v));
}

/** Result paths in any of the service's forms (list, JSON text of a list, one text) as a list of texts. */
export function normalizeResultPaths(value: unknown): string[] {
  if (value === undefined || value === null) return [];
  if (Array.isArray(value)) return nonEmptyTexts(value);
  if (typeof value === 'string') {
    try {
      const parsed = JSON.parse(value);
      if (Array.isArray(parsed)) return nonEmptyTexts(parsed);
    } catch {
      // Not JSON: a single path.
    }
    return [value];
  }
  return [];
}

/** Base64 results: a list keeps its non-empty entries, one text becomes a list of one, none stays absent. */
export function normalizeBase64List(value: unknown): string[] | undefined {
  if (Array.isArray(value)) return value.filter((v) => typeof v === 'string' && v !== '') as string[];
  if (typeof value === 'string' && value !== '') return [value];
  return undefined;
}

function isBlank(v: unknown): boolean {
  return typeof v !== 'string' || v.trim() === '';
}

/** A copy of a service task record with the client status, result paths as a list, and a prompt from params. */
export function normalizeTaskRecord(record: any): TaskRecord {
  const rec: any = { ...(record ?? {}) };
  rec.status = normalizeTaskStatus(rec.status);
  rec.resultLocalPaths = normalizeResultPaths(rec.resultLocalPaths ?? rec.result_local_paths);
  if (isBlank(rec.prompt) && rec.params !== undefined && rec.params !== null) {
    let params: any = rec.params;
    if (typeof params === 'string') {
      try {
        params = JSON.parse(params);
      } catch {
        return rec as TaskRecord;
      }
    }
    if (params && typeof params === 'object' && !isBlank(params.prompt)) rec.prompt = params.prompt;
  }
  return rec as TaskRecord;
}

/** Result of one task poll. */
export interface PollStatus {
  status: ReturnType<typeof normalizeTaskStatus>;
  resultLocalPaths: string[];
  base64Data?: string[];
  errorMessage?: string;
}

export interface BatchPollEntry {
  task_id: number | string;
  status?: string;
  resultLocalPaths?: unknown;
  result_local_paths?: unknown;
  base64Data?: unknown;
  base64_data?: unknown;
  directDownload?: boolean;
  errorMessage?: string;
  error?: string;
  [extra: string]: unknown;
}

export interface BatchPollAccount {
  pointsBalance?: number | null;
  balance?: number | null;
  resourcePack?: number | null;
  monthlyQuota?: number | null;
  monthlyConsumed?: number | null;
}

export interface BatchPollResult {
  results: BatchPollEntry[];
  account: BatchPollAccount;
}

export interface TaskHistoryRecord {
  id: number;
  taskNo?: string;
  userId?: number;
  userName?: string;
  taskName?: string;
  model?: string;
  status?: string;
  pointsCost?: number;
  refunded?: boolean;
  createdAt?: string;
  finishedAt?: string;
  [extra: string]: unknown;
}

export interface TaskRecordsPage {
  records: TaskHistoryRecord[];
  groups: any[];
  total: number;
  page: number;
  pageSize: number;
}

export interface TaskRecordsQuery {
  page?: number;
  pageSize?: number;
  userId?: number | string;
  statusFilter?: string;
  taskName?: string;
}

const orNull = (v: unknown): number | null => (v === undefined ? null : (v as number | null));

export async function pollTaskStatus(
  taskId: number | string,
  options: { signal?: AbortSignal } = {},
): Promise<PollStatus> {
  const reply: any = await tasksApi.pollTask(taskId, { signal: options.signal });
  const out: PollStatus = {
    status: normalizeTaskStatus(reply?.status),
    resultLocalPaths: normalizeResultPaths(reply?.resultLocalPaths ?? reply?.result_local_paths),
  };
  const b64 = normalizeBase64List(reply?.base64Data ?? reply?.base64_data);
  if (b64 !== undefined) out.base64Data = b64;
  const err = reply?.errorMessage ?? reply?.error;
  if (err !== undefined && err !== null) out.errorMessage = String(err);
  return out;
}

export async function batchPollTasks(ids: Array<number | string>): Promise<BatchPollResult> {
  if (!ids || ids.length === 0) return { results: [], account: {} };
  const reply: any = await tasksApi.batchPoll(ids);
  const a = reply ?? {};
  return {
    results: Array.isArray(reply?.results) ? reply.results : [],
    account: {
      pointsBalance: orNull(a.points_balance),
      balance: orNull(a.balance ?? a.points_balance),
      resourcePack: orNull(a.resource_pack),
      monthlyQuota: orNull(a.monthly_quota),
      monthlyConsumed: orNull(a.monthly_consumed),
    },
  };
}

export async function getTasks(pageSize = 50): Promise<TaskRecord[]> {
  const reply: any = await tasksApi.listTasks({ page_size: pageSize });
  return (Array.isArray(reply?.tasks) ? reply.tasks : []).map(normalizeTaskRecord);
}

export async function getTaskStatus(taskId: number | string): Promise<TaskRecord> {
  const reply: any = await tasksApi.getTask(taskId);
  return normalizeTaskRecord(reply?.task);
}

export async function getAdminRecentTasks(limit = 20): Promise<TaskRecord[]> {
  const reply: any = await tasksApi.getAdminRecentTasks(limit);
  return (Array.isArray(reply?.tasks) ? reply.tasks : []).map(normalizeTaskRecord);
}

export async function getTaskRecords(query: TaskRecordsQuery = {}): Promise<TaskRecordsPage> {
  const keys: Array<[string, unknown]> = [
    ['page', query.page],
    ['page_size', query.pageSize],
    ['user_id', query.userId],
    ['status_filter', query.statusFilter],
    ['task_name', query.taskName],
  ];
  const parts = keys
    .filter(([, v]) => v !== undefined && v !== null && v !== '')
    .map(([k, v]) => `${k}=${encodeURIComponent(String(v))}`);
  const reply: any = await tasksApi.getTaskRecords(parts.join('&'));
  return {
    records: reply?.records ?? [],
    groups: reply?.groups ?? [],
    total: reply?.total ?? 0,
    page: reply?.page ?? 1,
    pageSize: reply?.page_size ?? 50,
  };
}

export const { getBatchStatus, getBatchTasks, cancelTask, retryTask, cancelAllPendingTasks } = tasksApi;
export const getBatchList = (page = 1, pageSize = 20) => tasksApi.getBatchList(page, pageSize);

/** The task endpoint wrappers as one namespace. */
export const taskApi = {
  pollTaskStatus,
  batchPollTasks,
  getTasks,
  getTaskStatus,
  getAdminRecentTasks,
  getTaskRecords,
  getBatchStatus,
  getBatchTasks,
  getBatchList,
  cancelTask,
  retryTask,
  cancelAllPendingTasks,
};
