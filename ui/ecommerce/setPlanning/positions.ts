// The two generation modes of the main-image and poster page with their eight positions each, the product
// facts of a position without a brief, the creative controls with their prompt fragments, the hard-goods
// rule of the scale references and the page's choice lists.
import { SCALE_REFERENCES, getScaleReference, getScaleStrictness } from '@kit/controls/scaleReferences';
import { MAIN_IMAGE_TEMPLATES, POSTER_TEMPLATES, type PositionTemplate } from './positionTexts';
import { tableRecords, tableRows, tableSections } from '@kit/textTable';
import { countFilledFields, emptyBriefBase, type BriefBase } from '../sets/analysisSummary';

export interface SetPositionDef {
  key: string;
  uiLabel: string;
  analysisKey: string;
  group: 'core' | 'extension';
  defaultSelected: boolean;
}

/** A position table: key, label, analysis key and group a line; the core positions start selected. */
const positionTable = (text: string): SetPositionDef[] =>
  tableRecords(['key', 'uiLabel', 'analysisKey', 'group'], text).map((row) => ({
    ...row,
    group: row.group as SetPositionDef['group'],
    defaultSelected: row.group === 'core',
  }));

export const MAIN_IMAGE_POSITIONS: readonly SetPositionDef[] = positionTable(`
  hero_scene | 完整海报图 | hero_scene | core
  selling_detail | 最强视觉氛围图 | selling_detail | core
  use_case | 经典使用氛围图 | use_case | core
  brand_kv | 工艺细节图 | brand_kv | extension
  comparison | 材料/原料细节图 | comparison | extension
  function | 功能 | function_demo | extension
  combo | 组合 | combo | extension
  hot_ctr | 爆款 | hot_ctr | extension
`);

export const POSTER_POSITIONS: readonly SetPositionDef[] = positionTable(`
  poster_brand | 品牌KV | poster_brand_kv | core
  poster_selling | 卖点海报 | poster_selling | core
  poster_scene | 场景海报 | poster_scene | core
  poster_material | 材质 | poster_material | extension
  poster_params | 参数 | poster_specs | extension
  poster_promo | 促销 | poster_promo | extension
  poster_social | 社媒 | poster_social | extension
  poster_creative | 创意 | poster_creative | extension
`);

export type PresetId = 'classic' | 'control';

export interface MainPosterPreset {
  id: PresetId;
  label: string;
  positions: readonly SetPositionDef[];
  templates: Record<string, PositionTemplate>;
}

export const MAIN_POSTER_PRESETS: Readonly<Record<PresetId, MainPosterPreset>> = {
  classic: { id: 'classic', label: '电商', positions: MAIN_IMAGE_POSITIONS, templates: MAIN_IMAGE_TEMPLATES },
  control: { id: 'control', label: '海报', positions: POSTER_POSITIONS, templates: POSTER_TEMPLATES },
};

export const presetOf = (id: unknown): MainPosterPreset =>
  id === 'control' ? MAIN_POSTER_PRESETS.control : MAIN_POSTER_PRESETS.classic;

/** The core positions of a mode (all of them when none is core). */
export function corePositions(preset: MainPosterPreset): string[] {
  const core = preset.positions.filter((p) => p.defaultSelected).map((p) => p.key);
  return core.length > 0 ? core : preset.positions.map((p) => p.key);
}

export const PERSON_POSITIONS = ['use_case', 'poster_scene'] as const;

export {
  PROFILE_LIST_FIELDS,
  PROFILE_TEXT_FIELDS,
  emptyProfile,
  type ProductProfile,
} from '../sets/analysisSummary';

/** A position's brief: the fields every page's brief has, and the poster page's strategies. */
export interface DirectionBrief extends BriefBase {
  lightingStrategy: string;
  colorStrategy: string;
  backgroundStrategy: string;
  layoutStrategy: string;
  productPreservation: string;
  productScale: string;
  categoryStrategy: string;
  marketingPsychology: string;
}

