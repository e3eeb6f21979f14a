// Typography settings and the fixed-form Chinese paragraph that steers the lettering of generated pictures.

export interface FontSettings {
  enabled: boolean;
  fontStyle: string;
  fontWeight: string;
  fontHierarchy: string;
  fontLayout: string;
  fontDensity: string;
  fontMood: string;
  fontBrandLevel: string;
  fontReadability: string;
  fontPromotionalLevel: string;
  fontIntegration: string;
}

export type FontSettingKey = Exclude<keyof FontSettings, 'enabled'>;

export const DEFAULT_FONT_SETTINGS: Readonly<FontSettings> = Object.freeze({
  enabled: false,
  fontStyle: '现代极简',
  fontWeight: '中等',
  fontHierarchy: '中',
  fontLayout: '自由构图',
  fontDensity: '低',
  fontMood: '专业',
  fontBrandLevel: '国际品牌',
  fontReadability: '高',
  fontPromotionalLevel: '弱',
  fontIntegration: '与产品融合',
});

/** The ten settings in the column order of the preset tables. */
export const FONT_SETTING_ORDER: readonly FontSettingKey[] = [
  'fontStyle',
  'fontWeight',
  'fontHierarchy',
  'fontLayout',
  'fontDensity',
  'fontMood',
  'fontBrandLevel',
  'fontReadability',
  'fontPromotionalLevel',
  'fontIntegration',
];

/** The values the card offers for each setting. */
export const FONT_SETTING_VALUES: Readonly<Record<FontSettingKey, readonly string[]>> = {
  fontStyle: ['现代极简', '未来感', '温暖自然', '精致优雅', '亲和力强', '复古经典', '轻奢高级'],
  fontWeight: ['细体', '中等', '粗体', '超粗'],
  fontHierarchy: ['强', '中', '弱'],
  fontLayout: ['左文右图', '中心聚焦', '杂志风', '自由构图', '满版文字'],
  fontDensity: ['低', '中', '高'],
  fontMood: ['高端', '科技', '温暖', '精致', '活泼', '专业', '奢华'],
  fontBrandLevel: ['国际品牌', '大众品牌', '平价亲民'],
  fontReadability: ['最高', '高', '中'],
  fontPromotionalLevel: ['强', '中', '弱'],
  fontIntegration: ['与产品融合', '独立排版', '背景装饰'],
};

const STYLE_PHRASES: Record<string, string> = {
  现代极简: '干净利落，高级感，国际品牌风格',
  未来感: '几何棱角，科技感，前卫设计',
  温暖自然: '圆润柔和，舒适亲切，品质感',
  精致优雅: '纤细精致，时尚高级，轻奢质感',
  亲和力强: '圆润活泼，有购买驱动力',
  复古经典: '经典衬线或手写感，岁月沉淀质感',
  轻奢高级: '奢华细腻，高端定制感',
};
const LAYOUT_PHRASES: Record<string, string> = {
  左文右图: '文字左对齐，产品靠右展示，稳定经典电商布局',
  中心聚焦: '文字居中，产品位于视觉中心，聚焦感强',
  杂志风: '大标题跨版设计，杂志式排版，时尚感强',
  自由构图: '文字与产品灵活排布，打破常规，设计感强',
  满版文字: '文字占画面主导，配合产品形成视觉冲击',
};
const HIERARCHY_PHRASES: Record<string, string> = {
  强: '主标题大号加粗视觉冲击力强占画面15%-30%，卖点清晰可读，参数小字整齐排列，三级信息层次分明',
  中: '主标题突出醒目，卖点文案信息明确，参数文字简洁不抢主体，主次关系清楚',
  弱: '整体文字风格统一协调，弱化层级区分，强调整体融合感',
};
const DENSITY_PHRASES: Record<string, string> = {
  低: '充分利用留白空间，文字精简高级',
  中: '适度留白，图文比例均衡',
  高: '信息密度较高，文字承载更多营销信息',
};
const INTEGRATION_PHRASES: Record<string, string> = {
  与产品融合: '文字与产品布局自然融合，互不遮挡，共同构成完整画面',
  独立排版: '文字独立区域排版，与产品展示区明确分隔',
  背景装饰: '文字作为背景装饰元素，不干扰产品主体展示',
};
const BRAND_PHRASES: Record<string, string> = {
  国际品牌: '国际一线品牌广告水准',
  大众品牌: '高品质电商品牌视觉水准',
  平价亲民: '亲和实用风格，清晰传达信息',
};
const PROMOTION_PHRASES: Record<string, string> = {
  强: '促销氛围强烈，文字突出，具有强购买驱动力',
  中: '图文平衡，卖点清晰，转化导向明确',
  弱: '品牌调性优先，克制不做促销感设计',
};
// Each readability phrase carries its own trailing comma.
const READABILITY_PHRASES: Record<string, string> = {
  最高: '极高可读性，',
  高: '高可读性，',
  中: '可读性适中，',
};
const MOOD_PHRASES: Record<string, string> = {
  高端: '营造高端典雅的视觉氛围',
  科技: '突出科技现代的专业感',
  温暖: '传递温暖亲切的品牌温度',
  精致: '展现精致细腻的产品质感',
  活泼: '呈现活泼有活力的品牌个性',
  专业: '体现专业可靠的品牌形象',
  奢华: '彰显奢华高端的产品定位',
};

