// The detail-set workbench behind "详情页-复刻" and "详情页-替换": product photos and reference pages in, a
// two-pass analysis (or quick replace on the replace page), one drawing per reference page, each saved into
// the configuration's gallery folder with its set file; regeneration, inpainting, history and saving again.
import { useEffect, useState } from 'react';
import { Button, Input, Select, Space, Tooltip } from 'antd';
import { DeleteOutlined } from '@ant-design/icons';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { sessionStore } from '@core/session/storage';
import { clearPagePersistence } from '@core/shop/usePageMemory';
import { pollTask } from '@core/tasks/pollTask';
import { showToast } from '@core/tasks/taskToast';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { FONT_STRATEGIES } from '../sets/styleTables';
import { SetSizeSelects } from '../sets/kit/SetControls';
import { SetPage } from '../sets/kit/SetPage';
import { useDraft } from '../sets/kit/hooks';
import { isInsufficientPoints } from '../sets/kit/SetDialogs';
import { costText } from '../sets/kit/setPageState';
import { useSetPage, type SetPageProfile, type SetPageStart } from '../sets/kit/useSetPage';
import type { SetPositionTask } from '../sets/setEngine';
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
import { errorMessageText } from '@core/service/errors';

const MAX_PRODUCTS = 8;
const MAX_REFERENCES = 20;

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

interface Own {
  analysisRaw: string;
  setAnalysisRaw: (raw: string) => void;
  analysisJson: Json | null;
  setAnalysisJson: (change: Json | null | ((a: Json | null) => Json | null)) => void;
}

/** The page's own state: the analysis answer and its structured reading. */
function useWorkbenchState(start: SetPageStart) {
  const s0 = start.stored;
  const [analysisRaw, setAnalysisRaw] = useState(text(s0.analysisRaw));
  const [analysisJson, setAnalysisJson] = useState<Json | null>(
    s0.analysisJson && typeof s0.analysisJson === 'object' ? (s0.analysisJson as Json) : null,
  );
  return {
    own: { analysisRaw, setAnalysisRaw, analysisJson, setAnalysisJson } as Own,
    record: { analysisRaw, analysisJson },
    params: {},
  };
}

const profiles = new Map<string, SetPageProfile<Own>>();

/** The set page profile of a configuration (one per mode, as its engine). */
function workbenchProfile(config: DetailSetConfig): SetPageProfile<Own> {
  const known = profiles.get(config.mode);
  if (known) return known;
  const profile: SetPageProfile<Own> = {
    engine: detailEngine(config),
    galleryDir: config.galleryDir,
    galleryPath: config.galleryPath,
    stagingKey: 'detail-set-transform',
    recordKey: config.sessionTaskKey,
    groupKeptOnReload: true,
    paramsKey: config.sessionParamKey,
    paramsWithRecord: true,
    fontInRecord: true,
    activeKeyField: 'activeReplicaPromptPageKey',
    readParams: ({ params: p0, stored: s0 }) => ({
      aspectRatio: text(p0.aspectRatio, config.mode === 'replace' ? 'auto' : '3:4'),
      resolution: text(p0.resolution, '1k'),
      outputLanguage: text(p0.outputLanguage, 'zh-CN'),
      fontStrategy: text(p0.fontStrategy, text(s0.fontStrategy, 'modern-business')),
      activeKey: text(p0.activeReplicaPromptPageKey, 'page-1'),
    }),
    secondImages: 'referenceImages',
    maxImages: [MAX_PRODUCTS, MAX_REFERENCES],
    models: { kind: 'store' },
    pointsEvent: pointsEvent(config),
    history: {
      folders: [config.galleryDir],
      noShopWarning: '请先选择项目目录',
      load: (rootPath, _folder, id, listedTitle) => loadDetailSet(rootPath, config, id, listedTitle),
      listedTitles: true,
      failText: (e) => errorMessageText(e, '加载失败', { detail: 'any', strings: false }),
      address: { invalidText: '套图编号无效', everyId: true },
    },
    useOwnState: useWorkbenchState,
  };
  profiles.set(config.mode, profile);
  return profile;
}

