// The fixed vocabulary of the product-video page: what each video model accepts and how a choice is fitted
// to it, the eight creative directions, the director settings, the speech voices, and small media helpers.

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

// Directions.
export const VIDEO_DIRECTIONS: VideoDirection[] = [
  {
    id: 'ugc_seed',
    label: 'UGC种草',
    modelHint: '参考图生视频',
    goal: '以真实用户口吻分享使用体验，让买家相信商品好用',
    audience: '刷短视频/种草平台、反感硬广、相信真实用户评价的潜在买家',
    narrativeArc: [
      '真实生活瞬间开场（随手拍/日常场景）',
      '商品自然出现并开始使用',
      '使用过程特写+口语化表达感受',
      '真实结果/效果呈现',
      '用户满足感收束（对镜头分享/自拍式安利）',
    ],
    shotCountRange: [4, 6],
    staticFrameRules: ['手机随手拍视角', '真实家居/办公/通勤环境', '自然光为主', '商品外观与参考图一致'],
    motionRules: ['轻微手持晃动', '动作自然不摆拍', '使用动作清晰可见', '表情真实不夸张'],
    cameraPlan: '手机手持视角，近景与中景交替，偶有自拍角度。',
    motionPlan: '人物自然拿起并使用商品，动作连贯生活化。',
    lightingPlan: '自然窗光或室内暖光，明亮通透，不做棚拍光。',
    rhythmPlan: '轻快口语节奏，使用段稍慢，结尾分享略停。',
    scenePlan: '真实家中、办公室或通勤途中。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['棚拍硬广质感', '夸张表演', '虚构功能', '商品变形'],
    qualityBar: ['像真实用户拍摄', '商品清晰可辨', '使用感受可信'],
    modelRoutingPreference: ['B_human_interaction: 人手/使用动作', 'A_simple: 商品瞬间特写'],
    finalPrompt:
      '生成真实用户口吻的UGC种草视频：手机随手拍质感，人物在真实生活场景中使用商品并自然分享感受，镜头带轻微手持感，商品外观保持真实一致，不做硬广式包装。',
    adCopy: '',
    backgroundAudio: '轻松的生活化BGM，保留环境音，不压人声。',
  },
  {
    id: 'drama_sell',
    label: '带货短剧',
    modelHint: '参考图生视频',
    goal: '用短剧冲突引出需求，让商品成为解决问题的转折',
    audience: '喜欢看剧情短剧、对直接叫卖无感的泛用户',
    narrativeArc: [
      '高冲突/好奇开场（3秒钩子）',
      '剧情铺陈引出场景需求',
      '商品作为转折点出场',
      '使用商品解决问题/带来惊喜',
      '反转或情绪高潮+行动引导收束',
    ],
    shotCountRange: [5, 8],
    staticFrameRules: ['剧情场景真实可信', '人物关系一眼可读', '商品出场位置醒目', '商品外观与参考图一致'],
    motionRules: ['表演有戏感', '冲突动作明确', '商品使用推动剧情', '结尾情绪到位'],
    cameraPlan: '中近景叙事，冲突处快速推近，转折时给商品特写。',
    motionPlan: '人物在冲突中拿出并使用商品，动作服务剧情。',
    lightingPlan: '明亮叙事光，冲突段略冷，解决后转暖。',
    rhythmPlan: '开场快，铺陈稳，转折加速，结尾停留。',
    scenePlan: '与商品用途相关的日常剧情场景。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['商品无因果出现', '夸大功能', '剧情拖沓', '商品变形'],
    qualityBar: ['三秒有钩子', '商品是转折关键', '结尾有行动引导'],
    modelRoutingPreference: ['B_human_interaction: 人物表演', 'C_complex_scene: 场景剧情'],
    finalPrompt:
      '生成带货短剧视频：以剧情钩子开场，人物在场景冲突中自然引出并使用商品，商品作为问题解决方案，表演带戏感，结尾形成情绪高潮与行动引导；商品外观真实一致。',
    adCopy: '',
    backgroundAudio: '随剧情起伏的情绪配乐，台词与动作音清晰。',
  },
  {
    id: 'product_demo',
    label: '产品演示',
    modelHint: '参考图生视频',
    goal: '按真实步骤演示商品的操作与反馈，让买家确认功能真实',
    audience: '需要确认使用方式、操作步骤、功能真实性的买家',
    narrativeArc: [
      '商品与使用场景建立',
      '操作前状态清晰',
      '关键功能/动作分步演示',
      '使用反馈/结果可见',
      '商品完整收束',
    ],
    shotCountRange: [4, 7],
    staticFrameRules: ['商品完整结构清晰', '操作部位可见', '背景简洁不抢主体', '商品外观与参考图一致'],
    motionRules: ['手部动作明确', '每步操作有可见反馈', '不遮挡关键结构', '只演示参考图支持的功能'],
    cameraPlan: '稳定机位，操作时推近特写，反馈处短暂停留。',
    motionPlan: '手部按真实步骤操作商品，状态变化清楚可见。',
    lightingPlan: '明亮均匀的展示光，细节与屏幕清晰可读。',
    rhythmPlan: '稳定分步推进，反馈处停顿，收束平稳。',
    scenePlan: '整洁的桌面或商品的真实使用场所。',
    productLocks: ['外形轮廓', '主色', '结构与比例', '按键/接口位置', 'LOGO/商品文字'],
    avoidRules: ['虚构功能', '手部遮挡关键结构', '只有外观展示', '商品变形'],
    qualityBar: ['操作步骤清楚', '反馈真实可见', '商品结构一致'],
    modelRoutingPreference: ['B_human_interaction: 手部/使用交互', 'A_simple: 功能状态特写'],
    finalPrompt:
      '生成产品演示视频：按真实使用步骤清晰演示商品功能与操作，手部动作自然明确，每个操作节点有可见反馈；只表现参考图支持的真实功能，商品外观/结构/比例一致。',
    adCopy: '',
    backgroundAudio: '干净的轻BGM，操作音与提示音清晰。',
  },
  {
    id: 'product_talk',
    label: '产品口播',
    modelHint: '参考图生视频',
    goal: '由口播逐条讲清卖点，每个卖点都有画面证明',
    audience: '愿意听讲解、需要卖点与购买理由说明的买家',
    narrativeArc: [
      '口播开场直接抛卖点/福利钩子',
      '分点讲解核心卖点（配画面）',
      '功能/细节特写配合口播',
      '价格/价值感强调',
      '行动号召收束（点击/下单）',
    ],
    shotCountRange: [4, 6],
    staticFrameRules: ['主播与商品同框', '商品细节可读', '画面干净明亮', '商品外观与参考图一致'],
    motionRules: ['画面跟随口播切换', '讲到卖点即给特写', '手势指向商品', '口型与语速自然'],
    cameraPlan: '主播中景与商品特写交替，跟随卖点切换。',
    motionPlan: '主播手持或指向商品，配合讲解展示细节。',
    lightingPlan: '明亮柔和的人像与商品光，肤色自然。',
    rhythmPlan: '由口播驱动，卖点之间节奏分明，结尾号召。',
    scenePlan: '直播间式的整洁空间或商品使用场景。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['口播与画面错位', '空泛口号', '画面抢过人声', '商品变形'],
    qualityBar: ['卖点与画面对应', '人声清晰', '有明确行动号召'],
    modelRoutingPreference: ['B_human_interaction: 口播人像', 'A_simple: 商品讲解特写'],
    finalPrompt:
      '生成产品口播视频：主播/画外音按卖点分点讲解商品，画面跟随口播切到对应商品细节与演示，节奏由口播驱动，结尾有行动号召；商品外观真实一致。',
    adCopy: '',
    backgroundAudio: '人声靠前，轻BGM铺底。',
  },
  {
    id: 'tvc_ad',
    label: 'TVC广告',
    modelHint: '参考图生视频',
    goal: '以电影质感塑造品牌形象，让商品被记住',
    audience: '注重品牌质感、生活方式认同的中高端潜在买家',
    narrativeArc: [
      '电影感空镜/意象开场（建立氛围）',
      '商品艺术化亮相',
      '质感/细节/光影演绎',
      '使用场景情绪化呈现',
      '品牌感画面定格收束',
    ],
    shotCountRange: [4, 7],
    staticFrameRules: ['极简高级空间', '商品居于视觉中心', '雕塑感布光', '商品外观与参考图一致'],
    motionRules: ['电影级缓慢运镜', '光影扫过揭示质感', '动作克制有仪式感', '结尾画面定格'],
    cameraPlan: '缓推、环绕与滑轨运镜，景别由远及近。',
    motionPlan: '光影与镜头运动揭示商品质感，人物动作克制。',
    lightingPlan: '雕塑感侧光与轮廓光，整体明亮不暗沉。',
    rhythmPlan: '舒缓高级，亮相与定格处停留。',
    scenePlan: '极简高级的空间或意象场景。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['只有氛围没有商品', '暗调导致商品不可读', '空镜堆叠', '商品变形'],
    qualityBar: ['电影级质感', '商品证据清楚', '品牌感收束'],
    modelRoutingPreference: ['A_simple: 高级静物运镜', 'C_complex_scene: 氛围场景'],
    finalPrompt:
      '生成TVC质感广告视频：电影级运镜与布光，商品以艺术品质感呈现，画面色彩光影风格统一，节奏舒缓高级，适合品牌形象宣传；商品外观真实一致。',
    adCopy: '',
    backgroundAudio: '克制的品牌配乐，旁白与音效层次分明。',
  },
  {
    id: 'pain_solution',
    label: '痛点解决',
    modelHint: '参考图生视频',
    goal: '先放大真实痛点，再展示商品如何解决',
    audience: '正被某类问题困扰、在寻找解决方案的目标用户',
    narrativeArc: [
      '痛点场景放大（困扰/麻烦/挫败）',
      '痛点后果具象化',
      '商品出现作为破局者',
      '使用商品解决过程',
      '问题消失+轻松受益收束',
    ],
    shotCountRange: [4, 7],
    staticFrameRules: ['痛点场景真实具体', '商品出场醒目', '前后状态可对比', '商品外观与参考图一致'],
    motionRules: ['痛点动作可感', '解决过程可执行', '前后对比清楚', '受益状态轻松'],
    cameraPlan: '痛点段近景压迫，解决段拉开舒展。',
    motionPlan: '人物从困扰到使用商品解决，状态变化清楚。',
    lightingPlan: '痛点段偏冷偏暗但可读，商品出现后转亮转暖。',
    rhythmPlan: '痛点紧凑，解决稳定，受益舒缓。',
    scenePlan: '痛点真实发生的生活场景。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['无痛点直接卖货', '绝对效果承诺', '解决过程不可执行', '商品变形'],
    qualityBar: ['痛点引发共鸣', '解决过程可信', '前后对比明显'],
    modelRoutingPreference: ['B_human_interaction: 人物痛点/使用', 'A_simple: 商品解决特写'],
    finalPrompt:
      '生成痛点解决视频：开场放大目标用户真实痛点引发共鸣，商品作为解决方案出场并清楚展示解决过程，痛点与受益形成对比，结尾情绪轻松；商品外观真实一致。',
    adCopy: '',
    backgroundAudio: '痛点段低沉，解决后明快，变化适度。',
  },
  {
    id: 'unboxing',
    label: '开箱种草',
    modelHint: '参考图生视频',
    goal: '用真实开箱的仪式感展示商品与包装细节',
    audience: '喜欢看开箱、期待购买仪式感与真实细节的买家',
    narrativeArc: [
      '包裹/包装特写开场（期待感）',
      '拆箱动作（划开封口/打开盒盖）',
      '商品初见亮相（细节特写）',
      '上手首用体验',
      '满意收束（推荐/展示全貌）',
    ],
    shotCountRange: [4, 6],
    staticFrameRules: ['从完整包装开始', '桌面整洁明亮', '包装文字保持原样', '商品外观与参考图一致'],
    motionRules: ['拆箱动作真实连贯', '揭晓处有停顿', '手部动作清晰', '首用动作自然'],
    cameraPlan: '俯拍与近景交替，揭晓时推近特写。',
    motionPlan: '双手拆开包装、取出商品并首次上手。',
    lightingPlan: '明亮柔和的桌面光，包装与商品细节清晰。',
    rhythmPlan: '期待感铺垫，揭晓停顿，体验轻快。',
    scenePlan: '家中整洁的桌面或开箱角落。',
    productLocks: ['外形轮廓', '主色', '包装外观', 'LOGO/商品文字'],
    avoidRules: ['开场直接出现已拆商品', '跳过开箱', '包装文字凭空改写', '商品变形'],
    qualityBar: ['开箱过程完整', '揭晓有仪式感', '细节真实'],
    modelRoutingPreference: ['B_human_interaction: 开箱手部动作', 'A_simple: 商品/包装特写'],
    finalPrompt:
      '生成开箱种草视频：从完整包裹开始，真实拆箱过程，商品首次亮相有惊喜仪式感，随后上手首用体验，结尾满意种草收束；商品与包装外观真实一致。',
    adCopy: '',
    backgroundAudio: '轻快BGM，拆箱声与揭晓停顿清晰。',
  },
  {
    id: 'reaction_show',
    label: '反应展示',
    modelHint: '参考图生视频',
    goal: '以人物的真实反应证明商品体验',
    audience: '受他人真实反应影响、需要情绪确认的买家',
    narrativeArc: [
      '使用前状态/期待建立',
      '商品使用/体验动作',
      '反应爆发（惊喜表情/夸张反应）',
      '反应原因展示（商品细节/效果）',
      '满意分享收束（对镜头/对他人）',
    ],
    shotCountRange: [4, 6],
    staticFrameRules: ['人物与商品同框', '表情清晰可读', '场景真实', '商品外观与参考图一致'],
    motionRules: ['先体验后反应', '反应真实有感染力', '反应后展示原因', '结尾分享自然'],
    cameraPlan: '人物近景抓表情，反应后切商品细节。',
    motionPlan: '人物使用商品后自然产生惊喜或满意反应。',
    lightingPlan: '明亮柔和的人像光，表情与商品都清晰。',
    rhythmPlan: '期待铺垫，反应处加速，原因展示放慢。',
    scenePlan: '人物日常使用商品的真实场景。',
    productLocks: ['外形轮廓', '主色', '材质质感', 'LOGO/商品文字'],
    avoidRules: ['只有夸张表情', '反应与商品无关', '用音效伪造体验', '商品变形'],
    qualityBar: ['反应由体验引发', '原因证据清楚', '分享自然可信'],
    modelRoutingPreference: ['B_human_interaction: 人物反应/表情'],
    finalPrompt:
      '生成反应展示视频：人物使用商品后产生真实惊喜/满意反应，表情动作有感染力，反应后展示引发反应的商品细节与效果，结尾分享式收束；商品外观真实一致。',
    adCopy: '',
    backgroundAudio: '反应音效适度，BGM随情绪上扬。',
  },
];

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
