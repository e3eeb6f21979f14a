// The submission's service requests: the direct POST with its own error text, and the transport-failure test.
import { submitDirect } from '@core/service/api/tasks';
import { submissionErrorText } from '@core/service/errors';
import { useStore } from '@core/session/store';

/**
 * A POST of the task submission: through the service client as a direct request (no request log, no 401
 * handling, the store's token), failing with the submission's own error text and the reply's status.
 */
export async function postServiceJson<T = any>(path: string, body: unknown): Promise<T> {
  const reply = await submitDirect(path, body, useStore.getState().token);
  if (reply.status < 200 || reply.status >= 300) {
    const error: any = new Error(submissionErrorText(reply.status, reply.text));
    error.status = reply.status;
    throw error;
  }
  return (reply.text ? JSON.parse(reply.text) : null) as T;
}

const NETWORK_WORDS = [
  'failed to fetch',
  'network error',
  'networkerror',
  'load failed',
  'connection reset',
  'connection closed',
  'connection refused',
  'socket hang up',
  'econnreset',
  'etimedout',
  'timeout of',
];

/** Whether an error is a transport failure (the reply may have been lost after the service acted). */
export function isNetworkError(error: unknown): boolean {
  if (!error) return false;
  const e = error as { name?: unknown; message?: unknown };
  if (error instanceof TypeError) return true;
  if (e.name === 'AbortError' || e.name === 'TimeoutError') return true;
  const msg = typeof e.message === 'string' ? e.message.toLowerCase() : '';
  return NETWORK_WORDS.some((w) => msg.includes(w));
}
