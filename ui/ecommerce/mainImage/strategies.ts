// Strategy directions: the table of the eighteen directions, the Chinese nine-line brief of a direction
// built from the analysis and the seller's settings, the source-scene class of the photo, and the English
// style paragraph (delta) of each direction.

import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { normalizeList } from '@core/service/normalizeList';
import type { MainImageProduct, MainImageStrategy } from './state';

export interface MainImageStrategyRow {
  key: string;
  label: string;
  emoji: string;
  desc: string;
}

const strategy = (key: string, label: string, emoji: string, desc: string): MainImageStrategyRow =>
  Object.freeze({ key, label, emoji, desc });

export const MAIN_IMAGE_STRATEGIES: readonly MainImageStrategyRow[] = Object.freeze([
  strategy('premium', '高级艺术', '✨', '博物馆光影 / 克制留白 / 材质诗意'),
  strategy('ctr', '强 CTR', '🎯', '强对比 / 钩子 / 仰视'),
  strategy('selling_point', '强卖点', '💎', '细节特写 / 数据可视化'),
  strategy('emotion', '情绪感', '💗', '生活场景 / 人物使用'),
  strategy('minimal', '极简', '⚪', '纯白底 / 单光源 / 几何'),
  strategy('tech', '科技感', '🔮', '霓虹光 / 几何 / 未来感'),
  strategy('luxury', '奢华', '👑', '金箔质感 / 丝绒背景 / 贵金属光'),
  strategy('natural', '自然', '🌿', '自然光 / 木质 / 绿色植栽'),
  strategy('warm', '温馨', '🏠', '暖色调 / 家庭场景 / 生活气息'),
  strategy('dynamic', '动感', '⚡', '高速动态 / 粒子特效 / 能量感'),
  strategy('vintage', '复古', '📻', '胶片质感 / 暖色偏色 / 怀旧元素'),
  strategy('futuristic', '未来', '🚀', '赛博朋克 / 全息投影 / 金属冷光'),
  strategy('artistic', '艺术大片', '🎨', '展陈叙事 / 雕塑构图 / 杂志大片'),
  strategy('fresh', '清新', '🌸', '浅色调 / 柔和光 / 干净轻盈'),
  strategy('elegant', '优雅', '🦢', '低饱和 / 柔和渐变 / 细腻过渡'),
  strategy('powerful', '力量感', '🔥', '强光影 / 低角度 / 体积感夸张'),
  strategy('brand_poster', '海报·品牌', '🖼️', '保持产品不变 / 版式设计 / 品牌视觉秩序'),
  strategy('selling_poster', '海报·卖点', '📊', '保持产品不变 / 卖点可视化 / 转化排版'),
]);

export function strategyRow(key: string | null | undefined): MainImageStrategyRow | undefined {
  return MAIN_IMAGE_STRATEGIES.find((s) => s.key === key);
}

/** The label of a key; a key without a row is its own label. */
export function strategyLabel(key: string): string {
  return strategyRow(key)?.label ?? key;
}

export interface StrategyBrief {
  key: string;
  label: string;
  objective: string;
  composition: string;
  lighting: string;
  color: string;
  background: string;
  typography: string;
  sellingPointUse: string;
  preservation: string;
  avoid: string;
}

type BaseRow = [string, string, string, string, string, string, string];

/** Stands for the scene sentence in the background column. */
const SCENE = '\u0000scene';

