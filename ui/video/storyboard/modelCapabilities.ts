// The fixed vocabulary of the product-video page: what each video model accepts and how a choice is fitted
// to it, the eight creative directions, the director settings, the speech voices, and small media helpers.

import directionRows from './directions.json';
import type { PersonaPolicy, VideoDirection } from './types';

export interface VideoModelCapability {
  label: string;
  strategy: string;
  imagePolicy?: string;
  maxImages: number;
  durations: string[];
  ratios: string[];
  resolutions: string[];
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));

const SEEDANCE_POLICY = '最多使用 9 张参考图；如提供参考视频/音频，可通过模型配置参数扩展提交';
const SEEDANCE_DURATIONS = ['-1', ...range(4, 15)];
const SEEDANCE_RATIOS = ['adaptive', '16:9', '4:3', '1:1', '3:4', '9:16', '21:9'];
const SEEDANCE_RESOLUTIONS = ['480p', '720p', '1080p', '2k', '4k'];

export const VIDEO_MODEL_CAPABILITIES: Record<string, VideoModelCapability> = {
  'runninghub-sora2-image-to-video': {
    label: 'Sora2 图生视频',
    strategy: 'Sora2 / VOE 类单首图策略',
    imagePolicy: '仅使用首图（不支持多张参考图）',
    maxImages: 1,
    durations: ['10', '15'],
    ratios: ['16:9', '9:16'],
    resolutions: ['720p'],
  },
  'runninghub-voe3.1-pro-image-to-video': {
    label: 'VOE3.1 Pro 图生视频',
    strategy: 'VOE3.1 多参考图策略（最多 3 张）',
    imagePolicy: '最多 3 张参考图，首图为主图（关键帧），其余作为商品参考',
    maxImages: 3,
    durations: ['8'],
    ratios: ['16:9', '9:16'],
    resolutions: ['720p', '1080p', '4k'],
  },
  'runninghub-grok1.5-reference-image-video': {
    label: 'Grok1.5 参考图生视频',
    strategy: 'Grok1.5 多参考图策略',
    maxImages: 7,
    durations: ['-1', ...range(6, 15), '20', '25', '30'],
    ratios: ['1:1', '16:9', '9:16', '2:3', '3:2'],
    resolutions: ['720p', '480p'],
  },
  'runninghub-seedance-2.0-multimodal-video': {
    label: 'Seedance 2.0 多模态视频',
    strategy: 'Seedance 2.0 多模态参考策略，支持图片/视频/音频参考与续写',
    imagePolicy: SEEDANCE_POLICY,
    maxImages: 9,
    durations: SEEDANCE_DURATIONS,
    ratios: SEEDANCE_RATIOS,
    resolutions: SEEDANCE_RESOLUTIONS,
  },
  'runninghub-seedance-2.0-mini-multimodal-video': {
    label: 'Seedance 2.0 Mini 多模态视频',
    strategy: 'Seedance 2.0 Mini 多模态参考策略，适合高频批量生产',
    imagePolicy: SEEDANCE_POLICY,
    maxImages: 9,
    durations: SEEDANCE_DURATIONS,
    ratios: SEEDANCE_RATIOS,
    resolutions: SEEDANCE_RESOLUTIONS,
  },
  'runninghub-h3-ref2v': {
    label: 'H3-ref2v 参考图生视频',
    strategy: 'H3-ref2v 多模态参考策略：最多 9 张参考图 + 3 段参考视频 + 3 段参考音频',
    imagePolicy: '最多使用 9 张参考图；参考视频/音频按模型支持扩展',
    maxImages: 9,
    durations: range(5, 15),
    ratios: ['1:1', '2:3', '3:2', '3:4', '4:3', '9:16', '16:9', '21:9'],
    resolutions: [],
  },
};

export const ALL_VIDEO_DURATIONS = ['-1', ...range(4, 15), '20', '25', '30'];
export const ALL_VIDEO_RATIOS = ['adaptive', '1:1', '16:9', '4:3', '9:16', '3:4', '21:9', '2:3', '3:2'];
export const ALL_VIDEO_RESOLUTIONS = ['480p', '720p', '1080p', '2k', '4k'];

/** The capability of a model without a row (or of no model): everything allowed, nine images. */
export const PERMISSIVE_VIDEO_CAPABILITY: VideoModelCapability = {
  label: '',
  strategy: '',
  imagePolicy: '',
  maxImages: 9,
  durations: ALL_VIDEO_DURATIONS,
  ratios: ALL_VIDEO_RATIOS,
  resolutions: ALL_VIDEO_RESOLUTIONS,
};

/** What a catalogue record needs to be found by id or by model name. */
export interface VideoModelRecord {
  id?: string | number;
  model_name?: string;
  modelName?: string;
}

