// Everything the product fusion page tells the models: the three business modes, the twelve fusion controls
// (each option one prompt sentence), the scene themes, the analysis request that pre-fills the controls, the
// reading of its answer, the editable section texts of the analysis and the generation prompt. Pure data
// and functions; every text goes out as it stands.
import { normalizeList } from '@core/service/normalizeList';
import {
  isPlainObject,
  parseAnalysisJson,
  removeTrailingCommas,
  scanBalancedObject,
  swapSingleQuotes,
} from '@kit/json';
import { tableRecords, tableRows, tableSections } from '@kit/textTable';

// Modes.
export type FusionMode = 'reuse' | 'style' | 'pure_ai';

export interface ModeInfo {
  value: FusionMode;
  label: string;
  description: string;
}

export const FUSION_MODES: readonly ModeInfo[] = [
  {
    value: 'reuse',
    label: '复用背景',
    description: '商品替换/植入/场景复刻/主图替换：直接使用背景图,仅替换/植入商品',
  },
  {
    value: 'style',
    label: '风格参考',
    description: '仅提取参考图风格/构图/光线/色彩,生成全新场景再融入商品',
  },
  { value: 'pure_ai', label: '纯AI场景', description: '无背景图,系统自动分析商品并规划场景,批量生成' },
];

export function modeLabel(mode: string): string {
  return FUSION_MODES.find((m) => m.value === mode)?.label ?? mode;
}

// Controls.
export interface ControlOption {
  value: string;
  label: string;
  sentence: string;
}

export interface ControlInfo {
  key: keyof FusionControls;
  label: string;
  /** The prompt heading of the chosen sentence; none for the fidelity control. */
  heading?: string;
  options: readonly ControlOption[];
}

export interface FusionControls {
  preservation: string;
  angle: string;
  position: string;
  scale: string;
  placement: string;
  realism: string;
  lighting: string;
  shadow: string;
  reflection: string;
  dof: string;
  tone: string;
  strength: string;
}

/** The twelve controls in their display order: key, label and prompt heading (none for the fidelity
 *  control), then their options a line: value, label and prompt sentence. */
