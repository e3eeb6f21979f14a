// The fixed vocabularies of the main-image studio (platforms, image types, output languages, brand styles,
// selling-point motifs), the user's own motif mappings, and the two settings read off an analysis: the
// brand-style pick and the typography preset.

import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { FONT_CATEGORY_PRESETS, type FontSettings } from '@kit/controls/fontPrompt';
import { STUDIO_LANGUAGE_PHRASES, STUDIO_LANGUAGES } from '../sets/styleTables';

export interface VocabularyRow {
  key: string;
  label: string;
  fragment: string;
}

function rows(list: [string, string, string][]): readonly VocabularyRow[] {
  return Object.freeze(list.map(([key, label, fragment]) => Object.freeze({ key, label, fragment })));
}

export const PLATFORM_STYLES = rows([
  ['generic', '通用', ''],
  [
    'taobao',
    '淘宝',
    'Chinese e-commerce hero image style, Taobao main image aesthetic, balanced informative layout, vibrant clean composition',
  ],
  [
    'jd',
    '京东',
    'JD.com flagship store style, trustworthy clean look, precise product centered, neutral high-end backdrop',
  ],
  [
    'pdd',
    '拼多多',
    'Pinduoduo style high-contrast eye-catching layout, bold saturated colors, strong visual hierarchy for thumbnail readability',
  ],
  [
    'douyin',
    '抖音',
    'Douyin e-commerce vertical-friendly look, lifestyle context, short-video thumbnail energy, trendy cinematic feel',
  ],
  [
    'tiktok',
    'TikTok',
    'TikTok Shop global style, lifestyle context, youthful trendy aesthetic, soft cinematic color grading',
  ],
  [
    'amazon',
    'Amazon',
    'Amazon listing style, pure white background, product centered, sharp focus, professional catalog photography',
  ],
  [
    'xiaohongshu',
    '小红书',
    'Xiaohongshu lifestyle aesthetic, soft natural light, warm tones, editorial flat-lay feeling, instagram-like color',
  ],
  [
    'shopify',
    'Shopify',
    'Shopify DTC brand style, premium minimal, editorial product photography, refined western brand aesthetic',
  ],
]);

export const MAIN_IMAGE_TYPES = rows([
  [
    'minimal_white',
    '极简白底',
    'minimalist pure white background, isolated product, clean studio shot, sharp focus, professional catalog photography',
  ],
  [
    'premium_texture',
    '质感高级',
    'premium texture showcase, refined material details, soft directional light, luxury editorial product photography, high-end magazine aesthetic',
  ],
  [
    'feature_showcase',
    '功能展示',
    'product feature demonstration, exploded technical view, callout-friendly clean composition, infographic-ready negative space',
  ],
  [
    'visual_impact',
    '冲击视觉',
    'high impact composition, dramatic perspective, bold color contrast, dynamic motion energy, eye-catching thumbnail',
  ],
  [
    'lifestyle_scene',
    '氛围场景',
    'lifestyle scene context, ambient natural light, real-world usage moment, soft cinematic atmosphere, warm storytelling vibe',
  ],
  [
    'tech_future',
    '科技未来',
    'futuristic tech aesthetic, dark background with neon rim light, holographic UI accents, cinematic sci-fi product reveal',
  ],
  [
    'selling_point_burst',
    '爆炸卖点',
    'exploding selling-point visualization, particles and energy bursts around the product, hyper-stylized advertising key visual',
  ],
  [
    'emotion_life',
    '情绪生活',
    'emotional lifestyle storytelling, human-centered moment, soft golden hour light, editorial documentary feel',
  ],
  [
    'surreal_visual',
    '超现实视觉',
    'surreal hyper-real composition, impossible scale, dreamlike floating elements, fashion-editorial conceptual art direction',
  ],
]);

export const DEFAULT_PLATFORMS: readonly string[] = ['generic'];
export const DEFAULT_MAIN_IMAGE_TYPE = 'minimal_white';
export const DEFAULT_LANGUAGE = 'zh-CN';

export const OUTPUT_LANGUAGES = STUDIO_LANGUAGES;

export const LANGUAGE_PHRASES = STUDIO_LANGUAGE_PHRASES;

export interface BrandDnaPreset {
  key: string;
  name: string;
  description: string;
  categories: string[];
  colorPalette: string[];
  requiredColors: string[];
  fontStyle: string;
  mood: string[];
  layoutStyle: string[];
  lockedElements: string[];
}

const list = (text: string) => text.split('、');

