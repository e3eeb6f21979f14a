// The super detail analysis: its product facts, brand DNA and briefs, and the guard that keeps analysis-layer
// text out of drawing prompts. The request is in analysisRequest.ts, the reading of the answer in
// analysisReading.ts, a brief as text in briefText.ts, and the drawing prompt of a page in pagePrompt.ts.
import type { ProfileLists } from '../sets/analysisSummary';

export interface DetailProductFacts extends ProfileLists {
  productName: string;
  category: string;
  targetAudience: string;
  designStyle: string;
  specs: string;
  brandStory: string;
  packaging: string;
  afterSalePolicy: string;
  colorScheme: string;
}

export interface BrandDna {
  lighting: string;
  color: string;
  typography: string;
  composition: string;
  premiumCues: string;
  layoutMotifs: string;
  emotion: string;
  avoid: string[];
}

/** The brief of one direction of this page. */
export interface DirectionBrief {
  goal: string;
  consumerIntent: string;
  productFactsToUse: string[];
  visualFocus: string;
  brandApplication: string;
  compositionSuggestion: string;
  textStrategy: string;
  avoid: string[];
}

export interface SuperDetailAnalysis {
  product: DetailProductFacts;
  brandDNA: BrandDna;
  directions: Record<string, DirectionBrief>;
  selectedParams: Record<string, unknown>;
}

/** Texts of the analysis layer that must never reach a drawing prompt. */
export const ANALYSIS_LAYER_MARKERS = [
  '【方向单一性规则',
  '【经典版全局高级感与方向边界】',
  '【CONTROL',
  '【SUPER',
  '【商品与参考图规则',
  '【高级沉浸式场景规则】',
  '【20页套图分工',
  '分析结果消费原则',
  '相邻方向的信息必须主动避让',
  '方向key必须全覆盖',
  'STRUCTURED_DATA',
] as const;

export const DEFAULT_SUPPLEMENT = '围绕全面优化和效果提升，分析商品事实、品牌DNA和20个详情页方向。';
export const MISSING_BRIEF_TEXT = '按用户可编辑分析文本中与当前方向相关的信息执行。';

/** Refuses a prompt that carries text of the analysis layer (the first marker in list order). */
export function assertNoAnalysisClauses(prompt: string, name: string): string {
  const marker = ANALYSIS_LAYER_MARKERS.find((m) => prompt.includes(m));
  if (marker) throw new Error(`${name} 包含分析层内部条款「${marker}」，已阻止提交`);
  return prompt;
}