export const FUSION_CONTROLS: readonly ControlInfo[] = tableSections(`
# preservation | 保真度
  absolute_lock | 极强锁定(推荐)
  commercial_enhance | 商业增强
  creative | 创意模式
# angle | 视角 | 【产品视角】
  auto | 自动 | 根据场景自动匹配最合理的拍摄角度。确保产品与环境视角一致。
  lock_original | 锁定原视角 | 严格锁定产品的原始拍摄角度。不得旋转、改变拍摄角度、修改透视或改变观察方向。场景必须主动适应产品角度。
  lock_front | 锁定正面 | 以产品正面为核心展示。主体正对镜头，突出品牌和核心卖点。
  lock_45 | 锁定45° | 将产品保持在45度商业展示角度。平衡结构展示和立体感，适合高端商业广告构图。
  lock_top | 锁定俯视 | 保持俯拍角度，适合平面布置展示，突出整体造型和排列美感。
# position | 位置 | 【产品位置】
  auto | 自适应 | 自适应调整产品位置，使其自然融入场景布局。
  center | 中间 | 将产品置于画面中央，作为视觉锚点。
  left | 左侧 | 将产品置于画面左侧（三分法构图）。
  right | 右侧 | 将产品置于画面右侧（三分法构图）。
# scale | 占比 | 【产品占比】
  auto | 自动 | 根据场景上下文和构图自适应调整产品大小。
  small | 小(15-25%) | 产品占画面15%-25%，侧重环境氛围和生活场景感。
  medium | 中(30-50%) | 产品占画面30%-50%，平衡产品展示与场景表达。适合推荐/种子图。
  large | 大(60-80%) | 产品占画面60%-80%，突出产品细节和视觉冲击力。
  extreme | 特写(80%+) | 产品占画面80%以上，聚焦材质、工艺、质感和结构细节。高端商业微距摄影。
# placement | 摆放 | 【产品摆放】
  flat | 平放 | 将产品平放，产生自然的接触阴影。
  standing | 立放 | 将产品直立放置。
  floating | 悬浮 | 将产品悬浮在空间中，配以自然阴影投影。传达高端设计和未来科技感。
  handheld | 手持 | 人物自然手持产品，模拟真实手部动作，突出使用场景。
  desktop | 桌面 | 将产品自然放置在桌面上，产生真实的接触阴影，适合商业摄影。
  ground | 地面 | 将产品放置在地面上，产生真实的接触关系和空间透视。
  wall | 墙面 | 将产品挂或展示在墙上。
  auto | 自动 | AI根据产品类型和场景选择最合适的摆放方式。
# realism | 场景真实度 | 【场景真实度】
  studio | 电商棚拍 | 专业影棚摄影，干净背景，层次化布光。
  commercial_ad | 商业广告 | 高级广告摄影，精致打磨，高端品牌视觉。
  ultra_photorealistic | 超写实 | 超写实场景，与真实摄影无法区分。
  lifestyle | 生活化 | 生活化摄影，自然亲切，现场使用情境。
# lighting | 光照 | 【光照】
  auto | 自动 | AI根据场景匹配最合适的光照。
  soft | 柔光 | 柔和的自然光线，高端质感，自然精致。
  hard | 硬光 | 硬光，强对比，戏剧性效果。
  backlight | 逆光 | 逆光，轮廓光，剪影感。
  window | 窗光 | 窗光，柔和的阴影，真实生活氛围。
  daylight | 日光 | 真实自然日光，色彩真实。
  night | 夜景 | 夜间城市灯光，高端氛围，层次感光影。
  golden_hour | 黄金时刻 | 黄金时刻光线，温暖精致，电影感。
# shadow | 阴影 | 【阴影融合】
  auto | 自动 | 自动计算遵循环境光方向和物理规律的逼真接触阴影。
  weak | 弱 | 浅阴影，适合高端极简风格。
  medium | 中 | 平衡的接触阴影，产品与周围光线自然互动。
  strong | 强 | 增强阴影，突出空间层次，提升真实感。
# reflection | 反射 | 【反射融合】
  auto | 自动 | 根据环境自动生成反射。反射内容匹配真实空间和材质属性。
  metal_enhanced | 金属强化 | 增强金属反射效果，高端工业质感，保留真实反射规律。
  glass_enhanced | 玻璃强化 | 增强透明材质折射和反射，展现高端通透感。
# dof | 景深 | 【景深】
  none | 无景深 | 无景深，全画面清晰。
  shallow | 浅景深 | 浅景深，产品前景突出，背景虚化。
  medium | 中景深 | 中景深，前景和背景平衡。
  deep | 深景深 | 深景深，全画面清晰锐利。
# tone | 色调 | 【色调】
  auto | 自动 | AI根据场景和产品匹配色调。
  warm | 暖色 | 暖色调，温馨舒适。
  cool | 冷色 | 冷色调，清新干净。
  high_gray | 高级灰 | 高级灰调，精致优雅。
  morandi | 莫兰迪 | 莫兰迪色系，温柔和谐。
  brand | 品牌色 | 跟随产品品牌色调。
# strength | 融合强度 | 【融合强度】
  full_fusion | 完全融合(无痕迹) | 产品与场景必须形成真实摄影效果。统一光照、阴影、反射、透视、景深、色温。不可察觉的合成。
  product_dominant | 强商品突出 | 产品保持视觉主体地位。背景适度弱化。突出产品展示效果。
  balanced | 平衡融合 | 产品与环境权重平衡。兼顾产品展示和场景表达。
`).map(({ head: [key, label, heading], body }) => ({
  key: key as keyof FusionControls,
  label,
  ...(heading ? { heading } : {}),
  options: tableRecords(['value', 'label', 'sentence'], body),
}));

export const CONTROL_KEYS = FUSION_CONTROLS.map((c) => c.key);

/** The controls each mode starts with: a control's key and its value for reuse, style and every other mode. */
const DEFAULT_ROWS = tableRows(
  `
  preservation | absolute_lock | absolute_lock | commercial_enhance
  angle | lock_original | lock_original | auto
  position | auto | center | center
  scale | medium | medium | auto
  placement | desktop | desktop | auto
  realism | commercial_ad | ultra_photorealistic | commercial_ad
  lighting | auto | auto | auto
  shadow | strong | medium | auto
  reflection | auto | auto | auto
  dof | medium | shallow | medium
  tone | auto | auto | auto
  strength | full_fusion | balanced | full_fusion
`,
  4,
);
const defaultsColumn = (column: number) =>
  Object.fromEntries(DEFAULT_ROWS.map((row) => [row[0], row[column]])) as unknown as FusionControls;
const DEFAULTS: Record<'reuse' | 'style' | 'other', FusionControls> = {
  reuse: defaultsColumn(1),
  style: defaultsColumn(2),
  other: defaultsColumn(3),
};

