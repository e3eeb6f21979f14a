// The prompt-polishing settings of the drawing workbenches, their option lists and the requirement lines
// they turn into for the language model.

export type RefineLevel = 'fill' | 'light' | 'medium' | 'strong' | 'style_only' | 'structure_only';
export type OutputLength = 'minimal' | 'standard' | 'detailed' | 'structured_long';
export type StructureRetention = 'high' | 'medium' | 'low' | 'rewrite';
export type DetailDensity = 'low' | 'medium' | 'high' | 'ultra';
export type LayoutDescription = 'off' | 'set_design_only' | 'always';
export type ModelAdaptation = 'general' | 'nano_banana' | 'mj' | 'sd' | 'flux';
export type StyleFusion = 'single' | 'main_plus_sub' | 'multi' | 'current_only';
export type CinematicLevel = 'off' | 'light' | 'medium' | 'strong';
export type LanguageMode = 'zh_body_en_tech' | 'en_only' | 'zh_only';

export interface EnhanceConfig {
  refineLevel: RefineLevel;
  outputLength: OutputLength;
  structureRetention: StructureRetention;
  autoFillMissing: boolean;
  detailDensity: DetailDensity;
  layoutDescription: LayoutDescription;
  modelAdaptation: ModelAdaptation;
  styleFusion: StyleFusion;
  cinematicLevel: CinematicLevel;
  preserveUserKeywords: boolean;
  languageMode: LanguageMode;
  /** Unset: inferred by the model. */
  filmStyle?: string;
  emotionStyle?: string;
  visualStyle?: string;
}

export const DEFAULT_ENHANCE_CONFIG: Readonly<EnhanceConfig> = Object.freeze({
  refineLevel: 'medium',
  outputLength: 'standard',
  structureRetention: 'high',
  autoFillMissing: true,
  detailDensity: 'high',
  layoutDescription: 'set_design_only',
  modelAdaptation: 'general',
  styleFusion: 'single',
  cinematicLevel: 'medium',
  preserveUserKeywords: true,
  languageMode: 'zh_body_en_tech',
});

export interface Option<T extends string = string> {
  value: T;
  label: string;
}

const opts = <T extends string>(rows: Array<[T, string]>): Option<T>[] =>
  rows.map(([value, label]) => ({ value, label }));

export const REFINE_LEVEL_OPTIONS = opts<RefineLevel>([
  ['fill', '仅补全'],
  ['light', '轻度润饰'],
  ['medium', '中度润饰'],
  ['strong', '强度润饰'],
  ['style_only', '仅优化风格'],
  ['structure_only', '仅优化结构'],
]);
export const OUTPUT_LENGTH_OPTIONS = opts<OutputLength>([
  ['minimal', '极简'],
  ['standard', '标准'],
  ['detailed', '详细'],
  ['structured_long', '结构化长文'],
]);
export const STRUCTURE_RETENTION_OPTIONS = opts<StructureRetention>([
  ['high', '高保留'],
  ['medium', '中保留'],
  ['low', '低保留'],
  ['rewrite', '全重写'],
]);
export const MODEL_ADAPTATION_OPTIONS = opts<ModelAdaptation>([
  ['general', '通用'],
  ['nano_banana', 'NanoBanana'],
  ['mj', 'MJ'],
  ['sd', 'SD'],
  ['flux', 'Flux'],
]);
export const DETAIL_DENSITY_OPTIONS = opts<DetailDensity>([
  ['low', '低'],
  ['medium', '中'],
  ['high', '高'],
  ['ultra', '超高'],
]);
export const LAYOUT_DESCRIPTION_OPTIONS = opts<LayoutDescription>([
  ['off', '关闭'],
  ['set_design_only', '仅设定图'],
  ['always', '始终输出'],
]);
export const STYLE_FUSION_OPTIONS = opts<StyleFusion>([
  ['single', '单一'],
  ['main_plus_sub', '主+辅'],
  ['multi', '多风格'],
  ['current_only', '仅当前'],
]);
export const CINEMATIC_LEVEL_OPTIONS = opts<CinematicLevel>([
  ['off', '关闭'],
  ['light', '轻度'],
  ['medium', '中度'],
  ['strong', '强度'],
]);
/** The empty value means "inferred"; choosing it unsets the field. */
export const FILM_STYLE_OPTIONS = opts<string>([
  ['', '自动推断'],
  ['epic', '⚔️ 史诗影片'],
  ['short_drama', '🎭 短剧'],
  ['ad', '📺 广告'],
  ['documentary', '🎞️ 纪录片'],
  ['general', '🎬 通用'],
]);
export const EMOTION_STYLE_OPTIONS = opts<string>([
  ['', '自动推断'],
  ['温情', '☀️ 温情治愈'],
  ['史诗', '🏔️ 史诗悲壮'],
  ['悬疑', '🌑 悬疑惊悚'],
  ['浪漫', '💕 浪漫深情'],
  ['欢快', '😂 轻松搞笑'],
  ['忧伤', '🌊 沉静忧伤'],
  ['恐怖', '👻 恐怖阴森'],
]);
export const LANGUAGE_MODE_OPTIONS = opts<LanguageMode>([
  ['zh_body_en_tech', '中文主体 + 英文技术参数'],
  ['en_only', '全英文'],
  ['zh_only', '全中文'],
]);