const phrase = (table: Record<string, string>, key: string): string | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** The typography paragraph of the settings (eight lines at most); empty when typography is off. */
export function buildFontPrompt(settings: FontSettings): string {
  if (!settings || !settings.enabled) return '';
  const s = settings;
  const lines: string[] = [];
  lines.push(
    '画面字体采用' +
      s.fontStyle +
      '设计风格，' +
      s.fontWeight +
      '字重，' +
      (phrase(STYLE_PHRASES, s.fontStyle) ?? s.fontStyle) +
      '。',
  );
  lines.push('排版采用' + (phrase(LAYOUT_PHRASES, s.fontLayout) ?? s.fontLayout) + '。');
  const hierarchy = phrase(HIERARCHY_PHRASES, s.fontHierarchy);
  if (hierarchy) lines.push('文字信息层级：' + hierarchy + '。');
  const density = phrase(DENSITY_PHRASES, s.fontDensity);
  if (density) lines.push(density + '。');
  const integration = phrase(INTEGRATION_PHRASES, s.fontIntegration);
  if (integration) lines.push('字体与产品关系：' + integration + '。');
  lines.push(
    '整体品质要求：' +
      (phrase(BRAND_PHRASES, s.fontBrandLevel) ?? s.fontBrandLevel) +
      '，' +
      (phrase(READABILITY_PHRASES, s.fontReadability) ?? '') +
      (phrase(PROMOTION_PHRASES, s.fontPromotionalLevel) ?? '') +
      '。优秀字距控制，完美文字对齐，品牌级字体品质。',
  );
  const mood = phrase(MOOD_PHRASES, s.fontMood);
  if (mood) lines.push('整体氛围：' + mood + '。');
  lines.push('字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。');
  return lines.join('\n');
}

export interface FontPreset {
  label: string;
  settings: Omit<FontSettings, 'enabled'>;
}

function preset(label: string, values: string): FontPreset {
  const parts = values.split(',').map((v) => v.trim());
  const settings = {} as Omit<FontSettings, 'enabled'>;
  FONT_SETTING_ORDER.forEach((key, i) => (settings[key] = parts[i]));
  return { label, settings };
}

export const FONT_CATEGORY_PRESETS: readonly FontPreset[] = [
  preset('通用（万能商业风）', '现代极简, 中等, 中, 中心聚焦, 中, 专业, 大众品牌, 高, 中, 与产品融合'),
  preset('服饰箱包', '精致优雅, 细体, 中, 杂志风, 低, 精致, 国际品牌, 高, 弱, 与产品融合'),
  preset('高端家具', '现代极简, 细体, 中, 左文右图, 低, 高端, 国际品牌, 高, 弱, 与产品融合'),
  preset('实木家具', '温暖自然, 中等, 中, 左文右图, 低, 温暖, 大众品牌, 高, 中, 与产品融合'),
  preset('家电数码', '未来感, 粗体, 强, 中心聚焦, 高, 科技, 国际品牌, 最高, 强, 与产品融合'),
  preset('美妆护肤', '精致优雅, 细体, 中, 杂志风, 低, 精致, 国际品牌, 高, 中, 与产品融合'),
  preset('食品零食', '亲和力强, 粗体, 弱, 中心聚焦, 中, 活泼, 大众品牌, 高, 强, 独立排版'),
];

export const FONT_STYLE_PRESETS: readonly FontPreset[] = [
  preset('促销风（文字密集）', '现代极简, 粗体, 强, 满版文字, 高, 专业, 大众品牌, 高, 强, 独立排版'),
  preset('品牌风（产品为主）', '轻奢高级, 细体, 中, 杂志风, 低, 奢华, 国际品牌, 最高, 弱, 与产品融合'),
  preset('卖点风（图文平衡）', '现代极简, 中等, 强, 左文右图, 中, 高端, 国际品牌, 高, 中, 与产品融合'),
];

/** Partial settings completed from the defaults. */
export function completeFontSettings(value?: Partial<FontSettings> | null): FontSettings {
  const given = Object.entries(value ?? {}).filter(([, v]) => v !== undefined && v !== null);
  return { ...DEFAULT_FONT_SETTINGS, ...Object.fromEntries(given) };
}
