// The product fusion page "智能融图": product photos and background or style references, an analysis that
// describes the product and pre-fills twelve fusion controls, and a batch of fused images saved into the
// gallery folder with a set manifest that "加载历史" reads back.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { Badge, Button, Collapse, Input, Modal, Segmented, Select, Space, Tag, Tooltip } from 'antd';
import { CheckCircleFilled, ClearOutlined, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions, getModelsByCapability, isOneKOnlyModel } from '@core/catalogue/models-config';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { consumeReloadFlag, pageReset } from '@core/shop/usePageMemory';
import type { RunningTask } from '@core/tasks/runningTask';
import { findLedgerTask, saveTaskOnce, savedPathsOf } from '@core/tasks/taskLedger';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import { downloadToMaterial, downloadToWork, resolveProjectFileLocation } from '@media/fileSystem';
import { buildSetTitleBase, formatSeqNo, nextSetSequence, type SetSlot } from '@media/galleryNaming';
import { PointerMenu, type PointerMenuState } from '@media/gallery/PointerMenu';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { ModelSelect, useModelSizeOptions } from '@kit/controls';
import { resolveModelSize, resolveModelSizeWithFallback, toSubmitSize } from '@kit/drawing';
import { REMOVED_TEXT, createSaveOnce, resultImageOf, useTaskListSync } from '@kit/taskList';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import {
  fileNameOf,
  pointerAt,
  resultMenuEntries,
  resultRecord,
  savedResultUrl,
} from '@kit/taskList/resultMenu';
import {
  ANALYSIS_SECTIONS,
  FUSION_ANALYSIS_SYSTEM_PROMPT,
  FUSION_CONTROLS,
  FUSION_MODES,
  FUSION_NEGATIVE_PROMPT,
  QUANTITY_OPTIONS,
  SCENE_THEMES,
  buildFusionAnalysisRequest,
  buildFusionPrompt,
  defaultControlsForMode,
  formatAnalysisSection,
  fusionSetName,
  fusionPositions,
  mergeControls,
  modeLabel,
  parseAnalysisSection,
  positionCount,
  readFusionAnalysis,
  withoutStructuredTail,
  type AnalysisSection,
  type FusionAnalysis,
  type FusionControls,
  type FusionMode,
} from './fusionPrompts';
import {
  FALLBACK_ROOT,
  FUSION_CATEGORY,
  FUSION_FOLDER,
  FUSION_ROUTE,
  type ResultPicture,
  FUSION_TASK_TYPE,
  LEGACY_MEMORY_KEY,
  SESSION_BACKGROUNDS_KEY,
  SESSION_PARAMS_KEY,
  SESSION_PRODUCTS_KEY,
  SESSION_TASKS_KEY,
  STAGING_KEY,
  SUBMIT_TASK_TYPE,
  buildManifestHeader,
  currentVersionOf,
  endRunPosition,
  findRun,
  fusionGroupId,
  galleryPositionId,
  listHistory,
  loadHistorySet,
  readResultPicture,
  readRuns,
  registerSlot,
  saveFusionPicture,
  saveRun,
  updateRunPosition,
  useFusionStore,
  type FusionRun,
  type FusionTask,
  type HistoryEntry,
} from './fusionState';
import { FUSION_GUIDE } from './fusionGuide';
import { pageMessage } from '@kit/taskList/pageMessage';

const MAX_PRODUCTS = 8;
const MAX_BACKGROUNDS = 20;
const RATIOS = ['1:1', '3:4', '4:3', '9:16', '16:9', '2:3', '3:2'];

/** The analysis task still out from an earlier visit of the page (for the page's life). */
let pendingAnalysisId: number | string | null = null;

interface PageState {
  productImages?: string[];
  backgroundImages?: string[];
  analysisResult?: string;
  fusionControls?: Partial<FusionControls>;
  mode?: FusionMode;
  prompt?: string;
  structuredData?: FusionAnalysis | null;
  activeSection?: AnalysisSection;
}

interface Params {
  mode?: FusionMode;
  sceneTheme?: string;
  quantity?: string;
  aspectRatio?: string;
  resolution?: string;
}

interface Start {
  page: PageState;
  params: Params;
  migrated: string[];
}

const isMode = (v: unknown): v is FusionMode => v === 'reuse' || v === 'style' || v === 'pure_ai';
const asList = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const obj = (v: unknown) =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, any>) : {};
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');

