import { afterEach, describe, expect, it, vi } from 'vitest';
import { deleteInTurn, levelOf, nextSort, sortNotices, DEFAULT_SORT } from './announcementAdmin';

const notices = [
  { id: 1, type: 'public', level: 'error', createdAt: '2026-01-02T00:00:00Z' },
  { id: 10, type: 'admin_alert', level: 'info', createdAt: '2026-01-03T00:00:00Z' },
  { id: 2, type: 'public', level: 'strange', createdAt: '2026-01-01T00:00:00Z' },
];
const ids = (list: Array<Record<string, any>>) => list.map((n) => n.id);

describe('announcement sorting and labels', () => {
  it('sorts newest first by default; the same column twice reverses, a new one starts descending', () => {
    expect(ids(sortNotices(notices, DEFAULT_SORT))).toEqual([10, 1, 2]);
    const byId = nextSort(DEFAULT_SORT, 'id');
    expect(byId).toEqual({ key: 'id', desc: true });
    expect(ids(sortNotices(notices, byId))).toEqual([10, 2, 1]);
    expect(ids(sortNotices(notices, nextSort(byId, 'id')))).toEqual([1, 2, 10]);
  });

  it('shows an unknown level as info', () => {
    expect(levelOf('strange')).toEqual({ key: 'info', label: '信息', color: '#1677ff' });
    expect(levelOf('error').label).toBe('紧急');
  });
});

describe('deletes in turn', () => {
  const heard = vi.fn();
  afterEach(() => {
    window.removeEventListener('amqk-announcement-changed', heard);
    heard.mockReset();
  });

  it('counts the replies with success and tells the notification centre only when one went', async () => {
    window.addEventListener('amqk-announcement-changed', heard);
    const order: unknown[] = [];
    const remove = async (id: unknown) => {
      order.push(id);
      if (id === 2) throw new Error('down');
      return { success: id !== 3 };
    };
    const progress: string[] = [];
    expect(await deleteInTurn([1, 2, 3, 4], remove, (d, t) => progress.push(`${d}/${t}`))).toBe(2);
    expect(order).toEqual([1, 2, 3, 4]);
    expect(progress).toEqual(['0/4', '1/4', '2/4', '3/4', '4/4']);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(await deleteInTurn([2, 3], remove)).toBe(0);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
