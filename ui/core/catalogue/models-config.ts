// The model catalogue as the interface knows it: record shapes, capability vocabulary, size options,
// the response cache and the lookups pages use. The lookups read the stored `modelConfigs` on every call.
import { localStore } from '@core/session/storage';

export interface ModelBilling {
  mode?: string;
  base_cost?: number;
  per_k_cost?: number;
  premium_multiplier?: number;
}

export interface ParamDefinition {
  name?: string;
  options?: Array<string | { label?: string; value?: string }>;
  supported?: boolean;
  [extra: string]: unknown;
}

/** A model record; service records are snake_case, records from the system initialisation carry both forms. */
export interface ModelConfig {
  id: number | string;
  model_name?: string;
  modelName?: string;
  display_name?: string;
  displayName?: string;
  alias?: string;
  brand_alias?: string;
  brandAlias?: string;
  provider?: string;
  model_type?: string;
  modelType?: string;
  icon_type?: string;
  iconType?: string;
  capabilities?: Array<string | { capability?: string }>;
  description?: string;
  api_endpoint?: string;
  base_url?: string;
  direct_download?: boolean;
  is_active?: boolean;
  isActive?: boolean;
  is_default?: boolean;
  isDefault?: boolean;
  is_verified?: boolean;
  sort_order?: number;
  sortOrder?: number;
  visibility_mode?: string;
  billing?: ModelBilling;
  billing_mode?: string;
  billingMode?: string;
  base_cost?: number;
  baseCost?: number;
  per_k_cost?: number;
  perKCost?: number;
  premium_multiplier?: number;
  param_definitions?: ParamDefinition[];
  request_mapping?: Record<string, string>;
  response_mapping?: Record<string, unknown>;
  result_query_config?: unknown;
  extra_params?: Record<string, unknown>;
  [extra: string]: unknown;
}

/** A task-type record with its billing parameters. */
export interface TaskTypeConfig {
  id?: number | string;
  task_id?: string;
  taskId?: string;
  task_name?: string;
  taskName?: string;
  description?: string;
  primary_model_type?: string;
  primaryModelType?: string;
  is_active?: boolean;
  billing_mode?: string;
  base_cost?: number;
  per_k_cost?: number;
  level_multiplier?: number | string | null;
  levelMultiplier?: number | string | null;
  llm_model_id?: number | string | null;
  llmModelId?: number | string | null;
  lock_model?: boolean;
  billing_rule_id?: number | string | null;
  [extra: string]: unknown;
}

export type CapabilityMatrix = Record<string, string[]>;

export interface SystemConfig {
  default_model?: string;
  min_balance?: number;
  max_batch_size?: number;
  supported_modes?: string[];
  [extra: string]: unknown;
}

export interface CacheEntry<T = unknown> {
  data: T;
  timestamp: number;
  ttl: number;
}

export const SIZE_CONFIG_MODES = Object.freeze({
  RATIO_RESOLUTION: 'ratio-resolution',
  FIXED_OPTIONS: 'fixed-options',
  FREE_INPUT: 'free-input',
} as const);
export type SizeConfigMode = (typeof SIZE_CONFIG_MODES)[keyof typeof SIZE_CONFIG_MODES];

export interface FreeInputLimit {
  minSize: number;
  maxSize: number;
  step: number;
}

export interface SizeConfig {
  mode: SizeConfigMode;
  ratios?: string[];
  resolutions?: string[];
  options?: Array<{ label: string; value: string }>;
  freeInput: boolean;
  freeInputLimit?: FreeInputLimit;
  supportedParams: string[];
}

export interface SubmitFields {
  prompt?: string;
  negPrompt?: string;
  ratio?: string;
  resolution?: string;
  size?: string;
  width?: string;
  height?: string;
  quantity?: string;
}

export interface UiModel {
  id: string;
  name: string;
  type: 'image' | 'video' | 'language';
  provider: string;
  apiEndpoint?: string;
  capabilities: string[];
  sizeConfig: SizeConfig;
  submitFields: SubmitFields;
  extraParams: Record<string, unknown>;
  rawConfig: ModelConfig;
  sortOrder: number;
}