export interface VisualStyleGroup {
  label: string;
  styles: readonly string[];
}

export const VISUAL_STYLE_GROUPS: readonly VisualStyleGroup[] = [
  {
    label: '🚀 云图创世',
    styles: [
      'UE5 写实',
      'UE5 3D电影 / 史诗',
      '国风',
      '赛博朋克',
      'Pixar / 卡通',
      '暗黑奇幻',
      '日系动画电影感',
      'Hollywood blockbuster',
    ],
  },
  {
    label: '🎮 3D动画',
    styles: [
      '东方仙侠 3D',
      '东方玄幻 3D',
      '国风唯美 3D',
      '水墨意境 3D',
      '新中式写意 3D',
      '科幻写实 3D',
      '赛博朋克 3D',
      '机甲硬核 3D',
      '轻科幻治愈 3D',
      '太空史诗 3D',
      '迪士尼/皮克斯卡通 3D',
      '美式卡通写实 3D',
      '低多边形卡通 3D',
      '夸张卡通 3D',
      '日式三渲二 3D',
      '日式动漫写实 3D',
      '二次元质感 3D',
      '影视级写实 3D',
      '超写实 CG 3D',
      '真人实拍融合 3D',
      '清新治愈 3D',
      '柔和童话 3D',
      '极简质感 3D',
      '暗黑冷峻 3D',
      '悬疑惊悚 3D',
      '哥特暗黑 3D',
      '手绘质感 3D',
      '油画质感 3D',
      '像素风 3D',
      '赛璐珞卡通渲染 3D',
      '颗粒胶片感 3D',
    ],
  },
  {
    label: '🎬 实拍',
    styles: [
      '生活写实',
      '社会写实',
      '纪实实拍',
      '自然写实',
      '职场写实',
      '古典学院派',
      '暗调悬疑',
      '冷调冷峻',
      '暖调治愈',
      '高对比戏剧光',
      '低饱和高级灰',
      '莫兰迪色系',
      '胶片复古色',
      '高饱和浓烈风',
      '清新马卡龙色',
      '手持纪实风',
      '稳定运镜风',
      '长镜头美学',
      '快速剪辑风',
      '航拍大场面',
      '80/90年代复古',
      '港风复古',
      '欧式复古',
      '胶片颗粒感',
      '老照片质感',
      '东方意境实拍',
      '古风仙侠实拍（真人+特效）',
      '新中式美学',
      '水墨氛围实拍',
      '硬科幻写实',
      '赛博朋克实拍',
      '轻科幻未来感',
      '废土末世风',
      '柔光唯美',
      '文艺清新',
      '梦幻朦胧',
      '极简留白',
    ],
  },
  { label: '🎨 2D动画', styles: ['日式动漫 2D', '日系可爱风 2D', '水墨动画 2D', '国风唯美 2D'] },
  { label: '🔀 2D+3D结合', styles: ['动漫混合', '科幻混合', '东方混合'] },
];