/** The controls a mode starts with; `pure_ai` and any unknown mode share one column. */
export function defaultControlsForMode(mode: string): FusionControls {
  const key = mode === 'reuse' || mode === 'style' ? mode : 'other';
  return { ...DEFAULTS[key] };
}

/** Stored or analysed controls over the mode's defaults: only the twelve keys, only texts. */
export function mergeControls(base: FusionControls, over: unknown): FusionControls {
  const out = { ...base };
  if (!over || typeof over !== 'object') return out;
  for (const key of CONTROL_KEYS) {
    const v = (over as Record<string, unknown>)[key];
    if (typeof v === 'string' && v !== '') out[key] = v;
  }
  return out;
}

// Themes and quantities.
/** The scene themes of the pure-AI mode: value, label and prompt sentence a line. */
export const SCENE_THEMES: readonly ControlOption[] = tableRecords(
  ['value', 'label', 'sentence'],
  `
  home | 家居 | 现代家居室内，优雅家具配柔和环境光
  kitchen | 厨房 | 专业厨房场景，自然光搭配精致台面
  living_room | 客厅 | 时尚客厅，舒适沙发配温馨氛围
  bedroom | 卧室 | 舒适卧室，柔软床品配柔和光线
  bathroom | 浴室 | 高端浴室，大理石台面配干净反射
  office | 办公 | 现代办公室，整齐桌面配专业照明
  outdoor | 户外 | 自然户外环境，天空配自然日光
  camping | 露营 | 露营场景，帐篷配篝火和金色黄昏氛围
  fitness | 健身 | 健身环境，活力照明配动感构图
  beauty | 美妆 | 美妆工作室，柔和灯光配奢华质感
  fashion | 时尚 | 时尚街景，高端精品店风格
  tech | 科技 | 科技环境，冷光配极简设计
  luxury | 奢侈品 | 奢华场景，高级材质配丰富氛围
  minimalist | 极简 | 极简干净背景，柔和光线配精致色彩
  nordic | 北欧 | 北欧风格，白色调配木材和自然光
  industrial | 工业风 | 工业空间，混凝土配金属和戏剧性照明
`,
);

export function themeSentence(theme: string): string {
  return (SCENE_THEMES.find((t) => t.value === theme) ?? SCENE_THEMES[0]).sentence;
}

export const QUANTITY_OPTIONS: ReadonlyArray<{ value: string; label: string }> = tableRecords(
  ['value', 'label'],
  `
  auto | 自动推荐
  1 | 1张
  4 | 4张
  8 | 8张
  12 | 12张
  20 | 20张
`,
);

/** Positions of a batch: one per background image when there are any, else the quantity ("auto" is 4). */
export function positionCount(backgroundCount: number, quantity: string): number {
  if (backgroundCount > 0) return backgroundCount;
  if (quantity === 'auto') return 4;
  const n = Math.floor(Number(quantity));
  return Number.isFinite(n) && n > 0 ? n : 4;
}

export interface FusionPosition {
  positionId: string;
  positionLabel: string;
  imageSeq: number;
}

/** The positions 1..count of a batch: ids mode + "_" + number, labels with the number when there are several. */
export function fusionPositions(mode: string, count: number): FusionPosition[] {
  const label = modeLabel(mode);
  return Array.from({ length: count }, (_, i) => ({
    positionId: `${mode}_${i + 1}`,
    positionLabel: count > 1 ? `${label} ${i + 1}` : label,
    imageSeq: i + 1,
  }));
}

// Generation prompt.
export const FUSION_NEGATIVE_PROMPT =
  'floating object, bad compositing, fake shadow, wrong perspective, cutout edges, sticker look, low realism, incorrect lighting, poor blending, oversaturated product, warped logo, deformed structure, AI artifacts';

const RESTORATION =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含背景/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按 PRODUCT_GUARD_PROMPT 绝对硬约束）允许独立执行。';

const PRODUCT_GUARD = [
  '【商品保护（最高优先级）】',
  '商品参考图是绝对的真理来源。必须保留：',
  '外观结构、几何比例、尺寸关系、材质特征、色彩表现、纹理细节、工艺细节、品牌标识、文字内容、图案元素、边缘轮廓、反射特征、哑光特性、透明特性。',
  '禁止：修改结构、更改颜色、重新设计、添加装饰、移除细节、改变材质、更改比例、重绘产品。',
  '产品必须与原图完全一致。',
].join('\n');