export interface ModelOption {
  label: string;
  value: string;
  _modelName?: string;
  _brandAlias?: string;
  _iconType?: string;
  _provider?: string;
  _sortOrder: number;
}

export interface SizeOptions {
  resolutionOptions: Array<{ label: string; value: string; disabled: boolean }>;
  ratioOptions: Array<{ label: string; value: string }>;
  forcedResolution: '1K' | null;
}

export const CACHE_KEYS = Object.freeze({
  SCHEMA_VERSION: 'amqSchemaVersion',
  TASK_TYPE_CONFIGS: 'taskTypeConfigs',
  MODEL_CONFIGS: 'modelConfigs',
  SYSTEM_MODEL_CONFIGS: 'systemModelConfigs',
  CAPABILITY_MATRIX: 'capabilityMatrix',
  SYSTEM_CONFIG: 'systemConfig',
  FUNCTION_ENTRIES: 'functionEntries',
  PRESET_CATEGORIES: 'presetCategories',
  ME: 'me',
  PROJECTS: 'projects',
});

export const CURRENT_SCHEMA_VERSION = '2026-07-24-tasktype-no-fallback-multiplier-v1';

/** Local-storage keys of the catalogue. */
export const MODEL_CONFIGS_KEY = 'modelConfigs';
export const TASK_TYPE_CONFIGS_KEY = 'taskTypeConfigs';
export const FUNCTION_ENTRIES_KEY = 'functionEntries';
export const MODEL_ALIASES_KEY = 'amq_model_aliases';
export const CACHE_PREFIX = 'amq_cache_';
export const DEFAULT_CACHE_TTL_MS = 300000;

export const CAPABILITY_LABELS: Readonly<Record<string, string>> = Object.freeze({
  video_analysis: '视频理解/分析',
  image_analysis: '图片理解',
  vision: '视觉',
  text_generation: '文本生成',
  text2img: '文生图',
  img2img: '图生图',
  text_to_video: '文生视频',
  img2video: '图生视频',
  video_to_video: '视频转视频',
  reference_image_video: '参考图生视频',
  multi_reference: '多参考图',
  multi_image: '多图输入',
  inpainting: '局部重绘',
  outpainting: '扩图',
  controlnet: 'ControlNet',
  negative_prompt: '负提示词',
  image_upscale: '超分',
  audio_generation: '音频生成',
  tts: '语音合成',
  music_generation: '音乐生成',
  voice_clone: '语音克隆',
  audio_reference: '音频参考',
  multimodal_video: '多模态视频',
  video_extension: '视频续写',
  style_transfer: '风格迁移',
  background_replace: '背景替换',
  background_remove: '背景移除',
  removebg: '背景移除',
  text_on_image: '图片文字',
  chat: '对话',
  ocr: 'OCR识别',
  async_task: '异步任务',
  image_edit: '图片编辑',
  instrumental_music: '纯音乐',
  lyrics_to_music: '歌词生成音乐',
  vocal_music: '人声音乐',
  batch_process: '批量处理',
  detail_page: '详情页',
});

export const CAPABILITY_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  video: 'video_analysis',
  video_understanding: 'video_analysis',
  image_understanding: 'image_analysis',
  text_to_image: 'text2img',
  text2image: 'text2img',
  image_to_image: 'img2img',
  img2image: 'img2img',
  text2video: 'text_to_video',
  video2video: 'video_to_video',
  text_to_speech: 'tts',
  speech: 'tts',
  text_to_music: 'music_generation',
  music: 'music_generation',
  upscaler: 'image_upscale',
});

export const RATIO_OPTIONS: readonly string[] = Object.freeze([
  '1:1',
  '3:4',
  '4:3',
  '9:16',
  '16:9',
  '3:2',
  '2:3',
  '5:4',
  '4:5',
  '21:9',
  '9:21',
  '1:2',
  '2:1',
  'auto',
]);