/** The thirteen text fields from consumerIntent to marketingPsychology (the refusal rule counts them). */
export const BRIEF_TEXT_FIELDS = [
  'consumerIntent',
  'visualFocus',
  'styleApplication',
  'compositionSuggestion',
  'lightingStrategy',
  'colorStrategy',
  'backgroundStrategy',
  'layoutStrategy',
  'textStrategy',
  'productPreservation',
  'productScale',
  'categoryStrategy',
  'marketingPsychology',
] as const;

export const emptyBrief = (goal = ''): DirectionBrief => ({
  ...emptyBriefBase(goal),
  lightingStrategy: '',
  colorStrategy: '',
  backgroundStrategy: '',
  layoutStrategy: '',
  productPreservation: '',
  productScale: '',
  categoryStrategy: '',
  marketingPsychology: '',
});

/** Filled fields of a brief: the thirteen text fields plus non-empty facts and avoid lists. */
export const filledFieldCount = (brief: DirectionBrief | undefined): number =>
  countFilledFields(brief, BRIEF_TEXT_FIELDS);

/** The profile fields each position's product facts are taken from, in order. */
export const DIRECTION_FIELDS: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  tableRows(
    `
  hero_scene | productName category sellingPoints designStyle colorScheme
  selling_detail | productName category sellingPoints designStyle colorScheme scenes
  use_case | productName category targetAudience scenes designStyle
  brand_kv | productName craftDetails detailFeatures
  comparison | productName materials detailFeatures
  function | productName category functions scenes sellingPoints detailFeatures
  combo | productName category packaging detailFeatures specs materials
  hot_ctr | productName category targetAudience sellingPoints comparisonPoints colorScheme
  poster_brand | productName category targetAudience designStyle brandStory colorScheme sellingPoints
  poster_selling | productName category targetAudience sellingPoints functions
  poster_scene | productName category targetAudience scenes functions designStyle
  poster_material | productName category materials craftDetails detailFeatures designStyle
  poster_params | productName category specs detailFeatures
  poster_promo | productName category targetAudience sellingPoints comparisonPoints
  poster_social | productName category targetAudience scenes sellingPoints designStyle
  poster_creative | productName category targetAudience sellingPoints designStyle functions
`,
    2,
  ).map(([key, fields]) => [key, fields.split(' ')]),
);

export const SCENE_INDEX: Readonly<Record<string, number>> = { hero_scene: 0, use_case: 1, poster_scene: 0 };

// Creative controls.
export interface CreativeOption {
  value: string;
  label: string;
  fragment: string;
}

export interface CreativeControls {
  visualStyle: string;
  composition: string;
  lighting: string;
  colorPalette: string;
  backgroundStyle: string;
  productPreservation: string;
  productScale: string;
  commercialLevel: string;
  targetRegion: string;
  scaleRefs: string[];
  scaleStrictness: string;
}

export type CreativeControlKey = Exclude<keyof CreativeControls, 'scaleRefs' | 'scaleStrictness'>;

