// The workbench's two analysis requests: the product facts of the product photos, then the reference pages
// read with those facts; each waits for its task's answer.
import { showToast } from '@core/tasks/taskToast';
import { awaitAnalysis, submitImageAnalysis } from '../sets/kit/pageHelpers';
import {
  PRODUCT_FACTS_SYSTEM_PROMPT,
  buildReferencePassPrompt,
  extractJsonObject,
  productPassPrompt,
  type Json,
} from './analysis';
import type { DetailSetConfig } from './config';

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** The facts of the products and the answer of the reference pass; throws the texts a seller sees. */
export async function runAnalysisPasses(o: {
  config: DetailSetConfig;
  products: string[];
  references: string[];
  llmModel: string;
  outputLanguage: string;
  prompt: string;
}): Promise<{ facts: Json; answer: string }> {
  const { config, products, references, llmModel, outputLanguage } = o;
  showToast('info', '正在分析商品信息...');
  const first = await submitImageAnalysis({
    prompt: productPassPrompt(products.length),
    model: llmModel,
    images: products,
    extra: { system_prompt: PRODUCT_FACTS_SYSTEM_PROMPT, output_language: outputLanguage },
  });
  const r1 = await awaitAnalysis(first, 120000);
  if (!r1.success) throw new Error('商品分析失败: ' + (r1.error || '无返回'));
  const facts = extractJsonObject(typeof r1.resultText === 'string' ? r1.resultText : '');
  if (!facts) throw new Error('商品分析未返回有效结构化结果，请检查语言模型能否正确输出JSON');
  showToast('info', '正在分析参考详情页...');
  const second = await submitImageAnalysis({
    prompt: buildReferencePassPrompt(references.length, outputLanguage, o.prompt, config.mode, facts),
    model: llmModel,
    images: references,
    extra: {
      system_prompt: config.analysisSystemPrompt,
      output_language: outputLanguage,
      product_image_count: 0,
      reference_detail_image_count: references.length,
    },
  });
  const r2 = await awaitAnalysis(second, 180000);
  if (!r2.success) throw new Error(r2.error || '分析失败');
  return { facts, answer: text(r2.resultText) || text(r2.imageUrls?.[0]) };
}
