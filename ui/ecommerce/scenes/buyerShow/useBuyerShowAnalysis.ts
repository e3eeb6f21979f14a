// The buyer-show page's analysis: the pictures analysed into the text the prompts carry, and that text as
// it is typed (taken in half a second after the last key, or when the box is left).
import { useEffect, useRef, useState } from 'react';
import { errorMessageText } from '@core/service/errors';
import { looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { useImageAnalyze } from '@kit/analysis';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import {
  BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
  buildBuyerShowAnalysisRequest,
  formatBuyerShowAnalysis,
} from './buyerShowPrompts';

export function useBuyerShowAnalysis(
  productImages: string[],
  referenceImages: string[],
  languageModel: string,
) {
  const analyzer = useImageAnalyze();
  const [analysisText, setAnalysisText] = useState('');
  const [analysisDraft, setAnalysisDraft] = useState('');
  const analysisTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (analysisTimer.current && clearTimeout(analysisTimer.current)), []);
  const analyze = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图');
    if (analysisDraft && looksLikeStructuredAnalysis(analysisDraft)) {
      message.info('已忽略非用户提示词或长度超1000字的内容');
    }
    try {
      const result = await analyzer.analyze({
        images: [...productImages, ...referenceImages],
        model: languageModel || undefined,
        prompt: buildBuyerShowAnalysisRequest(productImages.length, referenceImages.length),
        systemPrompt: BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
      });
      const text = formatBuyerShowAnalysis(result) || result.raw;
      setAnalysisText(text);
      setAnalysisDraft(text);
      message.success('商品分析完成');
    } catch (e) {
      console.warn('[买家秀] 商品分析失败:', e);
      message.error(errorMessageText(e, '商品分析失败'));
    }
  };

  const commitAnalysis = (text: string) => {
    if (analysisTimer.current) clearTimeout(analysisTimer.current);
    analysisTimer.current = null;
    setAnalysisText(text);
  };
  /** The analysis as it is typed: taken into the prompts half a second after the last key. */
  const typeAnalysis = (text: string) => {
    setAnalysisDraft(text);
    if (analysisTimer.current) clearTimeout(analysisTimer.current);
    analysisTimer.current = setTimeout(() => commitAnalysis(text), 500);
  };

  return {
    analyzer,
    analysisText,
    setAnalysisText,
    analysisDraft,
    setAnalysisDraft,
    analyze,
    commitAnalysis,
    typeAnalysis,
  };
}