export const PARAM_OPTIONS = Object.freeze({
  outputLanguage: {
    options: [
      { label: '中文', value: 'zh', locale: 'zh-CN' },
      { label: 'English', value: 'en', locale: 'en-US' },
    ],
  },
});

// Response cache.
export function setCache(key: string, data: unknown, ttl: number = DEFAULT_CACHE_TTL_MS): void {
  const entry: CacheEntry = { data, timestamp: Date.now(), ttl };
  localStore.setJson(CACHE_PREFIX + key, entry, () => console.warn('[Cache] 写入失败: ' + key));
}

export function getCache<T = unknown>(key: string): T | null {
  const entry = localStore.getJson(CACHE_PREFIX + key) as CacheEntry<T> | undefined;
  if (!entry || typeof entry !== 'object' || typeof entry.timestamp !== 'number') return null;
  const ttl = typeof entry.ttl === 'number' ? entry.ttl : DEFAULT_CACHE_TTL_MS;
  if (Date.now() - entry.timestamp > ttl) {
    localStore.remove(CACHE_PREFIX + key);
    return null;
  }
  return entry.data ?? null;
}

export function clearAllCache(): void {
  for (const k of localStore.keys()) if (k.startsWith(CACHE_PREFIX)) localStore.remove(k);
}

// Record fields.
export function modelNameOf(rec: ModelConfig | null | undefined): string {
  if (!rec) return '';
  return String(rec.model_name ?? rec.modelName ?? '');
}

export function modelTypeOf(rec: ModelConfig): string {
  return String(rec.model_type ?? rec.modelType ?? '');
}

export function sortOrderOf(rec: ModelConfig): number {
  const v = rec.sort_order ?? rec.sortOrder;
  return typeof v === 'number' && Number.isFinite(v) ? v : 99;
}

/** The shown name: alias, else display name, else brand alias (empty when none). */
export function shownName(rec: ModelConfig): string {
  return String(rec.alias || rec.display_name || rec.displayName || rec.brand_alias || rec.brandAlias || '');
}

export function capabilityTags(rec: ModelConfig): string[] {
  const caps = Array.isArray(rec.capabilities) ? rec.capabilities : [];
  return caps
    .map((c) => (typeof c === 'string' ? c : c && typeof c === 'object' ? c.capability : undefined))
    .filter((c): c is string => typeof c === 'string' && c !== '');
}

function isPublic(rec: ModelConfig): boolean {
  return (
    rec.visibility_mode === undefined || rec.visibility_mode === null || rec.visibility_mode === 'public'
  );
}

function matchesKey(rec: ModelConfig, key: string): boolean {
  const fields = [
    rec.id,
    rec.model_name,
    rec.modelName,
    rec.display_name,
    rec.displayName,
    rec.alias,
    rec.brand_alias,
    rec.brandAlias,
  ];
  return fields.some((f) => f !== undefined && f !== null && String(f).trim() === key);
}

// Lookups over the stored catalogue.
export function loadModelConfigs(): ModelConfig[] {
  const list = localStore.getJson(MODEL_CONFIGS_KEY);
  return Array.isArray(list) ? list.filter((r) => r && typeof r === 'object') : [];
}

export function loadPublicModelConfigs(): ModelConfig[] {
  return loadModelConfigs().filter(isPublic);
}

export function findModel(key: unknown): ModelConfig | undefined {
  const k = key === undefined || key === null ? '' : String(key).trim();
  if (!k) return undefined;
  const all = loadModelConfigs();
  return all.filter(isPublic).find((r) => matchesKey(r, k)) ?? all.find((r) => matchesKey(r, k));
}

export function getUiModel(key: unknown, includeHidden = false): UiModel | undefined {
  const k = key === undefined || key === null ? '' : String(key).trim();
  if (!k) return undefined;
  const list = includeHidden ? loadModelConfigs() : loadPublicModelConfigs();
  const rec = list.find((r) => matchesKey(r, k));
  return rec ? toUiModel(rec) : undefined;
}

