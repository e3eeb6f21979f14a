// Prompt improvement, creative expansion and the advertising-word check.
import { apiClient } from './apiClient';

export interface OptimizePromptBody {
  prompt: string;
  output_language?: string;
  model?: string | number;
}

export interface CreativeExpandBody {
  prompt: string;
  model_id?: string | number;
  model?: string | number;
  style_guidance?: string;
  output_language?: string;
}

export function optimizePrompt(
  body: OptimizePromptBody,
): Promise<{ success: boolean; optimized_prompt?: string }> {
  return apiClient.post('/prompts/optimize', body);
}

/** Starts a creative expansion; the caller waits for the returned task. */
export function creativeExpand(body: CreativeExpandBody): Promise<{ task_id: number | string }> {
  return apiClient.post('/prompts/creative-expand', body);
}

export const FORBIDDEN_WORDS: readonly string[] = Object.freeze([
  '第一',
  '顶级',
  '极品',
  '国家级',
  '最高级',
  '最佳',
  '最优',
  '独家',
  '唯一',
  '首发',
  '全网',
  '销量第一',
  '遥遥领先',
  '全网最低价',
  '宇宙第一',
  '世界领先',
  '国际级',
  '假一赔十',
  '假一罚十',
  '正品保证',
  '100%正品',
  '绝对正品',
  '官方授权',
  '授权店铺',
  '稳赚',
  '无风险',
  '高回报',
  '百分百赚',
  '翻倍',
  '财富自由',
  '功效',
  '保健',
  '医疗',
  '治疗',
  '药品',
  '免疫',
  '考证',
  '报名',
  '升学',
  '名校',
  '国家机关',
  '政府',
  '军队',
  '警察',
  '法院',
  '专利',
  '保密',
  '绝密',
  '专利技术',
  '行业领先',
]);

export interface ForbiddenWordsResult {
  hasViolations: boolean;
  violations: string[];
  checkedWords: number;
}

/** The listed advertising words contained in the text, in list order; never blocks by itself. */
export function checkForbiddenWords(text: string | null | undefined): ForbiddenWordsResult {
  if (!text) return { hasViolations: false, violations: [], checkedWords: 0 };
  const lower = text.toLowerCase();
  const violations = FORBIDDEN_WORDS.filter((w) => lower.includes(w.toLowerCase()));
  return { hasViolations: violations.length > 0, violations, checkedWords: FORBIDDEN_WORDS.length };
}
