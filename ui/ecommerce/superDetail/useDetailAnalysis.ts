// The super detail page's analysis: the analysis templates and the drawer's active choice, one analysis of
// the pictures that fills the form and writes a brief per direction, clearing it, and editing the active
// direction's brief.
import { useEffect, useState } from 'react';
import { errorMessageText } from '@core/service/errors';
import { looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import type { FeatureTemplate } from '@kit/drawing/templateStore';
import { DEFAULT_SUPPLEMENT } from './analysis';
import {
  SUPER_DETAIL_ANALYST_PROMPT,
  buildAnalysisUserPrompt,
  formUpdateFromAnalysis,
} from './analysisRequest';
import { emptyBrief, parseSuperAnalysis } from './analysisReading';
import { parseDirectionEdit } from './briefText';
import { analysisAnswer } from './api';
import type { SuperDetailParams } from './params';
import { applyDrawerTemplate, chosenContent, loadAnalysisTemplates } from './analysisTemplates';
import type { DetailPageState, useDetailState } from './useDetailState';

/** The analysis templates, with the one chosen at mount or by the drawer. */
function useAnalysisTemplates(initialId: string | null, setTemplateId: (id: string | null) => void) {
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  useEffect(() => {
    let alive = true;
    void loadAnalysisTemplates(initialId).then((r) => {
      if (!alive) return;
      setTemplates(r.list);
      setTemplateId(r.chosen);
    });
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the setter is the page's state setter
  }, [initialId]);
  const onDrawerActive = (functionKey: string, _option: string, prompt: string, negative: string) => {
    const r = applyDrawerTemplate(templates, functionKey, prompt, negative);
    setTemplates(r.list);
    setTemplateId(r.chosen);
  };
  return { templates, onDrawerActive };
}

export function useDetailAnalysis(
  state: ReturnType<typeof useDetailState>,
  o: { form: SuperDetailParams; filled: string[]; llmOptions: { value: string }[]; activeKey: string },
) {
  const { form, filled, llmOptions, activeKey } = o;
  const { brand, analysis, activeStored, templateId, patchForm } = state;
  const [analyzing, setAnalyzing] = useState(false);
  const { templates, onDrawerActive } = useAnalysisTemplates(state.init.templateId, state.setTemplateId);

  const run = async () => {
    if (filled.length === 0) return void showToast('warning', '请先上传商品图');
    if (form.userPrompt.length > 1000 || looksLikeStructuredAnalysis(form.userPrompt))
      showToast('info', '已忽略非用户提示词或长度超1000字的内容');
    const supplement = chosenContent(templates, templateId) || form.userPrompt || DEFAULT_SUPPLEMENT;
    setAnalyzing(true);
    try {
      const answer = await analysisAnswer({
        prompt: buildAnalysisUserPrompt(form, filled.length, brand ? 1 : 0, supplement),
        model: form.languageModel || llmOptions[0]?.value,
        images: [...filled, ...(brand ? [brand] : [])],
        extra: { output_language: form.language, system_prompt: SUPER_DETAIL_ANALYST_PROMPT },
      });
      state.setAnalysisText(answer);
      if (!answer) throw new Error('AI 分析无返回结果');
      const parsed = parseSuperAnalysis(answer);
      if (!parsed) {
        state.setAnalysis(null);
        patchForm({ userPrompt: answer });
        showToast('warning', 'AI 分析完成，但结构化解析失败，已写入原始文本');
        return;
      }
      state.setAnalysis(parsed);
      const { patch, labels } = formUpdateFromAnalysis(parsed);
      patchForm(patch);
      if (!form.structure.includes(activeStored)) state.setActiveKey(form.structure[0] ?? 'kv');
      showToast('success', 'AI 分析完成，已应用：' + labels.join('、'));
    } catch (e) {
      showToast('error', errorMessageText(e, 'AI 分析失败', { detail: 'any', strings: false }));
    } finally {
      setAnalyzing(false);
    }
  };
  const clear = () => {
    state.setAnalysisText('');
    state.setAnalysis(null);
    patchForm({ userPrompt: '' });
  };
  // An edited brief is stored at once.
  const onBriefEdit = (text: string) => {
    if (!analysis) return;
    const old = analysis.directions[activeKey] ?? emptyBrief(activeKey);
    const next = {
      ...analysis,
      directions: { ...analysis.directions, [activeKey]: parseDirectionEdit(text, old) },
    };
    state.setAnalysis(next);
    state.writeFull({ ...state.pageState, analysis: next } satisfies DetailPageState);
  };

  return { analyzing, setAnalyzing, templates, onDrawerActive, run, clear, onBriefEdit };
}
