// The try-on folder batch's run: one drawing submitted per scanned photo (folderScan.ts), in chunks of 20
// with a pause between chunks, a stop, and a stop on an exhausted balance; its messages and progress line.

export const FOLDER_BATCH_CHUNK = 20;
export const FOLDER_BATCH_PAUSE_MS = 800;
const PAUSE_SLICES = 8;
export const BALANCE_ERROR_PATTERN = /余额|积分|翎币|点数|insufficient|balance|credit|欠费|额度/i;
export const NO_TASK_ID_TEXT = '任务提交失败（未返回任务号）';
export const SUBMIT_FAILED_TEXT = '提交失败';
export const CANCELLED_UNSUBMITTED_TEXT = '已取消，未提交';
export const BALANCE_UNSUBMITTED_TEXT = '余额不足，未提交';

export const isBalanceError = (text: string | undefined) => !!text && BALANCE_ERROR_PATTERN.test(text);

export interface BatchProgress {
  done: number;
  total: number;
  ok: number;
  failed: number;
  currentName: string;
}

export interface BatchFailure {
  index: number;
  name: string;
  error: string;
  abortedByBalance: boolean;
}

export interface FolderBatchResult {
  ok: number;
  failed: BatchFailure[];
  cancelled: boolean;
  stoppedByBalance: boolean;
  /** Items begun. */
  attempted: number;
}

export interface BatchAsset {
  url: string;
  type: 'product' | 'style';
}

/** What one submission answers: the task id, or an error text (the kit's rejection text). */
export interface SubmitAnswer {
  taskId?: string | number;
  error?: string;
}

export interface FolderBatchOptions<T extends { name: string }> {
  items: readonly T[];
  onProgress?: (p: BatchProgress, index: number) => void;
  /** Submits one item with its prompt and assets; may also throw. */
  submitOne: (item: T, prompt: string, assets: BatchAsset[], index: number) => Promise<SubmitAnswer>;
  buildPrompt: (item: T, index: number) => string;
  /** The item's product address, read at its turn (released after its submission). */
  productOf: (
    item: T,
  ) => { url: string; release?: () => void } | Promise<{ url: string; release?: () => void }>;
  includeModelPixels: boolean;
  modelUrl?: string;
  onSubmitted?: (item: T, index: number, taskId: string | number) => void;
  onFailed?: (item: T, index: number, error: string) => void;
  /** Waits (the run's pause slices); a timer by default. */
  sleep?: (ms: number) => Promise<void>;
}

const defaultSleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));
const textOf = (e: unknown) =>
  e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : SUBMIT_FAILED_TEXT;

/** Submits the items one after another, pausing after every 20th while more remain; `cancel` stops it. */
export function runFolderBatch<T extends { name: string }>(
  o: FolderBatchOptions<T>,
): { promise: Promise<FolderBatchResult>; cancel: () => void } {
  let cancelled = false;
  const sleep = o.sleep ?? defaultSleep;
  const promise = (async (): Promise<FolderBatchResult> => {
    const total = o.items.length;
    const result: FolderBatchResult = {
      ok: 0,
      failed: [],
      cancelled: false,
      stoppedByBalance: false,
      attempted: 0,
    };
    const report = (done: number, name: string, index: number) =>
      o.onProgress?.({ done, total, ok: result.ok, failed: result.failed.length, currentName: name }, index);
    for (let k = 0; k < total; k++) {
      if (cancelled) break;
      const item = o.items[k];
      result.attempted = k + 1;
      report(k, item.name, k);
      let error: string | undefined;
      let release: (() => void) | undefined;
      try {
        const prompt = o.buildPrompt(item, k);
        const product = await o.productOf(item);
        release = product.release;
        const assets: BatchAsset[] = [{ url: product.url, type: 'product' }];
        if (o.includeModelPixels && o.modelUrl) assets.push({ url: o.modelUrl, type: 'style' });
        const answer = await o.submitOne(item, prompt, assets, k);
        if (answer.taskId !== undefined && answer.taskId !== null && answer.taskId !== '') {
          result.ok++;
          o.onSubmitted?.(item, k, answer.taskId);
        } else error = answer.error || NO_TASK_ID_TEXT;
      } catch (e) {
        error = textOf(e);
      } finally {
        release?.();
      }
      if (error !== undefined) {
        const balance = isBalanceError(error);
        result.failed.push({ index: k, name: item.name, error, abortedByBalance: balance });
        o.onFailed?.(item, k, error);
        if (balance) {
          result.stoppedByBalance = true;
          report(k + 1, item.name, k);
          break;
        }
      }
      report(k + 1, item.name, k);
      if ((k + 1) % FOLDER_BATCH_CHUNK === 0 && k + 1 < total) {
        for (let s = 0; s < PAUSE_SLICES && !cancelled; s++)
          await sleep(FOLDER_BATCH_PAUSE_MS / PAUSE_SLICES);
      }
    }
    result.cancelled = cancelled;
    return result;
  })();
  return {
    promise,
    cancel: () => {
      cancelled = true;
    },
  };
}

