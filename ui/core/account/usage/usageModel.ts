// The usage, statistics and points-history pages' rules without the view: the expiry text, quota
// figures, call durations, statistics over the task list, billing-record cells and the CSV export.
import dayjs from 'dayjs';
import { addMonthsClamped, remainingQuota } from '@core/app/layoutModel';
import { formatDate, ZH_DATE, ZH_DATE_TIME } from '@core/app/dates';
import { normalizeTaskStatus } from '@core/tasks/taskRecords';

const validDate = (text: string | null | undefined): Date | null => {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
};

export const isYearly = (planType: string | null | undefined) => planType === 'year' || planType === 'yearly';

/** The expiry: `planExpires`, else one year (yearly) or one clamped month after `planStart`, else none. */
export function planExpiry(planExpires: string, planType: string, planStart: string): Date | null {
  const expires = validDate(planExpires);
  if (expires) return expires;
  const start = validDate(planStart);
  if (!start) return null;
  return addMonthsClamped(start, isYearly(planType) ? 12 : 1);
}

/** "2026/2/28（剩余 3 天）", "…（已到期）", or an empty text without a date to go by. */
export function expiryText(
  planExpires: string,
  planType: string,
  planStart: string,
  now = new Date(),
): string {
  const expiry = planExpiry(planExpires, planType, planStart);
  if (!expiry) return '';
  const days = Math.ceil((expiry.getTime() - now.getTime()) / 86400000);
  return formatDate(expiry, ZH_DATE) + '（' + (days < 0 ? '已到期' : '剩余 ' + days + ' 天') + '）';
}

const PLAN_LABELS: Record<string, string> = {
  free: '免费版',
  topup: '充值翎币',
  resource_pack: '资源包',
  enterprise: '企业套餐',
};

/**
 * "当前套餐" from the store's plan code. A code the page knows is named in Chinese; any other code made
 * of Latin letters alone is a service code, not a name, and gives an empty text so the subscription's
 * own plan name is shown in its place; other texts are shown unchanged.
 */
export function planLabel(planType: string | null | undefined): string {
  if (isYearly(planType)) return '年度套餐';
  if (planType === 'month' || planType === 'monthly') return '月套餐';
  if (!planType) return '';
  if (PLAN_LABELS[planType]) return PLAN_LABELS[planType];
  return /^[A-Za-z0-9_-]+$/.test(planType) ? '' : planType;
}

/**
 * The points the given call records cost: a refunded record gave its points back and counts 0, as the
 * table shows it.
 */
export function chargedPoints(records: Array<{ pointsCost?: unknown; refunded?: unknown }>): number {
  return records.reduce((sum, r) => sum + (r.refunded === true ? 0 : Number(r.pointsCost) || 0), 0);
}

export interface QuotaFigures {
  quota: number;
  consumed: number;
  remaining: number;
}

export function quotaFigures(
  monthlyInfo: { monthly_quota?: unknown; monthly_consumed?: unknown } | null | undefined,
  store: { monthlyQuota?: number; monthlyConsumed?: number },
): QuotaFigures {
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
  const quota = num(monthlyInfo?.monthly_quota) ?? store.monthlyQuota ?? 0;
  const consumed = num(monthlyInfo?.monthly_consumed) ?? store.monthlyConsumed ?? 0;
  return { quota, consumed, remaining: remainingQuota(quota, consumed) };
}

/** "用时" of a call record: seconds up to 60 ("60秒"), whole minutes above ("1分"); "-" while unfinished. */
export function callDuration(createdAt: string | undefined, finishedAt: string | null | undefined): string {
  const start = validDate(createdAt);
  const end = validDate(finishedAt);
  if (!start || !end) return '-';
  const seconds = Math.round((end.getTime() - start.getTime()) / 1000);
  return seconds > 60 ? Math.round(seconds / 60) + '分' : seconds + '秒';
}

export interface ServiceTask {
  id: number | string;
  productName?: string;
  taskType?: string;
  status?: string;
  costPoints?: number;
  /** The task failed and its points went back to the account. */
  refunded?: boolean;
  createdAt?: string;
  startedAt?: string | null;
  finishedAt?: string | null;
}

export interface StatisticsFilter {
  /** First and last day of the range (local days), or none. */
  range?: [Date, Date] | null;
  taskType?: string | null;
}

export interface Statistics {
  tasks: ServiceTask[];
  total: number;
  successes: number;
  /** Successes over total in percent, rounded; 0 without tasks. */
  successRate: number;
  points: number;
  /** Mean seconds from start to finish over successful tasks that have both times, rounded. */
  averageSeconds: number;
  daily: Array<{ date: string; total: number; success: number; failed: number; points: number }>;
  types: Array<{ type: string; count: number; percent: number }>;
  recent: ServiceTask[];
}

const timeOf = (text: string | null | undefined) => validDate(text)?.getTime() ?? NaN;

/**
 * Statistics over the task list. A task counts for a date range when it was created strictly after the
 * start of the first day and strictly before the end of the last day. Statuses are read through the one
 * status mapping, so "completed" counts as a success like "success".
 */