function dna(
  key: string,
  name: string,
  description: string,
  categories: string,
  colorPalette: string,
  requiredColors: string,
  fontStyle: string,
  mood: string,
  layoutStyle: string,
  lockedElements: string,
): BrandDnaPreset {
  return {
    key,
    name,
    description,
    categories: list(categories),
    colorPalette: list(colorPalette),
    requiredColors: list(requiredColors),
    fontStyle,
    mood: list(mood),
    layoutStyle: list(layoutStyle),
    lockedElements: list(lockedElements),
  };
}

export const BRAND_DNA_PRESETS: readonly BrandDnaPreset[] = [
  dna(
    'warm_home',
    '温馨家居',
    '暖光氛围、生活场景感、自然材质表现',
    '家具、家居、家装、灯具、床上用品、沙发、实木',
    '原木色、暖白、亚麻灰',
    '#E8DCCA、#FAF7F2',
    '圆体/手写感字',
    '治愈、温暖、放松',
    '生活场景融入、柔光、自然阴影',
    '暖调氛围、生活场景、材质细节',
  ),
  dna(
    'premium_furniture',
    '高端家具',
    '材质精修、高级光影、轻奢调性',
    '家具、家居、实木、灯饰',
    '胡桃木棕、米白、金属铜',
    '#5C3A21、#F5F0EB',
    '现代无衬线/细字重',
    '高级、精致、品质感',
    '简约背景、局部光影、质感特写',
    '材质纹理、产品轮廓、品牌色',
  ),
  dna(
    'minimal_tech',
    '极简科技',
    '干净留白、科技感、冷色调',
    '数码、电子产品、手机、电脑、耳机、智能',
    '纯白、深空灰、磨砂银',
    '#FFFFFF、#F5F5F7',
    '现代无衬线/极细字重',
    '冷静、理性、前沿',
    '大面积留白、居中对称、呼吸感',
    '产品轮廓、品牌色',
  ),
  dna(
    'tech_lifestyle',
    '科技生活',
    '场景化数码、生活方式感、有温度',
    '数码、智能、耳机、可穿戴、小家电',
    '冰川白、薄荷绿、浅灰',
    '#F0F4F8、#A8D8D9',
    '无衬线/中等字重',
    '清新、活力、现代',
    '场景融入、自然光、生活化摆拍',
    '产品功能展示、使用场景',
  ),
  dna(
    'beauty_luxury',
    '奢美质感',
    '高光、柔和渐变、肤质优化',
    '美妆、护肤、香水、化妆品、彩妆、美容',
    '玫瑰金、珍珠白、哑光黑',
    '#F7E8ED、#1A1A1A',
    '衬线体/优雅字重',
    '优雅、奢华、精致',
    '渐变背景、柔光照射、镜面反射',
    '色彩准确、肤质表现、高光质感',
  ),
  dna(
    'natural_skincare',
    '天然护肤',
    '纯净自然、植物感、温和调性',
    '护肤、美妆、精油、母婴',
    '薄荷绿、米白、大地棕',
    '#E8F0E0、#FFFFFF',
    '有机曲线字/圆体',
    '纯净、温和、天然',
    '自然光、植物元素、柔和阴影',
    '天然质感、清新色调、环保感',
  ),
  dna(
    'food_appetite',
    '食欲诱人',
    '暖调增食欲、色泽强化、饱满高饱和',
    '食品、饮料、零食、生鲜、茶叶、酒类',
    '暖橙红、焦糖棕、象牙白',
    '#E8572A、#FFF8F0',
    '粗体/圆润字重',
    '温暖、食欲、幸福感',
    '俯拍/近距特写、自然光、食材搭配',
    '食物色泽、新鲜感、摆盘美感',
  ),
  dna(
    'premium_food',
    '高端食品',
    '深色背景、轻奢调性、精品感',
    '食品、酒类、茶叶、巧克力、礼盒',
    '深墨绿、金、深棕',
    '#1B3B2B、#C9A84C',
    '衬线体/高对比字重',
    '高端、稀缺、仪式感',
    '暗调摄影、侧光、质感背景',
    '品牌标识、包装质感、光影氛围',
  ),
  dna(
    'fashion_street',
    '潮酷街头',
    '高对比、动感、年轻化',
    '服装、鞋类、运动、箱包、潮牌',
    '霓虹紫、电光蓝、炭黑',
    '#1A1A2E、#00D4FF',
    '粗体斜切/运动字族',
    '热血、突破、速度感',
    '对角线构图、动感模糊、强对比',
    '品牌标识、街头元素',
  ),
  dna(
    'fashion_clean',
    '极简时尚',
    '干净背景、廓形优先、高级中性色',
    '服装、鞋类、箱包、配饰',
    '白色、浅灰、米色',
    '#FAFAFA、#E8E8E8',
    '无衬线/细字重',
    '简约、高级、纯粹',
    '纯白背景、居中构图、漫反射',
    '廓形准确、面料质感、白色平衡',
  ),
  dna(
    'baby_soft',
    '柔软亲肤',
    '柔和色调、圆润安全、温暖气氛',
    '母婴、儿童、玩具、童装',
    '粉彩、奶油白、淡蓝',
    '#FFF5F5、#E8F4FD',
    '圆体/可爱字重',
    '温柔、安心、治愈',
    '柔光、浅景深、温暖家庭场景',
    '柔和色调、安全形象、温暖氛围',
  ),
  dna(
    'sport_dynamic',
    '活力运动',
    '高饱和色彩、动感、力量感',
    '运动、户外、健身、骑行、露营',
    '荧光橙、电光蓝、炭黑',
    '#FF6B00、#00D4FF',
    '粗体斜切/运动字族',
    '热血、突破、速度感',
    '对角线构图、动感模糊、强对比',
    '品牌标识、核心配色',
  ),
  dna(
    'outdoor_nature',
    '自然户外',
    '大地色系、自然光、探险感',
    '户外、露营、骑行、徒步',
    '军绿、卡其、深棕',
    '#4A6741、#D4A574',
    '粗体/户外字族',
    '自由、探索、生命力',
    '自然光、开阔构图、环境融合',
    '环境氛围、产品功能展示',
  ),
  dna(
    'business_pro',
    '专业商务',
    '可信赖的B2B气质、数据与效率感',
    '办公、商务、文具、工具',
    '深海蓝、石墨灰、纯白',
    '#003366、#FFFFFF',
    '无衬线/等宽字/规范字重',
    '严谨、高效、可信赖',
    '网格对齐、信息层级清晰、模块化',
    '企业色、版式规范',
  ),
  dna(
    'retro_classic',
    '复古经典',
    '怀旧美学、胶片质感、年代符号',
    '文创、礼品、手工、家居',
    '焦糖棕、复古红、做旧米黄',
    '#8B4513、#C41E3A',
    '复古衬线/活字印刷感',
    '怀旧、经典、故事感',
    '老海报构图、颗粒感、暗角',
    '复古滤镜感、经典版式',
  ),
];

