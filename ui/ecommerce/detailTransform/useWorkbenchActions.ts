// What the workbench does with its page object: the prompt editor of the chosen reference page, the
// settings of a run, the analysis, generation, drawing a page again, saving again, clearing and the
// reference pages sent in from the gallery.
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { errorMessageText } from '@core/service/errors';
import { sessionStore } from '@core/session/storage';
import { clearPagePersistence } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import { FONT_STRATEGIES } from '../sets/styleTables';
import { useDraft } from '../sets/kit/hooks';
import { isInsufficientPoints } from '../sets/kit/SetDialogs';
import type { SetPositionTask } from '../sets/setEngine';
import {
  categoryOf,
  extractJsonObject,
  fontStrategyOfCategory,
  normalizeSetAnalysis,
  withFacts,
} from './analysis';
import { runAnalysisPasses } from './analysisPasses';
import type { DetailSetConfig } from './config';
import { pagePrefix } from './detailEngine';
import {
  buildPageMetadata,
  buildSetHeader,
  computeDrawingSize,
  pageNumberOf,
  prepareSetPage,
  quickReplaceMode,
  runPromptMode,
  sendableImage,
  type DetailRunSettings,
  type PromptMode,
} from './generation';
import { buildCurrentPageAnalysisText, buildReadableAnalysis, pageLabelOf, setEditedPageText } from './texts';
import { MAX_REFERENCES, useNaturalSizes, type WorkbenchPage } from './workbenchPage';

/** The prompt editor: the chosen page's structured text once analysed, else the prompt. */
function usePromptEditor(page: WorkbenchPage, config: DetailSetConfig) {
  const { analysisJson, setAnalysisJson } = page.own;
  const pageCount = Math.max(
    page.secondImages.length,
    analysisJson ? (normalizeSetAnalysis(analysisJson, 0)?.pages.length ?? 0) : 0,
  );
  const pageNo = pageNumberOf(page.activeKey);
  const structured = !!analysisJson;
  const boxValue = structured
    ? buildCurrentPageAnalysisText(analysisJson, pageNo, pageCount, page.productImages.length, config.mode)
    : page.prompt;
  const draft = useDraft(boxValue, (t) => {
    if (structured) setAnalysisJson((a) => setEditedPageText(a, pageNo, pageCount, t));
    else page.setPrompt(t);
  });
  const pageOptions =
    structured || page.analysisResult
      ? Array.from({ length: Math.max(1, pageCount) }, (_, k) => ({
          value: `page-${k + 1}`,
          label: pageLabelOf(analysisJson, k),
        }))
      : [{ value: 'none', label: '请先点击' + config.analysisButtonText, disabled: true }];
  return { draft, structured, pageOptions, quick: quickReplaceMode(config, draft.draft) };
}

