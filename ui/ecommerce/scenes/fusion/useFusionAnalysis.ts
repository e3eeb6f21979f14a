// The fusion analysis: submitted, bound to the task sync (also when it is still out from an earlier visit),
// and its answer read into the analysis, the controls and the prompt box.
import type { useFusionState } from './useFusionState';
import type { useFusionResults } from './useFusionResults';
import { pendingAnalysis, isMode } from './fusionStart';
import { useCallback, useEffect } from 'react';
import { submitFusionAnalysis } from './api';
import {
  buildFusionAnalysisRequest,
  defaultControlsForMode,
  formatAnalysisSection,
  mergeControls,
  modeLabel,
  readFusionAnalysis,
  withoutStructuredTail,
  type FusionMode,
} from './fusionPrompts';
import { errorMessageText } from '@core/service/errors';

export function useFusionAnalysis(
  p: ReturnType<typeof useFusionState> & ReturnType<typeof useFusionResults>,
) {
  const {
    message,
    languageModel,
    latest,
    productImages,
    backgroundImages,
    analysisResult,
    setAnalysisResult,
    structuredData,
    setStructuredData,
    mode,
    setMode,
    setControls,
    prompt,
    setPrompt,
    setActiveSection,
    setSectionText,
    setAnalyzing,
    setLastError,
    bind,
  } = p;
  // Analysis.
  const applyAnalysis = useCallback(
    (text: string) => {
      setAnalyzing(false);
      if (!text.trim()) {
        message.warning('分析无结果');
        return;
      }
      setAnalysisResult(text);
      const analysis = readFusionAnalysis(text);
      if (analysis) {
        setStructuredData(analysis);
        setControls((c) => mergeControls(c, analysis.fusionControls));
        const suggested = analysis.fusionPlan.recommendMode;
        if (isMode(suggested) && suggested !== latest.current.mode) {
          message.info('分析建议模式: ' + modeLabel(suggested) + '。当前可点击 Segmented 切换。');
        }
        setActiveSection('overview');
        setSectionText(formatAnalysisSection('overview', analysis));
        message.success('商品融合分析完成，12 项参数已自动预填');
      } else {
        setPrompt(withoutStructuredTail(text) || '分析已完成,可在提示词框查看结果。');
        message.success('商品融合分析完成');
      }
    },
    // The setters and the ref are the state hook's own: the same on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [message],
  );

  const bindAnalysis = useCallback(
    (taskId: number | string) =>
      bind(taskId, {
        taskNo: 'ANA-' + taskId,
        taskType: 'image_analysis',
        onSuccess: (running) => {
          pendingAnalysis.id = null;
          const data = running.resultData;
          applyAnalysis(String(data?.analysis ?? data?.imageUrls?.[0] ?? ''));
        },
        onFail: (running) => {
          pendingAnalysis.id = null;
          setAnalyzing(false);
          const text = running.errorMessage || '分析失败';
          setLastError(text);
          message.error(text);
        },
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [bind, applyAnalysis, message],
  );

  useEffect(() => {
    if (pendingAnalysis.id !== null) bindAnalysis(pendingAnalysis.id);
  }, [bindAnalysis]);

  const analyze = async () => {
    if (productImages.length === 0) {
      message.warning('请先上传商品图片');
      return;
    }
    const text = prompt.trim();
    const userText = !structuredData && text.length >= 1 && text.length <= 200 ? text : '';
    setAnalyzing(true);
    setLastError('');
    try {
      const taskId = await submitFusionAnalysis({
        prompt: buildFusionAnalysisRequest(productImages.length, backgroundImages.length, userText),
        model: languageModel,
        images: [...productImages, ...backgroundImages],
        mode,
      });
      pendingAnalysis.id = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      setAnalyzing(false);
      const text = errorMessageText(e, '分析异常');
      setLastError(text);
      message.error(text);
    }
  };

  const clearAnalysis = () => {
    setAnalysisResult('');
    setStructuredData(null);
    setSectionText('');
    setControls(defaultControlsForMode(mode));
    setPrompt('');
    setLastError('');
  };

  const changeMode = (next: FusionMode) => {
    setMode(next);
    if (!analysisResult) setControls(defaultControlsForMode(next));
  };
  return { applyAnalysis, bindAnalysis, analyze, clearAnalysis, changeMode };
}
