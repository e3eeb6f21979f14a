// The catalogue page's pure helpers: the order and cards of the list, the cache without keys, the value an
// inline edit records, and save-all over pending edits with a failing model.
import { describe, expect, it } from 'vitest';
import {
  MODEL_LIST_CACHE_KEY,
  cacheList,
  cachedList,
  cardsOf,
  cellValue,
  providersWithModels,
  saveAll,
  sortModels,
  withEdit,
} from './catalogueModel';

describe('catalogue list', () => {
  it('sorts by order with an absent order after 0 to 98, ties by id', () => {
    const list = [
      { id: 7 },
      { id: 3, sort_order: 98 },
      { id: 5, sort_order: 0 },
      { id: 2 },
      { id: 4, sort_order: 98 },
      { id: 1, sort_order: 99 },
    ];
    expect(sortModels(list as any).map((m) => m.id)).toEqual([5, 3, 4, 1, 2, 7]);
  });

  it('puts image under 绘图, audio under 音视频, other types in no card, by tab', () => {
    const list = [
      { id: 1, model_type: 'image', is_active: true },
      { id: 2, model_type: 'audio', is_active: true },
      { id: 3, model_type: 'embedding', is_active: true },
      { id: 4, model_type: 'language', is_active: false },
      { id: 5, model_type: 'drawing', is_active: true },
    ];
    const on = cardsOf(list as any, true).map((c) => [c.label, c.models.map((m) => m.id)]);
    expect(on).toEqual([
      ['语言模型', []],
      ['绘图模型', [1, 5]],
      ['音视频模型', [2]],
    ]);
    const off = cardsOf(list as any, false).map((c) => c.models.map((m) => m.id));
    expect(off).toEqual([[4], [], []]);
  });

  it('caches the list without keys, and adds the providers the list names', () => {
    cacheList([{ id: 1, model_name: 'm', api_key: 'sk-a****bcde', api_headers: {} }] as any);
    expect(localStorage.getItem(MODEL_LIST_CACHE_KEY)).not.toContain('api_key');
    expect(cachedList()).toEqual([{ id: 1, model_name: 'm', api_headers: {} }]);
    expect(
      providersWithModels([{ label: 'gsrai', value: 'gsrai' }], [
        { provider: 'gsrai' },
        { provider: 'aliyun' },
      ] as any),
    ).toEqual([
      { label: 'gsrai', value: 'gsrai' },
      { label: 'aliyun', value: 'aliyun' },
    ]);
  });
});

describe('inline edits', () => {
  it('records a cleared group as the empty text, one capability text as a list, a cleared order as 0', () => {
    expect(cellValue('group_key', [])).toBe('');
    expect(cellValue('group_key', undefined)).toBe('');
    expect(cellValue('group_key', ['pool-a', 'pool-b'])).toBe('pool-a');
    expect(cellValue('capabilities', 'text2img')).toEqual(['text2img']);
    expect(cellValue('capabilities', ['a', 'b'])).toEqual(['a', 'b']);
    expect(cellValue('sort_order', null)).toBe(0);
    expect(withEdit(withEdit({}, 3, 'alias', 'A'), 3, 'group_key', [])).toEqual({
      '3': { alias: 'A', group_key: '' },
    });
  });

  it('save-all sends each model in ascending id order and keeps only the failed one pending', async () => {
    const list = [
      { id: 12, alias: 'x' },
      { id: 3, alias: 'y' },
      { id: 7, alias: 'z' },
    ];
    const pending = { '12': { alias: 'X' }, '3': { alias: 'Y' }, '7': { alias: 'Z' } };
    const sent: string[] = [];
    const result = await saveAll(list as any, pending, async (id, fields) => {
      sent.push(id);
      if (id === '7') throw new Error('boom');
      return { success: true, model: { id: Number(id), alias: 'stale', base_cost: 5 } as any, fields };
    });
    expect(sent).toEqual(['3', '7', '12']);
    expect(result).toMatchObject({ sent: 3, failed: 1, pending: { '7': { alias: 'Z' } } });
    expect(result.list.find((m) => m.id === 3)).toEqual({ id: 3, alias: 'Y', base_cost: 5 });
    expect(result.list.find((m) => m.id === 7)).toEqual({ id: 7, alias: 'z' });
  });
});
