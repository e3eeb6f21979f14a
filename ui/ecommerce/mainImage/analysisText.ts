// The texts of a product analysis: the user's supplement block, the instructions, the reading of an answer
// (the kit's parser plus the field names the fallback instruction asks for) and the tags shown.

import {
  analysisFieldLines,
  parseImageAnalysis,
  type ImageAnalysisResult,
} from '@kit/analysis/imageAnalysis';
import { afterStructuredMarker, findFirstJsonObject, isPlainObject, tryParseJson } from '@kit/json';
import { normalizeList } from '@core/service/normalizeList';

export const ACTIVE_ANALYSIS_KEY = 'main_image_active_analysis_key';
export const DEFAULT_ANALYSIS_ITEM = 'product_standard';
export const TEMPLATE_KEY_PREFIX = 'main_image_tpl_';
export const SUPPLEMENT_LIMIT = 300;

export const PRODUCT_STANDARD_INSTRUCTION = [
  '请分析这张电商商品图片，提取核心卖点（最多8个）和结构化商品信息，必须按以下字段输出：',
  ...analysisFieldLines('点1; 点2; 点3; 点4; 点5'),
  '卖点要精准、有吸引力、适合电商主图文案，不要写多余解释。',
].join('\n');

export const FALLBACK_ANALYSIS_INSTRUCTION =
  '请分析这张电商商品图片，按【STRUCTURED_DATA】JSON 格式输出。JSON 必须包含 product、visualStrategy。product={productName,category,materials,surfaceFinish,shapeLanguage,colors,targetAudience,priceRange,sellingPoints,scenes}。材质分析从颜色/纹理/光泽/厚重感/细腻程度/高级感六维度描述；卖点按优先级排序。每个字段必须有具体分析值或合理常规值，不得留空。visualStrategy={visualKeywords,suitableStyles}。禁止 Markdown、解释文字。';

/** The user's facts put ahead of the instruction; an empty text gives an empty block. */
export function buildAnalysisSupplement(userPrompt: string | null | undefined): string {
  const text = (userPrompt ?? '').trim();
  if (text === '') return '';
  return [
    '【用户补充事实 — 最高优先级】',
    '用户输入内容：' + Array.from(text).slice(0, SUPPLEMENT_LIMIT).join(''),
    '用户输入中出现的商品名称、物体名称、品类、用途、材质、目标场景或约束条件均为最高优先级事实；' +
      '与图片判断冲突时，商品名称/productName 与品类/category 以用户补充为准。' +
      '图片仅用于识别外观、材质、结构、颜色、卖点与风险，不得用猜测的名称替换用户给出的物体名称。',
  ].join('\n');
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** The instruction in use: the stored text of the active analysis item, else the fallback. */
export function analysisInstruction(): string {
  const item = readStorage(ACTIVE_ANALYSIS_KEY) || DEFAULT_ANALYSIS_ITEM;
  const stored = readStorage(TEMPLATE_KEY_PREFIX + item);
  return stored && stored.trim() !== '' ? stored : FALLBACK_ANALYSIS_INSTRUCTION;
}

/** Supplement and instruction joined by a blank line; an empty supplement is left out. */
export function buildAnalysisPrompt(userPrompt: string | null | undefined): string {
  const supplement = buildAnalysisSupplement(userPrompt);
  const instruction = analysisInstruction();
  return supplement === '' ? instruction : supplement + '\n\n' + instruction;
}

function splitItems(value: unknown): string[] {
  if (Array.isArray(value))
    return value.flatMap((v) => (typeof v === 'string' ? [v.trim()] : [])).filter(Boolean);
  if (typeof value === 'string')
    return value
      .split(/[;,；、，]/)
      .map((s) => s.trim())
      .filter(Boolean);
  return [];
}

function mergeList(first: string[], more: string[], cap: number): string[] {
  const kept: string[] = [];
  for (const item of [...first, ...more]) if (!kept.includes(item) && kept.length < cap) kept.push(item);
  return kept;
}

/** An answer read by the kit's parser, plus the names the fallback instruction asks for: the product's
 *  `surfaceFinish` as the surface technique and a `visualStrategy` object as a further style object. */
export function readAnalysisAnswer(answer: string): ImageAnalysisResult {
  const result = parseImageAnalysis(answer);
  const text = result.raw;
  const slice = findFirstJsonObject(afterStructuredMarker(text) ?? text, 0, true);
  const doc = slice === null ? null : tryParseJson(slice);
  if (!isPlainObject(doc)) return result;
  const product = [doc.product, doc.analysis].find(isPlainObject) ?? doc;
  if (result.surfaceTechnique === '') {
    const surface = splitItems(product.surfaceFinish);
    if (surface.length > 0) result.surfaceTechnique = surface.join('、');
  }
  const strategy = doc.visualStrategy;
  if (isPlainObject(strategy)) {
    result.visualKeywords = mergeList(
      result.visualKeywords,
      splitItems(strategy.visualKeywords ?? strategy.keywords).slice(0, 8),
      10,
    );
    result.suitableStyles = mergeList(
      result.suitableStyles,
      splitItems(strategy.suitableStyles ?? strategy.styles).slice(0, 8),
      10,
    );
  }
  return result;
}

export interface AnalysisTag {
  text: string;
  color: string;
}

/** The tags of an analysis, in display order, each only when its field is non-empty. */
export function analysisTags(analysis: Partial<ImageAnalysisResult> | null | undefined): AnalysisTag[] {
  if (!analysis) return [];
  const tags: AnalysisTag[] = [];
  const text = (label: string, value: unknown, color: string) => {
    if (typeof value === 'string' && value.trim() !== '') tags.push({ text: label + value.trim(), color });
  };
  const items = (label: string, value: unknown, count: number, color: string) => {
    const list = normalizeList(value).slice(0, count);
    if (list.length > 0) tags.push({ text: label + list.join('/'), color });
  };
  text('品类: ', analysis.category, 'blue');
  text('材质: ', analysis.material, 'cyan');
  text('工艺: ', analysis.surfaceTechnique, 'lime');
  text('形状: ', analysis.shapeLanguage, 'geekblue');
  text('人群: ', analysis.targetAudience, 'purple');
  text('价格: ', analysis.priceRange, 'gold');
  items('主色: ', analysis.colors, Infinity, 'green');
  items('视觉: ', analysis.visualKeywords, 3, 'volcano');
  items('风格: ', analysis.suitableStyles, 2, 'magenta');
  items('⚠ 风险: ', analysis.riskElements, 2, 'red');
  return tags;
}