function findRecord(key: string, models: readonly VideoModelRecord[]): VideoModelRecord | undefined {
  const byId = models.find((m) => m.id !== undefined && String(m.id) === key);
  if (byId) return byId;
  const lower = key.toLowerCase();
  return models.find((m) => (m.model_name ?? m.modelName ?? '').toLowerCase() === lower);
}

function rowFor(
  key: string | undefined | null,
  models: readonly VideoModelRecord[],
): VideoModelCapability | null {
  if (!key) return null;
  const record = findRecord(String(key), models);
  const name = record ? (record.model_name ?? record.modelName) : undefined;
  return name !== undefined && Object.hasOwn(VIDEO_MODEL_CAPABILITIES, name)
    ? VIDEO_MODEL_CAPABILITIES[name]
    : null;
}

/** The capability of a model key (a catalogue id or model name), found through the catalogue records. */
export function getCapForModel(
  key: string | undefined | null,
  models: readonly VideoModelRecord[] = [],
): VideoModelCapability {
  return rowFor(key, models) ?? PERMISSIVE_VIDEO_CAPABILITY;
}

export interface VideoModelChoice {
  selectedVideoModel: string;
  duration: string;
  ratio: string;
  resolution: string;
}

/**
 * The page's choices after selecting a video model: with a row for the model, a duration, ratio and
 * resolution the row does not list become its first (the resolution empty for a row without any);
 * otherwise only the model changes.
 */
export function syncModelDefaults(
  key: string,
  current: Omit<VideoModelChoice, 'selectedVideoModel'>,
  models: readonly VideoModelRecord[] = [],
): VideoModelChoice {
  const row = rowFor(key, models);
  if (!row) return { ...current, selectedVideoModel: key };
  const fit = (value: string, allowed: string[]) => (allowed.includes(value) ? value : (allowed[0] ?? ''));
  return {
    selectedVideoModel: key,
    duration: fit(current.duration, row.durations),
    ratio: fit(current.ratio, row.ratios),
    resolution: row.resolutions.length === 0 ? '' : fit(current.resolution, row.resolutions),
  };
}

/** The allowed duration closest to the wanted one ("-1" never wins; ties go to the longer one). */
export function nearestSupportedDuration(wanted: number | string, allowed: readonly string[]): number {
  const n = Number(wanted);
  const want = Number.isFinite(n) ? n : 0;
  const options = allowed.map(Number).filter((v) => Number.isFinite(v) && v > 0);
  if (options.length === 0) return want;
  let best = options[0];
  for (const v of options) {
    const d = Math.abs(v - want);
    const bd = Math.abs(best - want);
    if (d < bd || (d === bd && v > best)) best = v;
  }
  return best;
}

export interface ReferenceImage {
  url: string;
  type: 'product' | 'style';
}

const nonEmpty = (urls: readonly string[]) => urls.filter((u) => typeof u === 'string' && u.trim() !== '');

/**
 * The reference images of a per-shot video task: the first product image, the first style image, then the
 * other product and style images, without empty or repeated addresses, at most `budget`.
 */
export function pickShotReferenceImages(
  budget: number,
  productUrls: readonly string[],
  styleUrls: readonly string[],
): ReferenceImage[] {
  const products = nonEmpty(productUrls);
  const styles = nonEmpty(styleUrls);
  const order: ReferenceImage[] = [
    ...products.slice(0, 1).map((url) => ({ url, type: 'product' as const })),
    ...styles.slice(0, 1).map((url) => ({ url, type: 'style' as const })),
    ...products.slice(1).map((url) => ({ url, type: 'product' as const })),
    ...styles.slice(1).map((url) => ({ url, type: 'style' as const })),
  ];
  const picked: ReferenceImage[] = [];
  for (const image of order) {
    if (picked.length >= budget) break;
    if (!picked.some((p) => p.url === image.url)) picked.push(image);
  }
  return picked;
}

/**
 * The references of a keyframe drawing: a required person keeps one slot for a style reference, products
 * take the rest, styles fill what is left. A scene anchor (the previous shot's keyframe) cuts the styles to
 * 7 − products − 1 and goes last.
 */
export function splitKeyframeReferences(
  personaPolicy: PersonaPolicy | null | undefined,
  budget: number,
  productUrls: readonly string[],
  styleUrls: readonly string[],
  sceneAnchor?: string,
): { productReferences: string[]; styleReferences: string[] } {
  const products = nonEmpty(productUrls);
  const styles = nonEmpty(styleUrls);
  const reserved =
    personaPolicy?.storyboardRequirement === 'required' && styles.length > 0 && budget > 0 ? 1 : 0;
  const productReferences = products.slice(0, Math.max(0, budget - reserved));
  let styleReferences = styles.slice(0, Math.max(0, budget - productReferences.length));
  if (sceneAnchor) {
    styleReferences = [
      ...styleReferences.slice(0, Math.max(0, 7 - productReferences.length - 1)),
      sceneAnchor,
    ];
  }
  return { productReferences, styleReferences };
}