const MODE_BLOCKS: Record<FusionMode, string> = {
  reuse: [
    '【参考图使用模式：复用背景】',
    '把参考图作为实际背景场景使用。',
    '保留：构图、拍摄角度、透视、光照、环境结构、物体布置。',
    '只替换或植入商品。其余一切保持与参考图一致。',
  ].join('\n'),
  style: [
    '【参考图使用模式：风格参考】',
    '分析参考图。提取：场景风格、光照、氛围、配色、构图、视觉层次。',
    '不使用实际场景内容。受参考风格启发，创建全新场景。',
  ].join('\n'),
  pure_ai: [
    '【纯AI场景模式】',
    '无背景图。系统根据所选主题自动分析商品并规划场景。',
    '从零构建完整商业级场景：构图、光照、环境、道具和氛围。',
  ].join('\n'),
};

const KEYWORDS =
  '照片级融合、无缝产品合成、电影级商业布光、物理正确阴影、真实接触阴影、完美透视匹配、环境反射、自然环境光遮蔽、超写实材质响应、电影级合成、高级商业摄影、真实世界光照一致性、高端广告摄影、超写实场景融合、不可察觉的合成';
const NEGATIVES =
  '禁止：漂浮物体、差合成、假阴影、错误透视、抠图边缘、贴纸感、低真实感、错误光照、差混合、过饱和产品、变形标志、变形结构、CGI廉价感、AI伪影、不自然的反射、景深不匹配、硬切割边缘、错误比例、塑料假渲染';

export interface FusionPromptInput {
  mode: string;
  productAnalysis?: string;
  controls: Partial<FusionControls>;
  theme?: string;
  quantity?: string;
  platform?: string;
  outputLanguage?: string;
  productRefCount?: number;
  bgRefCount?: number;
}

/** The sentence of a control's chosen option, or nothing for a value outside its table. */
function controlBlock(control: ControlInfo, value: unknown): string | null {
  if (!control.heading) return null;
  const option = control.options.find((opt) => opt.value === value);
  return option ? `${control.heading}\n${option.sentence}` : null;
}

/** The generation prompt of one position. */
export function buildFusionPrompt(input: FusionPromptInput): string {
  const mode = input.mode;
  const platform = input.platform ?? '通用';
  const language = input.outputLanguage ?? 'zh-CN';
  const products = Math.max(0, Math.floor(input.productRefCount ?? 0));
  const backgrounds = Math.max(0, Math.floor(input.bgRefCount ?? 0));
  const pureAi = mode === 'pure_ai';

  const protocol = [
    '【图片数组协议】',
    '模型不会自动理解图片业务功能。输入数组中的图片遵循严格顺序：',
    `- 图片 1-${products > 0 ? products : 'N'}：商品参考图（要融合的实际商品）`,
  ];
  if (backgrounds > 0) protocol.push(`- 图片 ${products + 1}-${products + backgrounds}：背景/场景参考图`);
  else if (!pureAi) protocol.push('- 无背景图提供');
  protocol.push('第一张图片是主商品。精确保留其结构、颜色、标志和所有细节。');

  const modeBlock = MODE_BLOCKS[mode as FusionMode] ?? '';
  const theme = pureAi && input.theme ? `\n【场景主题】\n${themeSentence(input.theme)}` : '';
  const quantity =
    pureAi && input.quantity && input.quantity !== 'auto'
      ? `\n【批量数量】\n生成 ${input.quantity} 个不同场景，每个场景都展示该商品，构图和角度各不相同。保持所有变体的视觉系统一致性。`
      : '';

  const controls = FUSION_CONTROLS.map((c) => controlBlock(c, input.controls[c.key]))
    .filter((b): b is string => b !== null)
    .join('\n\n');

  const facts = (input.productAnalysis ?? '').trim() ? `【商品事实】\n${input.productAnalysis}` : '';

  return [
    backgrounds > 0 && !pureAi ? RESTORATION : '',
    '你是「商业级 AI 产品融合导演系统（Product Fusion Director）」。',
    '【核心目标】\n产品必须看起来像是在目标场景中被真实拍摄的——统一光照、透视、景深、色彩、材质、接触关系、遮挡、环境反射、氛围、镜头语言和商业构图。观众绝不能看出产品是合成上去的。',
    protocol.join('\n'),
    PRODUCT_GUARD,
    `${modeBlock}\n${theme}${quantity}`,
    controls,
    `【强化关键词（自动融合）】\n${KEYWORDS}\n\n【反向约束】\n${NEGATIVES}`,
    [
      `【平台】${platform}`,
      `【输出语言】${language}`,
      '产品上的文字（标志、包装文字、标签、图案文字、规格参数）必须原样保留——不得翻译或替换。',
      `背景和添加的简短标题/标签必须使用 ${language}。`,
    ].join('\n'),
    facts,
    '生成一张最终的融合图片。产品必须像是本来就存在于这个世界中，而不是粘贴上去的。',
  ].join('\n\n');
}