// objective / composition / lighting / color / background / typography / selling-point use
const BASE_PHRASES: Readonly<Record<string, BaseRow>> = Object.freeze({
  premium: [
    '提升高级感与价格感',
    '居中英雄构图，大留白，主体占比稳定',
    '柔和侧逆光、可控长阴影、低噪点棚拍光',
    '低饱和高级色，围绕 {colors} 做克制协调',
    '干净高级棚拍或轻奢空间背景',
    '少字、细字重、品牌广告式标题空间',
    '只保留最强 1-2 个价值点：{points}',
  ],
  ctr: [
    '强化首屏点击和停留',
    '大主体、强前景纵深、视觉钩子明确',
    '高对比硬边缘光，突出轮廓和体积',
    '强化 {colors} 的对比和识别度',
    '高反差但不杂乱的商业背景',
    '标题区大而清晰，1 秒可读',
    '突出最抓眼卖点：{points}',
  ],
  selling_point: [
    '让卖点一眼看懂',
    '产品锚点 + 卖点卡片/引线/局部特写区',
    '清晰明亮，保证功能细节可读',
    '用 {colors} 做统一信息层级',
    '信息图友好的干净背景',
    '短标签、数字化表达、模块化排版',
    '卖点必须视觉化：{points}',
  ],
  emotion: [
    '激发 {audience} 的使用向往',
    '生活方式场景，产品仍为视觉中心',
    '自然柔光、浅景深、情绪氛围',
    '温和协调，保留 {colors} 的真实感',
    '真实可信的使用场景',
    '文案少量，像品牌生活方式广告',
    '卖点转为使用感受：{points}',
  ],
  minimal: [
    '极简突出商品本身',
    '中心对称、边缘干净、负空间充足',
    '单一柔光源、自然浅阴影',
    '背景中性，严格保留 {colors}',
    '纯白/浅灰无干扰背景',
    '默认不加字，必要时极小标题',
    '卖点不抢主体，只作为轻量辅助',
  ],
  tech: [
    '建立科技、精密、未来感',
    '几何秩序、悬浮感、精准透视',
    '冷色霓虹边缘光、体积光、金属反射',
    '冷调科技色与 {colors} 协调',
    '暗色科技空间/全息几何背景',
    '现代无衬线、参数感、网格对齐',
    '卖点转成科技能力表达：{points}',
  ],
  luxury: [
    '提升奢华与稀缺感',
    '中心仪式感构图，背景层次深',
    '明暗对照、边缘高光、贵金属反射',
    '深色/金属点缀衬托 {colors}',
    '丝绒、石材、深色高级背景',
    '衬线或高对比字重，少字高级',
    '卖点表达为品质背书：{points}',
  ],
  natural: [
    '传达自然、健康、环保可信',
    '自然材质围绕，产品清晰突出',
    '自然日光、柔和阴影、真实色温',
    '大地色/植物色协调 {colors}',
    '木质、绿植、自然环境元素',
    '亲和、轻量、有机排版',
    '卖点转为自然体验：{points}',
  ],
  warm: [
    '制造温馨、安心、家庭感',
    '室内生活场景，产品融入但不被遮挡',
    '暖色漫射光、舒适阴影',
    '暖调中保持 {colors} 准确',
    '家居生活背景、柔软材质',
    '圆润亲和，短句式情绪文案',
    '卖点转为安心/舒适利益：{points}',
  ],
  dynamic: [
    '制造速度、能量、行动感',
    '对角线动势、粒子/轨迹辅助',
    '强边缘光、高速凝固感',
    '高能点缀色强化 {colors}',
    '动感渐变或运动能量背景',
    '斜切粗体、方向感强',
    '卖点转为性能/效率表达：{points}',
  ],
  vintage: [
    '建立复古、经典、故事感',
    '经典广告构图、胶片层次',
    '暖色胶片光、轻颗粒、柔和暗角',
    '复古化处理但不污染 {colors}',
    '怀旧材质、旧海报或复古空间',
    '复古衬线/手工感标题',
    '卖点表达为经典价值：{points}',
  ],
  futuristic: [
    '强化未来、赛博、前沿感',
    '全息层次、空间纵深、科技舞台',
    '冷色霓虹、金属高光、体积光',
    '赛博冷光映衬 {colors}',
    '未来城市/数字网格/暗色空间',
    '未来感无衬线、数字界面感',
    '卖点转成下一代能力：{points}',
  ],
  artistic: [
    '创造艺术化记忆点',
    '创意构图，商品仍真实可识别',
    '画廊式聚光或柔和艺术光',
    '艺术色彩围绕 {colors} 展开',
    '抽象艺术材质/水彩/油画感背景',
    '少量展览海报式文字',
    '卖点只作为创意概念来源：{points}',
  ],
  fresh: [
    '传达清新、轻盈、干净',
    '明亮留白、轻量道具、呼吸感',
    '高亮柔光、低阴影、通透感',
    '浅色调协调 {colors}',
    '浅色清爽背景/轻自然元素',
    '细字重、清爽短标题',
    '卖点转为轻盈体验：{points}',
  ],
  elegant: [
    '表达优雅、细腻、克制',
    '柔和曲线、平衡留白、安静秩序',
    '柔和渐变光、细腻过渡',
    '低饱和协调 {colors}',
    '细腻渐变/高级纸感/柔和空间',
    '细衬线或优雅无衬线',
    '卖点表达为精致体验：{points}',
  ],
  powerful: [
    '建立力量、可靠、强性能感',
    '低机位/英雄姿态/强体积',
    '强明暗对比、硬边缘光',
    '深色基调中突出 {colors}',
    '暗调力量感背景、体积光',
    '粗体、强层级、少字有力',
    '卖点表达为性能和可靠性：{points}',
  ],
  brand_poster: [
    '品牌海报化升级',
    '产品不变，重做版式秩序、留白和品牌层级',
    '尽量沿用原图产品光影，只增强整体设计质感',
    '品牌色与 {colors} 统一',
    SCENE,
    '品牌广告标题区，克制高级',
    '卖点弱化为品牌气质，不做堆字',
  ],
  selling_poster: [
    '卖点海报化转化',
    '产品不变，增加卖点信息层级和视觉引导',
    '尽量沿用原图产品光影，增强边缘可读性',
    '高可读信息色协调 {colors}',
    SCENE,
    '短标题、短标签、CTA 区域清晰',
    '优先展示 2-4 个核心卖点：{points}',
  ],
});

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const firstItems = (v: unknown, n: number) =>
  normalizeList(v)
    .map((s) => s.trim())
    .filter((s) => s !== '')
    .slice(0, n);