/** The keyframe's pixel size for a ratio ("16:9", "adaptive") and a resolution ("720p"). */
export function keyframeSizeFor(ratio: string, resolution: string): { width: number; height: number } {
  const short = resolution === '480p' ? 480 : resolution === '1080p' ? 2048 : 1024;
  const [w, h] = String(ratio ?? '')
    .split(':')
    .map((p) => Number(p));
  if (!(w > 0) || !(h > 0)) return { width: 1280, height: 720 };
  return w >= h
    ? { width: Math.round((short * w) / h), height: short }
    : { width: short, height: Math.round((short * h) / w) };
}

// Each rule: the data-URL types and the address fragments that give its extension, tested in order.
type ExtensionRule = [dataTypes: string[], fragments: string[], extension: string];

function extensionBy(source: string, rules: ExtensionRule[], fallback: string): string {
  const s = String(source ?? '').toLowerCase();
  for (const [types, fragments, ext] of rules) {
    if (types.some((t) => s.startsWith(`data:${t}`)) || fragments.some((f) => s.includes(f))) return ext;
  }
  return fallback;
}

export function videoExtensionOf(source: string): string {
  return extensionBy(
    source,
    [
      [['video/webm'], ['.webm'], '.webm'],
      [['video/quicktime'], ['.mov'], '.mov'],
      [[], ['.m4v'], '.m4v'],
    ],
    '.mp4',
  );
}

export function audioExtensionOf(source: string): string {
  return extensionBy(
    source,
    ['wav', 'ogg', 'aac', 'm4a'].map((t): ExtensionRule => [[`audio/${t}`], [`.${t}`], `.${t}`]),
    '.mp3',
  );
}

export function imageExtensionOf(source: string): string {
  return extensionBy(
    source,
    [
      [['image/jpeg', 'image/jpg'], ['.jpg', '.jpeg'], '.jpg'],
      [['image/webp'], ['.webp'], '.webp'],
    ],
    '.png',
  );
}

export type FetchLike = (
  url: string,
) => Promise<{ ok: boolean; status: number; arrayBuffer(): Promise<ArrayBuffer> }>;

/**
 * The bytes of a data URL (Base64 or percent-encoded) or of a result address, fetched directly: result
 * addresses point at the service's file storage, not at its interface.
 */
