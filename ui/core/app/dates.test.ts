import dayjs from 'dayjs';
import { describe, expect, it } from 'vitest';
import { formatDate, readDate, utcDay, utcStamp, ZH_DATE, ZH_DATE_TIME } from './dates';

describe('dates', () => {
  const morning = new Date(2026, 2, 10, 9, 5, 9);

  it('writes a moment in each pattern the pages use, the locale ones as the Chinese locale does', () => {
    const cases: Array<[string, string]> = [
      [ZH_DATE_TIME, '2026/3/10 09:05:09'],
      [ZH_DATE, '2026/3/10'],
      ['YYYY-MM-DD HH:mm', '2026-03-10 09:05'],
      ['MM-DD HH:mm', '03-10 09:05'],
      ['MM/DD HH:mm:ss', '03/10 09:05:09'],
      ['YYYYMMDD_HHmm', '20260310_0905'],
    ];
    for (const [pattern, text] of cases) expect(formatDate(morning, pattern)).toBe(text);
    const late = new Date(2026, 11, 31, 23, 59, 59);
    expect(formatDate(late, ZH_DATE_TIME)).toBe(late.toLocaleString('zh-CN', { hour12: false }));
    expect(formatDate(late, ZH_DATE)).toBe(late.toLocaleDateString('zh-CN'));
    expect(formatDate(late, 'MM/DD HH:mm')).toBe(
      late.toLocaleString('zh-CN', { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' }),
    );
  });

  it('reads service texts, milliseconds, Dates and Dayjs values alike', () => {
    const iso = morning.toISOString();
    for (const value of [iso, morning.getTime(), morning, dayjs(morning)])
      expect(formatDate(value, ZH_DATE_TIME)).toBe('2026/3/10 09:05:09');
    // A date alone is that day, whatever the zone.
    expect(formatDate('2026-03-10', 'YYYY-MM-DD HH:mm')).toBe('2026-03-10 00:00');
  });

  it('gives the fallback for a missing or unreadable value', () => {
    for (const value of [null, undefined, '', 'soon', new Date(Number.NaN), {}, true]) {
      expect(readDate(value)).toBeNull();
      expect(formatDate(value, ZH_DATE_TIME, '-')).toBe('-');
    }
  });

  it('stamps names with the UTC date and time', () => {
    const at = new Date(Date.UTC(2026, 2, 10, 23, 5, 9));
    expect(utcStamp(at)).toBe('20260310230509');
    expect(utcDay(at)).toBe('2026-03-10');
  });
});
