import { beforeEach, describe, expect, it } from 'vitest';
import { analysisInstruction, PRODUCT_STANDARD_INSTRUCTION } from './analysisText';
import { strategyTemplateText } from './prompt';
import {
  ACTIVE_ANALYSIS_KEY,
  applyTemplateEntry,
  createTemplateEntry,
  customEntries,
  deleteTemplateEntry,
  entryInUse,
  loadTemplateItem,
  PROMPT_TEMPLATE_ITEMS,
  templateItem,
  templateRows,
} from './templates';

beforeEach(() => localStorage.clear());
const item = (key: string) => templateItem(key)!;

describe('prompt templates', () => {
  it('lists four analysis items, then one strategy item per direction with its description', () => {
    expect(PROMPT_TEMPLATE_ITEMS.slice(0, 4).map((i) => i.key)).toEqual([
      'product_standard',
      'selling_point',
      'brand_visual',
      'visual_direction',
    ]);
    expect(PROMPT_TEMPLATE_ITEMS).toHaveLength(22);
    expect(item('ab_premium')).toMatchObject({
      name: '高级艺术',
      defaultText: '博物馆光影 / 克制留白 / 材质诗意',
    });
  });

  it('loading the standard item on a first visit stores its text and makes it the active analysis item', () => {
    const { rows, inUse } = loadTemplateItem(item('product_standard'));
    expect(rows.map((r) => r.id)).toEqual(['sys_product_standard']);
    expect(inUse.id).toBe('sys_product_standard');
    expect(localStorage.getItem('main_image_tpl_product_standard')).toBe(PRODUCT_STANDARD_INSTRUCTION);
    expect(localStorage.getItem(ACTIVE_ANALYSIS_KEY)).toBe('product_standard');
    expect(analysisInstruction()).toBe(PRODUCT_STANDARD_INSTRUCTION);
  });

  it('a custom selling-point entry applied becomes the analysis instruction', () => {
    loadTemplateItem(item('product_standard'));
    const sp = item('selling_point');
    expect(createTemplateEntry(sp, '我的卖点聚焦提取', '只列卖点', 1000)).toBe(true);
    const entry = customEntries('selling_point')[0];
    expect(entry).toEqual({ id: 'custom_1000', name: '我的卖点聚焦提取', text: '只列卖点' });
    applyTemplateEntry(sp, entry, entry.text);
    expect(localStorage.getItem(ACTIVE_ANALYSIS_KEY)).toBe('selling_point');
    expect(analysisInstruction()).toBe('只列卖点');
  });

  it('a name already used is refused and nothing is stored', () => {
    const sp = item('selling_point');
    createTemplateEntry(sp, 'A', 'one', 1);
    expect(createTemplateEntry(sp, ' A ', 'two', 2)).toBe(false);
    expect(customEntries('selling_point')).toHaveLength(1);
  });

  it('the system entry of a direction applied replaces its delta until the custom one in use is deleted', () => {
    const premium = item('ab_premium');
    expect(strategyTemplateText('premium')).toBeNull();
    applyTemplateEntry(premium, templateRows(premium)[0], premium.defaultText);
    expect(strategyTemplateText('premium')).toBe('博物馆光影 / 克制留白 / 材质诗意');
    createTemplateEntry(premium, 'mine', 'MY DELTA', 5);
    const mine = customEntries('ab_premium')[0];
    applyTemplateEntry(premium, mine, 'EDITED DELTA');
    expect(strategyTemplateText('premium')).toBe('EDITED DELTA');
    expect(mine.text).toBe('MY DELTA');
    deleteTemplateEntry(premium, mine.id);
    expect(entryInUse(premium).id).toBe('sys_ab_premium');
    expect(strategyTemplateText('premium')).toBeNull();
  });

  it('deleting an analysis entry in use restores the default text; one not in use changes nothing', () => {
    const sp = item('selling_point');
    createTemplateEntry(sp, 'a', 'A', 1);
    createTemplateEntry(sp, 'b', 'B', 2);
    const [a, b] = customEntries('selling_point');
    applyTemplateEntry(sp, a, 'A');
    deleteTemplateEntry(sp, b.id);
    expect(entryInUse(sp).id).toBe(a.id);
    deleteTemplateEntry(sp, a.id);
    expect(entryInUse(sp).id).toBe('sys_selling_point');
    expect(localStorage.getItem('main_image_tpl_selling_point')).toBe(sp.defaultText);
  });

  it('an unreadable stored list counts as empty', () => {
    localStorage.setItem('main_image_custom_selling_point', '{oops');
    expect(templateRows(item('selling_point')).map((r) => r.id)).toEqual(['sys_selling_point']);
  });
});
