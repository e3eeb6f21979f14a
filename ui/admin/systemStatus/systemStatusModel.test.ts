// The system-status page's pure rules: process marks, memory colours, the reloads an action schedules and
// its confirmation.
import { describe, expect, it } from 'vitest';
import {
  CHECK_ACTIONS,
  GREEN,
  ORANGE,
  RED,
  confirmationOf,
  doneText,
  sizeText,
  countMark,
  memoryColor,
  otherUnitsText,
  reloadsAfter,
} from './systemStatusModel';

describe('system status', () => {
  it('marks a master count off its expected value "✗" in red; absent counts are 0', () => {
    expect(countMark({ gunicorn_master: 2 }, { gunicorn_master: 1 }, 'gunicorn_master')).toEqual({
      mark: '✗',
      color: RED,
    });
    expect(countMark({}, {}, 'celery_beat')).toEqual({ mark: '●', color: GREEN });
  });

  it.each([
    [79, GREEN],
    [80, ORANGE],
    [94.9, ORANGE],
    [95, RED],
    [undefined, GREEN],
  ])('memory at %s%% is %s', (percent, color) => {
    expect(memoryColor(percent)).toBe(color);
  });

  it('reloads the status at 3 s, and after a whole restart the health and status at 15 s', () => {
    expect(reloadsAfter('celery')).toEqual([{ at: 3000, what: 'status' }]);
    expect(reloadsAfter('all')).toEqual([
      { at: 3000, what: 'status' },
      { at: 15000, what: 'health' },
      { at: 15000, what: 'status' },
    ]);
  });

  it('asks before each action in its own words', () => {
    expect(confirmationOf(CHECK_ACTIONS.redis, {}).title).toBe('确认清空缓存？');
    expect(confirmationOf(CHECK_ACTIONS.database, { label: '数据库' }).title).toBe('确认重启 数据库？');
    expect(confirmationOf({ kind: 'clear', target: 'stuck-tasks', button: '' }, { count: 4 }).content).toBe(
      '将 4 个卡在 PENDING 状态超过 30 分钟的任务标记为失败。',
    );
    expect(otherUnitsText({ 'celery-beat.service': { active: 'inactive', enabled: 'enabled' } })).toBe(
      'celery-beat.service',
    );
    expect(otherUnitsText({})).toBe('已清理（disabled / not-found）');
  });
});

describe('disk figures and action results', () => {
  it.each([
    [12.5, 'GB', '12.5 GB'],
    [0, 'MB', '0 MB'],
    [undefined, 'GB', '未报告'],
    ['x', 'MB', '未报告'],
  ] as const)('%s %s reads %s', (v, unit, text) => {
    expect(sizeText(v, unit)).toBe(text);
  });

  it('names what was done, preferring the reply’s Chinese message', () => {
    const redis = CHECK_ACTIONS.redis;
    expect(doneText(redis, { label: 'Redis' }, 'ok')).toBe('已清空Redis，稍后自动刷新状态');
    expect(doneText(redis, { label: 'Redis' }, '缓存已清空')).toBe('缓存已清空');
    expect(doneText(CHECK_ACTIONS.database, { label: '数据库' }, undefined)).toBe(
      '已重启 数据库，稍后自动刷新状态',
    );
  });
});