/** Category keyword to family token, searched in this order. */
export const CATEGORY_FAMILIES: readonly [string, readonly string[]][] = [
  ['furniture', ['家具', '家居', '实木', '沙发', '床']],
  ['digital', ['数码', '电子', '手机', '电脑', '耳机', '智能']],
  ['beauty', ['美妆', '护肤', '化妆品', '彩妆', '美容', '香水']],
  ['food', ['食品', '饮料', '零食', '生鲜', '茶叶', '酒']],
  ['fashion', ['服装', '鞋', '箱包', '配饰', '潮牌']],
  ['baby', ['母婴', '儿童', '玩具', '童装']],
  ['sport', ['运动', '户外', '健身', '露营']],
];

/** The family of the first keyword the category contains, as a one-element list; ["generic"] otherwise. */
export function getCategoryFamilies(category: string | null | undefined): string[] {
  const text = (category ?? '').toLowerCase();
  if (text !== '') {
    for (const [family, keywords] of CATEGORY_FAMILIES) {
      for (const k of keywords) if (text.includes(k)) return [family];
    }
  }
  return ['generic'];
}

/** A preset fits a family when one of its category words contains a keyword of that family
 *  (鞋类 fits fashion); the generic family fits no preset. */
export function presetFitsFamily(preset: BrandDnaPreset, family: string): boolean {
  const keywords = CATEGORY_FAMILIES.find(([f]) => f === family)?.[1];
  if (!keywords) return false;
  return preset.categories.some((word) => keywords.some((k) => word.toLowerCase().includes(k)));
}

export function presetFitsCategory(preset: BrandDnaPreset, category: string | null | undefined): boolean {
  return getCategoryFamilies(category).some((family) => presetFitsFamily(preset, family));
}

/** The presets that fit the category first, the rest after them, each part in table order. */
export function sortBrandDnaPresets(category: string | null | undefined): BrandDnaPreset[] {
  const fitting = BRAND_DNA_PRESETS.filter((p) => presetFitsCategory(p, category));
  return [...fitting, ...BRAND_DNA_PRESETS.filter((p) => !fitting.includes(p))];
}

type BrandDnaInput = Pick<ImageAnalysisResult, 'category' | 'colors' | 'suitableStyles' | 'visualKeywords'>;

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string' && v.trim() !== '') : [];

