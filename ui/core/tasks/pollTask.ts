// Waiting for one task: the task websocket first, HTTP polling after. A wait never rejects; it always ends
// with a PollResult. Also the window event by which a removed or cancelled task is announced.
import { useEffect, useRef, type RefObject } from 'react';
import { pollTaskStatus } from './taskRecords';
import { taskStream, type TaskStreamMessage } from './taskStream';

export interface PollOptions {
  /** Soft limit: after it a warning is logged and waiting goes on. */
  timeoutMs?: number;
  /** Pause between HTTP polls. */
  intervalMs?: number;
  preferWebSocket?: boolean;
}

export interface PollResult {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  resultText?: string;
  error?: string;
}

export const DEFAULT_POLL_TIMEOUT_MS = 300000;
export const DEFAULT_POLL_INTERVAL_MS = 3000;
export const WEBSOCKET_LISTEN_MS = 5000;
/** Hard limit of one wait, from the call. */
export const POLL_HARD_LIMIT_MS = 7200000;

export const CANCELLED_TEXT = '任务已被中止';
export const FAILED_TEXT = '生成失败';
export const NOT_FOUND_TEXT = '任务不存在（可能已被清理）';
export const HARD_LIMIT_TEXT = '后端任务轮询服务长时间无响应，请检查服务状态后重新提交';

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

const ADDRESS_PREFIXES = ['http://', 'https://', 'data:', 'blob:', '/api/', 'api/', '/gallery/', 'gallery/'];

/** Splits result entries into image addresses and the first plain text (the result of a text task). */
export function normalizePollResult(input: { imageUrls?: unknown; base64Data?: unknown }): {
  imageUrls?: string[];
  base64Data?: string[];
  resultText?: string;
} {
  const urls: string[] = [];
  let resultText: string | undefined;
  const entries = Array.isArray(input?.imageUrls) ? input.imageUrls : [];
  for (const e of entries) {
    if (e === undefined || e === null || e === '') continue;
    const s = String(e);
    if (ADDRESS_PREFIXES.some((p) => s.startsWith(p))) urls.push(s);
    else if (resultText === undefined) resultText = s;
  }
  const b64 = (Array.isArray(input?.base64Data) ? input.base64Data : []).filter(
    (v): v is string => typeof v === 'string' && v !== '',
  );
  const out: { imageUrls?: string[]; base64Data?: string[]; resultText?: string } = {};
  if (urls.length > 0) out.imageUrls = urls;
  if (b64.length > 0) out.base64Data = b64;
  if (resultText !== undefined) out.resultText = resultText;
  console.log(
    '[PollTask] normalizePollResult 原始:',
    JSON.stringify(input ?? null).slice(0, 300),
    '→ 结果:',
    JSON.stringify(out).slice(0, 300),
  );
  return out;
}

function failure(status: string, message: unknown): PollResult {
  const text = typeof message === 'string' && message !== '' ? message : undefined;
  return { success: false, error: text ?? (status === 'cancelled' ? CANCELLED_TEXT : FAILED_TEXT) };
}

function httpStatusOf(error: unknown): number | undefined {
  const s = (error as { response?: { status?: unknown } })?.response?.status;
  return typeof s === 'number' ? s : undefined;
}

/** Ends the shared stream when it still follows this task, so a finished task is not reconnected to. */
function releaseStream(taskId: number | string): void {
  if (taskStream.taskId !== null && String(taskStream.taskId) === String(taskId)) taskStream.disconnect();
}

/** Waits for one task; resolves with its result in every case (success, failure, 404, two-hour limit). */
export async function pollTask(taskId: number | string, options: PollOptions = {}): Promise<PollResult> {
  const timeoutMs = options.timeoutMs ?? DEFAULT_POLL_TIMEOUT_MS;
  const intervalMs = options.intervalMs ?? DEFAULT_POLL_INTERVAL_MS;
  const preferWebSocket = options.preferWebSocket ?? true;
  const start = Date.now();

  if (preferWebSocket) {
    let finish: (r: PollResult) => void = () => undefined;
    const finished = new Promise<PollResult>((resolve) => (finish = resolve));
    let done = false;
    const unsubscribe = taskStream.subscribe((msg: TaskStreamMessage) => {
      if (done || !msg || String(msg.task_id) !== String(taskId)) return;
      const status = String(msg.status ?? '').toLowerCase();
      if (status === 'success' || status === 'completed') {
        done = true;
        finish({
          success: true,
          ...normalizePollResult({ imageUrls: msg.resultLocalPaths, base64Data: msg.resultBase64 }),
        });
      } else if (status === 'failed' || status === 'error' || status === 'cancelled') {
        done = true;
        finish(failure(status, msg.errorMessage));
      }
    });
    try {
      taskStream.connect(taskId);
    } catch (e) {
      console.warn('[PollTask] websocket 连接失败:', e);
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const listened = new Promise<null>((resolve) => {
      timer = setTimeout(() => resolve(null), WEBSOCKET_LISTEN_MS);
    });
    const early = await Promise.race([finished, listened]);
    clearTimeout(timer);
    unsubscribe();
    if (early) {
      taskStream.disconnect();
      return early;
    }
  }

  let warned = false;
  for (;;) {
    const elapsed = Date.now() - start;
    if (elapsed > POLL_HARD_LIMIT_MS) {
      releaseStream(taskId);
      return { success: false, error: HARD_LIMIT_TEXT };
    }
    if (!warned && elapsed > timeoutMs) {
      warned = true;
      console.warn('[PollTask] 任务 ' + taskId + ' 超过预期时间(' + timeoutMs + 'ms)，继续等待中...');
    }
    try {
      const st = await pollTaskStatus(taskId);
      if (st.status === 'success') {
        releaseStream(taskId);
        return {
          success: true,
          ...normalizePollResult({ imageUrls: st.resultLocalPaths, base64Data: st.base64Data }),
        };
      }
      if (st.status === 'failed' || st.status === 'cancelled') {
        releaseStream(taskId);
        return failure(st.status, st.errorMessage);
      }
    } catch (e) {
      if (httpStatusOf(e) === 404) {
        releaseStream(taskId);
        return { success: false, error: NOT_FOUND_TEXT };
      }
      // Any other failure: try again after the pause.
    }
    await sleep(intervalMs);
  }
}

// The task-cancel event.
export const TASK_CANCELLED_EVENT = 'amq-task-cancelled';

export function emitTaskCancelled(taskId: number | string): void {
  window.dispatchEvent(new CustomEvent(TASK_CANCELLED_EVENT, { detail: { taskId } }));
}

/** Calls back with the task id when the cancel event names an id of the reference's current list. */
export function useTaskCancelledListener(
  idsRef: RefObject<ReadonlyArray<number | string> | null | undefined>,
  callback: (taskId: number | string) => void,
): void {
  const latest = useRef(callback);
  useEffect(() => {
    latest.current = callback;
  });
  useEffect(() => {
    const onEvent = (e: Event) => {
      const id = (e as CustomEvent<{ taskId: number | string }>).detail?.taskId;
      const ids = idsRef.current;
      if (id !== undefined && Array.isArray(ids) && ids.includes(id)) latest.current(id);
    };
    window.addEventListener(TASK_CANCELLED_EVENT, onEvent);
    return () => window.removeEventListener(TASK_CANCELLED_EVENT, onEvent);
  }, [idsRef]);
}