// Analysis.
export const USER_TEXT_LIMIT = 200;

/** The user prompt of the analysis task (the user's text trimmed and cut to 200 characters). */
export function buildFusionAnalysisRequest(products: number, backgrounds: number, userText = ''): string {
  const text = userText.trim().slice(0, USER_TEXT_LIMIT);
  const lines = [
    '图片数组协议:模型不会自动理解图片业务功能,必须严格按以下顺序解释输入图片。',
    `图片顺序:1-${products}=商品图,只识别当前商品真实外观/材质/结构/功能/卖点。`,
    backgrounds > 0
      ? `${products + 1}-${products + backgrounds}=背景图,只提取场景/空间/光影/构图/色彩/环境氛围,不复制背景图商品/品牌/文字。`
      : '无背景图;建议 fusionPlan.recommendMode = pure_ai。',
  ];
  return lines.join('\n') + '\n\n' + (text ? `补充:${text}\n` : '') + '请输出 JSON。';
}

const controlEnumeration = FUSION_CONTROLS.map(
  (c) => `${c.key}(${c.label}):${c.options.map((opt) => opt.value).join('/')}`,
).join('；');

export const FUSION_ANALYSIS_SYSTEM_PROMPT = [
  '你是电商商品图片分析专家。',
  '商品事实（外观、材质、结构、功能、卖点）只能来自商品图；背景图只提供场景、空间、光线、构图、色彩和氛围，绝不提取背景图中的商品、品牌、标志或文字。',
  '图片无法确认的内容写“无法从图片确认”，不得臆造。',
  '只输出【STRUCTURED_DATA】后接合法 JSON 对象；禁止 Markdown、解释文字。',
  '除品牌名外，所有取值使用简体中文。',
  'JSON 必须包含 product、fusionPlan、styleDNA、fusionControls。每个字段必须有具体值或合理值，不得留空。',
  'product={productName,category,targetAudience,sellingPoints,materials,surfaceFinish,reflectivity,edgeSharpness,brandTone,weight,scale,scenes,colorScheme}。',
  'fusionPlan={recommendMode,reasons}。recommendMode三选一:reuse(复用背景)/style(只参考风格)/pure_ai(纯AI生成场景)。',
  'styleDNA={scene,space,lighting,composition,color,emotion,photography,props,atmosphere}。有背景图则提取，没有则为空对象。',
  `fusionControls 取值：${controlEnumeration}。`,
].join('\n');

const MARKED = '【STRUCTURED_DATA】';
const BARE = 'STRUCTURED_DATA';

/**
 * The JSON object text of a model answer: after the first STRUCTURED_DATA marker (or from the start without
 * one), the first "{" to its matching "}", braces inside strings not counted; null without either.
 */
export function extractStructuredData(text: string | null | undefined): string | null {
  if (!text) return null;
  const marked = text.indexOf(MARKED);
  const bare = text.indexOf(BARE);
  let from = 0;
  if (marked >= 0 && (bare < 0 || marked < bare)) from = marked + MARKED.length;
  else if (bare >= 0) from = bare + BARE.length;
  const start = text.indexOf('{', from);
  if (start < 0) return null;
  const end = scanBalancedObject(text, start);
  return end < 0 ? null : text.slice(start, end + 1);
}

/** The answer without its STRUCTURED_DATA tail (from the first marker on), trimmed. */
export function withoutStructuredTail(text: string): string {
  const at = text.indexOf(BARE);
  const cut = at < 0 ? text : text.slice(0, text.charAt(at - 1) === '【' ? at - 1 : at);
  return cut.trim();
}

export interface FusionAnalysis {
  product: Record<string, unknown>;
  fusionPlan: Record<string, unknown>;
  styleDNA: Record<string, unknown>;
  fusionControls: Record<string, unknown>;
  [extra: string]: unknown;
}

