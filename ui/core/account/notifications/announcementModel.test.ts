import { describe, expect, it } from 'vitest';
import {
  combinedList,
  nextBanner,
  readIdSet,
  relativeTime,
  unreadCount,
  writeIdSet,
} from './announcementModel';

const NOW = Date.parse('2026-03-10T12:00:00Z');
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();

describe('relative time', () => {
  it.each([
    [0, '刚刚'],
    [59, '刚刚'],
    [90, '1 分钟前'],
    [3599, '59 分钟前'],
    [3600 * 5 + 10, '5 小时前'],
  ])('%i s ago', (s, want) => {
    expect(relativeTime(ago(s), NOW)).toBe(want);
  });

  it('shows the date and time after a day', () => {
    const text = relativeTime(ago(25 * 3600), NOW);
    expect(text).toBe(
      new Date(NOW - 25 * 3600 * 1000).toLocaleString('zh-CN', {
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
      }),
    );
    expect(text).toMatch(/03\D09/);
  });
});

describe('lists', () => {
  const pub = [
    { id: 1, createdAt: ago(300) },
    { id: 2, createdAt: ago(100) },
  ];
  const alerts = [{ id: 9, type: 'admin_alert', createdAt: ago(200) }];

  it('combines public and, for administrators, alerts newest first; alerts count as unread', () => {
    expect(combinedList(pub, alerts, true).map((a) => a.id)).toEqual([2, 9, 1]);
    expect(combinedList(pub, alerts, false).map((a) => a.id)).toEqual([2, 1]);
    expect(unreadCount(combinedList(pub, alerts, true), new Set(['1']))).toBe(2);
  });

  it('pops the first public announcement in the service order that is neither seen nor popped', () => {
    expect(nextBanner(pub, new Set(), new Set())?.id).toBe(1);
    expect(nextBanner(pub, new Set(), new Set(['1']))?.id).toBe(2);
    expect(nextBanner(pub, new Set(['2']), new Set(['1']))).toBeNull();
  });

  it('keeps id sets as JSON arrays and reads a damaged value as empty', () => {
    writeIdSet('amq_seen_announcements', new Set(['1', '2']));
    expect(localStorage.getItem('amq_seen_announcements')).toBe('["1","2"]');
    expect([...readIdSet('amq_seen_announcements')]).toEqual(['1', '2']);
    localStorage.setItem('amq_seen_announcements', '{broken');
    expect(readIdSet('amq_seen_announcements').size).toBe(0);
  });
});
