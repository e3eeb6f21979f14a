import { describe, expect, it } from 'vitest';
import {
  amountCell,
  billingCsv,
  billingRecordsOf,
  callDuration,
  expiryText,
  planExpiry,
  planLabel,
  chargedPoints,
  pointsAfterOf,
  quotaFigures,
  taskStatistics,
  type ServiceTask,
} from './usageModel';

const local = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms);

describe('plan expiry', () => {
  it.each([
    [
      'a monthly plan from 31 January ends on 28 February',
      '',
      'month',
      local(2026, 1, 31, 9, 30),
      local(2026, 2, 28, 9, 30),
    ],
    ['in a leap year on 29 February', '', 'monthly', local(2028, 1, 31), local(2028, 2, 29)],
    ['a yearly plan a year later', '', 'yearly', local(2026, 3, 15), local(2027, 3, 15)],
    ['a yearly plan from 29 February on 28 February', '', 'year', local(2028, 2, 29), local(2029, 2, 28)],
  ])('%s', (_name, expires, type, start, want) => {
    expect(planExpiry(expires, type, start.toISOString())).toEqual(want);
  });

  it('prefers planExpires, reads days left rounded up, "已到期" when past, empty without dates', () => {
    const now = local(2026, 2, 20, 12);
    expect(planExpiry('2026-05-01T00:00:00Z', 'month', local(2026, 1, 1).toISOString())?.toISOString()).toBe(
      '2026-05-01T00:00:00.000Z',
    );
    const end = local(2026, 2, 28, 9, 30);
    expect(expiryText('', 'month', local(2026, 1, 31, 9, 30).toISOString(), now)).toBe(
      end.toLocaleDateString('zh-CN') + '（剩余 8 天）',
    );
    expect(expiryText(local(2026, 2, 1).toISOString(), 'month', '', now)).toMatch(/（已到期）$/);
    expect(expiryText('', 'month', 'nonsense', now)).toBe('');
  });

  // A new account's store holds the service code "free": it was shown as "当前套餐：free".
  it.each([
    ['year', '年度套餐'],
    ['yearly', '年度套餐'],
    ['month', '月套餐'],
    ['monthly', '月套餐'],
    ['free', '免费版'],
    ['resource_pack', '资源包'],
    ['vip', ''],
    ['尊享版', '尊享版'],
    ['', ''],
  ])('labels the plan code %j as %j', (code, label) => {
    expect(planLabel(code)).toBe(label);
  });
});

describe('quota and durations', () => {
  it('shows 0 of 100 left with 130 used', () => {
    expect(quotaFigures({ monthly_quota: 100, monthly_consumed: 130 }, {})).toEqual({
      quota: 100,
      consumed: 130,
      remaining: 0,
    });
    expect(quotaFigures(undefined, { monthlyQuota: 50, monthlyConsumed: 20 }).remaining).toBe(30);
  });

  it.each([
    [60, '60秒'],
    [61, '1分'],
    [150, '3分'],
    [5, '5秒'],
  ])('%i s reads %s', (s, want) => {
    const start = '2026-01-01T00:00:00Z';
    expect(callDuration(start, new Date(Date.parse(start) + s * 1000).toISOString())).toBe(want);
  });

  it('shows "-" while a call is unfinished', () => {
    expect(callDuration('2026-01-01T00:00:00Z', null)).toBe('-');
  });
});

// The fault seen: one task charged 100 and one charged 20 then refunded read "总消耗翎币 120".
describe('points totals leave out refunds', () => {
  it.each([
    ['charged and refunded', [{ pointsCost: 100 }, { pointsCost: 20, refunded: true }], 100],
    ['all refunded', [{ pointsCost: 20, refunded: true }], 0],
    ['a text cost', [{ pointsCost: '15' }, { pointsCost: 5, refunded: false }], 20],
    ['none', [], 0],
  ])('call records: %s', (_name, records, want) => {
    expect(chargedPoints(records)).toBe(want);
  });

  it('statistics over the task list, by total and by day', () => {
    const day = '2026-03-02T09:00:00.000Z';
    const s = taskStatistics([
      { id: 1, status: 'success', costPoints: 100, createdAt: day },
      { id: 2, status: 'failed', costPoints: 20, refunded: true, createdAt: day },
    ]);
    expect(s.points).toBe(100);
    expect(s.daily.map((d) => d.points)).toEqual([100]);
  });
});