export async function fetchMediaBytes(
  source: string,
  label: string,
  fetchImpl: FetchLike = (url) => fetch(url),
): Promise<Uint8Array> {
  if (source.startsWith('data:')) {
    const comma = source.indexOf(',');
    if (comma < 0) throw new Error(`${label} data URL 格式无效`);
    const head = source.slice(0, comma);
    const body = source.slice(comma + 1);
    if (head.includes(';base64')) return Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
    let text = body;
    try {
      text = decodeURIComponent(body);
    } catch {
      // A malformed escape leaves the body as it is.
    }
    return new TextEncoder().encode(text);
  }
  const response = await fetchImpl(source);
  if (!response.ok) throw new Error(`${label}下载失败: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/** The data URL of a picked file. */
export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

// Directions: the eight rows of directions.json, in order. What every direction shares is added here once:
// the model hint, an empty ad copy, the closing frame rule and avoid rule, and the usual product locks for a
// row that names none.
type DirectionRow = Omit<VideoDirection, 'modelHint' | 'adCopy' | 'productLocks' | 'shotCountRange'> & {
  shotCountRange: number[];
  productLocks?: string[];
};

const USUAL_PRODUCT_LOCKS = ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'];

function direction(row: DirectionRow): VideoDirection {
  const [fewest, most] = row.shotCountRange;
  return {
    id: row.id,
    label: row.label,
    modelHint: '参考图生视频',
    goal: row.goal,
    audience: row.audience,
    narrativeArc: row.narrativeArc,
    shotCountRange: [fewest, most],
    staticFrameRules: [...row.staticFrameRules, '商品外观与参考图一致'],
    motionRules: row.motionRules,
    cameraPlan: row.cameraPlan,
    motionPlan: row.motionPlan,
    lightingPlan: row.lightingPlan,
    rhythmPlan: row.rhythmPlan,
    scenePlan: row.scenePlan,
    productLocks: row.productLocks ?? [...USUAL_PRODUCT_LOCKS],
    avoidRules: [...row.avoidRules, '商品变形'],
    qualityBar: row.qualityBar,
    modelRoutingPreference: row.modelRoutingPreference,
    finalPrompt: row.finalPrompt,
    adCopy: '',
    backgroundAudio: row.backgroundAudio,
  };
}

export const VIDEO_DIRECTIONS: VideoDirection[] = (directionRows as DirectionRow[]).map(direction);

// Director settings, voices.
export interface ProductDirectorSettings {
  storyGranularity: string;
  shotCountBias: string;
  cameraIntensity: string;
  lightingStyle: string;
  rhythmStyle: string;
  sceneComplexity: string;
  audioPlanMode: string;
}

export interface DirectorSettingRow {
  key: keyof ProductDirectorSettings;
  label: string;
  options: { value: string; label: string }[];
}

const options = (pairs: [string, string][]) => pairs.map(([value, label]) => ({ value, label }));

export const DIRECTOR_SETTINGS: DirectorSettingRow[] = [
  {
    key: 'storyGranularity',
    label: '情节细粒度',
    options: options([
      ['auto', '自动'],
      ['compact', '精简'],
      ['standard', '标准'],
      ['detailed', '细节丰富'],
      ['narrative', '完整叙事'],
    ]),
  },
  {
    key: 'shotCountBias',
    label: '镜头数量倾向',
    options: options([
      ['auto', '自动'],
      ['fewer', '少镜头'],
      ['balanced', '均衡'],
      ['more', '多镜头'],
    ]),
  },
  {
    key: 'cameraIntensity',
    label: '运镜强度',
    options: options([
      ['auto', '自动'],
      ['restrained', '克制'],
      ['standard', '标准'],
      ['premium', '高级大片感'],
      ['dynamic', '动感强'],
    ]),
  },
  {
    key: 'lightingStyle',
    label: '光照风格',
    options: options([
      ['auto', '自动'],
      ['bright_ecommerce', '明亮电商'],
      ['natural_light', '自然光'],
      ['premium_softbox', '高级柔光'],
      ['cinematic_bright', '明亮电影感'],
    ]),
  },
  {
    key: 'rhythmStyle',
    label: '节奏风格',
    options: options([
      ['auto', '自动'],
      ['stable_showcase', '稳定展示'],
      ['fast_social', '明快种草'],
      ['premium_slow', '高级慢节奏'],
      ['evidence_chain', '证据链递进'],
    ]),
  },
  {
    key: 'sceneComplexity',
    label: '场景复杂度',
    options: options([
      ['auto', '自动'],
      ['minimal_studio', '极简棚拍'],
      ['light_scene', '轻场景'],
      ['lifestyle', '生活方式场景'],
      ['complex_scene', '复杂场景'],
    ]),
  },
  {
    key: 'audioPlanMode',
    label: '音频策略',
    options: options([
      ['auto', '自动'],
      ['none', '无音频'],
      ['bgm_only', '仅背景音乐'],
      ['ecommerce_tts', '电商主播口播'],
      ['ugc_tts', '种草口吻'],
    ]),
  },
];

export const DEFAULT_DIRECTOR_SETTINGS: ProductDirectorSettings = {
  storyGranularity: 'auto',
  shotCountBias: 'auto',
  cameraIntensity: 'auto',
  lightingStyle: 'auto',
  rhythmStyle: 'auto',
  sceneComplexity: 'auto',
  audioPlanMode: 'auto',
};

export const TTS_VOICES = options([
  ['Wise_Woman', '知性女声'],
  ['Friendly_Person', '友好播报'],
  ['Inspirational_girl', '励志少女'],
  ['Deep_Voice_Man', '浑厚男声'],
  ['Calm_Woman', '温柔女声'],
  ['Casual_Guy', '随性男声'],
  ['Lively_Girl', '活泼少女'],
  ['Patient_Man', '沉稳男声'],
  ['Young_Knight', '少年侠客'],
  ['Determined_Man', '坚定男声'],
  ['Lovely_Girl', '可爱少女'],
  ['Decent_Boy', '正派少年'],
  ['Imposing_Manner', '威严长者'],
  ['Elegant_Man', '儒雅男声'],
  ['Abbess', '沉稳女尼'],
  ['Sweet_Girl_2', '甜美少女'],
  ['Exuberant_Girl', '元气少女'],
]);

export const TTS_EMOTIONS = options([
  ['happy', '开心'],
  ['sad', '悲伤'],
  ['angry', '愤怒'],
  ['fearful', '恐惧'],
  ['disgusted', '厌恶'],
  ['surprised', '惊讶'],
  ['neutral', '中性'],
]);

export const TTS_DEFAULTS = { voiceId: 'Elegant_Man', emotion: 'happy', speed: 1, pitch: 0 };

export const VIDEO_GALLERY_DIR = 'tusheng-shipin';
export const MASS_GALLERY_DIR = 'mass-banchengpin';
