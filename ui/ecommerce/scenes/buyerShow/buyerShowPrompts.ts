// The buyer-show page's vocabulary: its eleven choices, each option one prompt sentence; the per-image prompt,
// the fixed negative prompt, the analysis request and the text the analysis box shows. Pure data and
// functions; every text goes out as it stands.
import { normalizeList } from '@core/service/normalizeList';
import {
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  buildTextFidelityNegatives,
  buildTextFidelityRule,
  type ProductFidelityOptions,
} from '@kit/controls';
import type { ImageAnalysisResult } from '@kit/analysis';
import { tableRecords } from '@kit/textTable';

export interface ChoiceRow {
  key: string;
  label: string;
  prompt: string;
}

/** A choice table: key, label and prompt sentence a line. */
const choiceTable = (text: string): ChoiceRow[] => tableRecords(['key', 'label', 'prompt'], text);

export const BUYER_ROLES: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品自动匹配真实买家身份
  general | 普通消费者 | 普通消费者形象，真实买家身份，自然长相，非模特气质，日常穿着，真实消费行为
  mother | 宝妈 | 年轻母亲形象，家庭生活氛围，真实家庭用户，亲和自然，生活化拍摄风格
  student | 学生 | 大学生或年轻学生形象，校园或宿舍生活氛围，年轻活力，真实分享状态
  office | 上班族 | 都市上班族形象，办公与生活结合场景，真实消费行为，现代都市生活方式
  young_female | 年轻女性 | 年轻女性用户，自然妆容，真实肤质，日常穿搭，轻松自然，真实使用体验
  young_male | 年轻男性 | 年轻男性用户，自然形象，真实生活状态，实用主义消费特征
  middle | 中年用户 | 成熟消费者形象，务实理性，注重品质与实用性，真实家庭或工作生活状态
  senior | 银发用户 | 银发消费者形象，真实年龄特征，舒适生活环境，可信赖用户形象
  creator | 达人博主 | 生活方式博主，真实分享状态，内容创作者风格，自然记录生活，不刻意营销
`);

export const AGES: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品自动匹配年龄段
  18_24 | 18-24 | 18-24岁，年轻活力，社交媒体活跃用户
  25_34 | 25-34 | 25-34岁，独立消费群体，都市生活方式，注重品质与体验
  35_44 | 35-44 | 35-44岁，成熟消费者，务实理性，关注产品价值与品质
  45_54 | 45-54 | 45-54岁，经验丰富消费者，关注实用性和耐用性
  55_plus | 55+ | 55岁以上，舒适生活方式，真实年龄特征，可信赖用户形象
`);

export const GENDERS: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品自动匹配用户性别
  female | 女 | 女性消费者，自然肤质，自然表情，真实生活状态
  male | 男 | 男性消费者，自然状态，真实拥有商品，实用主义消费特征
  mixed | 混合 | 多位真实用户共同出现，多元消费群体，共同使用商品，真实生活互动
`);

export const REGIONS: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品和平台自动匹配地区生活方式
  china | 中国 | 中国家庭环境，中国城市住宅，中国本地生活方式，真实手机拍摄，小红书或淘宝买家秀氛围
  usa | 美国 | 美国家庭环境，郊区住宅风格，Amazon买家秀氛围，自然光线，真实家庭用户生活场景
  japan | 日本 | 日本公寓环境，极简生活方式，整洁真实，自然记录感
  korea | 韩国 | 韩国家庭环境，INS风生活氛围，干净明亮，真实分享场景
  sea | 东南亚 | 东南亚家庭环境，温暖自然光线，真实家庭使用场景，Shopee买家秀氛围
  europe | 欧洲 | 欧洲本地家庭或街区环境，舒适温馨住宅，自然生活状态，真实消费体验
  middle_east | 中东 | 中东本地生活环境，家庭或城市生活方式，真实用户分享场景
  latin | 拉美 | 拉美家庭或城市生活环境，明亮有活力的真实消费氛围
`);

