import { beforeEach, describe, expect, it } from 'vitest';
import { DEFAULT_FONT_SETTINGS, FONT_CATEGORY_PRESETS } from '@kit/controls/fontPrompt';
import {
  addUserSellingPointVisual,
  applyTypographyPreset,
  BRAND_DNA_PRESETS,
  defaultUserVisualLabel,
  deleteUserSellingPointVisual,
  getCategoryFamilies,
  LANGUAGE_PHRASES,
  listUserSellingPointVisuals,
  pickBrandDna,
  presetFitsCategory,
  sortBrandDnaPresets,
  typographyPresetLabel,
  updateUserSellingPointVisual,
  USER_SELLING_POINTS_KEY,
} from './styleVocabulary';
import {
  matchSellingPointGroup,
  analysisSellingPoints,
  addTypedSellingPoint,
  addPickedSellingPoint,
} from './sellingPoints';

const analysis = (fields: {
  category?: string;
  colors?: string[];
  suitableStyles?: string[];
  visualKeywords?: string[];
}) => ({
  category: '',
  colors: [],
  suitableStyles: [],
  visualKeywords: [],
  ...fields,
});

describe('brand DNA pick', () => {
  it.each([
    [
      '极简 style, 科技 keyword: name +10 and description +4 beat fashion_clean 10',
      { suitableStyles: ['极简'], visualKeywords: ['科技'] },
      'minimal_tech',
    ],
    ['a colour code in another case: three-way tie, earliest wins', { colors: ['#ffffff'] }, 'minimal_tech'],
    [
      'a category alone: the fit rule gives +5, earliest of the tie',
      { category: '蓝牙耳机' },
      'minimal_tech',
    ],
    ['shoes fit the fashion family', { category: '男士鞋类', colors: ['白色'] }, 'fashion_street'],
    ['nothing scoring and no category', { suitableStyles: ['赛博'], colors: ['红色'] }, null],
    ['a category of no family', { category: '宠物用品' }, null],
  ])('%s', (_, fields, key) => {
    expect(pickBrandDna(analysis(fields))?.key ?? null).toBe(key);
  });

  it('returns a copy of the row, not the table row itself', () => {
    const picked = pickBrandDna(analysis({ category: '手机' }))!;
    picked.colorPalette.push('x');
    expect(BRAND_DNA_PRESETS.find((p) => p.key === picked.key)!.colorPalette).toHaveLength(3);
  });

  it('fits by the family of the category; generic fits nothing; fitting presets sort first', () => {
    expect(getCategoryFamilies('实木餐桌')).toEqual(['furniture']);
    expect(getCategoryFamilies('')).toEqual(['generic']);
    expect(BRAND_DNA_PRESETS.filter((p) => presetFitsCategory(p, '宠物用品'))).toEqual([]);
    const sorted = sortBrandDnaPresets('连衣裙 服装').map((p) => p.key);
    expect(sorted.slice(0, 2)).toEqual(['fashion_street', 'fashion_clean']);
    expect(sorted).toHaveLength(15);
    expect(sortBrandDnaPresets(null).map((p) => p.key)).toEqual(BRAND_DNA_PRESETS.map((p) => p.key));
  });
});

describe('typography preset', () => {
  it.each([
    ['实木家具', '实木家具'],
    ['家电', '家电数码'],
    ['红酒', '食品零食'],
    ['宠物用品', null],
  ])('%s → %s', (category, label) => {
    expect(typographyPresetLabel(category)).toBe(label);
  });

  it('overlays the preset with enabled on, and leaves settings unchanged without a match', () => {
    const base = { ...DEFAULT_FONT_SETTINGS, enabled: false };
    const preset = FONT_CATEGORY_PRESETS.find((p) => p.label === '家电数码')!;
    expect(applyTypographyPreset(base, '家电')).toEqual({ ...base, ...preset.settings, enabled: true });
    expect(applyTypographyPreset(base, '宠物用品')).toBe(base);
  });
});

describe('languages', () => {
  it('keeps the non-standard values', () => {
    expect(LANGUAGE_PHRASES['ar-ME']).toBe('output text in Arabic');
    expect(LANGUAGE_PHRASES['en-SEA']).toBe('output text in English (Southeast Asian)');
  });
});

describe('user selling-point mappings', () => {
  beforeEach(() => localStorage.clear());
  const mapping = (label: string, visual = 'v') => ({ label, keywords: [label], visual });

  it('adds, ignores an existing label, updates and deletes', () => {
    addUserSellingPointVisual(mapping('防晒'));
    expect(defaultUserVisualLabel()).toBe('自定义2');
    const stored = localStorage.getItem(USER_SELLING_POINTS_KEY);
    addUserSellingPointVisual(mapping('防晒', 'other'));
    expect(localStorage.getItem(USER_SELLING_POINTS_KEY)).toBe(stored);
    updateUserSellingPointVisual('没有', mapping('没有'));
    updateUserSellingPointVisual('防晒', mapping('防晒', 'sun'));
    expect(listUserSellingPointVisuals()).toEqual([mapping('防晒', 'sun')]);
    deleteUserSellingPointVisual('防晒');
    expect(listUserSellingPointVisuals()).toEqual([]);
  });

  it.each([['{broken'], ['{"label":"x"}'], ['[1, {"label": 2}]']])('bad storage %s gives []', (text) => {
    localStorage.setItem(USER_SELLING_POINTS_KEY, text);
    expect(listUserSellingPointVisuals()).toEqual([]);
  });
});

describe('selling points', () => {
  it.each([
    ['蓝牙耳机 数码配件', '3c'],
    ['3C配件', '3c'],
    ['宠物用品', 'general'],
    ['', 'general'],
    ['厨房电子秤', '3c'],
    ['儿童运动鞋', 'clothing'],
  ])('group of %s is %s', (category, key) => {
    expect(matchSellingPointGroup(category)).toBe(key);
  });

  it('keeps the first of repeats and at most eight from an analysis', () => {
    expect(analysisSellingPoints(['A', 'B', 'A', 'C'])).toEqual(['A', 'B', 'C']);
    expect(analysisSellingPoints('ABCDEFGHIJ'.split(''))).toEqual('ABCDEFGH'.split(''));
    expect(analysisSellingPoints(undefined)).toEqual([]);
  });

  it('adds a typed repeat but not a picked one, and nothing past eight', () => {
    expect(addTypedSellingPoint(['A'], ' A ')).toEqual(['A', 'A']);
    expect(addTypedSellingPoint(['A'], '  ')).toEqual(['A']);
    expect(addPickedSellingPoint(['A'], 'A')).toEqual(['A']);
    const full = 'ABCDEFGH'.split('');
    expect(addTypedSellingPoint(full, 'X')).toEqual(full);
    expect(addPickedSellingPoint(full, 'X')).toEqual(full);
  });
});
