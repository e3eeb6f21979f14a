// The announcement page's rules: labels, sorting by a column, and the sequential deletes with their count
// and whether the notification centre is told.
import { ANNOUNCEMENT_CHANGED_EVENT } from '@core/account/notifications/announcementModel';

export const TYPE_LABELS: Readonly<Record<string, string>> = {
  public: '全员公告',
  admin_alert: '管理员告警',
};
export const LEVELS: Readonly<Record<string, { label: string; color: string }>> = {
  info: { label: '信息', color: '#1677ff' },
  warning: { label: '提醒', color: '#faad14' },
  error: { label: '紧急', color: '#ff4d4f' },
};

/** A level the page does not know is shown as info. */
export function levelOf(level: unknown): { key: string; label: string; color: string } {
  const key = typeof level === 'string' && level in LEVELS ? level : 'info';
  return { key, ...LEVELS[key] };
}

export type SortKey = 'id' | 'type' | 'level' | 'createdAt';
export interface SortState {
  key: SortKey;
  desc: boolean;
}

export const DEFAULT_SORT: SortState = { key: 'createdAt', desc: true };

/** A click on a header: the current key flips its direction, another key starts descending. */
export function nextSort(current: SortState, key: SortKey): SortState {
  return current.key === key ? { key, desc: !current.desc } : { key, desc: true };
}

type Notice = Record<string, any>;

function compare(a: Notice, b: Notice, key: SortKey): number {
  switch (key) {
    case 'id':
      return (Number(a.id) || 0) - (Number(b.id) || 0);
    case 'type':
      return String(a.type ?? '').localeCompare(String(b.type ?? ''));
    case 'level':
      return levelOf(a.level).label.localeCompare(levelOf(b.level).label, 'zh-CN');
    case 'createdAt':
      return (Date.parse(a.createdAt ?? '') || 0) - (Date.parse(b.createdAt ?? '') || 0);
  }
}

export function sortNotices(items: readonly Notice[], sort: SortState): Notice[] {
  const sign = sort.desc ? -1 : 1;
  return [...items].sort((a, b) => sign * compare(a, b, sort.key));
}

/**
 * Deletes the announcements one after another, counting the replies with `success` (a failed delete only
 * lowers the count); the notification centre is told when at least one went.
 */
export async function deleteInTurn(
  ids: readonly unknown[],
  remove: (id: unknown) => Promise<{ success?: boolean } | undefined>,
  onProgress?: (done: number, total: number) => void,
): Promise<number> {
  let removed = 0;
  let done = 0;
  onProgress?.(0, ids.length);
  for (const id of ids) {
    try {
      if ((await remove(id))?.success) removed++;
    } catch {
      // Counted as not removed.
    }
    onProgress?.(++done, ids.length);
  }
  if (removed > 0) announceChange();
  return removed;
}

/** Tells the notification centre to reload its announcements now. */
export function announceChange(): void {
  window.dispatchEvent(new Event(ANNOUNCEMENT_CHANGED_EVENT));
}