/** The page's starting state: after a reload reset nothing (the list cleared), else what was stored. */
function readStart(): Start {
  if (consumeReloadFlag()) {
    useFusionStore.getState().clearTasks();
    return { page: {}, params: {}, migrated: [] };
  }
  const page = obj(sessionStore.getJson(SESSION_TASKS_KEY)) as PageState;
  const params = obj(sessionStore.getJson(SESSION_PARAMS_KEY)) as Params;
  const products = sessionStore.getJson(SESSION_PRODUCTS_KEY);
  const backgrounds = sessionStore.getJson(SESSION_BACKGROUNDS_KEY);
  if (Array.isArray(products)) page.productImages = asList(products);
  if (Array.isArray(backgrounds)) page.backgroundImages = asList(backgrounds);
  const migrated: string[] = [];
  const empty =
    asList(page.productImages).length === 0 &&
    asList(page.backgroundImages).length === 0 &&
    !page.analysisResult;
  const legacy = empty ? sessionStore.getJson(LEGACY_MEMORY_KEY) : undefined;
  if (legacy && typeof legacy === 'object') {
    const old = legacy as Record<string, unknown>;
    if (typeof old.prompt === 'string' && old.prompt.trim() !== '') {
      page.prompt = old.prompt;
      migrated.push('提示词');
    }
    const q = Number(old.quantity);
    if (Number.isFinite(q) && q > 0) {
      params.quantity = String(q);
      migrated.push('生成数量');
    }
    if (migrated.length > 0) sessionStore.remove(LEGACY_MEMORY_KEY);
  }
  return { page, params, migrated };
}

function useTimer() {
  const t = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (t.current && clearTimeout(t.current)), []);
  return (ms: number, run: () => void) => {
    if (t.current) clearTimeout(t.current);
    t.current = setTimeout(run, ms);
  };
}

const saveOnce = createSaveOnce();

