// The super detail page's prompt templates: their shapes, the drawer's functions and the colour fallbacks.
// The drawer's custom variants and active choices are in drawerTemplates.ts, the analysis templates with
// the composite "drawer_active" in analysisTemplates.ts.

export interface TemplateFunction {
  functionKey: string;
  functionName: string;
}
export interface TemplateOption {
  optionKey: string;
  optionName: string;
}
export interface DetailPromptTemplate {
  id: number;
  templateKey: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  description: string;
  optionKey: string;
  isDefault: boolean;
  isSystem: boolean;
  version: number;
  createdAt: string;
  updatedAt: string;
}
export interface CustomDrawerTemplate {
  id: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  createdAt: string;
  updatedAt: string;
}

export const FEATURE_KEY = 'detail-page';
export const ANALYSIS_FUNCTION_KEY = 'detail_page_analysis';
export const DRAWER_ID = 'drawer_active';
export const COMPOSITE_FUNCTIONS = [
  'detail_product',
  'detail_brand',
  'detail_lighting',
  'detail_composition',
  'detail_color',
] as const;
export const COMPOSITE_SEPARATOR = '\n\n---\n\n';

const colour = (head: string, scheme: string, advice: string) =>
  `分析图片的${scheme}${head}：\n- 色相范围与具体色值\n- 明度与饱和度层级\n- 色彩占比与分布\n- 与相反冷暖色的对比关系\n- 传达的情绪与氛围\n给出${advice}建议。`;

export const COLOR_FALLBACK_PROMPTS: Record<string, string> = {
  通用: [
    '画面整体：',
    '- 色彩统一和谐，不杂乱',
    '- 冷暖关系清晰',
    '- 白平衡准确，商品颜色真实',
    '- 有突出的视觉中心',
    '- 主体颜色优先，最先被看到',
    '- 背景色不与主体争夺注意力',
    '- 留白精致，画面有呼吸感',
    '- 轻微的电影感色彩层次',
  ].join('\n'),
  温暖暖色: colour('色调特征', '温暖暖色', '暖色调的配色与氛围'),
  冷静冷色: colour('色调特征', '冷静冷色', '冷色调的配色与氛围'),
  黑白极简: colour('配色特征', '黑白极简', '黑白灰层次与极简构成的'),
  高饱和鲜艳: colour('配色特征', '高饱和鲜艳', '高饱和撞色与视觉冲击的'),
  低饱和柔美: colour('配色特征', '低饱和柔美', '低饱和柔和配色的'),
  莫兰迪色系: colour('色系特征', '莫兰迪', '莫兰迪灰调配色的'),
  马卡龙色系: colour('色系特征', '马卡龙', '马卡龙糖果色配色的'),
  金黑奢华: colour('配色特征', '金黑奢华', '金黑配色与奢华质感的'),
  蓝绿自然: colour('配色特征', '蓝绿自然', '蓝绿自然配色的'),
};

const own = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);
export const colorFallback = (optionKey: string) =>
  own(COLOR_FALLBACK_PROMPTS, optionKey) ? COLOR_FALLBACK_PROMPTS[optionKey] : '';
