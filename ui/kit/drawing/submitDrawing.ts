// Handing a drawing to the service and waiting for it, shared by the drawing pages: the size resolved from the
// model, the assets attached as references (the first also as the main image), variations submitted in
// parallel; the wait listens on the task websocket for a moment and then polls.
import { canonicalModelName } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import {
  CANCELLED_TEXT,
  FAILED_TEXT,
  HARD_LIMIT_TEXT,
  POLL_HARD_LIMIT_MS,
  WEBSOCKET_LISTEN_MS,
  sleep,
} from '@core/tasks/pollTask';
import { normalizeTaskStatus, pollTaskStatus } from '@core/tasks/taskRecords';
import { taskStream, type TaskStreamMessage } from '@core/tasks/taskStream';
import { submitTask, type SizeValue } from '@core/tasks/unifiedSubmit';
import type { SaveClaims, SavePlan } from '@core/tasks/taskLedger';
import { DEFAULT_REFERENCE_WEIGHT, type ReferenceType } from './references';
import { resolveModelSize, toSubmitSize, type PixelSize } from './sizes';
import { errorMessageText } from '@core/service/errors';

export interface DrawingAsset {
  url: string;
  type?: ReferenceType;
}

export interface DrawingSubmitOptions {
  modelId: string;
  sizeValue: SizeValue;
  assets?: DrawingAsset[];
  negativePrompt?: string;
  quality?: string;
  primaryImageMode?: 'first_asset' | 'none';
  taskType?: string;
  billing_task_id?: string;
  /**
   * How each variation's result is saved, recorded in the task ledger before its request goes out: one
   * plan for all, or the plan of each variation by its 0-based number.
   */
  savePlan?: SavePlan | ((variation: number) => SavePlan);
  /** The page's claims on the variations' saves (it saves them itself while mounted). */
  claims?: SaveClaims;
}

export interface PollRetryResult {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  analysis?: string;
  error?: string;
}

export const DEFAULT_POLL_INTERVAL_MS = 3000;
export const DEFAULT_SOFT_LIMIT_MS = 300000;
export const MEASURE_LIMIT_MS = 4000;
export const POLL_FAILED_TEXT = '轮询失败';

/** The natural size of an image address, or null when it cannot be loaded (no time limit of its own). */
export function loadImageSize(url: string): Promise<PixelSize | null> {
  return new Promise((resolve) => {
    try {
      const img = new Image();
      img.onload = () =>
        resolve(
          img.naturalWidth > 0 && img.naturalHeight > 0
            ? { width: img.naturalWidth, height: img.naturalHeight }
            : null,
        );
      img.onerror = () => resolve(null);
      img.src = url;
    } catch {
      resolve(null);
    }
  });
}

function gcd(a: number, b: number): number {
  while (b) [a, b] = [b, a % b];
  return a || 1;
}

/** The ratio text of a size in its lowest terms: 1080×1920 gives "9:16", 1023×767 "1023:767". */
export function ratioOfSize(width: number, height: number): string | undefined {
  const w = Math.abs(Math.round(width));
  const h = Math.abs(Math.round(height));
  if (!(w > 0 && h > 0)) return undefined;
  const d = gcd(w, h);
  return w / d + ':' + h / d;
}

/** Whether the model key, or the catalogue name it stands for (keys are often ids), names a gpt-image model. */
function isGptImageKey(modelId: unknown): boolean {
  const key = String(modelId ?? '');
  return [key, canonicalModelName(key) ?? ''].some((k) => k.toLowerCase().includes('gpt-image'));
}

async function measuredRatio(url: string): Promise<string | undefined> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), MEASURE_LIMIT_MS)));
  try {
    const size = await Promise.race([loadImageSize(url).catch(() => null), limit]);
    return size ? ratioOfSize(size.width, size.height) : undefined;
  } finally {
    clearTimeout(timer);
  }
}

/** What a submission came to: the accepted tasks' ids in submission order and each rejection's text. */
export interface DrawingSubmitOutcome {
  ids: Array<number | string>;
  errors: string[];
  /** The placeholder ids of submissions whose reply was lost (the task may exist; the poller adopts it). */
  unconfirmed: string[];
}

export const SUBMIT_REJECTED_TEXT = '提交失败';

