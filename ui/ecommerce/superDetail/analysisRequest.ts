// The super detail analysis request (the analyst prompt and the user prompt of the pictures and form), and
// the form values an answer suggests.
import { normalizeList } from '@core/service/normalizeList';
import { DETAIL_STRUCTURE_PRESETS } from '../sets/detailStructurePresets';
import {
  AUDIENCES,
  LENSES,
  LIGHTINGS,
  PRODUCT_TYPES,
  STYLES,
  SUPER_DIRECTIONS,
  type SuperDetailParams,
  languageLabel,
} from './params';
import type { SuperDetailAnalysis } from './analysis';
import { text } from './analysisReading';

export const SUPER_DETAIL_ANALYST_PROMPT = [
  '你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。',
  '商品事实只来自商品图；品牌图只提供视觉DNA（灯光、色彩、构图、字体与版式气质、材质表现、情绪氛围），品牌图中的其它商品、Logo、文字或包装绝不是本商品的事实；无法确认的内容写“无法从图片确认”。',
  '目标：围绕“全面优化和效果提升”，为20个详情页方向输出可直接进入绘图提示词的结构化草案；每个方向目标单一、视觉焦点唯一、只消费自己的字段，并与相邻方向硬区分。',
  DETAIL_STRUCTURE_PRESETS.super.boundaryRules,
  '只输出【STRUCTURED_DATA】后接一个可 JSON.parse 的合法 JSON 对象；禁止 Markdown、解释文字、代码块。',
  'JSON 必须包含 product、brandDNA、directions、selectedParams。',
  'product 字段：productName、category、targetAudience、designStyle、specs、brandStory、packaging、afterSalePolicy、colorScheme（文本）；sellingPoints（按优先级）、materials（按颜色、纹理、光泽、重量感、细腻度、高级感六个维度描述）、craftDetails、detailFeatures、scenes、functions、comparisonPoints（列表）；规格不得留空，无法确认时写“无法从图片确认”。',
  'brandDNA 字段：lighting、color、typography、composition、premiumCues、layoutMotifs、emotion（文本）与 avoid（列表）；所有画面均为明亮光照，禁止暗调、低照度或剪影风格。',
  'directions 必须且只能完整覆盖用户给出的全部方向 key；每个 key 包含 goal、consumerIntent、productFactsToUse、visualFocus、brandApplication、compositionSuggestion、textStrategy、avoid 八个字段。',
  'selectedParams 只能从用户给出的候选值中选择：不要编造候选项以外的新枚举。',
  'goal=本页必须提升的效果；productFactsToUse=只写本方向需要的商品事实；visualFocus=唯一一个视觉焦点；brandApplication=品牌DNA如何落到本页；compositionSuggestion=服务于视觉焦点的构图；textStrategy=每张图至少一个极简标题或核心文案，从分析中提炼而非方向名称（例如实木家具场景页标题写“晨光木语”而不是“场景系列”），不得编造价格、销量或证书；avoid=相邻方向负责的内容。',
  '输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。',
].join('\n\n');

/** The user prompt of the analysis for n product images and b brand images. */
export function buildAnalysisUserPrompt(
  form: SuperDetailParams,
  n: number,
  b: number,
  supplement: string,
): string {
  const lines: string[] = [];
  lines.push(`图片顺序：1-${n}=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。`);
  lines.push(
    b > 0
      ? `${n + 1}-${n + b}=品牌图/品牌参考图，只提取品牌视觉DNA，不复制其中的其它商品、Logo、文字或包装。`
      : '无品牌参考图，请基于商品自身品类和用户参数建立原创品牌视觉策略。',
  );
  lines.push('');
  lines.push(
    `当前用户参数：平台=${form.platform}；人群=${form.audience}；商品类型=${form.productType}；风格=${form.style}；镜头=${form.lens}；灯光=${form.lighting}；主目标=${form.mainGoal}；辅助目标=${form.subGoals.join('、')}；语言=${languageLabel(form.language)}；商业化强度=${form.promotion}；细节密度=${form.density}；信息密度=${form.infoDensity}。`,
  );
  lines.push('');
  lines.push(
    `候选项限制：productType=${PRODUCT_TYPES.join('、')}；audience=${AUDIENCES.join('、')}；style=${STYLES.join('、')}；lens=${LENSES.join('、')}；lighting=${LIGHTINGS.join('、')}。`,
  );
  lines.push('');
  lines.push('方向key必须全覆盖：' + SUPER_DIRECTIONS.map((d) => d.key).join(','));
  lines.push('方向级目标边界：');
  for (const d of SUPER_DIRECTIONS) lines.push(`${d.key}(${d.analysisKey})：${d.guide}`);
  lines.push('');
  lines.push('用户/模板补充：' + supplement);
  lines.push('');
  lines.push('请输出 STRUCTURED_DATA JSON。');
  return lines.join('\n');
}

/** The first list entry equal to, containing or contained in a non-empty value. */
export function matchCandidate(value: unknown, list: readonly string[]): string | undefined {
  const v = text(value);
  if (!v) return undefined;
  return list.find((e) => e === v || e.includes(v) || v.includes(e));
}

/** The form fields an analysis fills and the labels of the updated fields, in their order. */
export function formUpdateFromAnalysis(a: SuperDetailAnalysis): {
  patch: Partial<SuperDetailParams>;
  labels: string[];
} {
  const patch: Partial<SuperDetailParams> = {};
  const labels: string[] = [];
  const sp = a.selectedParams;
  if (a.product.productName) {
    patch.productTitle = a.product.productName;
    labels.push('商品标题');
  }
  const points = normalizeList(a.product.sellingPoints).slice(0, 8);
  if (points.length) {
    patch.sellingPoints = points;
    labels.push('卖点');
  }
  const pick = (
    field: 'productType' | 'audience' | 'style' | 'lens' | 'lighting',
    label: string,
    list: readonly string[],
    fallback?: string,
  ) => {
    const m = matchCandidate(sp[field], list) ?? (fallback ? matchCandidate(fallback, list) : undefined);
    if (m) {
      patch[field] = m;
      labels.push(label);
    }
  };
  pick('productType', '商品类型', PRODUCT_TYPES, a.product.category);
  pick('audience', '目标人群', AUDIENCES, a.product.targetAudience);
  pick('style', '风格', STYLES, a.product.designStyle);
  pick('lens', '镜头', LENSES);
  pick('lighting', '灯光', LIGHTINGS, a.brandDNA.lighting);
  const n = a.brandDNA;
  patch.brandDNA = (
    [
      ['灯光：', n.lighting],
      ['色彩：', n.color],
      ['字体/版式：', n.typography],
      ['构图：', n.composition],
      ['高级感：', n.premiumCues],
      ['版式母题：', n.layoutMotifs],
      ['情绪：', n.emotion],
    ] as const
  )
    .filter(([, v]) => v)
    .map(([l, v]) => l + v)
    .join('\n');
  labels.push('品牌DNA');
  return { patch, labels };
}