function brandDnaScore(preset: BrandDnaPreset, analysis: Partial<BrandDnaInput>): number {
  const name = preset.name.toLowerCase();
  const description = preset.description.toLowerCase();
  const mood = preset.mood.join('、').toLowerCase();
  const categories = preset.categories.map((c) => c.toLowerCase());
  let score = 0;
  for (const style of texts(analysis.suitableStyles)) {
    const s = style.toLowerCase();
    if (name.includes(s)) score += 10;
    if (description.includes(s)) score += 5;
    if (mood.includes(s)) score += 3;
    if (categories.some((c) => c.includes(s))) score += 2;
  }
  for (const keyword of texts(analysis.visualKeywords)) {
    const k = keyword.toLowerCase();
    if (description.includes(k)) score += 4;
    if (mood.includes(k)) score += 2;
  }
  const category = typeof analysis.category === 'string' ? analysis.category.trim() : '';
  if (category !== '' && presetFitsCategory(preset, category)) score += 5;
  for (const colour of texts(analysis.colors)) {
    const c = colour.toLowerCase();
    if (preset.requiredColors.some((r) => r.toLowerCase() === c)) score += 3;
  }
  return score;
}

/** The brand style an analysis suggests: the earliest preset with the highest score above 0, else the
 *  first preset fitting the category, else null (the caller keeps what it has). */
export function pickBrandDna(analysis: Partial<BrandDnaInput> | null | undefined): BrandDnaPreset | null {
  if (!analysis) return null;
  let best: BrandDnaPreset | null = null;
  let bestScore = 0;
  for (const preset of BRAND_DNA_PRESETS) {
    const score = brandDnaScore(preset, analysis);
    if (score > bestScore) {
      best = preset;
      bestScore = score;
    }
  }
  if (best) return copyPreset(best);
  const category = typeof analysis.category === 'string' ? analysis.category.trim() : '';
  if (category === '') return null;
  const fitting = BRAND_DNA_PRESETS.find((p) => presetFitsCategory(p, category));
  return fitting ? copyPreset(fitting) : null;
}

/** A whole copy of a preset row, as the strategy stores it. */
export function copyPreset(preset: BrandDnaPreset): BrandDnaPreset {
  return {
    ...preset,
    categories: [...preset.categories],
    colorPalette: [...preset.colorPalette],
    requiredColors: [...preset.requiredColors],
    mood: [...preset.mood],
    layoutStyle: [...preset.layoutStyle],
    lockedElements: [...preset.lockedElements],
  };
}

const TYPOGRAPHY_PATTERNS: [string[], string][] = [
  [['家具'], '高端家具'],
  [['实木', '原木'], '实木家具'],
  [['数码', '电子', '家电', '手机', '电脑', '科技'], '家电数码'],
  [['化妆', '护肤', '美妆', '美容', '香水', '彩妆'], '美妆护肤'],
  [['食品', '零食', '饮料', '美食', '茶叶', '酒'], '食品零食'],
];

/** The typography preset label for a category; a later pattern that matches overrides an earlier one. */
export function typographyPresetLabel(category: string | null | undefined): string | null {
  const text = (category ?? '').toLowerCase();
  let label: string | null = null;
  for (const [keywords, name] of TYPOGRAPHY_PATTERNS)
    if (keywords.some((k) => text.includes(k))) label = name;
  return label;
}

/** The typography settings overlaid by the category's preset (enabled), or the settings unchanged. */
export function applyTypographyPreset(
  settings: FontSettings,
  category: string | null | undefined,
): FontSettings {
  const label = typographyPresetLabel(category);
  const preset = label ? FONT_CATEGORY_PRESETS.find((p) => p.label === label) : undefined;
  return preset ? { ...settings, ...preset.settings, enabled: true } : settings;
}

export interface SellingPointVisual {
  label: string;
  keywords: string[];
  visual: string;
}

function visual(label: string, keywords: string, fragment: string): SellingPointVisual {
  return { label, keywords: keywords.split(', '), visual: fragment };
}

