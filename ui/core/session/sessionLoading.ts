// What the session store keeps in local storage, and how it reads it back at start: its keys, guarded reads
// and writes (a failure never stops an action), the running tasks kept and the selected shop and models.
import { localStore } from './storage';
import { isPlainObject } from '@core/app/plainObject';
import { isSettledTask, type RunningTask } from '@core/tasks/runningTask';
import { ledgerKeyOf, readLedgerTasks, removeLedgerTask, writeLedgerIndex } from '@core/tasks/ledgerStorage';
import type { CurrentShop } from './sessionRecords';

export const STORAGE_KEYS = Object.freeze({
  TOKEN: 'amq_token',
  USER_INFO: 'amq_user_info',
  POINTS_BALANCE: 'amq_points_balance',
  RESOURCE_PACK: 'amq_resource_pack',
  OUTPUT_LANGUAGE: 'amq_output_language',
  CURRENT_PROJECT: 'amq_current_project',
  SELECTED_LANGUAGE_MODEL: 'amq_selected_language_model',
  SELECTED_DRAWING_MODEL: 'amq_selected_drawing_model',
  SELECTED_VIDEO_MODEL: 'amq_selected_video_model',
  RUNNING_TASKS: 'amq_running_tasks',
  REFERENCE_IMAGES: 'amq_reference_images',
});

/** Older unprefixed keys of the selected models: read at start, never written. */
export const LEGACY_SELECTED_KEYS = {
  language: 'selectedLanguageModel',
  drawing: 'selectedDrawingModel',
  video: 'selectedVideoModel',
} as const;

export const PENDING_MAX_AGE_MS = 300000;
export const ACTIVE_MAX_AGE_MS = 1800000;
export const TASK_ERROR_LIFETIME_MS = 10000;
export const POINTS_HISTORY_LIMIT = 20;
// Storage (guarded: failures never stop an action).
export const read = (key: string): string | null => localStore.get(key);
export const write = (key: string, value: string): boolean => localStore.set(key, value);
export const remove = localStore.remove;
export const readJson = localStore.getJson;

export function readNumber(key: string): number {
  const raw = read(key);
  if (raw === null || raw === '') return 0;
  const n = Number(raw);
  return Number.isFinite(n) ? n : 0;
}

// Loading rules.
/**
 * Finished tasks with nothing left to save that the session keeps (the monitors list them); older ones
 * are dropped from memory and storage when a task is added.
 */
export const KEPT_SETTLED_TASKS = 50;

/**
 * The running tasks of the task ledger (per-task keys; the older whole-list key `amq_running_tasks` is
 * taken over) without stale placeholders and stale waiting tasks, whose records are removed.
 */
export function loadRunningTasks(now = Date.now()): RunningTask[] {
  const stored = readLedgerTasks();
  let dropped = false;
  const kept = stored.filter((t) => {
    const at = typeof t.submittedAt === 'number' ? t.submittedAt : undefined;
    if (at === undefined) return true;
    let stale = false;
    if (t.status === 'pending' && now - at > PENDING_MAX_AGE_MS) {
      console.warn('[Cleanup] 清除僵尸 pending 任务:', t.id);
      stale = true;
    } else if ((t.status === 'queued' || t.status === 'running') && now - at > ACTIVE_MAX_AGE_MS) {
      console.warn('[Cleanup] 清除僵尸 ' + t.status + ' 任务:', t.id);
      stale = true;
    }
    if (stale) {
      removeLedgerTask(ledgerKeyOf(t));
      dropped = true;
    }
    return !stale;
  });
  if (dropped) writeLedgerIndex(kept.map(ledgerKeyOf));
  return kept;
}

/** The list without its oldest settled tasks beyond KEPT_SETTLED_TASKS; their records are removed. */
export function pruneSettled(list: RunningTask[]): RunningTask[] {
  let settled = 0;
  for (const t of list) if (isSettledTask(t)) settled++;
  if (settled <= KEPT_SETTLED_TASKS) return list;
  let extra = settled - KEPT_SETTLED_TASKS;
  return list.filter((t) => {
    if (extra === 0 || !isSettledTask(t)) return true;
    extra--;
    removeLedgerTask(ledgerKeyOf(t));
    return false;
  });
}

export function readCurrentProject(): CurrentShop | null {
  const stored = readJson(STORAGE_KEYS.CURRENT_PROJECT);
  if (!isPlainObject(stored)) return null;
  if (typeof stored.rootPath === 'string' && stored.rootPath.startsWith('/mnt/wsl/')) {
    remove(STORAGE_KEYS.CURRENT_PROJECT);
    return null;
  }
  return stored as CurrentShop;
}

export function readSelected(key: string, legacy: string): string {
  return read(key) ?? read(legacy) ?? '';
}