describe('statistics', () => {
  const at = (d: Date) => d.toISOString();
  const tasks: ServiceTask[] = [
    // On the first day's first instant: outside the strict bound.
    {
      id: 1,
      taskType: 'ecommerce_image',
      status: 'success',
      costPoints: 5,
      createdAt: at(local(2026, 3, 1)),
    },
    {
      id: 2,
      taskType: 'ecommerce_image',
      status: 'success',
      costPoints: 10,
      createdAt: at(local(2026, 3, 1, 8)),
      startedAt: at(local(2026, 3, 1, 8, 0, 0)),
      finishedAt: at(local(2026, 3, 1, 8, 0, 10)),
    },
    {
      id: 3,
      taskType: 'media_video',
      status: 'completed',
      costPoints: 20,
      createdAt: at(local(2026, 3, 2, 9)),
      startedAt: at(local(2026, 3, 2, 9)),
      finishedAt: at(local(2026, 3, 2, 9, 0, 21)),
    },
    // A success without a start time counts as a success but not for the average.
    {
      id: 4,
      taskType: 'ecommerce_image',
      status: 'success',
      costPoints: 1,
      createdAt: at(local(2026, 3, 2, 10)),
      finishedAt: at(local(2026, 3, 2, 11)),
    },
    {
      id: 5,
      taskType: 'media_video',
      status: 'failed',
      costPoints: 0,
      createdAt: at(local(2026, 3, 3, 23, 59, 59, 999)),
    },
    { id: 6, taskType: 'media_image', status: 'queued', createdAt: at(local(2026, 3, 3, 12)) },
  ];

  it('counts within strict date bounds and averages over successes with both times', () => {
    const s = taskStatistics(tasks, { range: [local(2026, 3, 1), local(2026, 3, 3)] });
    expect(s.tasks.map((t) => t.id)).toEqual([2, 3, 4, 6]);
    expect([s.total, s.successes, s.successRate, s.points, s.averageSeconds]).toEqual([4, 3, 75, 31, 16]);
    expect(s.daily).toEqual([
      { date: '2026-03-01', total: 1, success: 1, failed: 0, points: 10 },
      { date: '2026-03-02', total: 2, success: 2, failed: 0, points: 21 },
      { date: '2026-03-03', total: 1, success: 0, failed: 0, points: 0 },
    ]);
    expect(s.types).toEqual([
      { type: 'ecommerce_image', count: 2, percent: 50 },
      { type: 'media_video', count: 1, percent: 25 },
      { type: 'media_image', count: 1, percent: 25 },
    ]);
    expect(s.recent.map((t) => t.id)).toEqual([6, 4, 3, 2]);
  });

  it('filters by type and shows zeros without tasks', () => {
    expect(taskStatistics(tasks, { taskType: 'media_video' }).tasks.map((t) => t.id)).toEqual([3, 5]);
    const none = taskStatistics([]);
    expect([none.total, none.successRate, none.averageSeconds, none.points]).toEqual([0, 0, 0, 0]);
  });
});

describe('billing records', () => {
  const records = [
    {
      id: 1,
      createdAt: '2026-01-02T03:04:05Z',
      kind: 'confirmed',
      pointsCost: 10,
      taskId: 7,
      taskType: 'drawing',
      metadata: '{"pointsAfter":90}',
    },
    {
      id: 2,
      createdAt: '2026-01-02T03:04:06Z',
      kind: 'refunded',
      pointsRefunded: 10,
      taskId: 7,
      taskType: '主图, "精修"',
    },
    { id: 3, createdAt: '2026-01-02T03:04:07Z', kind: 'pending', pointsCost: 4, taskType: 'x' },
  ];

  it('reads records under data or at the top, and nothing from a failed reply', () => {
    expect(billingRecordsOf({ data: { success: true, records } })).toHaveLength(3);
    expect(billingRecordsOf({ success: true, records })).toHaveLength(3);
    expect(billingRecordsOf({ success: false, records })).toBeNull();
    expect(billingRecordsOf(null)).toBeNull();
  });

  it('shows amounts and the balance after', () => {
    expect(records.map(amountCell).map((c) => c.text)).toEqual(['-10', '+10', '-4']);
    expect(amountCell({ id: 4, kind: 'confirmed', pointsCost: 0 }).text).toBe('-');
    expect(records.map(pointsAfterOf)).toEqual(['90', '-', '-']);
  });

  it('exports a CSV with the byte-order mark, quoted fields and an empty amount for "pending"', () => {
    const csv = billingCsv(records);
    expect(csv.charCodeAt(0)).toBe(0xfeff);
    const lines = csv.slice(1).split('\n');
    const time = (t: string) => new Date(t).toLocaleString('zh-CN', { hour12: false }).replace(/,/g, '');
    expect(lines).toEqual([
      '时间,类型,金额,任务ID,用途',
      `${time(records[0].createdAt)},扣款,-10,7,drawing`,
      `${time(records[1].createdAt)},退补,+10,7,"主图, ""精修"""`,
      `${time(records[2].createdAt)},pending,,,x`,
    ]);
    expect([...new TextEncoder().encode(csv).slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  });
});