export const SCENES: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品自动匹配自然使用场景
  living | 客厅 | 真实家庭客厅环境，生活痕迹丰富，自然光线，具有居住感
  bedroom | 卧室 | 真实卧室环境，柔和光线，个人生活空间，舒适自然
  kitchen | 厨房 | 真实厨房场景，家庭烹饪氛围，生活化环境，自然使用过程
  office | 办公室 | 真实办公环境，办公桌、电脑和工作氛围，自然工作状态
  cafe | 咖啡馆 | 咖啡馆环境，休闲社交氛围，真实公共空间
  gym | 健身房 | 真实健身环境，运动生活方式，正在使用商品的状态
  park | 公园 | 自然户外环境，绿色植物，轻松休闲氛围
  street | 街景 | 城市街道环境，真实生活场景，自然抓拍感
  travel | 旅行 | 旅行场景，真实出行状态，生活记录感
`);

export const SHOOTINGS: readonly ChoiceRow[] = choiceTable(`
  review | 晒单 | 买家评价图片，展示商品已拥有，真实购买凭证感
  selfie | 自拍 | 手机自拍，手持拍摄，自然构图，生活记录感，真实用户拍摄
  mirror | 镜子自拍 | 镜子自拍，手机可见，自然反射，真实社交媒体分享风格
  friend | 他拍 | 朋友拍摄，自然观察视角，真实生活瞬间
  unboxing | 开箱 | 拆开快递包装，首次收到商品的兴奋感，真实开箱体验
  using | 使用过程 | 正在使用商品，自然互动过程，展示真实功能体验
`);

export const SHOTS: readonly ChoiceRow[] = choiceTable(`
  auto | 自动 | 根据商品自动匹配镜头和构图
  close | 特写 | 近距离细节特写，突出商品质感，真实纹理清晰可见
  half | 半身 | 半身构图，人物与商品同时展示，自然平衡
  full | 全身 | 全身构图，完整展示人物、商品和环境关系
  pov | 第一视角 | 用户第一人称视角，仿佛亲身体验商品
  top | 俯拍 | 手机俯拍视角，自然分享风格，社交媒体常见构图
  candid | 抓拍 | 自然抓拍感，不看镜头，不摆拍，真实生活瞬间
`);

export const EMOTIONS: readonly ChoiceRow[] = choiceTable(`
  natural | 自然 | 自然放松，真实生活状态，不夸张表演
  satisfied | 满意 | 微笑表情，对商品满意，自然正向反馈
  happy | 开心 | 开心愉快，自然笑容，真实使用乐趣
  surprised | 惊喜 | 超出预期的惊喜感，兴奋但自然
  recommend | 推荐 | 愿意分享给朋友，推荐商品的状态
  relaxed | 放松 | 舒适自然，轻松享受商品带来的体验
`);

export const PLATFORMS: readonly ChoiceRow[] = choiceTable(`
  taobao | 淘宝 | 淘宝买家秀风格，真实拥有商品，突出用户信任感
  tmall | 天猫 | 品质型买家秀风格，干净整洁，可信赖用户分享
  jd | 京东 | 实用主义晒单风格，突出功能使用证明
  amazon | 亚马逊 | Amazon评论图片风格，强调真实使用证据，弱营销
  shopee | Shopee | Shopee买家秀风格，手机拍摄感，家庭环境氛围
  lazada | Lazada | Lazada晒单风格，东南亚家庭生活场景
  xiaohongshu | 小红书 | 小红书分享风格，种草感，生活方式内容，真实推荐
  instagram | Instagram | Instagram生活方式分享风格，自然高级感，记录真实生活
  tiktok | TikTok | TikTok用户内容风格，真实活力感，创作者视角