export const SELLING_POINT_VISUALS: readonly SellingPointVisual[] = [
  visual(
    '防水',
    '防水, waterproof, 抗水',
    'dynamic water droplets splashing around the product, beaded water on surface',
  ),
  visual(
    '降噪',
    '降噪, 静音, noise cancel, silent',
    'visualized sound wave lines being absorbed, silent halo around product',
  ),
  visual(
    '续航',
    '续航, 长续航, 电量, battery, long lasting',
    'subtle battery bar and clock motif near the product, energy endurance metaphor',
  ),
  visual(
    '轻量',
    '轻量, 轻便, 超轻, lightweight, ultra light',
    'product floating mid-air with feather-light suspension, gentle wisp underneath',
  ),
  visual(
    '快速',
    '快速, 极速, 高速, fast, rapid, speed',
    'motion blur speed lines streaking behind the product, dynamic velocity feel',
  ),
  visual(
    '磁吸',
    '磁吸, 磁力, magnetic',
    'magnetic attraction arrows snapping toward the product, subtle metallic shimmer',
  ),
  visual(
    'HiFi',
    'HiFi, hifi, 高保真, 音质, audio quality',
    'refined golden highlight details, audiophile grade material accents',
  ),
  visual(
    '护眼',
    '护眼, 柔光, eye care, eye-friendly',
    'soft warm halo of gentle light around the screen or lamp, comfortable glow',
  ),
  visual(
    '防摔',
    '防摔, 抗摔, 耐摔, drop proof, shockproof',
    'shockwave impact ring around the product, protective force-field hint',
  ),
  visual('智能', '智能, AI 智能, smart, intelligent', 'subtle AI glowing accent lines, smart tech aura'),
  visual(
    '可折叠',
    '折叠, 可折叠, foldable, fold',
    'fold animation cue with subtle hinge highlight, transformation suggestion',
  ),
  visual(
    '无线',
    '无线, wireless, 无线连接',
    'visible wireless signal arcs in the empty space, untethered freedom feel',
  ),
  visual(
    '高清',
    '高清, 4K, 8K, 超清, HD, ultra hd',
    'crisp pixel grid highlight, ultra sharp detail emphasis',
  ),
  visual(
    'AI',
    'AI, 人工智能, 神经网络, neural',
    'glowing neural network lines weaving around the product, AI intelligence visualization',
  ),
  visual(
    '节能',
    '节能, 环保, 低碳, eco, energy saving, green',
    'small green leaf motif and soft eco-green glow accent',
  ),
  visual(
    '加热',
    '加热, 保暖, heating, warm',
    'gentle warm steam wisps and red-orange thermal glow around the product',
  ),
  visual(
    '冷藏',
    '制冷, 冷藏, 保鲜, cooling, fresh keeping',
    'cool blue mist and frost particles drifting around the product',
  ),
  visual(
    '大容量',
    '大容量, 大空间, large capacity',
    'spacious interior view emphasis, abundance of room visualization',
  ),
];

/** Whether a selling point names one of a mapping's keywords, ignoring letter case. */
export function visualMatches(mapping: SellingPointVisual, point: string): boolean {
  const text = point.toLowerCase();
  return mapping.keywords.some((k) => k !== '' && text.includes(k.toLowerCase()));
}

export const USER_SELLING_POINTS_KEY = 'amq_user_selling_points';

function isVisual(value: unknown): value is SellingPointVisual {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.label === 'string' &&
    typeof v.visual === 'string' &&
    Array.isArray(v.keywords) &&
    v.keywords.every((k) => typeof k === 'string')
  );
}

/** The user's own mappings; a missing key, a parse error or a stored non-list gives []. */
export function listUserSellingPointVisuals(): SellingPointVisual[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(USER_SELLING_POINTS_KEY) ?? '[]');
    return Array.isArray(stored) ? stored.filter(isVisual) : [];
  } catch {
    return [];
  }
}

function storeUserVisuals(list: SellingPointVisual[]): void {
  try {
    localStorage.setItem(USER_SELLING_POINTS_KEY, JSON.stringify(list));
  } catch {
    // A full or refused storage keeps the previous list.
  }
}

export function addUserSellingPointVisual(mapping: SellingPointVisual): void {
  const list = listUserSellingPointVisuals();
  if (list.some((m) => m.label === mapping.label)) return;
  storeUserVisuals([...list, mapping]);
}

export function updateUserSellingPointVisual(label: string, mapping: SellingPointVisual): void {
  const list = listUserSellingPointVisuals();
  const index = list.findIndex((m) => m.label === label);
  if (index < 0) return;
  list[index] = mapping;
  storeUserVisuals(list);
}

export function deleteUserSellingPointVisual(label: string): void {
  const list = listUserSellingPointVisuals();
  const kept = list.filter((m) => m.label !== label);
  if (kept.length !== list.length) storeUserVisuals(kept);
}

/** "自定义" followed by the number of user mappings plus one. */
export function defaultUserVisualLabel(): string {
  return '自定义' + (listUserSellingPointVisuals().length + 1);
}