function asAnalysis(value: unknown): FusionAnalysis | null {
  if (!isPlainObject(value)) return null;
  return {
    ...value,
    product: isPlainObject(value.product) ? value.product : {},
    fusionPlan: isPlainObject(value.fusionPlan) ? value.fusionPlan : {},
    styleDNA: isPlainObject(value.styleDNA) ? value.styleDNA : {},
    fusionControls: isPlainObject(value.fusionControls) ? value.fusionControls : {},
  };
}

/**
 * The structured analysis of an answer: the extracted object made parseable (single quotes to double,
 * commas before closing brackets dropped), else the tolerant reader; null when no object can be read.
 */
export function readFusionAnalysis(text: string): FusionAnalysis | null {
  const first = text.indexOf('{');
  const slice =
    extractStructuredData(text) ?? (first >= 0 ? extractStructuredData('{' + text.slice(first + 1)) : null);
  if (slice) {
    try {
      return asAnalysis(JSON.parse(removeTrailingCommas(swapSingleQuotes(slice))));
    } catch (e) {
      console.warn('[融合] STRUCTURED_DATA 严格解析失败, 尝试容错提取:', e);
    }
  }
  const tolerant = parseAnalysisJson(text);
  if (!tolerant) return null;
  try {
    return asAnalysis(JSON.parse(tolerant));
  } catch {
    return null;
  }
}

/**
 * The set name of a fusion batch: the analysed product's name (at most 30 characters), else the mode's label.
 * The analysis prose is never a name: its first line is a sentence about the product.
 */
export function fusionSetName(analysisText: string, mode: string): string {
  const name = readFusionAnalysis(analysisText ?? '')?.product?.productName;
  const text = (Array.isArray(name) ? name.join('') : typeof name === 'string' ? name : '').trim();
  return text ? [...text].slice(0, 30).join('') : modeLabel(mode);
}

// Section texts.
export type AnalysisSection = 'overview' | 'product' | 'styleDNA' | 'fusionPlan' | 'fusionControls';

export const ANALYSIS_SECTIONS = tableRecords(
  ['value', 'label'],
  `
  overview | 总览
  product | 商品信息
  styleDNA | 风格DNA
  fusionPlan | 融合计划
  fusionControls | 融合参数
`,
) as ReadonlyArray<{ value: AnalysisSection; label: string }>;

const joined = (value: unknown, sep = '、') =>
  Array.isArray(value) ? normalizeList(value).join(sep) : value == null ? '' : String(value).trim();

/** The editable text of one section of the analysis. */
export function formatAnalysisSection(section: AnalysisSection, analysis: FusionAnalysis | null): string {
  if (!analysis) return '';
  if (section !== 'overview') {
    const fields = analysis[section] ?? {};
    return Object.entries(fields)
      .map(([k, v]) => [k, isPlainObject(v) ? JSON.stringify(v) : joined(v)] as const)
      .filter(([, v]) => v !== '')
      .map(([k, v]) => `${k}：${v}`)
      .join('\n');
  }
  const p = analysis.product;
  const blocks: string[] = [];
  const add = (label: string, value: string) => value && blocks.push(label + value);
  add('产品：', joined(p.productName));
  add('品类：', joined(p.category));
  add('目标人群：', joined(p.targetAudience));
  const points = normalizeList(p.sellingPoints);
  if (points.length > 0) blocks.push('核心卖点：\n' + points.map((s, i) => `${i + 1}. ${s}`).join('\n'));
  add('材质：', normalizeList(p.materials).join('、'));
  add('色彩方案：', joined(p.colorScheme));
  add('适用场景：', normalizeList(p.scenes).join('、'));
  const mode = joined(analysis.fusionPlan.recommendMode);
  add('推荐模式：', mode ? modeLabel(mode) : '');
  add('融合建议：', joined(analysis.fusionPlan.reasons));
  add('参数说明：', joined(analysis.fusionControls.preference));
  return blocks.join('\n\n');
}

/** The section's edited text read back into the analysis (the overview is never read back). */
export function parseAnalysisSection(
  section: AnalysisSection,
  text: string,
  analysis: FusionAnalysis,
): FusionAnalysis {
  if (section === 'overview') return analysis;
  const current = analysis[section] ?? {};
  const openKeys = section === 'product' || section === 'styleDNA';
  const next: Record<string, unknown> = { ...current };
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    const at = line.indexOf('：');
    if (!line || at <= 0) continue;
    const key = line.slice(0, at).trim();
    const value = line.slice(at + 1).trim();
    if (!openKeys && !(key in current)) continue;
    next[key] = Array.isArray(current[key]) ? value.split('、').filter((s) => s !== '') : value;
  }
  return { ...analysis, [section]: next };
}
