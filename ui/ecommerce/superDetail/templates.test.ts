import { beforeEach, describe, expect, it } from 'vitest';
import { COMPOSITE_SEPARATOR, DRAWER_ID, type DetailPromptTemplate } from './templates';
import { applyDrawerTemplate, withComposite } from './analysisTemplates';
import { chooseRows, createCustomTemplate, drawerList, readCustomTemplates } from './drawerTemplates';

beforeEach(() => localStorage.clear());

const row = (id: number, extra: Partial<DetailPromptTemplate> = {}): DetailPromptTemplate => ({
  id,
  templateKey: 'k' + id,
  templateName: 't' + id,
  prompt: 'p' + id,
  negativePrompt: '',
  description: '',
  optionKey: 'o',
  isDefault: false,
  isSystem: true,
  version: 1,
  createdAt: '',
  updatedAt: '',
  ...extra,
});

describe('the composite', () => {
  it('holds only the reported functions, in composite order, "---" between', () => {
    applyDrawerTemplate([], 'detail_color', '配色', '');
    const { list, chosen, content } = applyDrawerTemplate([], 'detail_brand', '品牌', 'neg');
    expect(content).toBe('品牌' + COMPOSITE_SEPARATOR + '配色');
    expect(chosen).toBe(DRAWER_ID);
    expect(list).toEqual([expect.objectContaining({ id: DRAWER_ID, name: '模板管理（多维度）', content })]);
    expect(localStorage.getItem('detail_page_template_id')).toBe(DRAWER_ID);
    expect(localStorage.getItem('detail_page_drawer_prompt')).toBe(content);
    expect(JSON.parse(localStorage.getItem('detail_page_tpl_detail_brand')!)).toEqual({
      prompt: '品牌',
      negativePrompt: 'neg',
    });
    // A second report replaces the composite's content in place.
    expect(withComposite(list, 'new', false)).toEqual([expect.objectContaining({ content: 'new' })]);
  });
});

describe('drawer templates', () => {
  it('an option without templates gets one fallback, the colour text or empty', () => {
    expect(drawerList([], 'detail_color', '莫兰迪色系')[0]).toMatchObject({
      id: 0,
      templateName: '默认莫兰迪色系',
      isSystem: true,
      isDefault: true,
    });
    expect(drawerList([], 'detail_color', '莫兰迪色系')[0].prompt).toContain('色系特征：');
    expect(drawerList([], 'detail_color', '通用')[0].prompt.startsWith('画面整体：')).toBe(true);
    expect(drawerList([], 'detail_color', '荧光')[0].prompt).toBe('');
  });

  it('custom templates follow the service rows; one name per function and option', () => {
    createCustomTemplate('detail_color', 'o', '我的o', 'x', '', 1700000000000);
    expect(() => createCustomTemplate('detail_color', 'o', '我的o', 'y', '')).toThrow(
      '模板名称「我的o」已存在',
    );
    createCustomTemplate('detail_color', 'other', '我的o', 'y', '');
    const list = drawerList([row(5)], 'detail_color', 'o');
    expect(list.map((t) => [t.id, t.isSystem, t.description])).toEqual([
      [5, true, ''],
      [1700000000000, false, '自定义 - o'],
    ]);
    expect(readCustomTemplates('detail_color', 'other')).toHaveLength(1);
  });

  it('the active row is the stored id, else the service one; the editor opens it, else the system default', () => {
    const list = [row(1), row(2, { isDefault: true }), row(3)];
    expect(chooseRows(list, '3', 1).active?.id).toBe(3);
    expect(chooseRows(list, '99', 1).active?.id).toBe(1);
    expect(chooseRows(list, null, undefined)).toEqual({ active: undefined, opened: list[1] });
  });
});
