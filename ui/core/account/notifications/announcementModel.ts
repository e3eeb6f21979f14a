// The notification centre's rules without the view: levels, the combined list, unread items, which
// announcement pops next, the remembered id sets and the relative time of a row.
import { localStore } from '@core/session/storage';
import { formatDate } from '@core/app/dates';

export interface Announcement {
  id: number | string;
  title?: string;
  content?: string;
  level?: string;
  /** `admin_alert` for administrator alerts, anything else for a public announcement. */
  type?: string;
  createdAt?: string;
}

export const SEEN_KEY = 'amq_seen_announcements';
export const POPPED_KEY = 'amq_popped_announcements';
export const ANNOUNCEMENT_CHANGED_EVENT = 'amqk-announcement-changed';
export const NOTIFICATION_POLL_MS = 30000;
export const BANNER_MS = 5000;

export const ANNOUNCEMENT_LEVELS = {
  info: { color: '#1677ff', label: '信息' },
  warning: { color: '#faad14', label: '提醒' },
  error: { color: '#ff4d4f', label: '紧急' },
} as const;

export type LevelKey = keyof typeof ANNOUNCEMENT_LEVELS;

/** A level outside the three takes the `info` style. */
export const levelKey = (level: unknown): LevelKey =>
  level === 'warning' || level === 'error' ? level : 'info';

export const isAlert = (a: Announcement) => a.type === 'admin_alert';

const time = (a: Announcement) => {
  const t = Date.parse(a.createdAt ?? '');
  return Number.isNaN(t) ? 0 : t;
};

/** The public list followed, for an administrator, by the alerts, newest first. */
export function combinedList(
  publicList: Announcement[],
  alerts: Announcement[],
  isAdmin: boolean,
): Announcement[] {
  return [...publicList, ...(isAdmin ? alerts : [])].sort((a, b) => time(b) - time(a));
}

export const unreadCount = (list: Announcement[], seen: ReadonlySet<string>) =>
  list.filter((a) => !seen.has(String(a.id))).length;

/** The first public announcement, in the service's order, neither seen nor popped. */
export function nextBanner(
  publicList: Announcement[],
  seen: ReadonlySet<string>,
  popped: ReadonlySet<string>,
): Announcement | null {
  return publicList.find((a) => !seen.has(String(a.id)) && !popped.has(String(a.id))) ?? null;
}

/** An id set kept in local storage as a JSON array; an unreadable value reads as empty. */
export function readIdSet(key: string): Set<string> {
  const value = localStore.getJson(key);
  return new Set(Array.isArray(value) ? value.map(String) : []);
}

export function writeIdSet(key: string, ids: ReadonlySet<string>): void {
  localStore.setJson(key, [...ids]);
}

/** "刚刚", minutes, hours, then the date and time in the Chinese locale. */
export function relativeTime(createdAt: string | undefined, now: number = Date.now()): string {
  const t = Date.parse(createdAt ?? '');
  if (Number.isNaN(t)) return createdAt ?? '';
  const seconds = (now - t) / 1000;
  if (seconds < 60) return '刚刚';
  if (seconds < 3600) return Math.floor(seconds / 60) + ' 分钟前';
  if (seconds < 86400) return Math.floor(seconds / 3600) + ' 小时前';
  return formatDate(t, 'MM/DD HH:mm');
}

export interface CentreState {
  publicList: Announcement[];
  alerts: Announcement[];
  seen: Set<string>;
  popped: Set<string>;
  drawerOpen: boolean;
  detail: Announcement | null;
  banner: Announcement | null;
}

export type CentreAction =
  | { type: 'loaded'; publicList?: Announcement[]; alerts?: Announcement[] }
  | { type: 'openDrawer' }
  | { type: 'closeDrawer' }
  | { type: 'openDetail'; item: Announcement }
  | { type: 'closeDetail' }
  | { type: 'markAllRead'; ids: string[] }
  | { type: 'hideBanner' };

export function initialCentreState(): CentreState {
  return {
    publicList: [],
    alerts: [],
    seen: readIdSet(SEEN_KEY),
    popped: readIdSet(POPPED_KEY),
    drawerOpen: false,
    detail: null,
    banner: null,
  };
}

/** After a change of the public list, the seen set, the drawer or the detail: which banner shows. */
function evaluateBanner(s: CentreState): CentreState {
  if (s.drawerOpen || s.detail) return s.banner ? { ...s, banner: null } : s;
  if (s.banner) return s;
  const next = nextBanner(s.publicList, s.seen, s.popped);
  if (!next) return s;
  return { ...s, banner: next, popped: new Set([...s.popped, String(next.id)]) };
}

/**
 * The centre's state changes. Hiding the banner re-evaluates nothing: the next announcement pops at the
 * next evaluation (a poll, for example). Opening the drawer marks every public announcement as popped.
 */
export function centreReducer(s: CentreState, a: CentreAction): CentreState {
  switch (a.type) {
    case 'loaded':
      return evaluateBanner({ ...s, publicList: a.publicList ?? s.publicList, alerts: a.alerts ?? s.alerts });
    case 'openDrawer':
      return evaluateBanner({
        ...s,
        drawerOpen: true,
        popped: new Set([...s.popped, ...s.publicList.map((x) => String(x.id))]),
      });
    case 'closeDrawer':
      return evaluateBanner({ ...s, drawerOpen: false });
    case 'openDetail':
      return evaluateBanner({
        ...s,
        banner: null,
        detail: a.item,
        seen: new Set([...s.seen, String(a.item.id)]),
      });
    case 'closeDetail':
      return evaluateBanner({ ...s, detail: null });
    case 'markAllRead':
      return evaluateBanner({ ...s, seen: new Set(a.ids) });
    case 'hideBanner':
      return { ...s, banner: null };
  }
}