export interface SettledBatchTask {
  status: string;
  taskId?: string | number;
  error?: string;
}

/**
 * The enabled tasks after a run: those at or beyond the attempted count still queued without an id fail as
 * not submitted (balance stop or cancel); those whose submission recorded an error fail with it.
 */
export function settleBatchTasks<T extends SettledBatchTask>(
  tasks: readonly T[],
  result: FolderBatchResult,
): T[] {
  const errors = new Map(result.failed.map((f) => [f.index, f.error]));
  return tasks.map((t, k) => {
    const noId = t.taskId === undefined || t.taskId === null || t.taskId === '';
    if (!noId) return t;
    if (errors.has(k)) return { ...t, status: 'failed', error: errors.get(k) };
    if (k >= result.attempted && (t.status === 'queued' || t.status === 'running'))
      return {
        ...t,
        status: 'failed',
        error: result.stoppedByBalance ? BALANCE_UNSUBMITTED_TEXT : CANCELLED_UNSUBMITTED_TEXT,
      };
    return t;
  });
}

/** The message after a run. */
export function batchMessage(r: FolderBatchResult): { kind: 'success' | 'warning' | 'error'; text: string } {
  const f = r.failed.length;
  if (r.stoppedByBalance)
    return {
      kind: 'error',
      text: '余额/积分不足，已在提交 ' + r.attempted + ' 张后停止（成功 ' + r.ok + '，失败 ' + f + '）',
    };
  if (r.cancelled)
    return { kind: 'warning', text: '已停止：成功提交 ' + r.ok + ' 张，剩余未提交；已提交的任务会继续执行' };
  if (f > 0)
    return {
      kind: 'warning',
      text: '批量完成：成功 ' + r.ok + ' 张，失败 ' + f + ' 张（结果区可查看失败原因）',
    };
  return { kind: 'success', text: '已批量提交 ' + r.ok + ' 张绘图任务，结果到达后自动显示' };
}

/** The summary kept after a run with failures, a cancel or a balance stop (empty otherwise). */
export function batchSummary(r: FolderBatchResult, scanned: number): string {
  if (r.stoppedByBalance) return '余额不足停止：成功 ' + r.ok + '，失败/未提交 ' + (scanned - r.ok);
  if (r.cancelled) return '已停止：成功提交 ' + r.ok + ' 张，其余未提交';
  if (r.failed.length > 0)
    return '完成：成功 ' + r.ok + '，失败 ' + r.failed.length + '（可在下方结果卡片对失败项点「重生成」）';
  return '';
}

/** The progress line: "第 n 批 · 成功 ok · 失败 f · name". */
export const progressLine = (p: BatchProgress) =>
  '第 ' +
  (Math.floor(p.done / FOLDER_BATCH_CHUNK) + 1) +
  ' 批 · 成功 ' +
  p.ok +
  ' · 失败 ' +
  p.failed +
  ' · ' +
  p.currentName;
