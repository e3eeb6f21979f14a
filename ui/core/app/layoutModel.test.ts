import { describe, expect, it } from 'vitest';
import {
  addMonthsClamped,
  countTasks,
  formatQuotaTooltip,
  remainingQuota,
  sweepLegacyKeys,
} from './layoutModel';

describe('sweepLegacyKeys', () => {
  it('removes the legacy keys and keeps the current ones', () => {
    const removed = ['LAST_prompt', 'image_analysis_template_id', 'detailPage:x', 'detail_page_x', 'pm_page'];
    const kept = [
      'amq_last_prompt',
      'detail_page_template_id',
      'detail_page_tpl_1',
      'selectedDrawingModel',
      'modelConfigs',
      'random',
    ];
    for (const k of [...removed, ...kept]) localStorage.setItem(k, '1');
    expect(sweepLegacyKeys().sort()).toEqual([...removed].sort());
    expect(kept.every((k) => localStorage.getItem(k) === '1')).toBe(true);
  });
});

describe('addMonthsClamped', () => {
  it.each([
    [new Date(2026, 0, 31, 9, 30), 1, new Date(2026, 1, 28, 9, 30)],
    [new Date(2028, 0, 31), 1, new Date(2028, 1, 29)],
    [new Date(2026, 10, 30), 3, new Date(2027, 1, 28)],
    [new Date(2026, 2, 15), -3, new Date(2025, 11, 15)],
  ])('%s plus %i months is %s', (from, n, want) => {
    expect(addMonthsClamped(from, n).getTime()).toBe(want.getTime());
  });
});

describe('formatQuotaTooltip', () => {
  const now = new Date(2026, 1, 10);
  const zh = (d: Date) => d.toLocaleDateString('zh-CN');

  it('31 January, monthly, quantity 2, no expiry: reset and expiry both on the last day of February', () => {
    const feb28 = new Date(2026, 1, 28);
    expect(formatQuotaTooltip('monthly', '', 3000, 500, '2026-01-31T00:00:00', 2, now)).toBe(
      `月度额度：2,500/3,000\n重置日期：${zh(feb28)}\n到期：${zh(feb28)}（剩余 18 天）`,
    );
  });

  it('states the missing pieces and an expired plan', () => {
    expect(formatQuotaTooltip('monthly', '', 100, 300, '', 1, now)).toBe(
      '月度额度：0/100\n重置日期：无\n到期时间：未设置',
    );
    expect(formatQuotaTooltip('year', '', 100, 0, '', 1, now)).toBe(
      '月度额度：100/100\n重置日期：未设置\n到期时间：未设置',
    );
    expect(formatQuotaTooltip('monthly', '2026-02-01T00:00:00', 10, 0, '', 1, now)).toContain('（已到期）');
    expect(formatQuotaTooltip('monthly', 'not a date', 10, 0, '2026-01-01', 1, now)).toContain(
      '到期时间：未设置',
    );
  });

  it('a yearly plan without stored expiry runs one year from its start', () => {
    const text = formatQuotaTooltip('yearly', '', 10, 0, '2026-01-15T00:00:00', 1, now);
    expect(text.split('\n')[2]).toBe(`到期：${zh(new Date(2027, 0, 15))}（剩余 339 天）`);
  });

  it('never shows a negative remaining quota', () => {
    expect(remainingQuota(100, 250)).toBe(0);
  });
});

describe('task badges', () => {
  it('counts active, succeeded and failed tasks', () => {
    const tasks = ['queued', 'running', 'pending', 'success', 'failed', 'failed', 'unconfirmed'].map(
      (status) => ({ status }),
    );
    expect(countTasks(tasks)).toEqual({ active: 3, succeeded: 1, failed: 2 });
  });

  // The chip read 1 → 7 → 23 over a session of finished tasks: the badge is the running count alone.
  it.each([
    ['all finished', ['success', 'success', 'failed', 'cancelled'], 0],
    ['one of many running', ['success', 'running', 'failed', 'success'], 1],
    ['waiting and queued', ['pending', 'queued', 'unconfirmed', 'draft'], 2],
  ])('running count: %s', (_name, statuses, active) => {
    expect(countTasks(statuses.map((status) => ({ status }))).active).toBe(active);
  });
});
