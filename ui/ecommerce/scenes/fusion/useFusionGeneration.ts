// The fusion runs: prices, the prompt of now, one submission per position of a new set (with its manifest
// header and run record) and the regeneration of one position.
import type { useFusionState } from './useFusionState';
import type { useFusionResults } from './useFusionResults';
import type { useFusionAnalysis } from './useFusionAnalysis';
import { useRef } from 'react';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { submitFusionPosition } from './api';
import { buildSetTitleBase, formatSeqNo, nextSetSequence, type SetSlot } from '@media/galleryNaming';
import { useModelSizeOptions } from '@kit/controls';
import { useAnalysisCost, useDrawingPixels } from '@kit/taskList/usePageModels';
import { resolveModelSize, toSubmitSize } from '@kit/drawing';
import {
  buildFusionPrompt,
  fusionSetName,
  fusionPositions,
  modeLabel,
  positionCount,
  withoutStructuredTail,
} from './fusionPrompts';
import {
  FALLBACK_ROOT,
  FUSION_CATEGORY,
  FUSION_FOLDER,
  FUSION_TASK_TYPE,
  SUBMIT_TASK_TYPE,
  buildManifestHeader,
  findRun,
  fusionGroupId,
  registerSlot,
  saveRun,
  updateRunPosition,
  useFusionStore,
  type FusionRun,
  type FusionTask,
} from './fusionState';