/** The text a page shows for a rejected submission: the reply's `detail`, else the error's message. */
export function rejectionText(reason: unknown): string {
  const detail = (reason as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
  if (typeof detail === 'string' && detail.trim()) return detail;
  if (reason instanceof Error && reason.message) return reason.message;
  if (typeof reason === 'string' && reason) return reason;
  return SUBMIT_REJECTED_TEXT;
}

/**
 * Submits one drawing, or `count` variations in parallel; the ids of the accepted tasks in submission order.
 * Never throws: a rejected submission is left out with a console warning (the runtime shows its own message).
 */
const planOf = (plan: SavePlan | ((variation: number) => SavePlan), i: number): SavePlan =>
  typeof plan === 'function' ? plan(i) : plan;

export async function submitDrawing(
  prompt: string,
  options: DrawingSubmitOptions,
  count = 1,
): Promise<Array<number | string>> {
  return (await submitDrawingOutcome(prompt, options, count)).ids;
}

/**
 * `submitDrawing` that also answers why: every rejected submission's text (an exhausted balance reads
 * "积分不足…"), so a page can open its balance dialog or stop a batch. Never throws either.
 */
export async function submitDrawingOutcome(
  prompt: string,
  options: DrawingSubmitOptions,
  count = 1,
): Promise<DrawingSubmitOutcome> {
  const taskType = options.taskType || 'drawing';
  const choice = options.sizeValue ?? {};
  const size = toSubmitSize(
    choice,
    resolveModelSize(options.modelId, {
      ratio: choice.ratio,
      resolution: choice.resolution,
      customWidth: choice.customWidth,
      customHeight: choice.customHeight,
    }),
  );
  const assets = (options.assets ?? []).filter((a) => a && typeof a.url === 'string' && a.url !== '');
  const primary = options.primaryImageMode === 'none' ? undefined : assets[0]?.url;
  const references =
    assets.length > 0
      ? assets.map((a) => ({ url: a.url, type: a.type || 'style', weight: DEFAULT_REFERENCE_WEIGHT }))
      : undefined;

  let ratio = choice.ratio;
  if (choice.ratio === 'auto' && primary && !isGptImageKey(options.modelId)) {
    ratio = (await measuredRatio(primary)) ?? 'auto';
  }
  // The measured ratio travels in the size choice and in the ratio fields, so the service gets it too.
  const sizeValue: SizeValue = { ...choice, ratio };

  const n = Math.max(1, Math.floor(count) || 1);
  const settled = await Promise.allSettled(
    Array.from({ length: n }, (_, i) =>
      submitTask({
        taskType,
        billing_task_id: options.billing_task_id,
        model: options.modelId,
        prompt: n === 1 ? prompt : prompt + ' (variation ' + (i + 1) + ')',
        width: size.width,
        height: size.height,
        images: primary ? [primary] : undefined,
        sizeValue,
        extra: {
          negative_prompt: options.negativePrompt,
          image_url: primary,
          reference_images: references,
          imageSize: choice.resolution,
          resolution: choice.resolution,
          aspectRatio: ratio,
          aspect_ratio: ratio,
          quality: options.quality,
        },
        ...(options.savePlan ? { savePlan: { index: i, ...planOf(options.savePlan, i) } } : {}),
        ...(options.claims ? { claims: options.claims } : {}),
      }),
    ),
  );
  const ids: Array<number | string> = [];
  const errors: string[] = [];
  const unconfirmed: string[] = [];
  settled.forEach((r, i) => {
    if (r.status === 'fulfilled') ids.push(r.value.taskId);
    else {
      console.warn('[submitDrawing] 任务 ' + i + ' 提交失败:', r.reason);
      const tempId = (r.reason as { __amqkTempId?: unknown } | null)?.__amqkTempId;
      if (typeof tempId === 'string' && tempId) unconfirmed.push(tempId);
      else errors.push(rejectionText(r.reason));
    }
  });
  return { ids, errors, unconfirmed };
}

function isRunning(taskId: number | string): boolean {
  try {
    const list = useStore.getState().runningTasks;
    if (!Array.isArray(list)) return true;
    return list.some((t) => t && String(t.id) === String(taskId));
  } catch {
    return true;
  }
}

function httpStatusOf(error: unknown): number | undefined {
  const s = (error as { response?: { status?: unknown } })?.response?.status;
  return typeof s === 'number' ? s : undefined;
}

/** A failed poll that may succeed when asked again: no reply at all, or a 5xx. */
function isPassingFailure(error: unknown): boolean {
  const status = httpStatusOf(error);
  return status === undefined || status >= 500;
}

/**
 * Polls one task until it ends. The store's running task keeps it alive: removing it ends the wait quietly,
 * as does a 404. Dropped requests and 5xx replies are asked again after the interval; other refusals end it.
 */
export async function pollWithRetry(
  taskId: number | string,
  _attempts = 60,
  intervalMs = DEFAULT_POLL_INTERVAL_MS,
  softLimitMs = DEFAULT_SOFT_LIMIT_MS,
): Promise<PollRetryResult> {
  const start = Date.now();
  let warned = false;
  for (;;) {
    if (!isRunning(taskId)) {
      console.log('[pollWithRetry] 任务 ' + taskId + ' 已被清除，停止轮询');
      return { success: false };
    }
    const elapsed = Date.now() - start;
    if (elapsed > POLL_HARD_LIMIT_MS) return { success: false, error: HARD_LIMIT_TEXT };
    if (!warned && elapsed > softLimitMs) {
      warned = true;
      console.warn('[pollWithRetry] 任务 ' + taskId + ' 超过 ' + softLimitMs + 'ms 仍未完成，继续等待中...');
    }
    try {
      const st = await pollTaskStatus(taskId);
      if (st.status === 'success') {
        return {
          success: true,
          imageUrls: st.resultLocalPaths,
          base64Data: st.base64Data,
          analysis: st.resultLocalPaths[0],
        };
      }
      if (st.status === 'failed') return { success: false, error: st.errorMessage || FAILED_TEXT };
      if (st.status === 'cancelled') return { success: false, error: st.errorMessage || CANCELLED_TEXT };
    } catch (e) {
      if (httpStatusOf(e) === 404) {
        console.log('[pollWithRetry] 任务 ' + taskId + ' 已被后端删除（404），停止轮询');
        return { success: false };
      }
      if (!isPassingFailure(e))
        return { success: false, error: errorMessageText(e, POLL_FAILED_TEXT, { strings: false }) };
      console.warn(
        '[pollWithRetry] 任务 ' + taskId + ' 轮询失败，稍后重试:',
        errorMessageText(e, '', { strings: false }) || e,
      );
    }
    await sleep(intervalMs);
  }
}

/** Waits for one task: the task websocket for its first seconds, then `pollWithRetry`. */
export async function waitTaskResult(
  taskId: number | string,
  attempts = 60,
  intervalMs = DEFAULT_POLL_INTERVAL_MS,
): Promise<PollRetryResult> {
  let settle: (r: PollRetryResult) => void = () => undefined;
  const fromSocket = new Promise<PollRetryResult>((resolve) => (settle = resolve));
  let done = false;
  const unsubscribe = taskStream.subscribe((msg: TaskStreamMessage) => {
    if (done || !msg || String(msg.task_id) !== String(taskId) || msg.status === 'DISCONNECTED') return;
    const status = normalizeTaskStatus(msg.status);
    const paths = Array.isArray(msg.resultLocalPaths) ? msg.resultLocalPaths : [];
    if (status === 'success') {
      done = true;
      settle({ success: true, imageUrls: paths, base64Data: msg.resultBase64, analysis: paths[0] });
    } else if (status === 'failed') {
      done = true;
      settle({ success: false, error: msg.errorMessage || FAILED_TEXT });
    } else if (status === 'cancelled') {
      done = true;
      settle({ success: false, error: msg.errorMessage || CANCELLED_TEXT });
    }
  });
  try {
    taskStream.connect(taskId);
  } catch (e) {
    console.warn('[waitTaskResult] websocket 连接失败:', e);
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const windowOver = new Promise<null>(
    (resolve) => (timer = setTimeout(() => resolve(null), WEBSOCKET_LISTEN_MS)),
  );
  const early = await Promise.race([fromSocket, windowOver]);
  clearTimeout(timer);
  done = true;
  unsubscribe();
  if (early) {
    // Only this task's connection: a later wait may already follow another task.
    if (taskStream.taskId !== null && String(taskStream.taskId) === String(taskId)) taskStream.disconnect();
    return early;
  }
  return pollWithRetry(taskId, attempts, intervalMs);
}
