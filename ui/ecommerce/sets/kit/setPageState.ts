// A set page's persisted working state under a page prefix: versions and positions in their storable form,
// read and merged back in session storage.
import { sessionStore } from '@core/session/storage';
import { type ResultVersion, type SetPositionTask } from '../setEngine';

/** The storable form of a version: no display address of a saved file, no blob or data address. */
export function storableVersion(v: ResultVersion): ResultVersion {
  const transient = !v.url || v.url.startsWith('blob:') || v.url.startsWith('data:');
  return { ...v, url: v.localPath || transient ? '' : v.url };
}

export function storableTasks(tasks: readonly SetPositionTask[]): SetPositionTask[] {
  return tasks.map((t) => ({ ...t, regenerating: false, versions: t.versions.map(storableVersion) }));
}

/** Stored tasks as a page takes them: later duplicates of a position dropped, blob URLs cleared. */
export function restoredTasks(value: unknown): SetPositionTask[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: SetPositionTask[] = [];
  for (const raw of value) {
    if (!raw || typeof raw !== 'object') continue;
    const t = raw as SetPositionTask;
    if (typeof t.positionId !== 'string' || seen.has(t.positionId)) continue;
    seen.add(t.positionId);
    const versions = Array.isArray(t.versions) ? t.versions.map(storableVersion) : [];
    out.push({
      ...t,
      taskId: t.taskId === undefined || t.taskId === null ? '' : String(t.taskId),
      versions,
      currentVersion: Math.min(Math.max(0, Number(t.currentVersion) || 0), Math.max(0, versions.length - 1)),
      regenerating: false,
    });
  }
  return out;
}

export const readJsonKey = (key: string): Record<string, unknown> => {
  const v = sessionStore.getJson(key);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
};

/** Writes the task key's record, merged over what is stored (storage errors are ignored). */
export function writeTaskRecord(key: string, record: Record<string, unknown>): void {
  try {
    const merged = { ...readJsonKey(key), ...record };
    if (Array.isArray(merged.tasks)) merged.tasks = storableTasks(merged.tasks as SetPositionTask[]);
    sessionStore.setJson(key, merged);
  } catch {
    // storage full or unavailable
  }
}
