// The detail-set workbench behind "详情页-复刻" and "详情页-替换": product photos and reference pages in, a
// two-pass analysis (or quick replace on the replace page), one drawing per reference page, each saved into
// the configuration's gallery folder with its set file; regeneration, inpainting, history and saving again.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Button, Input, Select, Space, Tooltip } from 'antd';
import { DeleteOutlined } from '@ant-design/icons';
import { getModelOptions, getModelsByCapability, isOneKOnlyModel } from '@core/catalogue/models-config';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { clearPagePersistence, consumeReloadFlag } from '@core/shop/usePageMemory';
import { pollTask } from '@core/tasks/pollTask';
import { showToast } from '@core/tasks/taskToast';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { useModelSizeOptions } from '@kit/controls/sizeOptions';
import { FONT_STRATEGIES } from '../sets/styleTables';
import { ImageGrid } from '@kit/controls/ImageGrid';
import { SetModelSelects, SetSizeSelects } from '../sets/kit/SetControls';
import { SetResults } from '../sets/kit/SetResults';
import {
  SetGallery,
  SetInpaintDialog,
  galleryTarget,
  SetPageHeader,
  type InpaintTarget,
} from '../sets/kit/SetPageFrame';
import { errorText, persistableImage, promptOfSavedPng, resultEdits } from '../sets/kit/pageHelpers';
import { HelpDialog, HistoryDialog, PointsDialog, isInsufficientPoints } from '../sets/kit/SetDialogs';
import {
  useBoard,
  useDisplayUrls,
  useDraft,
  usePointsEvent,
  useSetFromAddress,
  useSetHistory,
} from '../sets/kit/hooks';
import { costText, readJsonKey, restoredTasks } from '../sets/kit/setPageState';
import { isSafeGroupId, type SetPositionTask } from '../sets/setEngine';
import {
  OUTPUT_LANGUAGE_OPTIONS,
  PRODUCT_FACTS_SYSTEM_PROMPT,
  buildReferencePassPrompt,
  categoryOf,
  extractJsonObject,
  fontStrategyOfCategory,
  normalizeSetAnalysis,
  productPassPrompt,
  withFacts,
  type Json,
} from './analysis';
import { buildGuide, type DetailSetConfig } from './config';
import { detailEngine, loadDetailSet, pagePrefix, pointsEvent } from './detailEngine';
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
  type NaturalSize,
  type PromptMode,
} from './generation';
import { buildCurrentPageAnalysisText, buildReadableAnalysis, pageLabelOf, setEditedPageText } from './texts';
import { BackgroundSetsNotice } from '../sets/kit/BackgroundSetsNotice';

const MAX_PRODUCTS = 8;
const MAX_REFERENCES = 20;

const texts = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const text = (v: unknown, d = '') => (typeof v === 'string' ? v : d);

/** The natural size of each picture (nothing for one that does not load). */
function useNaturalSizes(urls: string[]): Array<NaturalSize | null> {
  const [sizes, setSizes] = useState<Array<NaturalSize | null>>([]);
  useEffect(() => {
    let live = true;
    void Promise.all(
      urls.map(
        (u) =>
          new Promise<NaturalSize | null>((resolve) => {
            const img = new Image();
            img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
            img.onerror = () => resolve(null);
            img.src = u;
          }),
      ),
    ).then((s) => live && setSizes(s));
    return () => {
      live = false;
    };
  }, [urls]);
  return sizes;
}

