// The points page's rules: the account columns, the buttons of each status with what they send, the
// recharge dialog's arithmetic and requests, and the texts of batch outcomes.
import dayjs, { type Dayjs } from 'dayjs';
import { formatDate, readDate } from '@core/app/dates';

type Rec = Record<string, any>;
type Id = number | string;

export const thousands = (n: unknown) => (Number(n) || 0).toLocaleString('en-US');

export const STATUS_TAGS: Readonly<Record<string, { label: string; color: string }>> = {
  active: { label: '正常', color: 'green' },
  disabled: { label: '已禁用', color: 'orange' },
  deactivated: { label: '已注销', color: 'default' },
};

export function planTypeLabel(planType: unknown): string {
  if (!planType) return '未订阅';
  if (planType === 'year' || planType === 'yearly') return '年度套餐';
  if (planType === 'month' || planType === 'monthly') return '月套餐';
  return String(planType);
}

export function monthlyQuotaText(a: Rec): string {
  if (!a.planType) return '-';
  const quota = Number(a.monthlyQuota) || 0;
  return `${quota - (Number(a.monthlyConsumed) || 0)} / ${quota}`;
}

/**
 * The end of the plan's current monthly period ("MM-DD"): the first start-plus-whole-months after today,
 * never a date already past (the start plus one month would be, after the first month).
 */
export function monthEndText(a: Rec, today: Dayjs = dayjs()): string {
  if (!a.planType || !a.planStart) return '-';
  const start = readDate(a.planStart);
  if (!start) return '-';
  let n = 1;
  while (!start.add(n, 'month').isAfter(today, 'day')) n++;
  return formatDate(start.add(n, 'month'), 'MM-DD');
}

export const yearEndText = (a: Rec) => formatDate(a.planExpires, 'YYYY-MM-DD', '-');

export interface StatusAction {
  label: string;
  to: string;
  reason: string;
  danger: boolean;
}

/** The status button and the deactivation button of a row, with the status each sends. */
export function statusActions(status: string): {
  status: StatusAction;
  deactivation: StatusAction;
  remove: string;
} {
  const first: StatusAction =
    status === 'disabled'
      ? { label: '启用', to: 'active', reason: '管理员操作：启用', danger: false }
      : status === 'archived'
        ? { label: '恢复', to: 'active', reason: '管理员操作：恢复', danger: true }
        : { label: '禁用', to: 'disabled', reason: '管理员操作：禁用', danger: true };
  const second: StatusAction =
    status === 'deactivated'
      ? { label: '恢复', to: 'active', reason: '管理员操作：恢复', danger: true }
      : { label: '注销', to: 'deactivated', reason: '管理员操作：注销', danger: true };
  return { status: first, deactivation: second, remove: status === 'archived' ? '永久删除' : '删除' };
}

/** The account query: `include_archived` only for the archived filter, no empty search. */
export function accountQuery(page: number, pageSize: number, search: string, status?: string): Rec {
  const q: Rec = { page, pageSize };
  if (search.trim()) q.search = search.trim();
  if (status) q.status = status;
  if (status === 'archived') q.include_archived = true;
  return q;
}

/** Editing the delta: the previewed pack, which cannot go below 0. */
export const resultOfDelta = (pack: number, delta: number) => Math.max(0, pack + delta);
/** Editing the result: the delta that reaches it. */
export const deltaOfResult = (pack: number, result: number) => result - pack;

/** The resource operation of a delta (the service decides what a subtraction beyond the pack does). */
export function resourceRequest(userId: Id, delta: number, note: string) {
  const amount = Math.abs(delta);
  const action: 'add' | 'subtract' = delta >= 0 ? 'add' : 'subtract';
  const remark = note.trim()
    ? note
    : delta >= 0
      ? `资源包充值: ${amount} 翎币`
      : `资源包扣减: ${amount} 翎币`;
  return { userId, action, amount, remark };
}

export const resourceDoneText = (delta: number) =>
  delta >= 0 ? `资源包充值成功: +${delta} 翎币` : `资源包扣减成功: -${Math.abs(delta)} 翎币`;

export type Period = 'monthly' | 'yearly';

export const monthsOf = (period: Period, count: number) => (period === 'yearly' ? 12 * count : count);

export function subscriptionRequest(userId: Id, period: Period, points: number, count: number) {
  return { userId, action: 'add' as const, amount: points, remark: `${period}:${points}:${count}` };
}

export const cancelRequest = (userId: Id) => ({
  userId,
  action: 'add' as const,
  amount: 0,
  remark: 'cancel',
});

/** "× <months>月 = <points × months> 翎币/月". */
export const subscriptionSum = (period: Period, points: number, count: number) =>
  `× ${monthsOf(period, count)}月 = ${thousands(points * monthsOf(period, count))} 翎币/月`;

export function subscriptionSpan(period: Period, count: number, today: Dayjs = dayjs()): string {
  const end = today.add(monthsOf(period, count), 'month');
  const unit = period === 'yearly' ? `${count}年` : `${count}个月`;
  return (
    `开始: ${formatDate(today, 'YYYY-MM-DD')} → 到期: ${formatDate(end, 'YYYY-MM-DD')} (${unit})` +
    ' · 月额度覆盖现有额度,不叠加' +
    (period === 'yearly' ? ' · 每月今日重置' : ' · 每月重置')
  );
}

export const subscriptionDoneText = (period: Period, monthlyQuota: unknown, count: number) =>
  `包月/包年开通成功: 月度额度 ${String(monthlyQuota ?? '')} 翎币 × ${count}${period === 'yearly' ? '年' : '月'}`;

export type BatchKind = 'enable' | 'disable' | 'archive';

export const BATCH_TEXTS: Readonly<
  Record<BatchKind, { title: string; ask: (n: number) => string; ok: string; done: string; reason: string }>
> = {
  enable: {
    title: '批量启用用户',
    ask: (n) => `确定要启用选中的 ${n} 个用户吗？`,
    ok: '确认启用',
    done: '启用',
    reason: '管理员批量启用',
  },
  disable: {
    title: '批量禁用用户',
    ask: (n) => `确定要禁用选中的 ${n} 个用户吗？`,
    ok: '确认禁用',
    done: '禁用',
    reason: '管理员批量禁用',
  },
  archive: {
    title: '批量归档用户',
    ask: (n) => `确定要归档选中的 ${n} 个用户吗？归档后用户将无法登录。`,
    ok: '确认归档',
    done: '归档',
    reason: '管理员批量归档',
  },
};

/** The outcome of a batch: every call done, or both counts. */
export function batchOutcomeText(
  kind: BatchKind,
  ok: number,
  failed: number,
): { warn: boolean; text: string } {
  if (failed === 0) return { warn: false, text: `已成功${BATCH_TEXTS[kind].done} ${ok} 个用户` };
  return {
    warn: true,
    text: `${kind === 'archive' ? '归档完成' : '操作完成'}：成功 ${ok}，失败 ${failed}`,
  };
}