export function useFusionGeneration(
  p: ReturnType<typeof useFusionState> &
    ReturnType<typeof useFusionResults> &
    ReturnType<typeof useFusionAnalysis>,
) {
  const {
    message,
    root,
    storeName,
    taskTypes,
    languageModel,
    drawingModel,
    resolution,
    writePageState,
    productImages,
    backgroundImages,
    analysisResult,
    mode,
    controls,
    prompt,
    sceneTheme,
    quantity,
    aspectRatio,
    setLastError,
  } = p;
  // Costs.
  const count = positionCount(backgroundImages.length, quantity);
  const size = useDrawingPixels(drawingModel, aspectRatio, resolution);
  // The submissions go out as main_poster: without a fusion task type of its own the service prices them so.
  const hasFusionType = taskTypes.some((t) => (t.task_id ?? t.taskId) === FUSION_TASK_TYPE);
  const generateCost = useCostEstimate(hasFusionType ? FUSION_TASK_TYPE : SUBMIT_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count,
    width: size.width,
    height: size.height,
    resolution,
  });
  const analysisCost = useAnalysisCost(languageModel);
  const sizeOptions = useModelSizeOptions(drawingModel);

  // Generation.
  const submitPosition = async (
    text: string,
    pos: { positionId: string; positionLabel: string },
    ratio: string,
    withNegative: boolean,
    set?: { groupId?: string; saveRoot: string },
  ): Promise<number | string | undefined> => {
    try {
      return await submitFusionPosition({
        text,
        pos,
        ratio,
        withNegative,
        saveRoot: set?.saveRoot || root || FALLBACK_ROOT,
        setId: set?.groupId,
        storeName,
        drawingModel,
        mode,
        resolution,
        productImages,
        backgroundImages,
      });
    } catch (e) {
      console.warn('[融合] 提交失败:', e);
      return undefined;
    }
  };

  const productFacts = () => prompt.trim() || withoutStructuredTail(analysisResult);
  const effectiveRatio = () => {
    const choice = { ratio: aspectRatio, resolution };
    return toSubmitSize(choice, resolveModelSize(drawingModel, choice)).aspectRatio ?? aspectRatio;
  };
  const promptNow = () =>
    buildFusionPrompt({
      mode,
      productAnalysis: productFacts(),
      controls,
      theme: sceneTheme,
      quantity,
      productRefCount: productImages.length,
      bgRefCount: mode === 'pure_ai' ? 0 : backgroundImages.length,
    });

  // Whether a run's submissions are going out: a second press meanwhile starts nothing (it would pay for
  // the set twice, and the later run's list would take the place of the earlier one's).
  const submitting = useRef(false);

  const generate = async () => {
    if (submitting.current) return;
    if (productImages.length === 0) return void message.warning('请先上传商品图片');
    if (!analysisResult) return void message.warning('请先执行商品融合分析');
    if (mode !== 'pure_ai' && backgroundImages.length === 0) {
      return void message.warning('模式「' + modeLabel(mode) + '」需要至少 1 张背景图,或切换到「纯AI场景」');
    }
    submitting.current = true;
    try {
      await generateRun();
    } finally {
      submitting.current = false;
    }
  };

  const generateRun = async () => {
    const groupId = fusionGroupId();
    useFusionStore.getState().setTasks([]);
    setLastError('');
    const positions = fusionPositions(mode, count);
    const ratio = effectiveRatio();
    const saveRoot = root || FALLBACK_ROOT;
    const setName = fusionSetName(analysisResult, mode);
    const base = buildSetTitleBase({
      feature: '智能融图',
      storeName,
      setName,
      structureLabel: modeLabel(mode),
    });
    const setTitle =
      base + '-' + formatSeqNo(await nextSetSequence(saveRoot, FUSION_FOLDER, FUSION_CATEGORY, base));
    const text = promptNow();
    const ids = await Promise.all(
      positions.map((p) => submitPosition(text, p, ratio, true, { groupId, saveRoot })),
    );
    const list: FusionTask[] = positions.map((p, i) => ({
      positionId: p.positionId,
      positionLabel: p.positionLabel,
      taskId: ids[i],
      status: ids[i] !== undefined ? 'queued' : 'failed',
      error: ids[i] !== undefined ? undefined : '提交失败',
      versions: [],
      currentVersion: 0,
      prompt: text,
      groupId,
      setTitle,
    }));
    const slots: SetSlot[] = positions.map((p, i) => ({
      positionId: p.positionId,
      positionLabel: p.positionLabel,
      fileName: '',
      prompt: text,
      imageSeq: p.imageSeq,
      setTitle,
      taskId: ids[i],
      status: ids[i] !== undefined ? 'queued' : 'failed',
      ...(ids[i] !== undefined ? {} : { error: '提交失败' }),
    }));
    const header = buildManifestHeader({
      groupId,
      title: setTitle,
      storeName,
      mode,
      sceneTheme,
      quantity,
      aspectRatio: ratio,
      resolution,
      model: drawingModel,
      productImageCount: productImages.length,
      backgroundImageCount: backgroundImages.length,
      fusionControls: controls,
      slots,
    });
    const run: FusionRun = {
      groupId,
      setTitle,
      saveRoot,
      storeName,
      header,
      aspectRatio: ratio,
      resolution,
      model: drawingModel,
      mode,
      positions: positions
        .map((p, i) => ({ ...p, taskId: ids[i], prompt: text }))
        .filter((p) => p.taskId !== undefined),
    };
    if (run.positions.length > 0) saveRun(run);
    useFusionStore.getState().setTasks(list);
    writePageState.current();
    message.success('已提交 ' + ids.filter((id) => id !== undefined).length + ' 张,结果到达后自动显示');
    await registerSlot(saveRoot, groupId, header, undefined).catch((e) =>
      console.warn('[融合] 初始化套图 JSON 失败:', e),
    );
  };

  const regenerate = async (task: FusionTask, edited?: string) => {
    message.info(edited ? '正在以新提示词重新生成...' : '正在重新生成...');
    const text = edited ?? promptNow();
    const taskId = await submitPosition(text, task, effectiveRatio(), !edited, {
      groupId: task.groupId && findRun(task.groupId) ? task.groupId : undefined,
      saveRoot: findRun(task.groupId)?.saveRoot || root || FALLBACK_ROOT,
    });
    if (taskId === undefined) {
      message.error(edited ? '编辑重生成异常' : '重生成异常');
      return;
    }
    useFusionStore
      .getState()
      .updateTask(task.positionId, { status: 'running', taskId, prompt: text, error: undefined });
    if (task.groupId && findRun(task.groupId)) {
      updateRunPosition(task.groupId, task.positionId, {
        taskId,
        prompt: text,
        positionLabel: task.positionLabel,
      });
    }
  };
  return {
    count,
    size,
    hasFusionType,
    generateCost,
    analysisCost,
    sizeOptions,
    submitPosition,
    productFacts,
    effectiveRatio,
    promptNow,
    generate,
    regenerate,
  };
}