export function DetailSetWorkbench({ config }: { config: DetailSetConfig }) {
  const page = useSetPage(workbenchProfile(config));
  const {
    engine,
    rootPath,
    storeName,
    productImages,
    secondImages: referenceImages,
    setSecondImages: setReferenceImages,
    prompt,
    setPrompt,
    analysisResult,
    setAnalysisResult,
    activeKey: activePage,
    setActiveKey: setActivePage,
    aspectRatio,
    setAspectRatio,
    resolution,
    setResolution,
    fontStrategy,
    setFontStrategy,
    outputLanguage,
    setOutputLanguage,
    setAnalyzing,
    setError,
    setPointsOpen,
    changeUrls,
    persist,
  } = page;
  const { drawModel, llmModel } = page.models;
  const { setAnalysisRaw, analysisJson, setAnalysisJson } = page.own;

  const referenceSizes = useNaturalSizes(referenceImages);
  const firstSize = computeDrawingSize(referenceSizes[0] ?? null, aspectRatio, resolution);
  const generateCost = useCostEstimate(config.taskSource, {
    drawingModelId: drawModel,
    count: Math.max(1, referenceImages.length),
    width: firstSize.width,
    height: firstSize.height,
    resolution,
  });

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
      const message = errorMessageText(e, '分析异常', { detail: 'any', strings: false });
      setError(message);
      if (isInsufficientPoints(message)) setPointsOpen(true);
      showToast('error', errorMessageText(e, '分析失败', { detail: 'any', strings: false }));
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

  // ---- clearing ----
  const emptyAll = () => {
    page.setProductImages([]);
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
    page.history.reset();
    page.setHelpOpen(false);
    // This page's keys only: other pages and the running-task list are left alone.
    clearPagePersistence({ sessionPrefixes: [pagePrefix(config)] });
    showToast('success', '页面已重置');
  };

  // ---- pictures ----
  const addReferences = (urls: string[]) => {
    const usable = urls.filter(Boolean);
    if (usable.length === 0) return void showToast('warning', '套图内没有可用图片');
    const room = MAX_REFERENCES - referenceImages.length;
    if (room <= 0) return void showToast('warning', `${config.referenceLabel}已满，最多 20 张`);
    const taken = usable.slice(0, room);
    setReferenceImages((l) => [...l, ...taken]);
    showToast('success', `已按顺序添加 ${taken.length} 张到${config.referenceLabel}`);
  };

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
    <SetPage
      page={page}
      testId="detail-set-page"
      rootProps={{ 'data-mode': config.mode, style: { padding: 12, minHeight: '150vh' } }}
      title={<h5 style={{ margin: 0, fontSize: 16 }}>{config.title}</h5>}
      onReset={fullReset}
      productsTitle={`商品图（${productImages.length}/8）`}
      secondTitle={`${config.referenceLabel}（${referenceImages.length}/20）`}
      secondTestId="reference-images"
      errorTestId="analysis-error"
      onClearAll={clearAll}
      results={{
        title: config.resultTitle,
        ratio: aspectRatio === 'auto' ? '3:4' : aspectRatio,
        cardRatio,
        emptyText: '分析后会按参考详情页数量创建占位，生成结果显示在这里',
        onSaveToWorks: () => void saveToWorks(),
        onClear: () => {
          engine.board.set({ tasks: [] });
          changeUrls(null);
        },
        onRegenerate: (t, p) => void regenerate(t, p),
        onInpaint: (t, url) => {
          if (!url) return void showToast('warning', '没有可用的图片');
          if (!rootPath || !engine.board.get().groupId) {
            console.warn('[detail-set] inpaint without a set', t.positionId);
            return void showToast(
              'error',
              '缺少套图上下文（尚未生成或未加载套图），已禁止局部重绘，避免产生散图',
            );
          }
          page.setInpaint({ task: t, url, path: t.versions[t.currentVersion]?.localPath ?? '' });
        },
      }}
      gallery={{ secondMessage: config.referenceAddedMessage, onSendBatch: addReferences }}
      guide={buildGuide(config)}
    >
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
          loading={page.analyzing}
          onClick={analyze}
        >
          {config.analysisButtonText}（{costText(page.analysisCost.total * 2)}）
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
        options={page.sizeOptions}
        oneKOnly={page.oneKOnly}
      />
      <Button
        type="primary"
        data-testid="generate"
        style={{ height: 45 }}
        disabled={!canGenerate}
        loading={page.board.generating}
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
    </SetPage>
  );
}
