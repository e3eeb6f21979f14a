// Pure helpers of the model catalogue page: sorting and grouping into the three cards, the cached list
// (never with keys), pending inline edits and the save-all run over them.
import type { ModelConfig } from '@core/catalogue/models-config';
import { localStore } from '@core/session/storage';
import { runOneByOne } from '../shared/sequential';

type Rec = ModelConfig & Record<string, any>;

export const MODEL_LIST_CACHE_KEY = 'amq_model_config_list_cache';

export const MODEL_TYPE_META: Readonly<Record<string, { label: string; color: string }>> = Object.freeze({
  drawing: { label: '绘图', color: '#1890ff' },
  video: { label: '视频', color: '#722ed1' },
  language: { label: '语言', color: '#52c41a' },
  audio: { label: '音频', color: '#fa8c16' },
});

/** Any other type is shown like "drawing". */
export const typeMeta = (type: unknown) => MODEL_TYPE_META[String(type)] ?? MODEL_TYPE_META.drawing;

export const CATALOGUE_CARDS = [
  { key: 'language', label: '语言模型', types: ['language'] },
  { key: 'drawing', label: '绘图模型', types: ['drawing', 'image'] },
  { key: 'av', label: '音视频模型', types: ['video', 'audio'] },
] as const;

export const VISIBILITY_CHOICES = ['public', 'verified', 'private', 'internal', 'hidden'];

export const CAPABILITY_CHOICES: readonly [string, string][] = [
  ['text2img', '文生图'],
  ['img2img', '图生图'],
  ['inpainting', '局部重绘'],
  ['outpainting', '扩图'],
  ['controlnet', 'ControlNet'],
  ['style_transfer', '风格迁移'],
  ['background_replace', '背景替换'],
  ['removebg', '背景移除'],
  ['text_on_image', '图片文字'],
  ['text2video', '文生视频'],
  ['img2video', '图生视频'],
  ['video2video', '视频转视频'],
  ['chat', '对话'],
  ['vision', '视觉理解'],
  ['image_understanding', '图片理解'],
  ['ocr', 'OCR识别'],
];

export const ICON_CHOICES: readonly [string, string][] = [
  ['none', '无图标'],
  ['banana', '香蕉'],
  ['openai', 'OpenAI'],
  ['chatgpt', 'ChatGPT'],
  ['seedream', '即梦'],
  ['gemini', 'Gemini / Google G'],
  ['memefast_gemini', '魔因 Gemini (黑底 G)'],
  ['google', 'Google G'],
  ['sora', 'Sora (S)'],
  ['voe', 'VOE (V)'],
  ['grok', 'Grok 1.5 (X)'],
  ['deepseek', 'DeepSeek (D)'],
  ['video', '视频通用 (V)'],
  ['tts', 'TTS 语音 (T)'],
  ['voice_clone', '音色克隆 (C)'],
  ['suno', 'Suno 音乐 (M)'],
  ['minimax', 'MiniMax (M)'],
  ['minimax_h3', 'MiniMax H3 (H)'],
  ['seedance', 'Seedance 视频 (S)'],
  ['gray_openai', 'OpenAI 灰色'],
  ['gray_banana', '香蕉灰色'],
];

export const PARAM_TYPE_COLORS: Readonly<Record<string, string>> = Object.freeze({
  string: 'blue',
  number: 'cyan',
  integer: 'geekblue',
  boolean: 'green',
  enum: 'purple',
  array: 'orange',
  file: 'magenta',
  json: 'gold',
});

export const isActiveModel = (m: Rec) => {
  const v: unknown = m.is_active;
  return v === true || v === 1 || v === 'true';
};

const orderOf = (m: Rec) =>
  typeof m.sort_order === 'number' && Number.isFinite(m.sort_order) ? m.sort_order : 99;

/** By `sort_order` (absent as 99), then by id. */
export function sortModels<T extends Rec>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => orderOf(a) - orderOf(b) || Number(a.id) - Number(b.id));
}

