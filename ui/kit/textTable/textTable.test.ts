import { describe, expect, it } from 'vitest';
import { tableRecords, tableRows, tableSections } from '.';

describe('text tables', () => {
  it('reads rows of trimmed cells, skips blank lines and fills cells left off at the end', () => {
    const text = `
      auto | 自动 | 根据场景自动匹配
        wall|墙面|  将产品挂在墙上。

      creative | 创意模式
    `;
    expect(tableRows(text, 3)).toEqual([
      ['auto', '自动', '根据场景自动匹配'],
      ['wall', '墙面', '将产品挂在墙上。'],
      ['creative', '创意模式', ''],
    ]);
    expect(tableRecords(['value', 'label', 'sentence'], 'a | b')).toEqual([
      { value: 'a', label: 'b', sentence: '' },
    ]);
  });

  it('refuses a row with more cells than the table has', () => {
    expect(() => tableRows('a | b | c', 2)).toThrow('table row with 3 cells, 2 expected: a | b | c');
  });

  it('splits a table into sections under their head lines', () => {
    const text = `
      # angle | 视角 | 【产品视角】
      auto | 自动
      # preservation | 保真度
      creative | 创意模式
      # empty
    `;
    expect(tableSections(text)).toEqual([
      { head: ['angle', '视角', '【产品视角】'], body: 'auto | 自动\n' },
      { head: ['preservation', '保真度'], body: 'creative | 创意模式\n' },
      { head: ['empty'], body: '' },
    ]);
    expect(() => tableSections('a | b\n# head')).toThrow('table row before any section head: a | b');
  });
});