export function canonicalModelName(key: unknown): string | undefined {
  const k = key === undefined || key === null ? '' : String(key).trim();
  if (!k) return undefined;
  const rec = findModel(k);
  return (rec && modelNameOf(rec)) || k;
}

function byOrderThenId(a: ModelOption, b: ModelOption): number {
  if (a._sortOrder !== b._sortOrder) return a._sortOrder - b._sortOrder;
  return Number(a.value) - Number(b.value);
}

function toOption(rec: ModelConfig, label: string): ModelOption {
  return {
    label,
    value: String(rec.id),
    _modelName: modelNameOf(rec) || undefined,
    _brandAlias: rec.brand_alias ?? rec.brandAlias,
    _iconType: rec.icon_type ?? rec.iconType,
    _provider: rec.provider,
    _sortOrder: sortOrderOf(rec),
  };
}

export function getModelOptions(type: string, includeHidden = false): ModelOption[] {
  const list = includeHidden ? loadModelConfigs() : loadPublicModelConfigs();
  const wanted = type === 'image' ? ['image', 'drawing'] : [type];
  return list
    .filter((r) => wanted.includes(modelTypeOf(r)))
    .map((r) => toOption(r, shownName(r) || '未命名'))
    .sort(byOrderThenId);
}

export function getModelsByCapability(capability: string): ModelOption[] {
  return loadPublicModelConfigs()
    .filter((r) => capabilityTags(r).includes(capability))
    .map((r) => toOption(r, String(r.alias || r.display_name || r.displayName || modelNameOf(r))))
    .sort(byOrderThenId);
}

export function getModelAlias(key: unknown): string | undefined {
  if (key === undefined || key === null || key === '') return undefined;
  const map = (localStore.getJson(MODEL_ALIASES_KEY) ?? {}) as Record<string, unknown> | null;
  const v = map && typeof map === 'object' ? map[String(key)] : undefined;
  return typeof v === 'string' ? v : undefined;
}

/** The alias map written by `setModelConfigs`: id as text and model name to the shown name. */
export function buildAliasMap(list: ModelConfig[]): Record<string, string> {
  const map: Record<string, string> = {};
  for (const rec of list) {
    const alias = String(rec.alias || rec.display_name || rec.brand_alias || '');
    const id = rec.id === undefined || rec.id === null ? '' : String(rec.id);
    const name = modelNameOf(rec);
    if (id) map[id] = alias;
    if (name) map[name] = alias;
  }
  return map;
}

// Capabilities.
export function normalizeCapability(tag: unknown): string {
  const t = String(tag ?? '')
    .trim()
    .toLowerCase();
  return CAPABILITY_ALIASES[t] ?? t;
}

export function hasCapability(capabilities: unknown, capability: string): boolean {
  const list =
    typeof capabilities === 'string' ? [capabilities] : Array.isArray(capabilities) ? capabilities : [];
  const wanted = normalizeCapability(capability);
  return list.some((c) => {
    const text =
      typeof c === 'string'
        ? c
        : c && typeof c === 'object'
          ? (c as { capability?: unknown }).capability
          : '';
    return typeof text === 'string' && normalizeCapability(text) === wanted;
  });
}

export function isKnownCapability(tag: unknown): boolean {
  return Object.prototype.hasOwnProperty.call(CAPABILITY_LABELS, normalizeCapability(tag));
}

/** The matrix entry of the model contains the tag exactly (no alias normalisation). */
export function modelSupports(
  matrix: CapabilityMatrix | null | undefined,
  modelName: string,
  capability: string,
): boolean {
  const entry = matrix?.[modelName];
  return Array.isArray(entry) && entry.includes(capability);
}

export function checkModelCapabilities(
  matrix: CapabilityMatrix | null | undefined,
  modelName: string,
  capabilities: string[],
): Record<string, boolean> {
  const out: Record<string, boolean> = {};
  for (const c of capabilities) out[c] = modelSupports(matrix, modelName, c);
  return out;
}

