import { describe, expect, it } from 'vitest';
import { canComplete, filterTemplates, nodePreview, parseNodeOutput, splitTags } from './workflowModel';

describe('templates', () => {
  const list = [
    { id: 1, name: 'A', tags: ['电商'], category: 'x', isSystem: true },
    { id: 2, name: 'B', description: '用于电商主图', category: 'y' },
    { id: 3, name: 'Banner', description: 'for SHOP pages' },
    { id: 4, name: 'C' },
  ];
  it.each([
    [{ search: '电商' }, [1, 2]],
    [{ search: ' shop ' }, [3]],
    [{ search: '电商', kind: 'custom' }, [2]],
    [{ category: 'x' }, [1]],
    [{}, [1, 2, 3, 4]],
  ])('filters by %j', (f, ids) => expect(filterTemplates(list, f).map((t) => t.id)).toEqual(ids));

  it('previews three of five nodes, then "..."; splits tags', () => {
    const nodes = [1, 2, 3, 4, 5].map((i) => ({ id: `n${i}`, label: `L${i}`, type: 't' }));
    const text = nodePreview(nodes);
    expect(text.endsWith('\n...')).toBe(true);
    expect(JSON.parse(text.slice(0, -4))).toHaveLength(3);
    expect(splitTags(' 电商, 主图,, 快速 ')).toEqual(['电商', '主图', '快速']);
  });
});

describe('workflow runs', () => {
  it.each([
    ['', {}],
    ['  ', {}],
    ['{"result":"ok"}', { outputData: { result: 'ok' } }],
    ['{x', { warning: '输出数据不是有效的 JSON，已忽略' }],
  ])('reads the output %j', (text, out) => expect(parseNodeOutput(text)).toEqual(out));

  it('offers "完成" only while the run and the node are RUNNING', () => {
    expect(canComplete('RUNNING', 'RUNNING')).toBe(true);
    expect(canComplete('PAUSED', 'RUNNING')).toBe(false);
    expect(canComplete('RUNNING', 'PENDING')).toBe(false);
  });
});
