// The points page's pure rules: recharge arithmetic and requests, plan grants, status buttons, the
// account query and the current period's end.
import dayjs from 'dayjs';
import { describe, expect, it } from 'vitest';
import {
  accountQuery,
  batchOutcomeText,
  cancelRequest,
  deltaOfResult,
  monthEndText,
  planTypeLabel,
  resourceRequest,
  resultOfDelta,
  statusActions,
  subscriptionRequest,
  subscriptionSpan,
  subscriptionSum,
} from './pointsAdmin';

describe('recharge dialog', () => {
  it('previews −50 on 30 as 0 but sends "subtract" 50; a result of 100 on 30 is a delta of 70', () => {
    expect(resultOfDelta(30, -50)).toBe(0);
    expect(resourceRequest(7, -50, '')).toEqual({
      userId: 7,
      action: 'subtract',
      amount: 50,
      remark: '资源包扣减: 50 翎币',
    });
    expect(deltaOfResult(30, 100)).toBe(70);
    expect(resourceRequest(7, 70, '充值 - a')).toEqual({
      userId: 7,
      action: 'add',
      amount: 70,
      remark: '充值 - a',
    });
    expect(resourceRequest(7, 70, ' ').remark).toBe('资源包充值: 70 翎币');
  });

  it('grants a yearly plan of 1000 × 2 over 24 months, ending two years ahead', () => {
    const today = dayjs('2026-03-10');
    expect(subscriptionSum('yearly', 1000, 2)).toBe('× 24月 = 24,000 翎币/月');
    expect(subscriptionSum('monthly', 1000, 3)).toBe('× 3月 = 3,000 翎币/月');
    expect(subscriptionSpan('yearly', 2, today)).toBe(
      '开始: 2026-03-10 → 到期: 2028-03-10 (2年) · 月额度覆盖现有额度,不叠加 · 每月今日重置',
    );
    expect(subscriptionSpan('monthly', 1, today)).toContain('(1个月) · 月额度覆盖现有额度,不叠加 · 每月重置');
    expect(subscriptionRequest(7, 'yearly', 1000, 2)).toEqual({
      userId: 7,
      action: 'add',
      amount: 1000,
      remark: 'yearly:1000:2',
    });
    expect(cancelRequest(7)).toEqual({ userId: 7, action: 'add', amount: 0, remark: 'cancel' });
  });
});

describe('account list', () => {
  it.each([
    // status, status button (to), deactivation button (to), delete
    ['active', '禁用', 'disabled', '注销', 'deactivated', '删除'],
    ['disabled', '启用', 'active', '注销', 'deactivated', '删除'],
    ['archived', '恢复', 'active', '注销', 'deactivated', '永久删除'],
    ['deactivated', '禁用', 'disabled', '恢复', 'active', '删除'],
  ])('a %s row offers %s, %s and %s', (status, first, firstTo, second, secondTo, remove) => {
    const a = statusActions(status);
    expect([a.status.label, a.status.to, a.deactivation.label, a.deactivation.to, a.remove]).toEqual([
      first,
      firstTo,
      second,
      secondTo,
      remove,
    ]);
  });

  it('asks for archived accounts only with the archived filter', () => {
    expect(accountQuery(1, 20, '', 'archived')).toEqual({
      page: 1,
      pageSize: 20,
      status: 'archived',
      include_archived: true,
    });
    expect(accountQuery(2, 20, ' bob ', 'disabled')).toEqual({
      page: 2,
      pageSize: 20,
      search: 'bob',
      status: 'disabled',
    });
  });

  it('shows the end of the current monthly period, never a past date', () => {
    const plan = { planType: 'monthly', planStart: '2026-01-15' };
    expect(monthEndText(plan, dayjs('2026-01-20'))).toBe('02-15');
    expect(monthEndText(plan, dayjs('2026-04-02'))).toBe('04-15');
    expect(monthEndText(plan, dayjs('2026-04-15'))).toBe('05-15');
    expect(monthEndText({ planStart: '2026-01-15' })).toBe('-');
    expect(planTypeLabel('year')).toBe('年度套餐');
    expect(planTypeLabel('vip')).toBe('vip');
    expect(planTypeLabel(undefined)).toBe('未订阅');
  });

  it('words a batch outcome', () => {
    expect(batchOutcomeText('enable', 1, 2)).toEqual({ warn: true, text: '操作完成：成功 1，失败 2' });
    expect(batchOutcomeText('archive', 1, 1).text).toBe('归档完成：成功 1，失败 1');
    expect(batchOutcomeText('disable', 3, 0)).toEqual({ warn: false, text: '已成功禁用 3 个用户' });
  });
});