// UI model and sizes.
const PIXEL_SIZE = /^\d+\s*[xX×]\s*\d+$/;

function optionValues(def: ParamDefinition | undefined): string[] | undefined {
  if (!def || !Array.isArray(def.options) || def.options.length === 0) return undefined;
  return def.options
    .map((o) => (typeof o === 'string' ? o : o && typeof o === 'object' ? String(o.value ?? '') : ''))
    .filter((v) => v !== '');
}

function orderRatios(ratios: string[]): string[] {
  const rank = (r: string) => (r === '1:1' ? 0 : r === '3:4' ? 1 : r === 'auto' ? 3 : 2);
  return ratios
    .map((r, i) => ({ r, i }))
    .sort((a, b) => rank(a.r) - rank(b.r) || a.i - b.i)
    .map((x) => x.r);
}

export function toUiModel(rec: ModelConfig): UiModel | undefined {
  const name = modelNameOf(rec);
  if (!name) return undefined;
  const defs: ParamDefinition[] = Array.isArray(rec.param_definitions)
    ? rec.param_definitions.filter((d) => d && typeof d === 'object')
    : [];
  const mapping: Record<string, string> =
    rec.request_mapping && typeof rec.request_mapping === 'object' ? rec.request_mapping : {};
  const find = (...names: string[]) => defs.find((d) => names.includes(String(d.name ?? '')));
  const ratioParam = find('ratio', 'aspectRatio');
  const resolutionParam = find('resolution', 'imageSize');
  const widthParam = find('width');
  const sizeParam = find('size');

  const mappingKeys = Object.keys(mapping).map((k) => k.toLowerCase());
  const mapsWidth = mappingKeys.some((k) => k === 'width' || k === 'w' || k.includes('width'));
  const mapsHeight = mappingKeys.some((k) => k === 'height' || k === 'h' || k.includes('height'));
  const supportedParams = defs
    .filter((d) => d.supported !== false)
    .filter((d) => {
      const n = String(d.name ?? '').toLowerCase();
      if (n === 'width' || n === 'w') return mapsWidth;
      if (n === 'height' || n === 'h') return mapsHeight;
      return true;
    })
    .map((d) => String(d.name ?? ''))
    .filter((n) => n !== '');

  let sizeConfig: SizeConfig;
  if (ratioParam || resolutionParam) {
    const given = optionValues(ratioParam);
    let ratios = given
      ? given.filter((r) => !PIXEL_SIZE.test(r.trim()))
      : ['1:1', '16:9', '9:16', '4:3', '3:4'];
    if (!ratios.includes('auto')) ratios = [...ratios, 'auto'];
    const resolutions = optionValues(resolutionParam) ?? ['1K', '2K', '4K'];
    sizeConfig = {
      mode: SIZE_CONFIG_MODES.RATIO_RESOLUTION,
      ratios: orderRatios(ratios),
      resolutions,
      freeInput: supportedParams.includes('width') || supportedParams.includes('height'),
      freeInputLimit: { minSize: 256, maxSize: 4096, step: 64 },
      supportedParams,
    };
  } else if (sizeParam && Array.isArray(sizeParam.options) && sizeParam.options.length > 0) {
    sizeConfig = {
      mode: SIZE_CONFIG_MODES.FIXED_OPTIONS,
      options: sizeParam.options.map((o) =>
        typeof o === 'string'
          ? { label: o, value: o }
          : { label: String(o.label || o.value || ''), value: String(o.value ?? '') },
      ),
      freeInput: false,
      supportedParams,
    };
  } else if (widthParam) {
    sizeConfig = {
      mode: SIZE_CONFIG_MODES.FREE_INPUT,
      freeInput: true,
      freeInputLimit: { minSize: 256, maxSize: 2048, step: 64 },
      supportedParams,
    };
  } else {
    sizeConfig = {
      mode: SIZE_CONFIG_MODES.FREE_INPUT,
      freeInput: true,
      freeInputLimit: { minSize: 256, maxSize: 2048, step: 64 },
      supportedParams: [],
    };
  }

  const submitFields: SubmitFields = {};
  const pick = (...keys: string[]) => keys.map((k) => mapping[k]).find((v) => v !== undefined && v !== '');
  const assign = (field: keyof SubmitFields, ...keys: string[]) => {
    const v = pick(...keys);
    if (v !== undefined) submitFields[field] = v;
  };
  assign('prompt', 'prompt', 'prompt_template');
  assign('negPrompt', 'negative_prompt', 'negPrompt');
  assign('ratio', 'ratio', 'aspectRatio');
  assign('resolution', 'resolution');
  assign('size', 'size');
  assign('width', 'width');
  assign('height', 'height');
  assign('quantity', 'num_images', 'n', 'quantity');

  const type = modelTypeOf(rec);
  return {
    id: name,
    name: shownName(rec) || '未命名',
    type: type === 'video' ? 'video' : type === 'language' ? 'language' : 'image',
    provider: rec.provider || 'cloud',
    apiEndpoint: rec.api_endpoint,
    capabilities: capabilityTags(rec),
    sizeConfig,
    submitFields,
    extraParams: { ...(rec.extra_params ?? {}), model: name },
    rawConfig: rec,
    sortOrder: sortOrderOf(rec),
  };
}