export default function EcommerceFusion() {
  const message = pageMessage;
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const taskTypes = useStore((s) => s.taskTypeConfigs);
  const catalogueVersion = useStore((s) => s.modelConfigVersion);
  const languageModel = useStore((s) => s.selectedLanguageModel);
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const setLanguageModel = useStore((s) => s.setSelectedLanguageModel);
  const setDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const tasks = useFusionStore((s) => s.tasks);
  const { bind } = useGlobalTaskSync();

  const [start] = useState(readStart);
  const initialMode: FusionMode = isMode(start.params.mode)
    ? start.params.mode
    : isMode(start.page.mode)
      ? start.page.mode
      : 'reuse';
  const [productImages, setProductImages] = useState<string[]>(asList(start.page.productImages));
  const [backgroundImages, setBackgroundImages] = useState<string[]>(asList(start.page.backgroundImages));
  const [analysisResult, setAnalysisResult] = useState(start.page.analysisResult ?? '');
  const [structuredData, setStructuredData] = useState<FusionAnalysis | null>(
    start.page.structuredData ?? null,
  );
  const [mode, setMode] = useState<FusionMode>(initialMode);
  const [controls, setControls] = useState<FusionControls>(() =>
    mergeControls(defaultControlsForMode(initialMode), start.page.fusionControls),
  );
  const [prompt, setPrompt] = useState(start.page.prompt ?? '');
  const [activeSection, setActiveSection] = useState<AnalysisSection>(start.page.activeSection ?? 'overview');
  const [sectionText, setSectionText] = useState('');
  const [sceneTheme, setSceneTheme] = useState(start.params.sceneTheme ?? 'home');
  const [quantity, setQuantity] = useState(start.params.quantity ?? 'auto');
  const [aspectRatio, setAspectRatio] = useState(start.params.aspectRatio ?? '1:1');
  const [chosenResolution, setResolution] = useState(start.params.resolution ?? '1k');
  const [analyzing, setAnalyzing] = useState(pendingAnalysisId !== null);
  const [lastError, setLastError] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<FusionTask | null>(null);
  const [editing, setEditing] = useState<{ task: FusionTask; text: string } | null>(null);
  const [metadata, setMetadata] = useState<FusionTask | null>(null);
  const [history, setHistory] = useState<HistoryEntry[] | null>(null);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  // A drawing model limited to 1K forces the resolution as soon as it is selected.
  const resolution = drawingModel && isOneKOnlyModel(drawingModel) ? '1k' : chosenResolution;
  const debounce = useTimer();
  const sectionTimer = useTimer();
  const latest = useRef({ mode, drawingModel, aspectRatio, resolution, root, storeName, productImages });
  useEffect(() => {
    latest.current = { mode, drawingModel, aspectRatio, resolution, root, storeName, productImages };
  });

  // ---------- start ----------

  useEffect(() => {
    if (start.migrated.length > 0) {
      message.info('已从旧版「融入背景」迁移:' + start.migrated.join('、') + '。商品图/背景图需重新上传。');
    }
  }, [start, message]);

  const languageOptions = useMemo(
    () => getModelsByCapability('image_analysis'),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const drawingOptions = useMemo(
    () => getModelOptions('image').filter((o) => !/seedream|doubao/i.test(o._modelName || o.value)),
    [catalogueVersion], // eslint-disable-line react-hooks/exhaustive-deps
  );
  useEffect(() => {
    if (languageOptions.length > 0 && !languageOptions.some((o) => o.value === languageModel))
      setLanguageModel(languageOptions[0].value);
  }, [languageOptions, languageModel, setLanguageModel]);
  useEffect(() => {
    if (drawingOptions.length > 0 && !drawingOptions.some((o) => o.value === drawingModel))
      setDrawingModel(drawingOptions[0].value);
  }, [drawingOptions, drawingModel, setDrawingModel]);

  // ---------- persistence ----------

  useEffect(() => {
    sessionStore.setJson(SESSION_PARAMS_KEY, { mode, sceneTheme, quantity, aspectRatio, resolution });
  }, [mode, sceneTheme, quantity, aspectRatio, resolution]);
  useEffect(() => void sessionStore.setJson(SESSION_PRODUCTS_KEY, productImages), [productImages]);
  useEffect(() => void sessionStore.setJson(SESSION_BACKGROUNDS_KEY, backgroundImages), [backgroundImages]);
  const writePageState = useRef(() => undefined as void);
  useEffect(() => {
    writePageState.current = () =>
      void sessionStore.setJson(SESSION_TASKS_KEY, {
        productImages,
        backgroundImages,
        analysisResult,
        fusionControls: controls,
        mode,
        prompt,
        structuredData,
        activeSection,
      });
  });
  useEffect(() => {
    debounce(2000, () => writePageState.current());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    productImages,
    backgroundImages,
    analysisResult,
    controls,
    mode,
    prompt,
    structuredData,
    activeSection,
    tasks,
  ]);
  useEffect(() => () => writePageState.current(), []);

  // ---------- the section text ----------

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setSectionText(formatAnalysisSection(activeSection, structuredData));
    // Only a new analysis or another section rewrites the text being edited.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeSection, structuredData === null]);

  const commitSection = useCallback(() => {
    setStructuredData((current) =>
      current ? parseAnalysisSection(activeSection, sectionText, current) : current,
    );
  }, [activeSection, sectionText]);

  // ---------- results ----------

  const display = useTaskResultDisplay({
    tasks: useMemo(
      () =>
        tasks.map((t) => ({
          id: `${t.positionId}-${t.currentVersion}`,
          status: t.versions.length > 0 ? 'success' : t.status,
          path: currentVersionOf(t)?.localPath ?? '',
          url: currentVersionOf(t)?.url ?? '',
        })),
      [tasks],
    ),
    namespace: 'ecommerce-fusion',
    hasResult: (t) => !!t.path || !!t.url,
    getLocalPath: (t) => t.path,
    resolveLocalUrl: (path) => savedResultUrl(latest.current.root, 'gallery', FUSION_FOLDER, path),
  });
  const shownUrl = (t: FusionTask) => {
    const v = currentVersionOf(t);
    const shown = display.getTaskDisplayUrl({
      id: `${t.positionId}-${t.currentVersion}`,
      status: t.status,
      path: v?.localPath ?? '',
      url: v?.url ?? '',
    });
    return shown || (v?.localPath ? '' : v?.url) || '';
  };

  /** Saves one finished result, adds it as the position's current version and registers it in its set. */
  const finishResult = useCallback(
    async (positionId: string, groupId: string | undefined, running: RunningTask, inList: boolean) => {
      const store = useFusionStore.getState();
      const task = store.tasks.find((t) => t.positionId === positionId);
      if (
        inList &&
        task &&
        task.status === 'success' &&
        currentVersionOf(task)?.localPath &&
        task.taskId === running.id
      )
        return;
      const run = findRun(groupId);
      const position = run?.positions.find((p) => p.positionId === positionId);
      const url = resultImageOf(running);
      if (!url) {
        if (inList) store.updateTask(positionId, { status: 'failed', error: '无结果', versions: [] });
        endRunPosition(groupId, positionId);
        return;
      }
      // Saved already (by the runtime while the page was away): shown from its file, nothing fetched.
      const earlier = savedPathsOf(findLedgerTask(running.id))[0];
      const picture: ResultPicture = earlier ? { displayUrl: url, url } : await readResultPicture(url);
      const now = latest.current;
      const taskPrompt = task?.prompt ?? position?.prompt ?? '';
      // Once per task: a save the runtime began is joined, one already made answers its path.
      const localPath =
        earlier ??
        (
          await saveTaskOnce(running.id, async (save) => {
            const path = await saveFusionPicture({
              rootPath: run?.saveRoot || now.root,
              picture,
              storeName: run?.storeName ?? now.storeName,
              prompt: taskPrompt,
              model: run?.model ?? now.drawingModel,
              mode: run?.mode ?? now.mode,
              aspectRatio: run?.aspectRatio ?? now.aspectRatio,
              resolution: run?.resolution ?? now.resolution,
              onTarget: save.noteTarget,
            });
            if (!path) throw new Error('保存失败');
            return [path];
          })
        )?.[0] ??
        '';
      if (inList) {
        useFusionStore.getState().updateTask(positionId, (t) => ({
          ...t,
          status: 'success',
          error: undefined,
          versions: [
            ...t.versions,
            { url: picture.url, localPath: localPath || undefined, prompt: t.prompt },
          ],
          currentVersion: t.versions.length,
        }));
        // The new version is shown from memory until (or unless) its saved file takes over; registered only
        // now, as the display releases the addresses of versions that are not finished yet.
        const added = useFusionStore.getState().tasks.find((t) => t.positionId === positionId);
        if (added && picture.bytes)
          display.setBlobUrl(`${positionId}-${added.currentVersion}`, picture.bytes as BlobPart);
      }
      if (picture.displayUrl.startsWith('blob:')) URL.revokeObjectURL(picture.displayUrl);
      if (groupId && localPath) {
        const label = task?.positionLabel ?? position?.positionLabel ?? positionId;
        await registerSlot(run?.saveRoot || now.root || FALLBACK_ROOT, groupId, run?.header, {
          positionId,
          positionLabel: label,
          imageSeq: position?.imageSeq,
          setTitle: task?.setTitle ?? run?.setTitle,
          taskId: running.id,
          status: 'success',
          fileName: fileNameOf(localPath),
          localPath,
        }).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
      }
      endRunPosition(groupId, positionId);
    },
    [display],
  );

  useTaskListSync({
    tasks,
    idOf: (t) => t.positionId,
    taskNo: (id) => 'FUS-' + id,
    taskType: FUSION_TASK_TYPE,
    onSuccess: (task, running) =>
      saveOnce(task.positionId + ':' + String(running.id), () =>
        finishResult(task.positionId, task.groupId, running, true),
      ),
    onFail: (task, running) => {
      useFusionStore.getState().updateTask(task.positionId, {
        status: 'failed',
        error: running.errorMessage || '生成失败',
        versions: [],
      });
      endRunPosition(task.groupId, task.positionId);
    },
  });

  // Runs whose positions are no longer listed (a reload cleared the list, a newer batch replaced it) are
  // still finished: their results are saved and registered in their set manifests.
  useEffect(() => {
    const listed = new Set(useFusionStore.getState().tasks.map((t) => String(t.taskId)));
    for (const run of readRuns()) {
      for (const p of run.positions) {
        if (p.taskId === undefined || p.taskId === null || listed.has(String(p.taskId))) continue;
        const { groupId } = run;
        const { positionId } = p;
        bind(p.taskId, {
          taskNo: 'FUS-' + p.taskId,
          taskType: FUSION_TASK_TYPE,
          prompt: p.prompt,
          onSuccess: (running) =>
            void saveOnce(positionId + ':' + String(running.id), () =>
              finishResult(positionId, groupId, running, false),
            ),
          onFail: () => endRunPosition(groupId, positionId),
        });
      }
    }
    // Once per mount: the runs of this page life are bound through the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // ---------- analysis ----------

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
    [message],
  );

  const bindAnalysis = useCallback(
    (taskId: number | string) =>
      bind(taskId, {
        taskNo: 'ANA-' + taskId,
        taskType: 'image_analysis',
        onSuccess: (running) => {
          pendingAnalysisId = null;
          const data = running.resultData;
          applyAnalysis(String(data?.analysis ?? data?.imageUrls?.[0] ?? ''));
        },
        onFail: (running) => {
          pendingAnalysisId = null;
          setAnalyzing(false);
          const text = running.errorMessage || '分析失败';
          setLastError(text);
          message.error(text);
        },
      }),
    [bind, applyAnalysis, message],
  );

  useEffect(() => {
    if (pendingAnalysisId !== null) bindAnalysis(pendingAnalysisId);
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
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt: buildFusionAnalysisRequest(productImages.length, backgroundImages.length, userText),
        model: languageModel || undefined,
        images: [...productImages, ...backgroundImages],
        extra: { system_prompt: FUSION_ANALYSIS_SYSTEM_PROMPT, mode },
      });
      pendingAnalysisId = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      setAnalyzing(false);
      const text = errorText(e) || '分析异常';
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

  // ---------- costs ----------

  const count = positionCount(backgroundImages.length, quantity);
  const size = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(drawingModel, { ratio: aspectRatio, resolution });
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [drawingModel, aspectRatio, resolution]);
  // The submissions go out as main_poster: without a fusion task type of its own the service prices them so.
  const hasFusionType = taskTypes.some((t) => (t.task_id ?? t.taskId) === FUSION_TASK_TYPE);
  const generateCost = useCostEstimate(hasFusionType ? FUSION_TASK_TYPE : SUBMIT_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count,
    width: size.width,
    height: size.height,
    resolution,
  });
  const analysisCost = useCostEstimate('image_analysis', {
    llmModelIdOverride: languageModel || undefined,
    count: 1,
    width: 1024,
    height: 1024,
  });
  const costLabel = (total: number) => (total > 0 ? total + ' 翎币' : '? 翎币');
  const sizeOptions = useModelSizeOptions(drawingModel);

  // ---------- generation ----------

  const submitPosition = async (
    text: string,
    pos: { positionId: string; positionLabel: string },
    ratio: string,
    withNegative: boolean,
    set?: { groupId?: string; saveRoot: string },
  ): Promise<number | string | undefined> => {
    const images = [...productImages, ...(mode === 'pure_ai' ? [] : backgroundImages)];
    try {
      const r = await submitTask({
        taskType: SUBMIT_TASK_TYPE,
        // Saved by the runtime, with its metadata and into its set slot, when the page is not there
        // (left, or the window reloaded).
        savePlan: {
          kind: 'fusion-set',
          page: FUSION_ROUTE,
          rootPath: set?.saveRoot || root || FALLBACK_ROOT,
          folder: FUSION_FOLDER,
          naming: { storeName },
          metadata: {
            prompt: text,
            model: drawingModel,
            mode,
            aspect_ratio: ratio,
            resolution,
            taskType: FUSION_TASK_TYPE,
          },
          ...(set?.groupId ? { setId: set.groupId, slot: pos.positionId } : {}),
        },
        prompt: text,
        model: drawingModel || undefined,
        images: images.length > 0 ? images : undefined,
        sizeValue: { ratio, resolution },
        extra: {
          image_url: productImages[0],
          negative_prompt: withNegative ? FUSION_NEGATIVE_PROMPT : undefined,
          mode,
          position_id: pos.positionId,
          position_label: pos.positionLabel,
        },
      });
      return r.taskId;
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

  const generate = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图片');
    if (!analysisResult) return void message.warning('请先执行商品融合分析');
    if (mode !== 'pure_ai' && backgroundImages.length === 0) {
      return void message.warning('模式「' + modeLabel(mode) + '」需要至少 1 张背景图,或切换到「纯AI场景」');
    }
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

  // ---------- list actions ----------

  const saveAllToWorks = async () => {
    const done = tasks.filter((t) => t.status === 'success' && currentVersionOf(t));
    if (done.length === 0) return void message.warning('暂无成功结果可保存');
    let saved = 0;
    for (const task of done) {
      const version = currentVersionOf(task)!;
      if (version.localPath) {
        saved++;
        continue;
      }
      const path = await saveFusionPicture({
        rootPath: root || FALLBACK_ROOT,
        picture: { displayUrl: version.url, url: version.url },
        storeName,
        prompt: version.prompt ?? task.prompt,
        model: drawingModel,
        mode,
        aspectRatio,
        resolution,
      });
      if (!path) continue;
      saved++;
      useFusionStore.getState().updateTask(task.positionId, (t) => ({
        ...t,
        versions: t.versions.map((v, i) => (i === t.currentVersion ? { ...v, localPath: path } : v)),
      }));
      if (task.groupId) {
        await registerSlot(root || FALLBACK_ROOT, task.groupId, findRun(task.groupId)?.header, {
          positionId: task.positionId,
          positionLabel: task.positionLabel,
          setTitle: task.setTitle,
          taskId: task.taskId,
          status: 'success',
          fileName: fileNameOf(path),
          localPath: path,
        }).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
      }
    }
    message.success('已保存 ' + saved + ' 张到作品库');
  };

  const openHistory = async () => {
    if (!root) return void message.warning('请先选择项目');
    try {
      setHistory(await listHistory(root));
    } catch (e) {
      message.error('加载历史套图失败: ' + errorText(e));
    }
  };

  const loadSet = async (entry: HistoryEntry) => {
    try {
      const set = await loadHistorySet(root, entry.fileName);
      useFusionStore.getState().setTasks(set.tasks);
      if (isMode(set.mode)) setMode(set.mode);
      if (set.sceneTheme) setSceneTheme(set.sceneTheme);
      if (set.quantity) setQuantity(set.quantity);
      if (set.aspectRatio) setAspectRatio(set.aspectRatio);
      if (set.resolution) setResolution(set.resolution);
      setControls(set.controls);
      setHistory(null);
      message.success('已加载 ' + set.tasks.length + ' 张历史图');
    } catch (e) {
      message.error('加载失败: ' + errorText(e));
    }
  };

  const removeTask = (task: FusionTask) => {
    useFusionStore.getState().removeTask(task.positionId);
    message.success(REMOVED_TEXT);
  };

  const openMenu = (e: MouseEvent, task: FusionTask) => {
    e.preventDefault();
    const version = currentVersionOf(task);
    const record = resultRecord({
      id: task.positionId,
      savedPath: version?.localPath,
      folder: FUSION_FOLDER,
      fallbackName: (task.positionLabel || 'fusion') + '-' + task.positionId + '.png',
      url: version?.url,
    });
    const own = [
      { key: 'fusion-preview', label: '预览', onClick: () => setPreview(task) },
      { key: 'fusion-regenerate', label: '重新生成', onClick: () => void regenerate(task) },
      {
        key: 'fusion-edit',
        label: '编辑提示词',
        onClick: () => setEditing({ task, text: version?.prompt ?? task.prompt }),
      },
      { key: 'fusion-metadata', label: '查看元数据', onClick: () => setMetadata(task) },
      { type: 'divider' as const, key: 'fusion-divider' },
    ];
    setMenu({
      ...pointerAt(e),
      items: [
        ...own,
        ...resultMenuEntries({
          record,
          rootPath: root,
          shownUrl: shownUrl(task),
          sendToMaterial: downloadToMaterial,
          sendToWork: downloadToWork,
          onPreview: () => setPreview(task),
          onEditPrompt: () => setEditing({ task, text: version?.prompt ?? task.prompt }),
          onDelete: () => removeTask(task),
        }),
      ],
    });
  };

  // ---------- images ----------

  const intake = (file: File) =>
    trackIntake(async () => normalizeToPersistableUrl(await fileToPngDataUrl(file), file, root, STAGING_KEY));
  const reset = () => {
    setProductImages([]);
    setBackgroundImages([]);
    setAnalysisResult('');
    setStructuredData(null);
    setSectionText('');
    setControls(defaultControlsForMode('reuse'));
    setMode('reuse');
    setSceneTheme('home');
    setQuantity('auto');
    setAspectRatio('1:1');
    setResolution('1k');
    setPrompt('');
    setLastError('');
    setPreview(null);
    setEditing(null);
    setMetadata(null);
    setHistory(null);
    useFusionStore.getState().clearTasks();
    pageReset({
      pageKeys: ['change-bg'],
      sessionPrefixes: ['productFusion:'],
      localKeys: ['amq_product_fusion_tasks'],
    });
    setGalleryKey((k) => k + 1);
    message.success('页面已重置');
  };

  // ---------- view ----------

  const running = tasks.filter((t) => t.status === 'queued' || t.status === 'running').length;
  const successes = tasks.filter((t) => t.status === 'success').length;
  const failures = tasks.filter((t) => t.status === 'failed').length;
  const analysed = !!analysisResult;

  return (
    <div data-testid="fusion-page" style={{ padding: 16 }}>
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: 420, flexShrink: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Space>
            <h2 style={{ margin: 0 }}>智能融图</h2>
            <Tooltip title="刷新重置">
              <Button size="small" icon={<ReloadOutlined />} aria-label="刷新重置" onClick={reset} />
            </Tooltip>
            <Tooltip title="查看帮助">
              <Button
                size="small"
                icon={<QuestionCircleOutlined />}
                aria-label="查看帮助"
                onClick={() => setHelpOpen(true)}
              />
            </Tooltip>
          </Space>
          <div data-testid="fusion-products">
            <div>{'商品图（' + productImages.length + '/8）'}</div>
            <ImageGrid
              images={productImages}
              max={MAX_PRODUCTS}
              refusal={onlyImages()}
              prepare={intake}
              onChange={setProductImages}
            />
          </div>
          {mode !== 'pure_ai' ? (
            <div data-testid="fusion-backgrounds">
              <div>{'背景|参考图（' + backgroundImages.length + '/20）'}</div>
              <ImageGrid
                images={backgroundImages}
                max={MAX_BACKGROUNDS}
                refusal={onlyImages()}
                tileStyle={{ background: '#e6f4ff' }}
                prepare={intake}
                onChange={setBackgroundImages}
              />
            </div>
          ) : (
            <div>
              <div>场景主题</div>
              <Select
                style={{ width: '100%' }}
                value={sceneTheme}
                onChange={setSceneTheme}
                options={SCENE_THEMES.map((t) => ({ value: t.value, label: t.label }))}
              />
            </div>
          )}
          <div>
            <div>语言模型</div>
            <ModelSelect
              style={{ width: '100%' }}
              options={languageOptions}
              value={languageModel || undefined}
              onChange={(v) => setLanguageModel(v ?? '')}
            />
          </div>
          <div>
            <div>绘图模型</div>
            <ModelSelect
              style={{ width: '100%' }}
              options={drawingOptions}
              value={drawingModel || undefined}
              onChange={(v) => setDrawingModel(v ?? '')}
            />
          </div>
          <Segmented
            data-testid="fusion-sections"
            disabled={!structuredData}
            value={activeSection}
            onChange={(v) => {
              commitSection();
              setActiveSection(v as AnalysisSection);
            }}
            options={ANALYSIS_SECTIONS.map((s) => ({ value: s.value, label: s.label }))}
          />
          {!structuredData && <div style={{ color: '#999', fontSize: 12 }}>请先点击商品融合分析</div>}
          {structuredData ? (
            <Input.TextArea
              data-testid="fusion-box"
              rows={8}
              value={sectionText}
              readOnly={activeSection === 'overview'}
              placeholder="编辑当前分项内容...（输入停顿自动保存）"
              onChange={(e) => {
                setSectionText(e.target.value);
                const text = e.target.value;
                const section = activeSection;
                sectionTimer(500, () =>
                  setStructuredData((c) => (c ? parseAnalysisSection(section, text, c) : c)),
                );
              }}
              onBlur={commitSection}
            />
          ) : (
            <Input.TextArea
              data-testid="fusion-box"
              rows={6}
              value={prompt}
              placeholder="可输入补充提示词(将作为商品融合分析的高优先级条款,≤200字有效;超过200字视为上次分析结果将被忽略)。例:这是北欧风实木摇椅,主打简约温馨家居场景"
              onChange={(e) => setPrompt(e.target.value)}
            />
          )}
          <Space.Compact style={{ width: '100%' }}>
            <Button type="primary" style={{ flex: 1 }} loading={analyzing} onClick={() => void analyze()}>
              {'商品融合分析（' + costLabel(analysisCost.total) + '）'}
            </Button>
            <Tooltip title="清空分析结果">
              <Button icon={<ClearOutlined />} aria-label="清空分析结果" onClick={clearAnalysis} />
            </Tooltip>
          </Space.Compact>
          <Space wrap>
            <span>比率</span>
            <Select
              style={{ width: 90 }}
              value={aspectRatio}
              onChange={setAspectRatio}
              options={RATIOS.map((r) => ({ value: r, label: r }))}
            />
            <span>尺寸</span>
            <Select
              style={{ width: 90 }}
              value={resolution}
              onChange={setResolution}
              options={sizeOptions.resolutionOptions}
            />
            <span>数量</span>
            <Select
              style={{ width: 110 }}
              value={quantity}
              onChange={setQuantity}
              options={[...QUANTITY_OPTIONS]}
            />
          </Space>
          <Collapse
            items={[
              {
                key: 'controls',
                forceRender: true,
                label: '融合创作参数 ' + (analysed ? '(已预填)' : '(按模式默认)'),
                extra: (
                  <Button
                    size="small"
                    onClick={(e) => {
                      e.stopPropagation();
                      setControls(defaultControlsForMode(mode));
                    }}
                  >
                    恢复默认
                  </Button>
                ),
                children: (
                  <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }}>
                    {FUSION_CONTROLS.map((c) => (
                      <label key={c.key} style={{ fontSize: 12 }}>
                        {c.label}
                        <Select
                          data-testid={'control-' + c.key}
                          size="small"
                          style={{ width: '100%' }}
                          value={controls[c.key]}
                          onChange={(v) => setControls((cur) => ({ ...cur, [c.key]: v }))}
                          options={c.options.map((o) => ({ value: o.value, label: o.label }))}
                        />
                      </label>
                    ))}
                  </div>
                ),
              },
            ]}
          />
          <Segmented
            block
            value={mode}
            onChange={(v) => changeMode(v as FusionMode)}
            options={FUSION_MODES.map((m) => ({ value: m.value, label: m.label, title: m.description }))}
          />
          <Button
            type="primary"
            size="large"
            disabled={productImages.length === 0 || !analysed}
            onClick={() => void generate()}
          >
            {'生成智能融图（' + costLabel(generateCost.total) + '）'}
          </Button>
          {lastError && <div style={{ color: '#ff4d4f' }}>{lastError}</div>}
        </div>
        <div style={{ flex: 1, minWidth: 0 }} data-testid="fusion-results">
          <Space style={{ marginBottom: 8 }} wrap>
            <strong>商品融合方案</strong>
            <Tag>{tasks.length + ' 张'}</Tag>
            {running > 0 && <Badge status="processing" text={running + ' 进行中'} />}
            <span data-testid="fusion-successes">{'✓' + successes}</span>
            <span data-testid="fusion-failures">{'✗' + failures}</span>
            {tasks.length > 0 && (
              <>
                <Button size="small" onClick={() => void openHistory()}>
                  加载历史
                </Button>
                <Button size="small" disabled={successes === 0} onClick={() => void saveAllToWorks()}>
                  保存到作品库
                </Button>
              </>
            )}
          </Space>
          {tasks.length === 0 ? (
            <div style={{ color: '#999', padding: 24 }}>
              上传商品图、选择业务模式,点击「商品融合分析」,再点击「生成智能融图」开始
              <div style={{ marginTop: 8 }}>
                <Button size="small" onClick={() => void openHistory()}>
                  加载历史
                </Button>
              </div>
            </div>
          ) : (
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 12 }}>
              {tasks.map((task) => {
                const url = shownUrl(task);
                return (
                  <div
                    key={task.positionId}
                    data-testid="fusion-card"
                    data-status={task.status}
                    onClick={() => url && setPreview(task)}
                    onContextMenu={(e) => openMenu(e, task)}
                    style={{ border: '1px solid #eee', borderRadius: 8, padding: 6, cursor: 'pointer' }}
                  >
                    <div
                      style={{
                        aspectRatio: '1 / 1',
                        background: '#f0f0f0',
                        borderRadius: 4,
                        overflow: 'hidden',
                      }}
                    >
                      {url && task.status === 'success' && (
                        <img
                          src={url}
                          alt=""
                          style={{ width: '100%', height: '100%', objectFit: 'cover' }}
                          onError={(e) => ((e.target as HTMLImageElement).style.visibility = 'hidden')}
                        />
                      )}
                    </div>
                    <div style={{ fontSize: 12, marginTop: 4 }}>
                      {(task.status === 'queued' || task.status === 'running') && <span>生成中...</span>}
                      {task.status === 'failed' && (
                        <span style={{ color: '#ff4d4f' }}>{task.error || '失败'}</span>
                      )}
                      <span style={{ marginLeft: 4 }}>{task.positionLabel}</span>
                      {task.status === 'success' && (
                        <CheckCircleFilled style={{ color: '#52c41a', marginLeft: 4 }} />
                      )}
                      {task.versions.length > 1 && (
                        <span style={{ marginLeft: 4 }}>
                          {'版本 ' + (task.currentVersion + 1) + '/' + task.versions.length}
                        </span>
                      )}
                    </div>
                  </div>
                );
              })}
            </div>
          )}
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <ToolGallery
          key={galleryKey}
          folder={FUSION_FOLDER}
          height="53vh"
          onSendToReference={(url) => {
            if (productImages.length >= MAX_PRODUCTS) return void message.warning('商品图已达上限 8 张');
            setProductImages((l) => [...l, url]);
            message.success('已添加到商品图');
          }}
          onSendToBrandRef={(url) => {
            if (backgroundImages.length >= MAX_BACKGROUNDS)
              return void message.warning('背景图已达上限 20 张');
            setBackgroundImages((l) => [...l, url]);
            message.success('已添加到背景图');
          }}
          onEditImage={(url, path) => {
            const localPath =
              path && path !== url ? resolveProjectFileLocation(root, { originalFilePath: path }) : undefined;
            const task: FusionTask = {
              positionId: galleryPositionId(),
              positionLabel: '图库导入',
              status: 'success',
              versions: [{ url, localPath, prompt: '' }],
              currentVersion: 0,
              prompt: '',
            };
            useFusionStore.getState().setTasks((l) => [...l, task]);
            message.success('已添加到生成结果区');
          }}
        />
      </div>
      <PointerMenu state={menu} onClose={() => setMenu(null)} />
      <Modal
        open={preview !== null}
        title={preview?.positionLabel}
        width={900}
        footer={null}
        onCancel={() => setPreview(null)}
        destroyOnHidden
      >
        {preview && (
          <>
            <img
              src={shownUrl(
                useFusionStore.getState().tasks.find((t) => t.positionId === preview.positionId) ?? preview,
              )}
              alt=""
              style={{ width: '100%' }}
            />
            {preview.versions.length > 1 && (
              <Space style={{ marginTop: 8 }}>
                {preview.versions.map((_, i) => (
                  <Button
                    key={i}
                    size="small"
                    onClick={() => {
                      useFusionStore.getState().updateTask(preview.positionId, { currentVersion: i });
                      setPreview({ ...preview, currentVersion: i });
                    }}
                  >
                    {'版本 ' + (i + 1)}
                  </Button>
                ))}
              </Space>
            )}
          </>
        )}
      </Modal>
      <Modal
        open={editing !== null}
        title="编辑提示词"
        okText="以新提示词重新生成"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (!editing) return;
          if (!editing.text.trim()) return void message.warning('提示词不能为空');
          const { task, text } = editing;
          setEditing(null);
          void regenerate(task, text);
        }}
        destroyOnHidden
      >
        <Input.TextArea
          rows={10}
          value={editing?.text ?? ''}
          placeholder="修改提示词后点击确认重新生成..."
          onChange={(e) => setEditing((cur) => (cur ? { ...cur, text: e.target.value } : cur))}
        />
      </Modal>
      <Modal
        open={metadata !== null}
        title={'元数据 - ' + (metadata?.positionLabel ?? '')}
        footer={null}
        onCancel={() => setMetadata(null)}
        destroyOnHidden
      >
        {metadata && (
          <div style={{ lineHeight: 2 }}>
            <div>{'位置：' + metadata.positionLabel}</div>
            <div>{'状态：' + metadata.status}</div>
            <div>{'版本数：' + metadata.versions.length}</div>
            <div>{'当前版本：#' + (metadata.currentVersion + 1)}</div>
            <div>提示词：</div>
            <pre style={{ whiteSpace: 'pre-wrap' }}>
              {currentVersionOf(metadata)?.prompt ?? metadata.prompt}
            </pre>
          </div>
        )}
      </Modal>
      <Modal
        open={history !== null}
        title="加载历史套图"
        width={600}
        footer={null}
        onCancel={() => setHistory(null)}
      >
        {history && history.length === 0 && <div>暂无已保存的套图</div>}
        {history?.map((h) => (
          <div
            key={h.fileName}
            data-testid="fusion-history"
            style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '6px 0' }}
          >
            <div style={{ flex: 1 }}>
              <div>{h.title}</div>
              <div style={{ color: '#999', fontSize: 12 }}>
                {h.count + ' 张 · ' + (h.createdAt ? new Date(h.createdAt).toLocaleString() : '')}
              </div>
            </div>
            <Button size="small" onClick={() => void loadSet(h)}>
              加载
            </Button>
          </div>
        ))}
      </Modal>
      <Modal open={helpOpen} title="帮助" footer={null} onCancel={() => setHelpOpen(false)}>
        <pre style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit' }}>{FUSION_GUIDE}</pre>
      </Modal>
    </div>
  );
}
