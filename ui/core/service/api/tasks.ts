// The task endpoints: polling, lists, records, batches, steering, the administrator's cleanup, the result
// exports and the direct submission. Replies arrive as the service sends them; the callers read them.
import { apiClient, sendDirect, type DirectReply } from '../apiClient';

type Id = number | string;
type Query = Record<string, unknown>;

export function pollTask(taskId: Id, options: { signal?: AbortSignal } = {}): Promise<any> {
  return apiClient.post(`/tasks/${taskId}/poll`, undefined, { timeout: 30000, signal: options.signal });
}

export function batchPoll(ids: Id[]): Promise<any> {
  return apiClient.post('/tasks/batch-poll', { ids }, { timeout: 15000 });
}

/** The user's task list; `query` goes as the query string. */
export function listTasks(query?: Query): Promise<any> {
  return apiClient.get('/tasks/list', query ? { params: query } : undefined);
}

export function getTask(taskId: Id): Promise<any> {
  return apiClient.get(`/tasks/${taskId}`);
}

export function getAdminRecentTasks(limit: number): Promise<any> {
  return apiClient.get('/tasks/admin/recent?limit=' + limit);
}

/** The task records; `queryString` is the encoded query without its "?" ('' for none). */
export function getTaskRecords(queryString: string): Promise<any> {
  return apiClient.get('/tasks/records' + (queryString ? '?' + queryString : ''));
}

export const getBatchStatus = (batchId: Id): Promise<any> => apiClient.get(`/tasks/batch/${batchId}/status`);
export const getBatchTasks = (batchId: Id): Promise<any> => apiClient.get(`/tasks/batch/${batchId}/tasks`);
export const getBatchList = (page: number, pageSize: number): Promise<any> =>
  apiClient.get(`/tasks/batch/list?page=${page}&page_size=${pageSize}`);
export const cancelTask = (taskId: Id): Promise<any> => apiClient.post(`/tasks/${taskId}/cancel`);
export const retryTask = (taskId: Id): Promise<any> => apiClient.post(`/tasks/${taskId}/retry`);
export const cancelAllPendingTasks = (): Promise<any> => apiClient.post('/tasks/cancel-pending');
/** The administrator's cleanup of every task. */
export const cleanupAllTasks = (): Promise<any> => apiClient.post('/tasks/admin/cleanup-all');

export const listExports = (): Promise<any> => apiClient.get('/exports/list');
export const createExport = (body: unknown): Promise<any> => apiClient.post('/exports/create', body);
export const deleteExport = (id: Id): Promise<any> =>
  apiClient.delete('/exports/' + encodeURIComponent(String(id)));

/** A task submission as a direct request with the given token: any status answers with the raw body. */
export function submitDirect(
  path: string,
  body: unknown,
  token: string | null | undefined,
): Promise<DirectReply> {
  return sendDirect('post', path, body ?? {}, { token });
}