const REFINE_TEXT: Record<RefineLevel, string> = {
  fill: '仅补全缺失内容，不改变现有描述',
  light: '轻度润饰，小幅优化表达',
  medium: '中度润饰，优化视觉与细节描述',
  strong: '强度润饰，大幅优化改写',
  style_only: '仅优化风格描述，其他不变',
  structure_only: '仅优化结构描述，其他不变',
};
const LENGTH_TEXT: Record<OutputLength, string> = {
  minimal: '输出极简短提示词',
  standard: '输出标准长度提示词',
  detailed: '输出详细提示词',
  structured_long: '输出结构化长提示词',
};
const RETENTION_TEXT: Partial<Record<StructureRetention, string>> = {
  medium: '中等保留原始结构',
  low: '低保留，大幅调整',
  rewrite: '完全重写，保留核心意图',
};
const DENSITY_TEXT: Partial<Record<DetailDensity, string>> = {
  low: '低细节密度',
  medium: '中等细节密度',
  ultra: '超高细节密度',
};
const ADAPTATION_TEXT: Partial<Record<ModelAdaptation, string>> = {
  nano_banana: '适配 NanoBanana 模型的提示词风格',
  mj: '适配 Midjourney 的提示词格式（英文关键词+参数）',
  sd: '适配 Stable Diffusion 的提示词格式',
  flux: '适配 Flux 模型的提示词风格',
};
const CINEMATIC_TEXT: Partial<Record<CinematicLevel, string>> = {
  light: '轻度增加电影感画面描述',
  medium: '增强电影感，增加画面叙事性与情绪氛围',
  strong: '强烈电影感，强调光影、构图、色调与叙事氛围',
};
const FUSION_TEXT: Partial<Record<StyleFusion, string>> = {
  main_plus_sub: '主风格为主，辅风格为次',
  multi: '多风格融合',
  current_only: '仅保留当前选择的风格',
};
const LANGUAGE_TEXT: Partial<Record<LanguageMode, string>> = {
  en_only: '全部使用英文',
  zh_only: '全部使用中文',
};

export const AUTO_FILL_LINE = '自动补全提示词中缺失的维度（主体、场景、光影、色调等）';
export const PRESERVE_KEYWORDS_LINE = '保留用户原始关键词不丢失';

/** The polishing requirement lines of the settings, joined by line breaks. */
export function buildEnhanceRequirements(config: EnhanceConfig): string {
  const c = { ...DEFAULT_ENHANCE_CONFIG, ...config };
  const lines: string[] = [];
  const add = (prefix: string, text: string | undefined) => {
    if (text) lines.push(prefix + text);
  };
  add('润饰强度：', REFINE_TEXT[c.refineLevel]);
  add('输出长度：', LENGTH_TEXT[c.outputLength]);
  add('结构保留：', RETENTION_TEXT[c.structureRetention]);
  add('细节密度：', DENSITY_TEXT[c.detailDensity]);
  add('模型适配：', ADAPTATION_TEXT[c.modelAdaptation]);
  add('电影感：', CINEMATIC_TEXT[c.cinematicLevel]);
  add('视觉风格：', c.visualStyle || undefined);
  add('影片类型风格：', c.filmStyle || undefined);
  add('情感基调：', c.emotionStyle || undefined);
  add('风格融合：', FUSION_TEXT[c.styleFusion]);
  if (c.autoFillMissing) lines.push(AUTO_FILL_LINE);
  add('语言模式：', LANGUAGE_TEXT[c.languageMode]);
  if (c.preserveUserKeywords) lines.push(PRESERVE_KEYWORDS_LINE);
  return lines.join('\n');
}
