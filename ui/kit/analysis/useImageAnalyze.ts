// Product-photo analysis for a page: one image-analysis task with the structured instruction, waited for,
// and its answer read into an ImageAnalysisResult.
import { useCallback, useState } from 'react';
import { canonicalModelName } from '@core/catalogue/models-config';
import { pollTask } from '@core/tasks/pollTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { DEFAULT_IMAGE_ANALYSIS_PROMPT, parseImageAnalysis, type ImageAnalysisResult } from './imageAnalysis';

export interface AnalysisOptions {
  images?: string[];
  imageBase64?: string;
  imageUrl?: string;
  prompt?: string;
  model?: string | number;
  systemPrompt?: string;
}

export const ANALYSIS_FAILED_TEXT = '图片分析失败';
export const EMPTY_ANALYSIS_TEXT = '分析结果为空';
export const ANALYSIS_SOFT_LIMIT_MS = 120000;
export const ANALYSIS_POLL_INTERVAL_MS = 3000;

function analysisImages(options: AnalysisOptions): string[] {
  const listed = (options.images ?? []).map((s) => (typeof s === 'string' ? s.trim() : '')).filter(Boolean);
  if (listed.length > 0) return listed;
  const single = options.imageBase64 || options.imageUrl;
  return single ? [single] : [];
}

/** Submits the analysis, waits for it and reads the answer; fails with the poll's error or the texts above. */
export async function analyzeImage(options: AnalysisOptions = {}): Promise<ImageAnalysisResult> {
  const hasModel = options.model !== undefined && options.model !== null && options.model !== '';
  const images = analysisImages(options);
  const { taskId } = await submitTask({
    taskType: 'image_analysis',
    prompt: options.prompt || DEFAULT_IMAGE_ANALYSIS_PROMPT,
    model: hasModel ? canonicalModelName(options.model) : undefined,
    images: images.length > 0 ? images : undefined,
    extra: { system_prompt: options.systemPrompt, output_language: 'zh' },
  });
  const poll = await pollTask(taskId, {
    timeoutMs: ANALYSIS_SOFT_LIMIT_MS,
    intervalMs: ANALYSIS_POLL_INTERVAL_MS,
  });
  if (!poll.success) throw new Error(poll.error || ANALYSIS_FAILED_TEXT);
  const answer = poll.resultText ?? poll.imageUrls?.[0] ?? '';
  if (!answer.trim()) throw new Error(EMPTY_ANALYSIS_TEXT);
  return parseImageAnalysis(answer);
}

export interface ImageAnalyzeApi {
  analyze(options?: AnalysisOptions): Promise<ImageAnalysisResult>;
  result: ImageAnalysisResult | null;
  loading: boolean;
  error: string | null;
  reset(): void;
}

export function useImageAnalyze(): ImageAnalyzeApi {
  const [result, setResult] = useState<ImageAnalysisResult | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const analyze = useCallback(async (options: AnalysisOptions = {}) => {
    setLoading(true);
    setError(null);
    try {
      const parsed = await analyzeImage(options);
      setResult(parsed);
      return parsed;
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      throw e;
    } finally {
      setLoading(false);
    }
  }, []);

  const reset = useCallback(() => {
    setResult(null);
    setError(null);
  }, []);

  return { analyze, result, loading, error, reset };
}