const joined = (v: unknown, n: number, sep: string, fallback: string) => {
  const items = firstItems(v, n);
  return items.length > 0 ? items.join(sep) : fallback;
};

type Analysis = Partial<ImageAnalysisResult> | null | undefined;

/** The selling points a brief or delta uses: the page's, or the analysis's when the page has none. */
function briefPoints(product: Pick<MainImageProduct, 'sellingPoints' | 'analysis'>): unknown {
  const page = firstItems(product.sellingPoints, 8);
  return page.length > 0 ? page : product.analysis?.sellingPoints;
}

function briefVariables(product: Pick<MainImageProduct, 'sellingPoints' | 'analysis'>) {
  const a: Analysis = product.analysis;
  return {
    category: text(a?.category) || '商品',
    material: text(a?.material) || '材质',
    surface: text(a?.surfaceTechnique),
    shape: text(a?.shapeLanguage),
    colors: joined(a?.colors, 4, '、', '原商品主色'),
    points: joined(briefPoints(product), 4, '、', '核心卖点'),
    audience: text(a?.targetAudience) || '目标用户',
    scenes: joined(a?.suitableScenes, 4, '、', '真实可信的适用场景'),
    clicks: joined(a?.ecommerceClickElements, 4, '、', '提升点击的视觉元素'),
    platformHints: joined(a?.platformSuggestions, 4, '、', '平台适配建议'),
    risks: joined(a?.riskElements, 4, '、', '不要引入错误文字、无关道具或虚构信息'),
  };
}

const WHITE_LIKE_WORDS = [
  '白底',
  '纯白',
  '白色背景',
  '干净背景',
  'isolated',
  'pure white',
  'minimal_white',
  'pure_white',
  'white background',
];

export type SourceScene = 'white_like' | 'existing_scene';

export const SCENE_SENTENCES: Readonly<Record<SourceScene, string>> = Object.freeze({
  white_like:
    '原图接近白底/棚拍：允许为商品生成全新商业背景、空间层次和设计氛围，但商品主体必须保持真实一致。',
  existing_scene:
    '原图已有明确背景/场景：只做平面设计、版式、留白、文字区和轻量视觉秩序优化；尽量不改变原图背景关系、产品角度和主体内容。',
});

/** Whether the photo reads as a white or studio shot, from the analysis and the chosen type and scene. */
export function classifySourceScene(
  product: Pick<MainImageProduct, 'analysis'>,
  strategy: Pick<MainImageStrategy, 'mainImageType' | 'director'>,
): SourceScene {
  const a: Analysis = product.analysis;
  const parts = [
    text(a?.raw),
    ...normalizeList(a?.suitableScenes),
    ...normalizeList(a?.visualKeywords),
    text(strategy.mainImageType),
    text(strategy.director?.scene),
  ].filter((p) => p.trim() !== '');
  const whole = parts.join(' ').toLowerCase();
  return WHITE_LIKE_WORDS.some((w) => whole.includes(w)) ? 'white_like' : 'existing_scene';
}

