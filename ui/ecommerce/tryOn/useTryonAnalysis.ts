// The try-on analysis: the product and model pictures with the seller's facts sent for a brief; the brief
// becomes the editable prompt (a plan of fewer scenes than set lowers the scene count). The pending task
// outlives the page: it is bound again when the page comes back, and one stopped elsewhere is let go.
import { useEffect, useRef } from 'react';
import { useTaskCancelledListener } from '@core/tasks/pollTask';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { errorMessageText } from '@core/service/errors';
import { submitTryonAnalysis } from './api';
import { useTryonSession } from './batchSession';
import { USER_FACTS_MAX, effectiveScenes } from './tryonPlan';
import { buildTryonAnalysisPrompt } from './tryonAnalysisPrompt';
import { analysisToPromptText, plannedSceneCount } from './tryonAnalysisReading';
import { useTryonStore } from './tryonState';
import { MODE_LABELS, displayLabel } from './tryonTexts';
import { isBalanceRefusal, type TryonCounts } from './useTryonCounts';
import type { TryonPictures } from './useTryonPictures';
import type { TryonSettings } from './useTryonSettings';

/** Marks of a brief in the prompt box: such a text is an earlier analysis, not the seller's facts. */
const ECHO_MARKERS = [
  '【用户可编辑提示词消费规则】',
  '【商品保真】',
  '【模特场景适配】',
  '【比例锚点】',
  '【创意情景策略】',
];
const ANALYSIS_LEAD =
  '商品图会原样提交给绘图模型，因此本次分析只需给出主要特征索引：品类、版型、主色、面料族、关键结构、五金族，不要穷举细节。';

export function useTryonAnalysis(page: TryonSettings, pictures: TryonPictures, counts: TryonCounts) {
  const { st, set, session, folderOn, languageModel } = page;
  const { products, models } = pictures;
  const { bind } = useGlobalTaskSync();

  const analysisIds = useRef<Array<number | string>>([]);
  useEffect(() => {
    analysisIds.current = session.pendingAnalysisId !== null ? [session.pendingAnalysisId] : [];
  }, [session.pendingAnalysisId]);
  const finishAnalysis = (text: string | undefined, failure?: string) => {
    useTryonSession.getState().set({ pendingAnalysisId: null });
    if (failure !== undefined) {
      set({ analyzing: false });
      message.error(failure || '图片分析失败');
      return;
    }
    if (!text || !text.trim()) {
      set({ analyzing: false });
      message.warning('图片分析未返回文本');
      return;
    }
    const s = useTryonStore.getState();
    const editable = analysisToPromptText(text, s.mode);
    const planned = plannedSceneCount(editable);
    const old = s.sceneCount;
    const follow = planned >= 1 && planned < old;
    set({
      analyzing: false,
      analysisText: editable,
      prompt: editable,
      promptEdited: true,
      ...(follow ? { sceneCount: planned } : {}),
    });
    if (follow)
      message.info(
        '分析仅输出 ' + planned + ' 个创意情景（设定 ' + old + ' 个），已同步为 ' + planned + ' 个',
      );
    else message.success('图片分析完成');
  };
  const bindAnalysis = (id: number | string) =>
    bind(id, {
      taskNo: 'ANA-' + id,
      taskType: 'image_analysis',
      onSuccess: (running) => {
        const d = running.resultData;
        finishAnalysis(d?.analysis || d?.text || d?.imageUrls?.[0] || running.resultUrl);
      },
      onFail: (running) => finishAnalysis(undefined, running.errorMessage || '图片分析失败'),
    });
  useEffect(() => {
    const id = useTryonSession.getState().pendingAnalysisId;
    if (id !== null) bindAnalysis(id);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  useTaskCancelledListener(analysisIds, () => {
    useTryonSession.getState().set({ pendingAnalysisId: null });
    set({ analyzing: false });
    message.warning('图片分析任务已停止，可重新分析');
  });

  const analyze = async () => {
    if (folderOn) return void message.warning('文件夹批量模式为全自动，无需图片分析');
    if (products.length === 0) return void message.warning('请先上传商品图');
    if (counts.check) return void message.warning(counts.check);
    if (st.modelSource !== 'none' && models.length === 0) return void message.warning('请先上传模特图');
    let facts = '';
    const own = st.prompt.trim();
    if (own && !ECHO_MARKERS.some((m) => own.includes(m))) {
      if (own.length <= USER_FACTS_MAX) facts = own;
      else
        message.warning(
          '输入内容 ' +
            own.length +
            ' 字，超过 ' +
            USER_FACTS_MAX +
            ' 字上限，本次不作为「用户补充事实」参与分析',
        );
    }
    const modelCount = st.modelSource === 'none' ? 0 : models.length;
    const sourceLabel = st.modelSource === 'none' ? 'AI 自动生成模特' : (MODE_LABELS[st.mode] ?? '');
    const prompt =
      ANALYSIS_LEAD +
      '\n\n' +
      buildTryonAnalysisPrompt(
        products.length,
        modelCount,
        displayLabel(st.productType),
        sourceLabel,
        effectiveScenes(st),
        facts,
        st.reuseScene,
        st.reusePose,
        st.pairingMode,
      );
    set({ analyzing: true });
    try {
      const taskId = await submitTryonAnalysis({
        prompt,
        model: languageModel,
        images: [
          ...products.map((p) => p.url),
          ...(st.modelSource === 'none' ? [] : models.map((m) => m.url)),
        ],
      });
      useTryonSession.getState().set({ pendingAnalysisId: taskId });
      bindAnalysis(taskId);
    } catch (e) {
      set({ analyzing: false });
      const text = errorMessageText(e) || '图片分析失败';
      if (isBalanceRefusal(text)) counts.openBalance();
      message.error(text);
    }
  };

  return { analyze };
}