export function useWorkbenchActions(page: WorkbenchPage, config: DetailSetConfig) {
  const { engine } = page;
  const { drawModel, llmModel } = page.models;
  const own = page.own;
  const referenceImages = page.secondImages;

  const referenceSizes = useNaturalSizes(referenceImages);
  const firstSize = computeDrawingSize(referenceSizes[0] ?? null, page.aspectRatio, page.resolution);
  const generateCost = useCostEstimate(config.taskSource, {
    drawingModelId: drawModel,
    count: Math.max(1, referenceImages.length),
    width: firstSize.width,
    height: firstSize.height,
    resolution: page.resolution,
  });
  const editor = usePromptEditor(page, config);
  const { draft, structured } = editor;

  const settings = (): DetailRunSettings => ({
    config,
    storeName: page.storeName,
    productImages: page.productImages,
    referenceImages,
    referenceSizes,
    analysis: own.analysisJson,
    prompt: page.prompt,
    aspectRatio: page.aspectRatio,
    resolution: page.resolution,
    outputLanguage: page.outputLanguage,
    fontStrategy: page.fontStrategy,
    drawingModel: drawModel,
    languageModel: llmModel,
  });
  const titleParts = (mode: PromptMode) => ({
    feature: config.mode === 'replace' ? '替换' : '复刻',
    storeName: page.storeName,
    platformOrMode: mode.replace(/\//g, '_'),
    setName: config.setTitle,
  });
  const metadataOf =
    (s: DetailRunSettings, mode: PromptMode) =>
    (p: { positionId: string; positionLabel: string }, ctx: { groupId: string; prompt: string }) =>
      buildPageMetadata(s, { ...p, groupId: ctx.groupId, prompt: ctx.prompt, promptMode: mode });

  const analyze = async () => {
    const { productImages, outputLanguage } = page;
    if (productImages.length === 0) return void showToast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return void showToast('warning', '请先上传' + config.referenceLabel);
    draft.flush();
    page.setAnalyzing(true);
    page.setError('');
    try {
      const products = await Promise.all(productImages.map(sendableImage));
      const references = await Promise.all(referenceImages.map(sendableImage));
      const { facts, answer } = await runAnalysisPasses({
        config,
        products,
        references,
        llmModel,
        outputLanguage,
        prompt: page.prompt,
      });
      const found = extractJsonObject(answer);
      const json = found ? withFacts(found, facts) : null;
      const readable = buildReadableAnalysis(answer, references.length);
      own.setAnalysisRaw(answer);
      own.setAnalysisJson(json);
      page.setAnalysisResult(readable);
      page.setPrompt(readable);
      draft.reset(
        json
          ? buildCurrentPageAnalysisText(json, 1, references.length, products.length, config.mode)
          : readable,
      );
      const category = categoryOf(json ?? { product: facts }, references.length);
      const font = fontStrategyOfCategory(category);
      if (font && FONT_STRATEGIES[font]) {
        page.setFontStrategy(font);
        showToast('info', `已根据品类「${category}」自动设置字体策略：${FONT_STRATEGIES[font].mood}`);
      }
      engine.board.set({
        tasks: references.map((_, k) => ({
          positionId: `page-${k + 1}`,
          positionLabel: pageLabelOf(json, k),
          taskId: '',
          status: 'idle' as const,
          versions: [],
          currentVersion: 0,
          prompt: '',
        })),
      });
      page.setActiveKey('page-1');
      const pages = json ? (normalizeSetAnalysis(json, 0)?.pages.length ?? 0) : 0;
      if (json && pages < references.length)
        showToast(
          'warning',
          `图片分析返回 ${pages} 页，少于参考图 ${references.length} 张；缺失页将使用当前摘要兜底，建议重新分析`,
        );
      if (!json)
        showToast(
          'warning',
          '图片分析结果不是有效结构化 JSON，已保留内部原始结果，但提示词框不会写入 JSON 原文',
        );
      showToast(
        'success',
        `${config.analyzeSuccessVerb}完成，已识别 ${references.length} 张${config.referenceLabel}`,
      );
    } catch (e) {
      const message = errorMessageText(e, '分析异常', { detail: 'any', strings: false });
      page.setError(message);
      if (isInsufficientPoints(message)) page.setPointsOpen(true);
      showToast('error', errorMessageText(e, '分析失败', { detail: 'any', strings: false }));
    } finally {
      page.setAnalyzing(false);
    }
  };

  const clearAnalysis = () => {
    page.setAnalysisResult('');
    own.setAnalysisRaw('');
    own.setAnalysisJson(null);
    page.setPrompt('');
    draft.reset('');
    page.setError('');
  };

  const generate = async () => {
    if (page.productImages.length === 0) return void showToast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return void showToast('warning', '请先上传' + config.referenceLabel);
    draft.flush();
    const promptNow = structured ? page.prompt : draft.draft;
    if (!quickReplaceMode(config, promptNow) && !page.analysisResult && !promptNow.trim())
      return void showToast('warning', config.analyzeRequiredMessage);
    page.changeUrls(null);
    page.setError('');
    const s = { ...settings(), prompt: promptNow };
    const mode = runPromptMode(config, promptNow);
    showToast('info', `开始并发提交 ${referenceImages.length} 张详情页`);
    await engine.generate({
      rootPath: page.rootPath,
      storeName: page.storeName,
      positions: referenceImages.map((_, k) => ({
        positionId: `page-${k + 1}`,
        positionLabel: pageLabelOf(own.analysisJson, k),
      })),
      titleParts: titleParts(mode),
      header: buildSetHeader(s, mode),
      submission: async (p) => (await prepareSetPage(s, p)).input,
      metadata: metadataOf(s, mode),
    });
    page.persist();
  };

  const regenerate = async (task: SetPositionTask, edited?: string) => {
    if (!drawModel) return void showToast('warning', '请选择绘图模型');
    const s = settings();
    const mode = runPromptMode(config, page.prompt);
    await engine.regenerate({
      rootPath: page.rootPath,
      storeName: page.storeName,
      positionId: task.positionId,
      position: { positionId: task.positionId, positionLabel: task.positionLabel },
      titleParts: titleParts(mode),
      header: buildSetHeader(s, mode),
      submission: async () => (await prepareSetPage(s, task, edited?.trim() || undefined)).input,
      metadata: metadataOf(s, mode),
    });
    const after = engine.board.get().tasks.find((t) => t.positionId === task.positionId);
    if (after?.status === 'failed' && isInsufficientPoints(after.error ?? '')) page.setPointsOpen(true);
  };

  const saveToWorks = () => {
    const s = settings();
    const mode = runPromptMode(config, page.prompt);
    const { fontStrategy: _font, ...header } = buildSetHeader(s, mode);
    return engine.saveToWorks({
      rootPath: page.rootPath,
      storeName: page.storeName,
      titleParts: titleParts(mode),
      header,
      metadata: (task, ctx) => {
        const { fontStrategy: _f, ...m } = buildPageMetadata(s, {
          positionId: task.positionId,
          positionLabel: task.positionLabel,
          groupId: ctx.groupId,
          prompt: ctx.prompt,
          promptMode: mode,
        }) as Record<string, unknown>;
        return m;
      },
    });
  };

  const emptyAll = () => {
    page.setProductImages([]);
    page.setSecondImages([]);
    clearAnalysis();
    page.changeUrls(null);
    engine.board.set({ tasks: [], groupId: null, title: undefined });
    page.setFontStrategy('modern-business');
    page.setActiveKey('page-1');
  };
  const clearAll = () => {
    emptyAll();
    sessionStore.remove(config.sessionTaskKey);
    sessionStore.remove(config.sessionParamKey);
  };
  const fullReset = () => {
    emptyAll();
    page.setAspectRatio('1:1');
    page.setResolution('1k');
    page.setOutputLanguage('zh-CN');
    page.history.reset();
    page.setHelpOpen(false);
    // This page's keys only: other pages and the running-task list are left alone.
    clearPagePersistence({ sessionPrefixes: [pagePrefix(config)] });
    showToast('success', '页面已重置');
  };
  const clearTasks = () => {
    engine.board.set({ tasks: [] });
    page.changeUrls(null);
  };

  const addReferences = (urls: string[]) => {
    const usable = urls.filter(Boolean);
    if (usable.length === 0) return void showToast('warning', '套图内没有可用图片');
    const room = MAX_REFERENCES - referenceImages.length;
    if (room <= 0) return void showToast('warning', `${config.referenceLabel}已满，最多 20 张`);
    const taken = usable.slice(0, room);
    page.setSecondImages((l) => [...l, ...taken]);
    showToast('success', `已按顺序添加 ${taken.length} 张到${config.referenceLabel}`);
  };

  const cardRatio = (task: SetPositionTask) => {
    const size = referenceSizes[pageNumberOf(task.positionId) - 1];
    if (page.aspectRatio === 'auto') return size ? `${size.width}:${size.height}` : '3:4';
    return page.aspectRatio;
  };

  const canGenerate =
    page.productImages.length > 0 &&
    referenceImages.length > 0 &&
    (editor.quick || !!page.analysisResult || !!draft.draft.trim());

  return {
    ...editor,
    generateCost,
    canGenerate,
    analyze,
    clearAnalysis,
    generate,
    regenerate,
    saveToWorks,
    clearAll,
    fullReset,
    clearTasks,
    addReferences,
    cardRatio,
  };
}

export type WorkbenchActions = ReturnType<typeof useWorkbenchActions>;
