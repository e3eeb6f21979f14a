import { describe, expect, it } from 'vitest';
import { normalizeList } from './normalizeList';

describe('normalizeList', () => {
  it.each([
    ['every separator run, pieces trimmed', '防水，耐磨、 轻便;;', ['防水', '耐磨', '轻便']],
    ['ASCII separators and line breaks', 'a,b;c\r\nd\ne', ['a', 'b', 'c', 'd', 'e']],
    ['a text of separators only', ' ，、；\n', []],
    ['list entries stay untrimmed, blank ones go', [' 防水 ', '', '  '], [' 防水 ']],
    ['list entries become texts', [1, null, undefined, false], ['1', 'false']],
    ['anything else is empty', { a: 1 }, []],
    ['nothing is empty', undefined, []],
  ])('%s', (_name, value, want) => {
    expect(normalizeList(value)).toEqual(want);
  });
});