/** One tab's three cards: the models of the tab's state, each card's types, sorted; other types nowhere. */
export function cardsOf<T extends Rec>(list: readonly T[], active: boolean) {
  const inTab = list.filter((m) => isActiveModel(m) === active);
  return CATALOGUE_CARDS.map((card) => ({
    ...card,
    models: sortModels(inTab.filter((m) => (card.types as readonly string[]).includes(String(m.model_type)))),
  }));
}

/** The list as the cache keeps it: every record without its key. */
export function cacheList(list: readonly Rec[]): void {
  try {
    localStore.setJson(
      MODEL_LIST_CACHE_KEY,
      list.map(({ api_key: _key, ...rest }) => rest),
    );
  } catch {
    // A full or refused storage only loses the fallback copy.
  }
}

export function cachedList(): Rec[] {
  const v = localStore.getJson(MODEL_LIST_CACHE_KEY);
  return Array.isArray(v) ? (v as Rec[]) : [];
}

/** The provider list with every provider named by a model that it lacks (compared by label). */
export function providersWithModels(
  providers: readonly { label: string; value: string }[],
  models: readonly Rec[],
): { label: string; value: string }[] {
  const out = [...providers];
  for (const m of models) {
    const p = typeof m.provider === 'string' ? m.provider : '';
    if (p && !out.some((x) => x.label === p)) out.push({ label: p, value: p });
  }
  return out;
}

export type PendingEdits = Record<string, Record<string, unknown>>;

/**
 * An inline edit of one cell: the field as the service should store it. A cleared key group is the empty
 * text (the service forgets the group), as the editor's "无（使用模型专属 Key）" sends; a capabilities
 * cell given one text is a one-element list; a cleared order counts as 0.
 */
export function cellValue(field: string, value: unknown): unknown {
  if (field === 'group_key') {
    const list = Array.isArray(value) ? value : value === undefined || value === null ? [] : [value];
    return list.length > 0 ? String(list[0]) : '';
  }
  if (field === 'capabilities') {
    if (Array.isArray(value)) return value.map(String);
    return value === undefined || value === null || value === '' ? [] : [String(value)];
  }
  if (field === 'sort_order')
    return value === undefined || value === null || value === '' ? 0 : Number(value);
  return value;
}

export function withEdit(pending: PendingEdits, id: unknown, field: string, value: unknown): PendingEdits {
  const key = String(id);
  return { ...pending, [key]: { ...(pending[key] ?? {}), [field]: cellValue(field, value) } };
}

export function applyEditToList<T extends Rec>(
  list: readonly T[],
  id: unknown,
  field: string,
  value: unknown,
): T[] {
  return list.map((m) => (String(m.id) === String(id) ? { ...m, [field]: cellValue(field, value) } : m));
}

export interface SaveAllResult<T> {
  list: T[];
  pending: PendingEdits;
  sent: number;
  failed: number;
}

/**
 * Sends each model's pending fields, one model after another in ascending id order. A saved row becomes
 * the reply's model overlaid with its pending fields; a failed model keeps its pending edits.
 */
export async function saveAll<T extends Rec>(
  list: readonly T[],
  pending: PendingEdits,
  update: (id: string, fields: Record<string, unknown>) => Promise<{ success?: boolean; model?: T }>,
  onProgress?: (done: number, total: number) => void,
): Promise<SaveAllResult<T>> {
  const ids = Object.keys(pending).sort((a, b) => Number(a) - Number(b));
  let rows = [...list];
  const outcome = await runOneByOne(
    ids,
    async (id) => {
      const reply = await update(id, pending[id]);
      if (!reply?.success) return false;
      rows = rows.map((m) => (String(m.id) === id ? ({ ...(reply.model ?? m), ...pending[id] } as T) : m));
      return true;
    },
    onProgress,
  );
  const left: PendingEdits = {};
  for (const id of outcome.failed) left[id] = pending[id];
  return { list: rows, pending: left, sent: ids.length, failed: outcome.failed.length };
}

export const keyGroupLabel = (g: { name: string; key_count: number }) => `${g.name} (${g.key_count}个Key)`;
