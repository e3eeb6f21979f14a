import { describe, expect, it } from 'vitest';
import { callDuration, groupsOf, recordStatus, shortTime, taskNameLabel, userOptions } from './recordsModel';

const at = (s: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, s)).toISOString();

describe('task records', () => {
  it.each([
    [59, '59秒'],
    [60, '60秒'],
    [61, '1分'],
    [90, '2分'],
  ])('shows %i s as %s, and "-" while unfinished', (s, text) => {
    expect(callDuration(at(0), at(s))).toBe(text);
    expect(callDuration(at(0), null)).toBe('-');
  });

  it.each([
    ['drawing', '全能绘图|绘图生成'],
    ['poster', '海报'],
    ['image_to_video', '商品视频|生成视频'],
    ['expand', '高清化'],
    ['unknown_kind', 'unknown_kind'],
    [undefined, '-'],
  ])('names %s as %s', (key, label) => expect(taskNameLabel(key)).toBe(label));

  it('groups per user in first-seen order, costliest first, counting a refunded cost in its total', () => {
    const records = [
      { id: 1, userId: 7, userName: 'a', pointsCost: 10 },
      { id: 2, userId: 3, pointsCost: 5 },
      { id: 3, userId: 7, userName: 'a', pointsCost: 30, refunded: true },
      { id: 4, userId: 3 },
    ];
    expect(groupsOf(records, []).map((g) => [g.userName, g.total, g.pointsTotal])).toEqual([
      ['a', 2, 40],
      ['用户#3', 2, 5],
    ]);
    const sent = [{ userId: 1, userName: 'x', total: 1, pointsTotal: 1, records: [] }];
    expect(groupsOf(records, sent)).toBe(sent);
    expect(userOptions(records)).toEqual([
      { value: 3, label: '用户#3' },
      { value: 7, label: 'a' },
    ]);
  });

  it('reads statuses and times, unknown ones unchanged', () => {
    expect(recordStatus('running')).toEqual({ label: '生成中', color: 'processing' });
    expect(recordStatus('weird')).toEqual({ label: 'weird', color: 'default' });
    expect(shortTime('2026-03-04T05:06:00')).toBe('03-04 05:06');
    expect(shortTime('')).toBe('-');
  });
});
