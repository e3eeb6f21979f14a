// The folder batch's own record in local storage, kept apart from the page's slice (which a reload
// clears): how many photos the running batch has and which of them were submitted. A batch that ends
// removes it; one that a reload or a closed window cut leaves it behind, and the page says at its next
// mount how many were submitted and saved and how many were not.
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { isResultSaved } from './tryonLedger';

export const BATCH_RUN_KEY = 'amq_tryon_batch_run';

export interface BatchRunRecord {
  total: number;
  /** Photos whose submission began (the last may have been cut before its reply). */
  begun: number;
  submitted: Array<{ name: string; taskId: string | number }>;
  startedAt: number;
}

function read(): BatchRunRecord | null {
  const raw = localStore.getJson(BATCH_RUN_KEY) as Partial<BatchRunRecord> | null;
  if (!raw || typeof raw !== 'object' || typeof raw.total !== 'number') return null;
  return {
    total: raw.total,
    begun: typeof raw.begun === 'number' ? raw.begun : 0,
    submitted: Array.isArray(raw.submitted) ? raw.submitted.filter((s) => s && s.taskId !== undefined) : [],
    startedAt: typeof raw.startedAt === 'number' ? raw.startedAt : 0,
  };
}

const write = (r: BatchRunRecord) => localStore.set(BATCH_RUN_KEY, JSON.stringify(r));

export function beginBatchRecord(total: number): void {
  write({ total, begun: 0, submitted: [], startedAt: Date.now() });
}

/** A photo's submission begins. */
export function noteBatchBegun(): void {
  const r = read();
  if (r) write({ ...r, begun: r.begun + 1 });
}

/** One photo submitted (one small write per photo). */
export function noteBatchSubmitted(name: string, taskId: string | number): void {
  const r = read();
  if (r) write({ ...r, submitted: [...r.submitted, { name, taskId }] });
}

export function endBatchRecord(): void {
  localStore.remove(BATCH_RUN_KEY);
}

export interface CutBatch {
  total: number;
  submitted: number;
  saved: number;
  /** Submissions cut before their reply: the service may have taken them. */
  interrupted: number;
}

/** The record of a batch that was cut (none runs in this page life), taken once. */
export function takeCutBatch(): CutBatch | null {
  const r = read();
  if (!r) return null;
  endBatchRecord();
  const tasks = useStore.getState().runningTasks;
  const saved = r.submitted.filter((s) =>
    isResultSaved(tasks.find((t) => String(t.id) === String(s.taskId) || t.reconciledFrom === s.taskId)),
  ).length;
  const interrupted = Math.max(0, r.begun - r.submitted.length);
  return { total: r.total, submitted: r.submitted.length, saved, interrupted };
}

export function cutBatchText(c: CutBatch): string {
  const rest = c.submitted - c.saved;
  return (
    '上次的文件夹批量被页面重载中断：共 ' +
    c.total +
    ' 张，已提交 ' +
    c.submitted +
    ' 张（已保存 ' +
    c.saved +
    ' 张' +
    (rest > 0 ? '，其余 ' + rest + ' 张完成后自动保存' : '') +
    '），' +
    (c.interrupted > 0 ? c.interrupted + ' 张提交时被中断（若服务已受理，结果同样自动保存），' : '') +
    '未提交 ' +
    (c.total - c.submitted - c.interrupted) +
    ' 张（未补提，可重新批量提交）'
  );
}
