// The task lists' status tags: each list keeps its own words and colours, and a status a list does not
// name falls back to the status itself.
import { describe, expect, it } from 'vitest';
import { statusTag, statusTagOr } from './statusTags';

describe('status tags', () => {
  it.each([
    ['monitor', 'queued', { label: '等待中', color: 'gold' }],
    ['records', 'queued', { label: '排队中', color: 'blue' }],
    ['home', 'queued', { label: '排队中', color: 'orange' }],
    ['calls', 'success', { label: '成功', color: 'green' }],
    ['results', 'success', { label: '已完成', color: 'success' }],
    ['monitor', 'unconfirmed', { label: '确认中', color: 'default' }],
  ] as const)('%s shows %s as its own tag', (list, status, tag) => {
    expect(statusTag(list, status)).toEqual(tag);
  });

  it('has no tag where a list does not name the status, nor for names of plain objects', () => {
    expect(statusTag('home', 'processing')).toBeUndefined();
    expect(statusTag('records', 'unconfirmed')).toBeUndefined();
    expect(statusTag('calls', 'toString')).toBeUndefined();
    expect(statusTagOr('results', 'weird')).toEqual({ label: 'weird', color: 'default' });
    expect(statusTagOr('home', undefined)).toEqual({ label: '', color: 'default' });
  });
});