const PROVIDER_WORDS = ['GRSAI', 'GSRAI', 'APINEBULA', 'MEMEFAST'];
const BASE_WORDS = ['GRSAI', 'APINEBULA', 'MEMEFAST'];
const ONE_K_EXCEPTIONS = [
  'gpt-image-2-vip',
  'g-image-2-vip',
  'gpt-image-2.5-flare',
  'g-image-2.5-flare',
  'gpt-image-2.5-sunburst',
  'g-image-2.5-sunburst',
];

function gptImageName(key: string): string {
  const rec = findModel(key);
  return (modelNameOf(rec) || key).toLowerCase();
}

export function isGptImageModel(key: unknown): boolean {
  const k = key === undefined || key === null ? '' : String(key).trim();
  if (!k) return false;
  const rec = findModel(k);
  const provider = String(rec?.provider ?? '');
  const base = String(rec?.base_url ?? (rec?.baseURL as string | undefined) ?? '');
  const nameMatch = (n: string) => n.includes('g-image') || n.includes('gpt-image');
  const special = (n: string) => n.includes('gemini-3.1-flash-lite-image');
  if (rec && (provider || base)) {
    const name = (modelNameOf(rec) || k).toLowerCase();
    const up = provider.toUpperCase();
    const baseUp = base.toUpperCase();
    const providerMatch =
      PROVIDER_WORDS.some((w) => up.includes(w)) || BASE_WORDS.some((w) => baseUp.includes(w));
    return (providerMatch && nameMatch(name)) || special(name);
  }
  const slash = k.indexOf('/');
  if (slash > 0) {
    const up = k.slice(0, slash).toUpperCase();
    const name = k.slice(slash + 1).toLowerCase();
    return (PROVIDER_WORDS.some((w) => up.includes(w)) && nameMatch(name)) || special(name);
  }
  return false;
}

export function isOneKOnlyModel(key: unknown): boolean {
  if (!isGptImageModel(key)) return false;
  const name = gptImageName(String(key).trim());
  return !ONE_K_EXCEPTIONS.some((w) => name.includes(w));
}

export function getSizeOptions(key: unknown): SizeOptions {
  const oneK = isOneKOnlyModel(key);
  return {
    resolutionOptions: ['1K', '2K', '4K'].map((r) => ({ label: r, value: r, disabled: oneK && r !== '1K' })),
    ratioOptions: RATIO_OPTIONS.map((r) => ({ label: r, value: r })),
    forcedResolution: oneK ? '1K' : null,
  };
}