export function DetailSetWorkbench({ config }: { config: DetailSetConfig }) {
  const engine = detailEngine(config);
  const shop = useStore((s) => s.currentProject);
  const rootPath = shop?.rootPath ?? '';
  const storeName = shop?.name ?? '';

  // ---- state, read once at mount ----
  const initial = useMemo(() => {
    const reload = consumeReloadFlag();
    return {
      reload,
      stored: readJsonKey(config.sessionTaskKey),
      params: readJsonKey(config.sessionParamKey),
    };
  }, [config]);
  const s0 = initial.stored;
  const p0 = initial.params;
  const [productImages, setProductImages] = useState<string[]>(
    texts(s0.productImages).slice(0, MAX_PRODUCTS),
  );
  const [referenceImages, setReferenceImages] = useState<string[]>(
    texts(s0.referenceImages).slice(0, MAX_REFERENCES),
  );
  const [analysisResult, setAnalysisResult] = useState(text(s0.analysisResult));
  const [analysisRaw, setAnalysisRaw] = useState(text(s0.analysisRaw));
  const [analysisJson, setAnalysisJson] = useState<Json | null>(
    s0.analysisJson && typeof s0.analysisJson === 'object' ? (s0.analysisJson as Json) : null,
  );
  const [prompt, setPrompt] = useState(text(s0.prompt));
  const [aspectRatio, setAspectRatio] = useState(
    text(p0.aspectRatio, config.mode === 'replace' ? 'auto' : '3:4'),
  );
  const [resolutionChoice, setResolution] = useState(text(p0.resolution, '1k'));
  const [outputLanguage, setOutputLanguage] = useState(text(p0.outputLanguage, 'zh-CN'));
  const [fontStrategy, setFontStrategy] = useState(
    text(p0.fontStrategy, text(s0.fontStrategy, 'modern-business')),
  );
  const [activePage, setActivePage] = useState(text(p0.activeReplicaPromptPageKey, 'page-1'));
  const [analyzing, setAnalyzing] = useState(false);
  const [error, setError] = useState('');
  const [pointsOpen, setPointsOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [inpaint, setInpaint] = useState<InpaintTarget | null>(null);

  const board = useBoard(engine.board);
  const tasks = board.tasks;

  // A new document's board starts from the stored positions (none after a reload).
  useState(() => {
    const b = engine.board.get();
    if (b.tasks.length === 0 && !b.generating) {
      engine.board.set({
        tasks: initial.reload ? [] : restoredTasks(s0.tasks),
        groupId: isSafeGroupId(s0.taskGroupId) ? s0.taskGroupId : null,
        title: text(s0.currentSetTitle) || undefined,
      });
    }
    return null;
  });

  // ---- models and sizes ----
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setLanguageModel = useStore((s) => s.setSelectedLanguageModel);
  const setDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const llmOptions = useMemo(() => getModelsByCapability('image_analysis'), []);
  const drawOptions = useMemo(
    () =>
      getModelOptions('image').filter((o) => !/seedream|doubao/i.test(`${o._modelName ?? ''} ${o.value}`)),
    [],
  );
  const llmModel = llmOptions.some((o) => o.value === selectedLanguageModel)
    ? selectedLanguageModel
    : (llmOptions[0]?.value ?? '');
  const drawModel = drawOptions.some((o) => o.value === selectedDrawingModel)
    ? selectedDrawingModel
    : (drawOptions[0]?.value ?? '');
  useEffect(() => {
    if (drawModel && drawModel !== selectedDrawingModel) setDrawingModel(drawModel);
    if (llmModel && llmModel !== selectedLanguageModel) setLanguageModel(llmModel);
  }, [drawModel, llmModel, selectedDrawingModel, selectedLanguageModel, setDrawingModel, setLanguageModel]);
  const sizeOptions = useModelSizeOptions(drawModel);
  const resolution = isOneKOnlyModel(drawModel) ? '1k' : resolutionChoice;
  const referenceSizes = useNaturalSizes(referenceImages);
  const firstSize = computeDrawingSize(referenceSizes[0] ?? null, aspectRatio, resolution);
  const generateCost = useCostEstimate(config.taskSource, {
    drawingModelId: drawModel,
    count: Math.max(1, referenceImages.length),
    width: firstSize.width,
    height: firstSize.height,
    resolution,
  });
  const analysisCost = useCostEstimate('image_analysis', {
    llmModelIdOverride: llmModel,
    count: 1,
    width: 1024,
    height: 1024,
  });

  // ---- persistence ----
  const pageState = {
    productImages,
    referenceImages,
    analysisResult,
    analysisRaw,
    analysisJson,
    prompt,
    fontStrategy,
  };
  const params = {
    aspectRatio,
    resolution,
    outputLanguage,
    fontStrategy,
    activeReplicaPromptPageKey: activePage,
  };
  const latest = useRef({ pageState, params });
  useLayoutEffect(() => {
    latest.current = { pageState, params };
  });
  const persist = useCallback(() => {
    try {
      const b = engine.board.get();
      const stored = readJsonKey(config.sessionTaskKey);
      sessionStore.setJson(config.sessionTaskKey, {
        ...stored,
        ...latest.current.pageState,
        tasks: restoredTasks(b.tasks),
        taskGroupId: b.groupId,
        currentSetTitle: b.title ?? '',
      });
      sessionStore.setJson(config.sessionParamKey, latest.current.params);
    } catch {
      // storage full or unavailable
    }
  }, [engine, config]);
  useEffect(() => {
    const t = setTimeout(persist, 2000);
    return () => clearTimeout(t);
  }, [
    productImages,
    referenceImages,
    analysisResult,
    analysisRaw,
    analysisJson,
    prompt,
    fontStrategy,
    aspectRatio,
    resolution,
    outputLanguage,
    activePage,
    persist,
  ]);
  useEffect(() => () => persist(), [persist]);

  usePointsEvent(pointsEvent(config), () => setPointsOpen(true));

  // ---- resume ----
  useEffect(() => engine.resumeOpenSets(), [engine]);
  useEffect(() => {
    engine.resume(tasks, rootPath || undefined);
  }, [engine, tasks, rootPath]);

  const [displayUrls, changeUrls] = useDisplayUrls(tasks, rootPath, config.galleryDir);

  // ---- the prompt editor ----
  const pageCount = Math.max(
    referenceImages.length,
    analysisJson ? (normalizeSetAnalysis(analysisJson, 0)?.pages.length ?? 0) : 0,
  );
  const pageNo = pageNumberOf(activePage);
  const structured = !!analysisJson;
  const boxValue = structured
    ? buildCurrentPageAnalysisText(analysisJson, pageNo, pageCount, productImages.length, config.mode)
    : prompt;
  const draft = useDraft(boxValue, (t) => {
    if (structured) setAnalysisJson((a) => setEditedPageText(a, pageNo, pageCount, t));
    else setPrompt(t);
  });
  const pageOptions =
    structured || analysisResult
      ? Array.from({ length: Math.max(1, pageCount) }, (_, k) => ({
          value: `page-${k + 1}`,
          label: pageLabelOf(analysisJson, k),
        }))
      : [{ value: 'none', label: '请先点击' + config.analysisButtonText, disabled: true }];
  const quick = quickReplaceMode(config, draft.draft);

  // ---- settings of a run ----
  const settings = (): DetailRunSettings => ({
    config,
    storeName,
    productImages,
    referenceImages,
    referenceSizes,
    analysis: analysisJson,
    prompt,
    aspectRatio,
    resolution,
    outputLanguage,
    fontStrategy,
    drawingModel: drawModel,
    languageModel: llmModel,
  });
  const titleParts = (mode: PromptMode) => ({
    feature: config.mode === 'replace' ? '替换' : '复刻',
    storeName,
    platformOrMode: mode.replace(/\//g, '_'),
    setName: config.setTitle,
  });
  const metadataOf =
    (s: DetailRunSettings, mode: PromptMode) =>
    (p: { positionId: string; positionLabel: string }, ctx: { groupId: string; prompt: string }) =>
      buildPageMetadata(s, { ...p, groupId: ctx.groupId, prompt: ctx.prompt, promptMode: mode });

  // ---- analysis ----
  const analyze = async () => {
    if (productImages.length === 0) return void showToast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return void showToast('warning', '请先上传' + config.referenceLabel);
    draft.flush();
    setAnalyzing(true);
    setError('');
    try {
      const products = await Promise.all(productImages.map(sendableImage));
      const references = await Promise.all(referenceImages.map(sendableImage));
      showToast('info', '正在分析商品信息...');
      const first = await submitTask({
        taskType: 'image_analysis',
        prompt: productPassPrompt(products.length),
        ...(llmModel ? { model: llmModel } : {}),
        images: products,
        extra: { system_prompt: PRODUCT_FACTS_SYSTEM_PROMPT, output_language: outputLanguage },
      });
      const r1 = await pollTask(first.taskId, {
        timeoutMs: 120000,
        intervalMs: 3000,
        preferWebSocket: false,
      });
      if (!r1.success) throw new Error('商品分析失败: ' + (r1.error || '无返回'));
      const facts = extractJsonObject(typeof r1.resultText === 'string' ? r1.resultText : '');
      if (!facts) throw new Error('商品分析未返回有效结构化结果，请检查语言模型能否正确输出JSON');
      showToast('info', '正在分析参考详情页...');
      const second = await submitTask({
        taskType: 'image_analysis',
        prompt: buildReferencePassPrompt(references.length, outputLanguage, prompt, config.mode, facts),
        ...(llmModel ? { model: llmModel } : {}),
        images: references,
        extra: {
          system_prompt: config.analysisSystemPrompt,
          output_language: outputLanguage,
          product_image_count: 0,
          reference_detail_image_count: references.length,
        },
      });
      const r2 = await pollTask(second.taskId, {
        timeoutMs: 180000,
        intervalMs: 3000,
        preferWebSocket: false,
      });
      if (!r2.success) throw new Error(r2.error || '分析失败');
      const answer = text(r2.resultText) || text(r2.imageUrls?.[0]);
      const found = extractJsonObject(answer);
      const json = found ? withFacts(found, facts) : null;
      const readable = buildReadableAnalysis(answer, references.length);
      setAnalysisRaw(answer);
      setAnalysisJson(json);
      setAnalysisResult(readable);
      setPrompt(readable);
      draft.reset(
        json
          ? buildCurrentPageAnalysisText(json, 1, references.length, products.length, config.mode)
          : readable,
      );
      const category = categoryOf(json ?? { product: facts }, references.length);
      const font = fontStrategyOfCategory(category);
      if (font && FONT_STRATEGIES[font]) {
        setFontStrategy(font);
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
      setActivePage('page-1');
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
      const message = errorText(e, '分析异常');
      setError(message);
      if (isInsufficientPoints(message)) setPointsOpen(true);
      showToast('error', errorText(e, '分析失败'));
    } finally {
      setAnalyzing(false);
    }
  };

  const clearAnalysis = () => {
    setAnalysisResult('');
    setAnalysisRaw('');
    setAnalysisJson(null);
    setPrompt('');
    draft.reset('');
    setError('');
  };

  // ---- generation ----
  const generate = async () => {
    if (productImages.length === 0) return void showToast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return void showToast('warning', '请先上传' + config.referenceLabel);
    draft.flush();
    const promptNow = structured ? prompt : draft.draft;
    if (!quickReplaceMode(config, promptNow) && !analysisResult && !promptNow.trim())
      return void showToast('warning', config.analyzeRequiredMessage);
    changeUrls(null);
    setError('');
    const s = { ...settings(), prompt: promptNow };
    const mode = runPromptMode(config, promptNow);
    showToast('info', `开始并发提交 ${referenceImages.length} 张详情页`);
    await engine.generate({
      rootPath,
      storeName,
      positions: referenceImages.map((_, k) => ({
        positionId: `page-${k + 1}`,
        positionLabel: pageLabelOf(analysisJson, k),
      })),
      titleParts: titleParts(mode),
      header: buildSetHeader(s, mode),
      submission: async (p) => (await prepareSetPage(s, p)).input,
      metadata: metadataOf(s, mode),
    });
    persist();
  };

  const regenerate = async (task: SetPositionTask, edited?: string) => {
    if (!drawModel) return void showToast('warning', '请选择绘图模型');
    const s = settings();
    const mode = runPromptMode(config, prompt);
    await engine.regenerate({
      rootPath,
      storeName,
      positionId: task.positionId,
      position: { positionId: task.positionId, positionLabel: task.positionLabel },
      titleParts: titleParts(mode),
      header: buildSetHeader(s, mode),
      submission: async () => (await prepareSetPage(s, task, edited?.trim() || undefined)).input,
      metadata: metadataOf(s, mode),
    });
    const after = engine.board.get().tasks.find((t) => t.positionId === task.positionId);
    if (after?.status === 'failed' && isInsufficientPoints(after.error ?? '')) setPointsOpen(true);
  };

  const saveToWorks = () => {
    const s = settings();
    const mode = runPromptMode(config, prompt);
    const { fontStrategy: _font, ...header } = buildSetHeader(s, mode);
    return engine.saveToWorks({
      rootPath,
      storeName,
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

  // ---- history and set loading ----
  const history = useSetHistory(rootPath, [config.galleryDir], '请先选择项目目录');
  const loadSet = useCallback(
    async (id: string, listedTitle?: string) => {
      try {
        const loaded = await loadDetailSet(rootPath, config, id, listedTitle);
        changeUrls(null);
        engine.board.set({ tasks: loaded.tasks, groupId: loaded.groupId, title: loaded.title });
        changeUrls(loaded.displayUrls);
        persist();
        showToast('success', `已加载「${loaded.title}」(${loaded.tasks.length} 张)`);
      } catch (e) {
        showToast('error', errorText(e, '加载失败'));
      }
    },
    [rootPath, config, engine, changeUrls, persist],
  );
  useSetFromAddress(rootPath, (id) => void loadSet(id), '套图编号无效', true);

  // ---- clearing ----
  const emptyAll = () => {
    setProductImages([]);
    setReferenceImages([]);
    clearAnalysis();
    changeUrls(null);
    engine.board.set({ tasks: [], groupId: null, title: undefined });
    setFontStrategy('modern-business');
    setActivePage('page-1');
  };
  const clearAll = () => {
    emptyAll();
    sessionStore.remove(config.sessionTaskKey);
    sessionStore.remove(config.sessionParamKey);
  };
  const fullReset = () => {
    emptyAll();
    setAspectRatio('1:1');
    setResolution('1k');
    setOutputLanguage('zh-CN');
    history.reset();
    setHelpOpen(false);
    // This page's keys only: other pages and the running-task list are left alone.
    clearPagePersistence({ sessionPrefixes: [pagePrefix(config)] });
    showToast('success', '页面已重置');
  };

  // ---- pictures ----
  const prepareImage = (file: File) => persistableImage(file, rootPath, 'detail-set-transform');
  const addReferences = (urls: string[]) => {
    const usable = urls.filter(Boolean);
    if (usable.length === 0) return void showToast('warning', '套图内没有可用图片');
    const room = MAX_REFERENCES - referenceImages.length;
    if (room <= 0) return void showToast('warning', `${config.referenceLabel}已满，最多 20 张`);
    const taken = usable.slice(0, room);
    setReferenceImages((l) => [...l, ...taken]);
    showToast('success', `已按顺序添加 ${taken.length} 张到${config.referenceLabel}`);
  };

  const promptFromFile = (task: SetPositionTask) => promptOfSavedPng(rootPath, config.galleryPath, task);
  const cardRatio = (task: SetPositionTask) => {
    const size = referenceSizes[pageNumberOf(task.positionId) - 1];
    if (aspectRatio === 'auto') return size ? `${size.width}:${size.height}` : '3:4';
    return aspectRatio;
  };

  const canGenerate =
    productImages.length > 0 &&
    referenceImages.length > 0 &&
    (quick || !!analysisResult || !!draft.draft.trim());

  return (
    <div data-testid="detail-set-page" data-mode={config.mode} style={{ padding: 12, minHeight: '150vh' }}>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', minWidth: 320, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <SetPageHeader
            title={<h5 style={{ margin: 0, fontSize: 16 }}>{config.title}</h5>}
            onReset={fullReset}
            onHelp={() => setHelpOpen(true)}
          />
          <ImageGrid
            testId="product-images"
            title={`商品图（${productImages.length}/8）`}
            images={productImages}
            max={MAX_PRODUCTS}
            prepare={prepareImage}
            onChange={setProductImages}
          />
          <ImageGrid
            testId="reference-images"
            title={`${config.referenceLabel}（${referenceImages.length}/20）`}
            images={referenceImages}
            max={MAX_REFERENCES}
            prepare={prepareImage}
            onChange={setReferenceImages}
          />
          <SetModelSelects
            llmOptions={llmOptions}
            llmModel={llmModel}
            onLlmModel={setLanguageModel}
            drawOptions={drawOptions}
            drawModel={drawModel}
            onDrawModel={setDrawingModel}
          />
          <div>
            <div>
              {structured ? '结构化提示词（当前页，可手动修改）' : '提示词（第一步分析结果，可手动修改）'}
            </div>
            <Select
              style={{ width: '100%' }}
              data-testid="page-select"
              placeholder="选择详情页结构项"
              value={structured || analysisResult ? activePage : undefined}
              options={pageOptions}
              onChange={(v) => {
                draft.flush();
                setActivePage(v);
              }}
            />
            <Input.TextArea
              data-testid="prompt-box"
              style={{ aspectRatio: '16 / 6', marginTop: 4 }}
              value={draft.draft}
              placeholder={config.promptPlaceholder}
              onChange={(e) => draft.type(e.target.value)}
              onBlur={draft.flush}
            />
          </div>
          <Space>
            <Button
              type="primary"
              style={{ background: '#52c41a' }}
              data-testid="analyze"
              disabled={productImages.length === 0 || referenceImages.length === 0}
              loading={analyzing}
              onClick={analyze}
            >
              {config.analysisButtonText}（{costText(analysisCost.total * 2)}）
            </Button>
            <Tooltip title="清空分析结果">
              <Button aria-label="清空分析结果" icon={<DeleteOutlined />} onClick={clearAnalysis} />
            </Tooltip>
          </Space>
          {config.mode === 'replace' && quick ? (
            <div data-testid="quick-replace-hint" style={{ color: '#1677ff' }}>
              💡 快速替换模式：提示词少于 100 字，将跳过分析步骤直接生成，保留模板原文字
            </div>
          ) : null}
          <SetSizeSelects
            ratio={aspectRatio}
            onRatio={setAspectRatio}
            resolution={resolution}
            onResolution={setResolution}
            options={sizeOptions}
            oneKOnly={isOneKOnlyModel(drawModel)}
          />
          <Button
            type="primary"
            data-testid="generate"
            style={{ height: 45 }}
            disabled={!canGenerate}
            loading={board.generating}
            onClick={generate}
          >
            {config.generateButtonText}（{costText(generateCost.total)}）
          </Button>
          <Space wrap>
            <span>输出语言</span>
            <Select
              style={{ width: 180 }}
              value={outputLanguage}
              options={[...OUTPUT_LANGUAGE_OPTIONS]}
              onChange={setOutputLanguage}
            />
            <span>字体策略</span>
            <Select
              style={{ width: 200 }}
              value={fontStrategy}
              options={Object.values(FONT_STRATEGIES).map((f) => ({ value: f.key, label: f.label }))}
              onChange={setFontStrategy}
            />
          </Space>
          {error ? (
            <div data-testid="analysis-error" style={{ color: '#ff4d4f' }}>
              {error}
            </div>
          ) : null}
          <a onClick={clearAll}>清空所有</a>
        </div>
        <div style={{ flex: 1, minWidth: 0 }}>
          <BackgroundSetsNotice background={engine.background} />
          <SetResults
            title={config.resultTitle}
            tasks={tasks}
            ratio={aspectRatio === 'auto' ? '3:4' : aspectRatio}
            cardRatio={cardRatio}
            emptyText="分析后会按参考详情页数量创建占位，生成结果显示在这里"
            displayUrls={displayUrls}
            saving={board.saving}
            onLoadHistory={() => void history.open()}
            onSaveToWorks={() => void saveToWorks()}
            onClear={() => {
              engine.board.set({ tasks: [] });
              changeUrls(null);
            }}
            onRegenerate={(t, p) => void regenerate(t, p)}
            onInpaint={(t, url) => {
              if (!url) return void showToast('warning', '没有可用的图片');
              if (!rootPath || !engine.board.get().groupId) {
                console.warn('[detail-set] inpaint without a set', t.positionId);
                return void showToast(
                  'error',
                  '缺少套图上下文（尚未生成或未加载套图），已禁止局部重绘，避免产生散图',
                );
              }
              setInpaint({ task: t, url, path: t.versions[t.currentVersion]?.localPath ?? '' });
            }}
            {...resultEdits(engine.board)}
            promptFromFile={promptFromFile}
          />
        </div>
      </div>
      <SetGallery
        rootPath={rootPath}
        galleryDir={config.galleryDir}
        products={galleryTarget(productImages, setProductImages, MAX_PRODUCTS, '已添加到商品图')}
        references={galleryTarget(
          referenceImages,
          setReferenceImages,
          MAX_REFERENCES,
          config.referenceAddedMessage,
        )}
        onSendBatch={addReferences}
      />
      <HistoryDialog {...history.dialog} onLoad={(e) => void loadSet(e.id, e.title)} />
      <HelpDialog open={helpOpen} guide={buildGuide(config)} onClose={() => setHelpOpen(false)} />
      <PointsDialog open={pointsOpen} onClose={() => setPointsOpen(false)} />
      <SetInpaintDialog
        target={inpaint}
        engine={engine}
        rootPath={rootPath}
        changeUrls={changeUrls}
        onClose={() => setInpaint(null)}
      />
    </div>
  );
}