const fill = (phrase: string, v: ReturnType<typeof briefVariables>) =>
  phrase.replace('{colors}', v.colors).replace('{points}', v.points).replace('{audience}', v.audience);
const clauses = (...parts: string[]) => parts.filter((p) => p !== '').join('；');

/** The brief of one direction; a key without a row takes premium's phrases and is its own label. */
export function buildStrategyBrief(
  product: Pick<MainImageProduct, 'sellingPoints' | 'analysis'>,
  strategy: Pick<MainImageStrategy, 'mainImageType' | 'director'>,
  key: string,
  posterMode: boolean,
): StrategyBrief {
  const base = BASE_PHRASES[key] ?? BASE_PHRASES.premium;
  const v = briefVariables(product);
  const scene = SCENE_SENTENCES[classifySourceScene(product, strategy)];
  const [objective, composition, lighting, color, background, typography, sellingPointUse] = base.map((p) =>
    p === SCENE ? scene : fill(p, v),
  );
  return {
    key,
    label: strategyLabel(key),
    objective: clauses(objective, '面向 ' + v.audience, '结合分析提取的电商点击元素：' + v.clicks),
    composition: clauses(
      composition,
      v.shape ? '构图必须服务商品形态语言：' + v.shape : '',
      '平台适配：' + v.platformHints,
    ),
    lighting: clauses(
      lighting,
      v.surface ? '光影需要突出表面工艺/受光特征：' + v.surface : '',
      '全部图片光照充足明亮，避免暗调/低光照/剪影效果',
    ),
    color: clauses(color, '主色必须来自分析结果：' + v.colors),
    background: clauses(posterMode ? scene : background, '优先选择与商品匹配的真实适用场景：' + v.scenes),
    typography: clauses(typography, '文字只服务该策略目标，不覆盖商品自带文字/Logo/包装文字'),
    sellingPointUse: clauses(sellingPointUse, '卖点必须来自分析结果或用户确认卖点：' + v.points),
    preservation:
      '商品主体必须保持一致：保留 ' +
      v.category +
      ' 的外形结构、' +
      v.material +
      ' 材质' +
      (v.surface ? '、' + v.surface + ' 工艺' : '') +
      (v.shape ? '、' + v.shape + ' 造型语言' : '') +
      '、主色与品牌标识；不改变产品类别、比例和关键细节。',
    avoid:
      '避免随机文字、错误文字、主体变形、材质错乱、颜色漂移、logo 错误、无关道具抢主体、过度杂乱。' +
      '；' +
      '避开分析识别出的风险元素：' +
      v.risks,
  };
}

/** The brief as the nine lines the editor shows and the prompt carries. */
export function formatStrategyBrief(brief: StrategyBrief): string {
  return [
    '【' + brief.label + '】目标：' + brief.objective,
    '构图：' + brief.composition,
    '光影：' + brief.lighting,
    '色彩：' + brief.color,
    '背景/场景：' + brief.background,
    '文字与版式：' + brief.typography,
    '卖点表达：' + brief.sellingPointUse,
    '一致性：' + brief.preservation,
    '禁忌：' + brief.avoid,
  ].join('\n');
}

/**
 * The brief map after a change of selection, product or strategy: selected keys without a brief (or with
 * an empty one) get a fresh one, keys no longer selected lose theirs, every other brief stays. The same
 * object comes back when nothing changes.
 */
export function upkeepStrategyPrompts(
  prompts: Readonly<Record<string, string>>,
  keys: readonly string[],
  build: (key: string) => string,
): Record<string, string> {
  let changed = false;
  const next: Record<string, string> = {};
  for (const key of keys) {
    const current = prompts[key];
    if (typeof current === 'string' && current !== '') next[key] = current;
    else {
      next[key] = build(key);
      changed = true;
    }
  }
  if (Object.keys(prompts).some((k) => !keys.includes(k))) changed = true;
  return changed ? next : (prompts as Record<string, string>);
}

export interface StrategyDelta {
  key: string;
  label: string;
  promptDelta: string;
}