/** The options of each creative control: value, label and prompt fragment a line, under the control's key. */
export const CREATIVE_CONTROL_OPTIONS: Readonly<Record<CreativeControlKey, readonly CreativeOption[]>> =
  Object.fromEntries(
    tableSections(`
# visualStyle
  auto | 自动 | 根据商品品类、方向目标、风格图和平台自动选择视觉风格
  minimal-luxury | 极简高级 | 极简高级视觉，干净构图、大量留白、低干扰、高级品牌感
  apple-tech | 苹果科技 | Apple advertising style，干净背景、精准光影、科技美学、克制信息
  luxury | 奢侈品 | 奢侈品广告视觉，高级材质、高光泽、强质感、品牌大片感
  editorial | 杂志风 | editorial magazine layout，封面级版式、标题区清晰、时尚商业摄影
  futuristic | 科技未来 | 科技未来感，冷色/发光元素/高级CG空间，但商品真实不变
  modern-chinese | 国潮 | 现代国潮美学，东方设计元素、现代商业版式、克制高级
  commercial-photo | 商业摄影 | 专业商业摄影风，真实影棚光、产品质感、可信电商画质
# composition
  auto | 自动 | 根据方向自动选择构图
  centered | 产品居中 | hero centered composition，产品主体居中突出
  golden-ratio | 黄金比例 | golden ratio composition，主次层级稳定高级
  diagonal | 对角线动势 | dynamic diagonal composition，增强速度感、冲击力和点击率
  editorial-layout | 杂志版式 | editorial layout，标题/副标题/商品/留白形成杂志级版式
  negative-space | 大留白 | minimal negative space，留出清晰文案区，画面克制高级
# lighting
  auto | 自动 | 根据商品材质和方向自动选择灯光
  soft-light | 柔光 | soft light，柔和均匀，适合多数电商品类
  premium-studio | 高级影棚 | premium studio lighting，真实阴影、高级反射、商业摄影质感
  cinematic | 电影光 | cinematic lighting，方向性光影、空间层次和情绪氛围
  luxury-spotlight | 奢侈品光影 | luxury spotlight，高光、轮廓光、暗部层次，突出高端材质
  futuristic-glow | 科技光效 | futuristic glow，冷色光效、边缘光、科技产品氛围
# colorPalette
  auto | 自动 | 根据商品颜色、品牌色、平台和风格图自动配色
  brand-color | 品牌色优先 | follow brand colors，围绕商品/品牌主色做协调延展
  premium-gray | 高级灰 | premium gray palette，低饱和高级灰与中性色
  black-gold | 黑金 | luxury black gold，高端、强质感、奢华氛围
  white-blue | 清爽白蓝 | clean white and blue palette，干净可信、科技/京东/理性风格
  warm-food | 暖色食欲 | warm appetizing palette，适合食品饮料，增强新鲜和食欲感
# backgroundStyle
  auto | 自动 | 根据方向自动选择背景策略
  clean | 纯色/白底 | clean background，背景极简，突出商品主体
  brand-env | 品牌背景 | brand environment，品牌化空间、色彩和道具，但不出现虚构Logo
  lifestyle | 真实场景 | realistic lifestyle scene，真实使用环境，背景服务商品
  premium-cg | 高级CG | premium CG environment，高级材质空间和商业广告氛围
  surreal | 超现实创意 | surreal advertising environment，视觉隐喻和创意空间，商品本体真实
# productPreservation
  strict | 严格保持 | 严格保持商品外观、颜色、材质、结构、比例、Logo、包装/标签文字；不得重设计商品
  high | 高保持 | 高度保持商品真实，仅允许光影、角度和环境适配
  balanced | 平衡 | 商品保持真实，允许适度商业摄影增强材质和反射
  creative | 适度创意 | 允许更强广告创意和环境重构，但商品本体不可变形、不可换材质、不可改Logo文字
# productScale
  auto | 自动 | 根据方向自动决定商品占比
  30 | 30% | 商品占画面约30%，适合场景/社媒/创意海报，仍需清晰识别
  50 | 50% | 商品占画面约50%，平衡商品和场景/文案
  70 | 70% | 商品占画面约70%，适合主图、卖点图和品牌KV
  85 | 85% | 商品占画面约85%，强主体，适合白底/平台主图
  95 | 95% | 商品占画面约95%，极强商品展示，背景和文案极少
# commercialLevel
  auto | 自动 | 根据方向和品类自动决定商业等级
  standard | 普通电商 | 清晰可信的标准电商视觉，避免过度设计
  boutique | 精品 | 精品电商质感，画面更精致、光影更讲究
  premium | 高端 | 高端商业广告标准，材质、光影、构图和后期质感更强
  global-brand | 国际品牌 | 国际品牌级视觉标准，克制、统一、高识别度和高级感
# targetRegion
  auto | 自动 | 根据输出语言和平台自动适配目标市场审美
  cn | 中国大陆 | 符合中国主流电商审美，高转化率、信息清晰、卖点表达明确
  north-america | 北美 | 符合北美消费者审美，简洁高级、真实自然、Amazon/独立站友好
  europe | 欧洲 | 符合欧洲审美，克制、品质感、留白、可信，不夸张硬销
  japan | 日本 | 日式商业设计，细腻、克制、高级留白、强调品质感
  korea | 韩国 | 韩式潮流商业视觉，干净柔和、生活方式、高级浅色系
  sea | 东南亚 | 东南亚电商审美，明快、亲和、移动端高识别
  middle-east | 中东 | 中东市场审美，高级、稳重、适当奢华，注意文化禁忌
`).map(({ head: [key], body }) => [key, tableRecords(['value', 'label', 'fragment'], body)]),
  ) as Record<CreativeControlKey, CreativeOption[]>;

