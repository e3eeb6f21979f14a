// The task ledger's persisted form: one local-storage key per task ("amq_task:" and the task's ledger key)
// and a small index of those keys ("amq_task_ledger"), written only when a task is added or removed. A
// change of one task therefore rewrites one small record, whatever the number of tasks in the session.
// Records carry no image bytes (a result given as Base64 is fetched again from the service when needed).
// The older whole-list key `amq_running_tasks` is read once at load and its tasks move into the ledger.
import { localStore } from '@core/session/storage';
import { isPlainObject } from '@core/app/plainObject';
import type { RunningTask, RunningTaskResult } from './runningTask';

export const LEDGER_INDEX_KEY = 'amq_task_ledger';
export const LEDGER_TASK_PREFIX = 'amq_task:';
export const LEGACY_RUNNING_TASKS_KEY = 'amq_running_tasks';

/** The stable key of a task in the ledger: its first id (a placeholder keeps it after the service's id arrives). */
export function ledgerKeyOf(task: RunningTask): string {
  return typeof task.ledgerKey === 'string' && task.ledgerKey ? task.ledgerKey : String(task.id);
}

const isBytes = (v: unknown) => typeof v === 'string' && v.startsWith('data:');

/** The task as it is stored: without Base64 result bytes or data URLs (they are fetched again if needed). */
export function toPersistedTask(task: RunningTask): RunningTask {
  const data = task.resultData;
  const bytesInData =
    !!data &&
    ((Array.isArray(data.base64Data) && data.base64Data.length > 0) ||
      (Array.isArray(data.imageUrls) && data.imageUrls.some(isBytes)) ||
      isBytes(data.analysis));
  if (!bytesInData && !isBytes(task.resultUrl)) return task;
  const out: RunningTask = { ...task };
  if (isBytes(out.resultUrl)) delete out.resultUrl;
  if (data && bytesInData) {
    const { base64Data: _bytes, ...rest } = data as RunningTaskResult;
    const kept: RunningTaskResult = { ...rest, hadBase64: true };
    if (Array.isArray(rest.imageUrls)) kept.imageUrls = rest.imageUrls.filter((u) => !isBytes(u));
    if (isBytes(rest.analysis)) delete kept.analysis;
    out.resultData = kept;
  }
  return out;
}

export function readLedgerIndex(): string[] {
  const index = localStore.getJson(LEDGER_INDEX_KEY);
  return Array.isArray(index) ? index.filter((k): k is string => typeof k === 'string') : [];
}

export function writeLedgerIndex(keys: readonly string[]): void {
  // A failed write is ignored: the tasks of this page life stay in memory.
  localStore.setJson(LEDGER_INDEX_KEY, keys);
}

export function writeLedgerTask(task: RunningTask): void {
  localStore.setJson(LEDGER_TASK_PREFIX + ledgerKeyOf(task), toPersistedTask(task));
}

export function removeLedgerTask(key: string): void {
  localStore.remove(LEDGER_TASK_PREFIX + key);
}

/** The stored tasks in index order, read without changing anything (tests and diagnostics). */
export function peekLedgerTasks(): RunningTask[] {
  return readLedgerIndex()
    .map((key) => localStore.getJson(LEDGER_TASK_PREFIX + key))
    .filter((t): t is RunningTask => isPlainObject(t));
}

/**
 * Every stored task in index order. Tasks of the older whole-list key join the ledger (written under keys
 * of their own) and that key is removed; records missing from the index and index entries without a
 * record are cleaned up.
 */
export function readLedgerTasks(): RunningTask[] {
  const keys = readLedgerIndex();
  const out: RunningTask[] = [];
  const seen = new Set<string>();
  let indexChanged = false;
  for (const key of keys) {
    const rec = localStore.getJson(LEDGER_TASK_PREFIX + key);
    if (!isPlainObject(rec) || rec.id === undefined || seen.has(key)) {
      indexChanged = true;
      continue;
    }
    seen.add(key);
    const task = rec as RunningTask;
    out.push(String(task.id) === key || task.ledgerKey === key ? task : { ...task, ledgerKey: key });
  }
  const legacy = localStore.getJson(LEGACY_RUNNING_TASKS_KEY);
  if (Array.isArray(legacy)) {
    for (const t of legacy) {
      if (!isPlainObject(t) || t.id === undefined) continue;
      const task = { ...(t as RunningTask) };
      const key = ledgerKeyOf(task);
      if (seen.has(key) || out.some((o) => String(o.id) === String(task.id))) continue;
      seen.add(key);
      out.push(task);
      writeLedgerTask(task);
      indexChanged = true;
    }
    localStore.remove(LEGACY_RUNNING_TASKS_KEY);
  }
  for (const k of localStore.keys()) {
    if (k.startsWith(LEDGER_TASK_PREFIX) && !seen.has(k.slice(LEDGER_TASK_PREFIX.length)))
      localStore.remove(k);
  }
  if (indexChanged) writeLedgerIndex(out.map(ledgerKeyOf));
  return out;
}
