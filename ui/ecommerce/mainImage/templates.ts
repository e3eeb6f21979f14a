// The prompt templates behind the drawer: four analysis instructions and one text per strategy direction
// (replacing its English delta), each with a fixed system entry and the seller's own entries, all kept
// under "main_image_" keys so a reload or the page reset forgets them.

import { localStore } from '@core/session/storage';
import {
  ACTIVE_ANALYSIS_KEY,
  DEFAULT_ANALYSIS_ITEM,
  PRODUCT_STANDARD_INSTRUCTION,
  TEMPLATE_KEY_PREFIX,
} from './analysisText';
import { MAIN_IMAGE_STRATEGIES } from './strategies';

export interface PromptTemplateItem {
  key: string;
  name: string;
  category: '分析' | '品牌策略';
  defaultText: string;
}

export interface PromptTemplateEntry {
  id: string;
  name: string;
  text: string;
}

export const PROMPT_TEMPLATE_ITEMS: readonly PromptTemplateItem[] = Object.freeze([
  {
    key: 'product_standard',
    name: '标准商品分析',
    category: '分析',
    defaultText: PRODUCT_STANDARD_INSTRUCTION,
  },
  {
    key: 'selling_point',
    name: '卖点聚焦提取',
    category: '分析',
    defaultText:
      '请分析这张电商商品图片，重点提取商品的核心卖点（最多10个）。每个卖点用一句话描述，要精准、有吸引力、适合电商主图文案。从材质、工艺、设计、功能、使用体验、适用场景等角度出发。不要写多余解释。',
  },
  {
    key: 'brand_visual',
    name: '品牌视觉分析',
    category: '分析',
    defaultText:
      '请分析这张电商商品图片的品牌视觉特征：色彩体系（主色/辅助色/点缀色）、材质表现（表面纹理/反光特性）、构图风格（主体位置/留白比例）、光影氛围（光源方向/光质/影调）、整体视觉调性（专业/高端/亲和/活力）。',
  },
  {
    key: 'visual_direction',
    name: '视觉方向分析',
    category: '分析',
    defaultText:
      '请分析这张电商商品图片，推荐适合的视觉方向：构图方式、镜头距离、光影设定、场景氛围、色彩倾向。给出最少3条具体、可执行的视觉建议。',
  },
  ...MAIN_IMAGE_STRATEGIES.map((s): PromptTemplateItem => ({
    key: 'ab_' + s.key,
    name: s.label,
    category: '品牌策略',
    defaultText: s.desc,
  })),
] as PromptTemplateItem[]);

export const CUSTOM_PREFIX = 'main_image_custom_';
export const ACTIVE_PREFIX = 'main_image_active_';
export { ACTIVE_ANALYSIS_KEY, DEFAULT_ANALYSIS_ITEM, TEMPLATE_KEY_PREFIX };

export function templateItem(key: string): PromptTemplateItem | undefined {
  return PROMPT_TEMPLATE_ITEMS.find((i) => i.key === key);
}

export const isAnalysisItem = (item: PromptTemplateItem) => item.category === '分析';

export function systemEntry(item: PromptTemplateItem): PromptTemplateEntry {
  return { id: 'sys_' + item.key, name: '系统', text: item.defaultText };
}

function isEntry(v: unknown): v is PromptTemplateEntry {
  if (typeof v !== 'object' || v === null) return false;
  const e = v as Record<string, unknown>;
  return typeof e.id === 'string' && typeof e.name === 'string' && typeof e.text === 'string';
}

/** The item's own entries; an unreadable stored list counts as empty. */
export function customEntries(itemKey: string): PromptTemplateEntry[] {
  try {
    const stored: unknown = JSON.parse(localStore.get(CUSTOM_PREFIX + itemKey) ?? '[]');
    return Array.isArray(stored) ? stored.filter(isEntry) : [];
  } catch {
    return [];
  }
}

function storeCustomEntries(itemKey: string, list: PromptTemplateEntry[]): void {
  localStore.set(CUSTOM_PREFIX + itemKey, JSON.stringify(list));
}

/** The system entry, then the custom ones in stored order. */
export function templateRows(item: PromptTemplateItem): PromptTemplateEntry[] {
  return [systemEntry(item), ...customEntries(item.key)];
}

/** The entry in use: the one whose id is stored, else the system entry. */
export function entryInUse(item: PromptTemplateItem, rows = templateRows(item)): PromptTemplateEntry {
  const id = localStore.get(ACTIVE_PREFIX + item.key);
  return rows.find((r) => r.id === id) ?? rows[0];
}

/**
 * Loading an item: the entry in use is found; for an analysis item its text is stored as the one in use,
 * and the active analysis item is set when none is yet.
 */
export function loadTemplateItem(item: PromptTemplateItem): {
  rows: PromptTemplateEntry[];
  inUse: PromptTemplateEntry;
} {
  const rows = templateRows(item);
  const inUse = entryInUse(item, rows);
  if (isAnalysisItem(item)) {
    localStore.set(TEMPLATE_KEY_PREFIX + item.key, inUse.text);
    if (localStore.get(ACTIVE_ANALYSIS_KEY) === null) localStore.set(ACTIVE_ANALYSIS_KEY, item.key);
  }
  return { rows, inUse };
}

/** Puts an entry in use with the given text. */
export function applyTemplateEntry(
  item: PromptTemplateItem,
  entry: PromptTemplateEntry,
  textInUse: string,
): void {
  localStore.set(ACTIVE_PREFIX + item.key, entry.id);
  localStore.set(TEMPLATE_KEY_PREFIX + item.key, textInUse);
  if (isAnalysisItem(item)) localStore.set(ACTIVE_ANALYSIS_KEY, item.key);
}

/** Adds an entry; refused (false) when the item already has one of that name. */
export function createTemplateEntry(
  item: PromptTemplateItem,
  name: string,
  text: string,
  now = Date.now(),
): boolean {
  const trimmed = name.trim();
  const list = customEntries(item.key);
  if (list.some((e) => e.name === trimmed)) return false;
  storeCustomEntries(item.key, [...list, { id: 'custom_' + now, name: trimmed, text }]);
  return true;
}

/**
 * Deletes an entry. When it was in use the system entry takes over: a strategy item forgets its text in
 * use, an analysis item goes back to its default text.
 */
export function deleteTemplateEntry(item: PromptTemplateItem, id: string): void {
  const wasInUse = entryInUse(item).id === id;
  storeCustomEntries(
    item.key,
    customEntries(item.key).filter((e) => e.id !== id),
  );
  if (!wasInUse) return;
  localStore.set(ACTIVE_PREFIX + item.key, systemEntry(item).id);
  if (isAnalysisItem(item)) localStore.set(TEMPLATE_KEY_PREFIX + item.key, item.defaultText);
  else localStore.remove(TEMPLATE_KEY_PREFIX + item.key);
}