const QUALITY = [
  'professional commercial product photography',
  'tack sharp focus on the product',
  'accurate true-to-life product proportions',
  'clean edges and crisp material detail',
  'high dynamic range',
  '8k',
  'ultra detailed',
];

/** The English style paragraph of every direction, filled from the analysis and the page's selling points. */
export function buildStrategyDeltas(
  product: Pick<MainImageProduct, 'sellingPoints' | 'analysis'>,
): StrategyDelta[] {
  const a: Analysis = product.analysis;
  const M = text(a?.material) || 'premium material';
  const F = text(a?.surfaceTechnique) || 'smooth finish';
  const H = text(a?.shapeLanguage) || 'refined shape';
  const D = [text(a?.category) || 'premium product', M, F, H].join(', ');
  const C = joined(a?.colors, 3, ', ', 'neutral palette');
  const K = joined(a?.visualKeywords, 3, ', ', 'premium commercial');
  const S = joined(a?.suitableStyles, 2, ', ', 'professional commercial');
  const A = text(a?.targetAudience) || 'discerning customers';
  const R = text(a?.priceRange) || 'mid to high';
  const P3 = firstItems(product.sellingPoints, 3).join(', ');

  const lines: Record<string, string[]> = {
    premium: [
      'museum-grade premium art direction commercial product photography',
      D,
      `restrained color harmony built around ${C}`,
      `poetic rendering of ${M} texture`,
      `refined ${F} catching soft side and back light`,
      `designed for ${A}`,
      `${R} price positioning`,
      'generous negative space, controlled long shadows, low-noise studio light',
      'quiet luxury rather than hard-sell advertising',
      'no price promotion feeling',
      'gallery-like calm composition with a stable hero subject',
    ],
    ctr: [
      'high impact e-commerce hero image',
      D,
      `bold contrast and instant recognition of ${C}`,
      `visual hook built from ${K}`,
      'large dominant product with strong foreground depth',
      'hard rim light sculpting outline and volume',
      'slightly low heroic viewpoint',
      'high CTR design',
      'scroll-stopping thumbnail',
      'clean headline area readable within one second',
    ],
    selling_point: [
      'selling point focused commercial photography',
      D,
      `clear detail close-ups showing the ${F}`,
      ...(P3 ? [`${P3} as core visual story`] : []),
      `visual language of ${K}`,
      'product anchor with feature cards, leader lines and detail zoom areas',
      'bright even light keeping every functional detail readable',
      'infographic-ready clean layout with negative space',
      'data visualization overlay ready',
    ],
    emotion: [
      'emotional lifestyle commercial photography',
      D,
      `${S} mood`,
      `authentic ${C} tones kept true`,
      `real people of ${A} enjoying the product in use`,
      'warm human-centered lifestyle scene',
      'natural golden hour lighting',
      'shallow depth of field, product stays the visual center',
      'aspirational yet believable everyday moment',
    ],
    minimal: [
      'ultra clean pure white background commercial photography',
      D,
      `pristine ${M} surface`,
      `clear ${H} silhouette`,
      'pure white seamless background',
      'single soft light source',
      'natural soft contact shadow',
      'centered symmetric composition with ample negative space',
      'geometric simplicity, nothing competing with the product',
    ],
    tech: [
      'futuristic technology commercial photography',
      D,
      `${K} atmosphere`,
      `precision-engineered ${M} with metallic reflections`,
      'blue neon accent light',
      'holographic reflections',
      'volumetric light beams and floating geometric order',
      'dark tech space with a clean grid',
      'precise perspective and levitating hero presentation',
    ],
    luxury: [
      'ultra-luxury high-end fashion advertising',
      D,
      `opulent ${M} craftsmanship`,
      `${C} set against deep rich tones`,
      `exclusive appeal for ${A}`,
      'gold and precious metal reflections',
      'velvet backdrop texture',
      'ceremonial centered composition with layered depth',
      'chiaroscuro lighting with refined edge highlights',
    ],
    natural: [
      'natural organic lifestyle commercial photography',
      D,
      `earthy harmony with ${C}`,
      `${S} feeling`,
      'wooden textures and green plant elements',
      'soft natural daylight with true color temperature',
      'gentle soft shadows',
      'eco-friendly healthy trustworthy atmosphere',
      'natural materials framing the product without hiding it',
    ],
    warm: [
      'warm cozy home scene commercial photography',
      D,
      `${C} kept accurate within a warm palette`,
      `comforting everyday moment for ${A}`,
      'warm amber and honey color tones',
      'soft diffused indoor light with comfortable shadows',
      'soft fabrics and homely interior details',
      'product integrated into the scene yet fully visible',
      'safe reassuring family atmosphere',
    ],
    dynamic: [
      'dynamic energetic commercial photography',
      D,
      `${K} energy`,
      `vivid accents amplifying ${C}`,
      'high-speed motion effect with particle trails',
      'diagonal composition with strong directional movement',
      'crisp rim light freezing the action',
      'energetic gradient background',
      'performance and efficiency feeling',
    ],
    vintage: [
      'vintage retro style commercial photography',
      D,
      `nostalgic grading that keeps ${C} faithful`,
      'classic 1970s catalog aesthetic',
      'warm film grain texture',
      'soft vignette and gentle warm color cast',
      'nostalgic props and retro poster surroundings',
      'timeless storytelling advertisement composition',
      'classic serif headline space',
    ],
    futuristic: [
      'cyberpunk futuristic vision commercial photography',
      D,
      `${K} vision`,
      `${C} under cold cyber light`,
      `next-generation ${M} with metallic highlights`,
      'holographic projection elements',
      'neon cityscape and digital grid depth',
      'volumetric light on a futuristic tech stage',
      'sleek sci-fi interface accents',
    ],
    artistic: [
      'art-led editorial product campaign',
      D,
      `sculptural presentation of ${M}`,
      `artistic color story around ${C}`,
      'exhibition narrative with gallery spotlight',
      'abstract art material backdrop',
      'magazine cover grade composition',
      'not cartoon, not cheap painterly filter, preserve product realism and commercial usability',
      'memorable creative concept with the product clearly recognizable',
    ],
    fresh: [
      'clean fresh aesthetic commercial photography',
      D,
      `${C} in an airy harmony`,
      `light ${M} rendering`,
      'light pastel tones',
      'white and light blue palette',
      'bright soft light with minimal shadows',
      'breathing room and light props',
      'translucent weightless clean mood',
    ],
    elegant: [
      'elegant sophisticated style commercial photography',
      D,
      `delicate harmony with ${C}`,
      `graceful taste for ${A}`,
      'low saturation harmonious palette',
      'soft gradient light with delicate transitions',
      'gentle curves and balanced negative space',
      'fine paper texture and quiet refined order',
      'subtle understated sophistication',
    ],
    powerful: [
      'powerful impactful commercial photography',
      D,
      `${K} strength`,
      `built for ${A}`,
      'dramatic strong chiaroscuro lighting, low angle heroic perspective',
      'hard edge light and exaggerated sense of volume',
      'dark moody backdrop with volumetric light',
      'robust reliable high performance feeling',
      'bold strong visual hierarchy',
    ],
    brand_poster: [
      'premium brand identity poster design, preserve original product appearance completely unchanged',
      `brand palette unified with ${C}`,
      `brand voice addressing ${A}`,
      `${R} positioning`,
      'do NOT redesign or alter the product itself',
      'redesign the composition from a graphic design and editorial layout perspective',
      'refined negative space and brand visual hierarchy',
      'restrained premium headline area',
      "keep the original product lighting and only raise the poster's design quality",
    ],
    selling_poster: [
      'conversion-focused selling point poster design, preserve original product realism and authenticity',
      ...(P3 ? [`if selling points exist integrate them as visual storytelling: ${P3}`] : []),
      `benefits framed for ${A}`,
      `${R} value positioning`,
      'make core benefits understandable within 1 second',
      'clean reserved space for headlines, feature callouts, benefit text, CTA area',
      'clear information hierarchy and visual guidance',
      'keep the original product lighting with improved edge readability',
      'high readability color accents',
    ],
  };

  return MAIN_IMAGE_STRATEGIES.map((s) => ({
    key: s.key,
    label: s.label,
    promptDelta: [...lines[s.key], ...QUALITY].join(', '),
  }));
}

/** One direction's delta, or undefined for a key without a row. */
export function strategyDelta(
  product: Pick<MainImageProduct, 'sellingPoints' | 'analysis'>,
  key: string,
): string | undefined {
  return buildStrategyDeltas(product).find((d) => d.key === key)?.promptDelta;
}