export function taskStatistics(all: ServiceTask[], filter: StatisticsFilter = {}): Statistics {
  let tasks = all;
  if (filter.range) {
    const from = dayjs(filter.range[0]).startOf('day').valueOf();
    const to = dayjs(filter.range[1]).endOf('day').valueOf();
    tasks = tasks.filter((t) => {
      const at = timeOf(t.createdAt);
      return at > from && at < to;
    });
  }
  if (filter.taskType) tasks = tasks.filter((t) => t.taskType === filter.taskType);
  const status = (t: ServiceTask) => normalizeTaskStatus(t.status);
  // A refunded task cost nothing in the end: its points came back.
  const cost = (t: ServiceTask) =>
    t.refunded === true ? 0 : typeof t.costPoints === 'number' ? t.costPoints : Number(t.costPoints) || 0;
  const successes = tasks.filter((t) => status(t) === 'success');
  const durations = successes
    .map((t) => timeOf(t.finishedAt) - timeOf(t.startedAt))
    .filter((d) => Number.isFinite(d));
  const byDay = new Map<string, Statistics['daily'][number]>();
  const byType = new Map<string, number>();
  for (const t of tasks) {
    const date = validDate(t.createdAt) ? formatDate(t.createdAt, 'YYYY-MM-DD') : '-';
    const row = byDay.get(date) ?? { date, total: 0, success: 0, failed: 0, points: 0 };
    row.total++;
    if (status(t) === 'success') row.success++;
    if (status(t) === 'failed') row.failed++;
    row.points += cost(t);
    byDay.set(date, row);
    const type = t.taskType ?? '';
    byType.set(type, (byType.get(type) ?? 0) + 1);
  }
  const total = tasks.length;
  return {
    tasks,
    total,
    successes: successes.length,
    successRate: total === 0 ? 0 : Math.round((successes.length / total) * 100),
    points: tasks.reduce((sum, t) => sum + cost(t), 0),
    averageSeconds:
      durations.length === 0 ? 0 : Math.round(durations.reduce((a, b) => a + b, 0) / durations.length / 1000),
    daily: [...byDay.values()].sort((a, b) => a.date.localeCompare(b.date)),
    types: [...byType].map(([type, count]) => ({ type, count, percent: Math.round((count / total) * 100) })),
    recent: [...tasks].sort((a, b) => (timeOf(b.createdAt) || 0) - (timeOf(a.createdAt) || 0)).slice(0, 10),
  };
}

export interface BillingRecord {
  id: number | string;
  createdAt?: string;
  kind?: string;
  pointsCost?: number;
  pointsRefunded?: number;
  taskId?: number | string | null;
  taskType?: string;
  metadata?: string;
}

export const KIND_TAGS: Record<string, { color: string; label: string }> = {
  confirmed: { color: 'green', label: '扣款' },
  refunded: { color: 'red', label: '退补' },
};

/** The records of a billing reply, under `data` or at the top; null when the reply holds none. */
export function billingRecordsOf(reply: unknown): BillingRecord[] | null {
  const r = reply as {
    data?: { success?: unknown; records?: unknown };
    success?: unknown;
    records?: unknown;
  } | null;
  const payload = r?.data && typeof r.data === 'object' ? r.data : r;
  return payload?.success === true && Array.isArray(payload.records)
    ? (payload.records as BillingRecord[])
    : null;
}

/** The amount cell: "-" cost in red for deductions and pending, "+" refund in green, else a grey "-". */
export function amountCell(r: BillingRecord): { text: string; color: string; bold: boolean } {
  if ((r.kind === 'confirmed' || r.kind === 'pending') && r.pointsCost) {
    return { text: '-' + r.pointsCost, color: '#ff4d4f', bold: true };
  }
  if (r.kind === 'refunded' && r.pointsRefunded)
    return { text: '+' + r.pointsRefunded, color: '#52c41a', bold: true };
  return { text: '-', color: '#999', bold: false };
}

/** "当前余额": the `pointsAfter` of the record's metadata, else "-". */
export function pointsAfterOf(r: BillingRecord): string {
  try {
    const meta = JSON.parse(r.metadata ?? '');
    return meta && meta.pointsAfter !== undefined && meta.pointsAfter !== null
      ? String(meta.pointsAfter)
      : '-';
  } catch {
    return '-';
  }
}

export const localTime = (text: string | undefined) => formatDate(validDate(text), ZH_DATE_TIME);

/** A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break. */
export function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

/** The CSV of the shown records, byte-order mark first. */
export function billingCsv(records: BillingRecord[]): string {
  const lines = ['时间,类型,金额,任务ID,用途'];
  for (const r of records) {
    const amount =
      r.kind === 'confirmed'
        ? '-' + (r.pointsCost ?? 0)
        : r.kind === 'refunded'
          ? '+' + (r.pointsRefunded ?? 0)
          : '';
    lines.push(
      [
        localTime(r.createdAt).replace(/,/g, ''),
        KIND_TAGS[r.kind ?? '']?.label ?? r.kind ?? '',
        amount,
        r.taskId === undefined || r.taskId === null ? '' : String(r.taskId),
        r.taskType ?? '',
      ]
        .map(csvField)
        .join(','),
    );
  }
  return '\uFEFF' + lines.join('\n');
}