`);

export const REALISMS: readonly ChoiceRow[] = choiceTable(`
  light_commercial | 轻商业 | 具有一定美感，画面整洁，轻度商业化，但仍保持真实生活感
  standard | 标准买家秀 | 真实用户晒单照片，构图自然，存在轻微不完美感
  strong | 强真实 | 手机随手拍风格，自然曝光，轻微模糊，真实阴影，不专业摄影效果
  ugc | 平台原生UGC | 原生态用户内容，未精修，真实手机照片质感，保留生活痕迹和拍摄缺陷
`);

export const REFERENCE_INTENTS: readonly ChoiceRow[] = choiceTable(`
  mixed | 综合参考 | 参考图仅用于人物气质、场景氛围、构图和拍摄语言，不改变商品本身
  person | 人物参考 | 参考图主要用于人物形象、穿搭气质、姿态和互动方式；不要复制真实身份
  scene | 场景参考 | 参考图主要用于空间、环境、光线、生活氛围和构图
  style | 风格参考 | 参考图主要用于平台风格、照片质感、色调和社媒拍摄语言
`);

export interface BuyerShowChoices {
  referenceIntent: string;
  buyerRole: string;
  age: string;
  gender: string;
  region: string;
  scene: string;
  shooting: string;
  shot: string;
  emotion: string;
  platform: string;
  realism: string;
}

/** Each choice with its table and the label it carries in the saved metadata and the page. */
export const CHOICE_TABLES: Readonly<Record<keyof BuyerShowChoices, readonly ChoiceRow[]>> = {
  referenceIntent: REFERENCE_INTENTS,
  buyerRole: BUYER_ROLES,
  age: AGES,
  gender: GENDERS,
  region: REGIONS,
  scene: SCENES,
  shooting: SHOOTINGS,
  shot: SHOTS,
  emotion: EMOTIONS,
  platform: PLATFORMS,
  realism: REALISMS,
};

export const DEFAULT_CHOICES: Readonly<BuyerShowChoices> = Object.freeze({
  referenceIntent: 'mixed',
  buyerRole: 'auto',
  age: 'auto',
  gender: 'auto',
  region: 'china',
  scene: 'auto',
  shooting: 'review',
  shot: 'auto',
  emotion: 'natural',
  platform: 'taobao',
  realism: 'standard',
});

export const IMAGE_COUNTS: readonly number[] = [1, 2, 4, 6];
export const DEFAULT_IMAGE_COUNT = 2;
export const MAX_IMAGE_COUNT = 6;
export const DEFAULT_EXTRA_PROMPT = '真实用户晒单照片，弱营销感，保留生活痕迹，商品自然融入使用场景。';

/** The sentence of a key in its table; a key outside it gives the empty text. */
export function sentenceOf(table: readonly ChoiceRow[], key: string): string {
  return table.find((row) => row.key === key)?.prompt ?? '';
}

export function labelOf(table: readonly ChoiceRow[], key: string): string {
  return table.find((row) => row.key === key)?.label ?? '';
}

export const BUYER_SHOW_NEGATIVE_PROMPT =
  '广告海报，促销大字报，影棚棚拍，过度精修，专业模特摆拍，商品变形，商品颜色改变，Logo错误，文字水印，低质量，畸形手，错误透视，虚假商品部件';

/** The negative prompt of a submission: with product images and text kept, the text negatives follow. */
export function buyerShowNegativePrompt(productCount: number, fidelity: ProductFidelityOptions): string {
  return productCount > 0 && fidelity.preserveText
    ? BUYER_SHOW_NEGATIVE_PROMPT + ', ' + buildTextFidelityNegatives()
    : BUYER_SHOW_NEGATIVE_PROMPT;
}

export interface BuyerShowPromptInput {
  choices: BuyerShowChoices;
  productCount: number;
  referenceCount: number;
  analysisText?: string;
  extraPrompt?: string;
  fidelity: ProductFidelityOptions;
  batchSize: number;
}

const RESTORATION =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按上方「商品保真」绝对硬约束）允许独立执行。';
const PERSON_RULE =
  '参考图已提供人物、场景、姿态或拍摄语言时，画面必须体现真实买家正在拥有、展示或使用商品；除非参考图明确无人，否则必须出现真实买家本人、手部、身体局部或人物与商品互动，禁止只生成无人商品摆拍。人物应是普通真实消费者，不是专业模特。';

/** The prompt of the image at `index` (from 0) of a batch. */
export function buyerShowPromptLines(index: number, input: BuyerShowPromptInput): string[] {
  const { choices: c, fidelity } = input;
  const n = input.productCount;
  const m = input.referenceCount;
  const refs = m > 0;
  const keepText = n > 0 && fidelity.preserveText;
  const lines: string[] = [];
  if (refs) lines.push(RESTORATION);
  lines.push('生成一张真实买家秀图片。');
  lines.push('【图片顺序说明】');
  lines.push(
    refs
      ? `图1-${n}=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源；图${n + 1}-${n + m}=参考图，仅参考人物气质、场景氛围、构图和拍摄语言，不改变商品。`
      : `图1-${n}=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源。`,
  );
  if (keepText) lines.push(buildTextFidelityBlock() + '\n');
  lines.push(
    '【商品保真】',
    '严格保持上传商品一致。保留商品外观、颜色、尺寸比例、结构、材质、纹理、细节、Logo和包装。',
    '禁止修改商品设计，禁止改变颜色，禁止增加不存在的部件，禁止删除真实部件，禁止替换商品。',
    '商品必须真实融入场景，保持正确透视、尺寸比例和物理接触关系。',
    '【买家秀目标】',
    '真实用户已经购买并拥有该商品。画面像真实用户手机拍摄的晒单、开箱、使用体验或种草分享。',
    '禁止广告感，禁止影棚感，禁止专业模特摆拍，禁止过度修图。保留生活痕迹、自然光线和轻微不完美感。',
    '【买家设定】',
    '买家：' + sentenceOf(BUYER_ROLES, c.buyerRole),
    '年龄：' + sentenceOf(AGES, c.age),
    '性别：' + sentenceOf(GENDERS, c.gender),
    '地区：' + sentenceOf(REGIONS, c.region),
    '【场景与拍摄】',
    '场景：' + sentenceOf(SCENES, c.scene),
    '拍摄：' + sentenceOf(SHOOTINGS, c.shooting),
    '镜头：' + sentenceOf(SHOTS, c.shot),
    '情绪：' + sentenceOf(EMOTIONS, c.emotion),
  );
  if (refs) lines.push('参考图使用：' + sentenceOf(REFERENCE_INTENTS, c.referenceIntent), PERSON_RULE);
  lines.push(
    '【平台与真实度】',
    '平台风格：' + sentenceOf(PLATFORMS, c.platform),
    '真实度：' + sentenceOf(REALISMS, c.realism),
  );
  const analysis = (input.analysisText ?? '').trim();
  if (analysis) lines.push('【商品分析结果】\n' + analysis);
  const extra = (input.extraPrompt ?? '').trim();
  if (extra) lines.push('【补充要求】\n' + extra);
  if (input.batchSize > 1) {
    lines.push(
      `本图为同批次第 ${index + 1} 张，请在同一买家秀目标下变化自然构图、动作或生活瞬间，避免重复画面。`,
    );
  }
  lines.push(buildProductFidelityPrompt(fidelity));
  lines.push('超写实摄影质量，真实手机拍摄质感，真实皮肤纹理，自然光照，真实阴影，可信赖买家秀效果。');
  if (keepText) lines.push('\n（商品文字保真）' + buildTextFidelityRule());
  return lines.filter((line) => line !== '');
}

/**
 * The lines joined with line breaks. The empty lines are left out, but the text-fidelity block keeps the
 * line break after it and the closing text rule the one before it, as do the blank lines inside the
 * product-fidelity prompt.
 */
export function buildBuyerShowPrompt(index: number, input: BuyerShowPromptInput): string {
  return buyerShowPromptLines(index, input).join('\n');
}

// Analysis.
export const BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT =
  '你是电商买家秀图片分析师。商品的品类、材质、颜色、结构、卖点和真实使用场景只能来自商品图；参考图只提供人物气质、场景氛围、拍摄角度、构图和真实用户与商品的互动方式，绝不提取参考图中的商品、品牌、标志或文字。图片无法确认的内容写“无法从图片确认”。只输出【STRUCTURED_DATA】后接一个可 JSON.parse 的合法 JSON 对象；禁止 Markdown、解释文字、代码块。JSON 必须包含 product、styleDNA、platformAdvice。product={productName,category,materials,surfaceFinish,shapeLanguage,colors,targetAudience,sellingPoints,scenes}。每个字段必须有具体分析值或合理常规值，不得留空字符串。styleDNA={scene,space,lighting,composition,color,emotion,photography,peopleInteraction}。platformAdvice={platform,shootingStyle,composition,suggestedScene,realismLevel,interactionStyle}。';

export function buildBuyerShowAnalysisRequest(products: number, references: number): string {
  const lines = ['分析以下商品图和参考图，按【STRUCTURED_DATA】格式输出。', `图1-${products}=商品图。`];
  if (references > 0) lines.push(`图${products + 1}-${products + references}=参考图。`);
  return lines.join('\n');
}

const MARKER = '【STRUCTURED_DATA】';

/** The object after the last marker when the answer ends with it, parsed; null otherwise. */
function trailingObject(raw: string): Record<string, any> | null {
  const at = raw.lastIndexOf(MARKER);
  if (at < 0) return null;
  const rest = raw.slice(at + MARKER.length).trim();
  if (!rest.startsWith('{') || !rest.endsWith('}')) return null;
  try {
    const value = JSON.parse(rest);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

const text = (v: unknown) =>
  v == null ? '' : Array.isArray(v) ? normalizeList(v).join('、') : String(v).trim();
const list = (v: unknown, sep = '、') => normalizeList(v).join(sep);

/** The text the analysis box shows for an analysis answer; empty when nothing could be read from it. */
export function formatBuyerShowAnalysis(result: ImageAnalysisResult): string {
  const lines: string[] = [];
  const add = (label: string, value: string) => value && lines.push(label + value);
  const object = trailingObject(result.raw ?? '');
  if (object) {
    const p = object.product && typeof object.product === 'object' ? object.product : {};
    const advice =
      object.platformAdvice && typeof object.platformAdvice === 'object' ? object.platformAdvice : {};
    add('商品基础：', [text(p.productName), text(p.category)].filter(Boolean).join(' / '));
    const finish = text(p.surfaceFinish);
    add('材质工艺：', list(p.materials) + (finish ? '，' + finish : ''));
    add('形状结构：', text(p.shapeLanguage));
    add('主色：', [...normalizeList(p.colors), ...normalizeList(p.colorScheme)].join('、'));
    add('核心卖点：', list(p.sellingPoints, '；'));
    add('适合场景：', list(p.scenes));
    add('目标人群：', text(p.targetAudience));
    add('平台：', text(advice.platform));
    add('推荐场景：', text(advice.suggestedScene));
    return lines.join('\n');
  }
  add('商品品类：', text(result.category));
  add('材质工艺：', text(result.material) + (result.surfaceTechnique ? '，' + result.surfaceTechnique : ''));
  add('形状结构：', text(result.shapeLanguage));
  add('主色：', list(result.colors));
  add('核心卖点：', list(result.sellingPoints));
  add('适合场景：', list(result.suitableScenes));
  add('目标人群：', text(result.targetAudience));
  add('平台建议：', list(result.platformSuggestions));
  return lines.join('\n');
}
