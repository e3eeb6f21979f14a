// Helpers of the application layout: legacy storage clean-up, the monthly-quota tag and its tooltip.
import { formatDate, ZH_DATE } from './dates';

const KEEP_PREFIXES = [
  'amq_',
  'detail_page_tpl_',
  'detail_page_template',
  'detail_page_drawer',
  'amq_detail_active_',
  'selected',
  'modelConfigs',
];
const DROP_PREFIXES = ['detailPage:', 'detail_page_', 'pm_', 'LAST_'];
const DROP_EXACT = new Set(['image_analysis_template_id']);

/** Removes stray keys that earlier versions left in local storage; failures are ignored. */
export function sweepLegacyKeys(storage: Storage = localStorage): string[] {
  const removed: string[] = [];
  let keys: string[] = [];
  try {
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k !== null) keys.push(k);
    }
  } catch {
    keys = [];
  }
  for (const key of keys) {
    if (KEEP_PREFIXES.some((p) => key.startsWith(p))) continue;
    if (!DROP_EXACT.has(key) && !DROP_PREFIXES.some((p) => key.startsWith(p))) continue;
    try {
      storage.removeItem(key);
      removed.push(key);
    } catch {
      // A key that cannot be removed stays.
    }
  }
  return removed;
}

/** n months later; a day that the target month lacks becomes its last day; the time of day stays. */
export function addMonthsClamped(date: Date, n: number): Date {
  const index = date.getFullYear() * 12 + date.getMonth() + n;
  const year = Math.floor(index / 12);
  const month = index - year * 12;
  const lastDay = new Date(year, month + 1, 0).getDate();
  return new Date(
    year,
    month,
    Math.min(date.getDate(), lastDay),
    date.getHours(),
    date.getMinutes(),
    date.getSeconds(),
    date.getMilliseconds(),
  );
}

export function remainingQuota(monthlyQuota: number, monthlyConsumed: number): number {
  return Math.max(0, (monthlyQuota || 0) - (monthlyConsumed || 0));
}

function parseDate(text: string | null | undefined): Date | null {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}

const zhDate = (d: Date) => formatDate(d, ZH_DATE);
const num = (n: number) => n.toLocaleString();

/** The monthly-quota tooltip: quota line, reset line and expiry line, joined by line breaks. */
export function formatQuotaTooltip(
  planType: string,
  planExpires: string,
  monthlyQuota: number,
  monthlyConsumed: number,
  planStart: string,
  quantity: number | null | undefined,
  now: Date = new Date(),
): string {
  const yearly = planType === 'yearly' || planType === 'year';
  const quotaLine = `月度额度：${num(remainingQuota(monthlyQuota, monthlyConsumed))}/${num(monthlyQuota || 0)}`;
  const start = parseDate(planStart);
  let expiry: Date | null = null;
  if (planExpires) expiry = parseDate(planExpires);
  else if (start) {
    expiry = yearly
      ? new Date(start.getFullYear() + 1, start.getMonth(), start.getDate())
      : addMonthsClamped(start, 1);
  }
  let resetLine = '重置日期：无';
  if (yearly || (quantity ?? 0) > 1) {
    resetLine = start ? `重置日期：${zhDate(addMonthsClamped(start, 1))}` : '重置日期：未设置';
  }
  if (!expiry) return [quotaLine, resetLine, '到期时间：未设置'].join('\n');
  const days = Math.ceil((expiry.getTime() - now.getTime()) / 86400000);
  const status = days < 0 ? '已到期' : `剩余 ${days} 天`;
  return [quotaLine, resetLine, `到期：${zhDate(expiry)}（${status}）`].join('\n');
}

export function displayNameOf(user: { nickname?: string; username?: string } | null | undefined): string {
  return user?.nickname || user?.username || '霁翎宫会员';
}

export interface TaskCounts {
  active: number;
  succeeded: number;
  failed: number;
}

export function countTasks(tasks: ReadonlyArray<{ status?: string }>): TaskCounts {
  const counts: TaskCounts = { active: 0, succeeded: 0, failed: 0 };
  for (const t of tasks) {
    if (t.status === 'queued' || t.status === 'running' || t.status === 'pending') counts.active++;
    else if (t.status === 'success') counts.succeeded++;
    else if (t.status === 'failed') counts.failed++;
  }
  return counts;
}