/** The selects of the panel "核心创作参数", in order, with their labels and prompt-line titles. */
export const CREATIVE_CONTROL_FIELDS: ReadonlyArray<readonly [CreativeControlKey, string, string]> =
  tableRows(
    `
  visualStyle | 视觉风格 | 视觉风格：
  composition | 构图 | 构图策略：
  lighting | 灯光 | 灯光策略：
  colorPalette | 色彩 | 色彩策略：
  backgroundStyle | 背景 | 背景策略：
  productPreservation | 保真 | 商品保持度：
  productScale | 占比 | 商品占比：
  commercialLevel | 等级 | 商业等级：
  targetRegion | 地区 | 目标地区：
`,
    3,
  ) as [CreativeControlKey, string, string][];

export const DEFAULT_CREATIVE_CONTROLS: Readonly<CreativeControls> = Object.freeze({
  visualStyle: 'auto',
  composition: 'auto',
  lighting: 'auto',
  colorPalette: 'auto',
  backgroundStyle: 'auto',
  productPreservation: 'strict',
  productScale: 'auto',
  commercialLevel: 'premium',
  targetRegion: 'auto',
  scaleRefs: [],
  scaleStrictness: 'strict',
});

export function creativeFragment(key: CreativeControlKey, value: string): string {
  return CREATIVE_CONTROL_OPTIONS[key].find((x) => x.value === value)?.fragment ?? '';
}

// Scale references.
export const HARD_GOODS_WORDS = [
  '家具',
  '家电',
  '3C',
  '数码',
  '箱包',
  '工具',
  '灯具',
  '厨电',
  '电器',
  '建材',
  '卫浴',
  '五金',
  '办公',
  '收纳',
  'appliance',
  'furniture',
  'tool',
  'hardware',
  'kitchen',
];
export const DEFAULT_HARD_GOODS_SCALE_REFS = ['furniture', 'architectural', 'everyday_objects'];

export function isHardGoods(category: string | undefined): boolean {
  const c = String(category ?? '').toLowerCase();
  return c !== '' && HARD_GOODS_WORDS.some((w) => c.includes(w.toLowerCase()));
}

export function resolveScaleRefs(
  chosen: readonly string[] | undefined,
  category: string | undefined,
): string[] {
  if (chosen && chosen.length > 0) return [...chosen];
  return isHardGoods(category) ? [...DEFAULT_HARD_GOODS_SCALE_REFS] : [];
}

export function buildScaleControlPromptFragment(refs: readonly string[], strictness: string): string {
  if (refs.length === 0) return '';
  const lines: string[] = [];
  const level = getScaleStrictness(strictness);
  if (level) lines.push(level.promptFragment);
  for (const key of refs) {
    const ref = getScaleReference(key);
    if (ref) lines.push(ref.promptFragment);
  }
  return lines.join('\n');
}

export const SCALE_REFERENCE_COUNT = SCALE_REFERENCES.length;

// Choice lists.
export const PLATFORMS = ['通用', '淘宝', '天猫', '京东', '亚马逊', 'TikTok Shop', '小红书', '拼多多'];

/** The output languages: label and code a line. */
export const OUTPUT_LANGUAGES: ReadonlyArray<readonly [string, string]> = tableRows(
  `
  中文（中国大陆） | zh-CN
  英文（美国） | en-US
  英文（英国） | en-GB
  日语（日本） | ja-JP
  韩语（韩国） | ko-KR
  法语（法国） | fr-FR
  德语（德国） | de-DE
  西班牙语（西班牙） | es-ES
  意大利语（意大利） | it-IT
  葡萄牙语（巴西） | pt-BR
  阿拉伯语（沙特） | ar-SA
  阿拉伯语（阿联酋） | ar-AE
  波斯语（伊朗） | fa-IR
`,
  2,
) as [string, string][];
