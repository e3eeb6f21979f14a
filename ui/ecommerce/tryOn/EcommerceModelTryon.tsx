// The page "模特与展示": product photos and optional model photos, a choice of how the product is shown,
// an optional analysis into an editable brief, and one drawing per planned picture submitted in turn and
// saved into the shop as it arrives. In multi-product mode a whole folder of product photos can run as a
// paced batch with progress and a stop.
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import {
  Button,
  Checkbox,
  Input,
  Modal,
  Progress,
  Radio,
  Select,
  Space,
  Spin,
  Switch,
  Tag,
  Tooltip,
} from 'antd';
import { CheckCircleFilled, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import { isDesktopShell } from '@core/host';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset } from '@core/shop/usePageMemory';
import { pollTask, useTaskCancelledListener } from '@core/tasks/pollTask';
import type { RunningTask } from '@core/tasks/runningTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import { resolveProjectFileLocation } from '@media/fileSystem';
import { saveUrlToMaterial, saveUrlToWork } from '@media/fileSaver';
import { PointerMenu, type PointerMenuState } from '@media/gallery/PointerMenu';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { ModelSelect, useModelSizeOptions } from '@kit/controls';
import { type DrawingAsset } from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { EcommerceLayout } from '@kit/layout';
import { costLabel, useAnalysisCost, useDrawingPixels, usePageModels } from '@kit/taskList/usePageModels';
import { REMOVED_TEXT, createSaveOnce, useTaskListSync } from '@kit/taskList';
import { ToolGallery } from '@kit/tools/ToolGallery';
import { useShallow } from 'zustand/react/shallow';
import { useTryonSession } from './batchSession';
import {
  FOLDER_BATCH_CHUNK,
  batchMessage,
  batchSummary,
  productAddress,
  progressLine,
  runFolderBatch,
  scanProductFolder,
  scanTypedFolder,
  settleBatchTasks,
  type FolderScan,
  type ScannedProduct,
} from './folderBatch';
import { ImageGrid, moveItem, onlyImages } from '@kit/controls/ImageGrid';
import {
  beginBatchRecord,
  cutBatchText,
  endBatchRecord,
  noteBatchBegun,
  noteBatchSubmitted,
  takeCutBatch,
} from './batchRecord';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import {
  FOLDER_BATCH_MAX,
  MAX_MODELS,
  MAX_SCENES,
  MODELS_KEY,
  PRODUCTS_KEY,
  TRYON_GALLERY_DIR,
  TRYON_PAGE_KEY,
  TRYON_TASK_TYPE,
  USER_FACTS_MAX,
  batchTaskId,
  checkMessage,
  effectiveScenes,
  imageId,
  maxProducts,
  placeholderModel,
  plannedCount,
  planTryonTasks,
  TRYON_ROUTE,
  tryonMetadata,
} from './tryonPlan';
import type { SavePlan } from '@core/tasks/runningTask';
import {
  analysisToPromptText,
  buildTryonAnalysisPrompt,
  buildTryonPrompt,
  plannedSceneCount,
  type TryonPromptContext,
} from './tryonPrompts';
import {
  TRYON_STATE_KEY,
  useTryonStore,
  type TryonImage,
  type TryonState,
  type TryonTask,
} from './tryonState';
import { saveTryonResult, submitTryonPicture, useAdoptedTaskIds } from './tryonFlow';
import { pointerAt, resultMenuEntries, resultRecord, savedResultUrl } from '@kit/taskList/resultMenu';
import {
  MAIN_PERSON_OPTIONS,
  MODE_LABELS,
  MODEL_SOURCE_OPTIONS,
  PEOPLE_MODE_OPTIONS,
  TRYON_CONTROL_OPTIONS,
  TRYON_DISPLAY_TYPES,
  TRYON_DNA_PROMPT,
  displayLabel,
  displayText,
  sceneVariantLabel,
} from './tryonTexts';
import { TRYON_HELP_TEXT } from './tryonHelp';

const saveOnce = createSaveOnce();
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');
const readImages = (key: string, role: TryonImage['role']): TryonImage[] => {
  const v = sessionStore.getJson(key);
  return Array.isArray(v)
    ? v.filter(
        (x): x is TryonImage => !!x && typeof x === 'object' && typeof x.url === 'string' && x.role === role,
      )
    : [];
};
const ECHO_MARKERS = [
  '【用户可编辑提示词消费规则】',
  '【商品保真】',
  '【模特场景适配】',
  '【比例锚点】',
  '【创意情景策略】',
];
const ANALYSIS_LEAD =
  '商品图会原样提交给绘图模型，因此本次分析只需给出主要特征索引：品类、版型、主色、面料族、关键结构、五金族，不要穷举细节。';
const isAnalysisBalance = (text: string) => /余额不足|积分不足|翎币不足|资源包不足|insufficient/i.test(text);
const hasId = (t: TryonTask) => t.taskId !== undefined && t.taskId !== null && t.taskId !== '';

interface BalanceDialog {
  need?: number;
}

/** The running batch's bar, line and stop button (it alone follows the progress). */
function BatchProgressBox({ onStop }: { onStop: () => void }) {
  const progress = useTryonSession((s) => s.progress);
  const running = useTryonSession((s) => s.running);
  const stopping = useTryonSession((s) => s.stopping);
  if (!running || !progress) return null;
  return (
    <div data-testid="tryon-progress" style={{ marginTop: 8 }}>
      <Progress
        percent={progress.total ? Math.round((progress.done / progress.total) * 100) : 0}
        size="small"
      />
      <div style={{ fontSize: 12 }}>
        {progress.phase === 'dna' ? '正在分析模特 DNA…' : progressLine(progress)}
      </div>
      <Button size="small" danger disabled={stopping} onClick={onStop}>
        停止
      </Button>
    </div>
  );
}

/** The batch button's text: "批量提交中 done/total" while a batch runs. */
function BatchButtonLabel({ idle }: { idle: string }) {
  const progress = useTryonSession((s) => s.progress);
  const running = useTryonSession((s) => s.running);
  return <>{running && progress ? '批量提交中 ' + progress.done + '/' + progress.total : idle}</>;
}

export default function EcommerceModelTryon() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const { languageModel, drawingModel, setLanguageModel, setDrawingModel, languageOptions, drawingOptions } =
    usePageModels((o) => !/seedream|doubao/i.test(o.value) && !/seedream|doubao/i.test(o._modelName ?? ''));
  const balance = useStore((s) => s.pointsBalance);
  const resourcePack = useStore((s) => s.resourcePack);
  const tasks = useTryonStore((s) => s.tasks);
  // Everything but the list: settings changes re-render the controls, list changes only what shows them.
  const st = useTryonStore(useShallow(({ tasks: _tasks, ...rest }) => rest));
  const set = st.setTryonState;
  // The batch's progress is read by the progress box and the button alone.
  const session = useTryonSession(useShallow(({ progress: _progress, ...rest }) => rest));
  const { bind } = useGlobalTaskSync();

  const [products, setProducts] = useState<TryonImage[]>(() => readImages(PRODUCTS_KEY, 'product'));
  const [models, setModels] = useState<TryonImage[]>(() => readImages(MODELS_KEY, 'model'));
  const [scan, setScan] = useState<FolderScan | null>(null);
  const [scanning, setScanning] = useState(false);
  const [pathDraft, setPathDraft] = useState(session.folderPath);
  const [summary, setSummary] = useState('');
  // A batch that a reload (or a closed window) cut: what was submitted and saved, and what was not.
  const cutNote = session.cutNote;
  useEffect(() => {
    if (useTryonSession.getState().running) return;
    const cut = takeCutBatch();
    if (!cut) return;
    const text = cutBatchText(cut);
    useTryonSession.getState().set({ cutNote: text });
    message.warning(text);
  }, []);
  const [submitting, setSubmitting] = useState(false);
  const [editing, setEditing] = useState<{ task: TryonTask; text: string } | null>(null);
  const [preview, setPreview] = useState<TryonTask | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [balanceDialog, setBalanceDialog] = useState<BalanceDialog | null>(null);
  const [confirmBatch, setConfirmBatch] = useState(false);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);

  useEffect(() => void sessionStore.setJson(PRODUCTS_KEY, products), [products]);
  useEffect(() => void sessionStore.setJson(MODELS_KEY, models), [models]);

  const multi = st.pairingMode === 'multi_product';
  const paired = st.pairingMode === 'paired';
  const folderOn = multi && session.folderBatch;
  const group = st.multiSceneMode !== 'single';

  // ---------- models and sizes ----------

  const oneK = !!drawingModel && isOneKOnlyModel(drawingModel);
  useEffect(() => {
    if (oneK && st.resolution !== '1K') set({ resolution: '1K' });
  }, [oneK, st.resolution, set]);
  const sizeOptions = useModelSizeOptions(drawingModel, undefined, 'upper');
  const pixels = useDrawingPixels(drawingModel, st.aspectRatio, st.resolution);

  // ---------- counts and checks ----------

  const scanned = scan?.images ?? [];
  const enabledItems = scanned.filter((i) => session.enabled[i.name] !== false);
  const check = checkMessage({
    pairingMode: st.pairingMode,
    modelSource: st.modelSource,
    productCount: products.length,
    modelCount: models.length,
    folderBatch: folderOn,
    scanning,
    scannedCount: scanned.length,
  });
  const count = folderOn
    ? enabledItems.length
    : plannedCount(st, products.length, models.length, scanned.length, folderOn);
  const generateCost = useCostEstimate(TRYON_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count: Math.max(1, count),
    width: pixels.width,
    height: pixels.height,
    resolution: st.resolution,
  });
  const analysisCost = useAnalysisCost(languageModel);
  const scenesShown = effectiveScenes(st, folderOn);

  // ---------- prompts ----------

  const promptContext = (s: TryonState = useTryonStore.getState()): TryonPromptContext => ({
    state: s,
    productCount: folderOn ? scanned.length : products.length,
    folderMode: folderOn,
  });

  // ---------- balance ----------

  const balanceShort = (need: number) => need > 0 && balance > 0 && balance < need;
  const openBalance = (need?: number) => setBalanceDialog({ need });

  // ---------- waiting and saving ----------

  const settings = useRef({ root, storeName, drawingModel, pixels, products });
  useEffect(() => {
    settings.current = { root, storeName, drawingModel, pixels, products };
  });
  const display = useTaskResultDisplay({
    tasks: tasks,
    namespace: TRYON_PAGE_KEY,
    hasResult: (t) => !!t.savedPath || !!t.resultUrl,
    getLocalPath: (t) => t.savedPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'gallery', TRYON_GALLERY_DIR, path),
  });
  const shownUrl = (t: TryonTask) => display.getTaskDisplayUrl(t) || t.resultUrl || '';

  const onResult = (task: TryonTask, running: RunningTask) => {
    const s = settings.current;
    return saveTryonResult(useTryonStore, task, running, {
      rootPath: s.root,
      storeName: s.storeName,
      drawingModel: s.drawingModel,
      state: useTryonStore.getState(),
      size: s.pixels,
      productUrls: s.products.map((p) => p.url),
      warn: (text) => message.warning(text),
      onSaved: () => setGalleryKey((k) => k + 1),
    });
  };
  useAdoptedTaskIds(useTryonStore);
  useTaskListSync({
    tasks: tasks,
    idOf: (t) => t.id,
    taskNo: (id) => 'TRY-' + id,
    taskType: TRYON_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      useTryonStore
        .getState()
        .updateTryonTask(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });
  const waitingIds = useRef<Array<number | string>>([]);
  useEffect(() => {
    waitingIds.current = tasks
      .filter((t) => (t.status === 'queued' || t.status === 'running') && hasId(t))
      .map((t) => t.taskId!);
  }, [tasks]);
  useTaskCancelledListener(waitingIds, (taskId) => {
    const task = useTryonStore.getState().tasks.find((t) => String(t.taskId) === String(taskId));
    if (task)
      useTryonStore.getState().updateTryonTask(task.id, { status: 'failed', error: '任务已停止或删除' });
  });

  // ---------- analysis ----------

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
    if (check) return void message.warning(check);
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
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt,
        model: languageModel || undefined,
        images: [
          ...products.map((p) => p.url),
          ...(st.modelSource === 'none' ? [] : models.map((m) => m.url)),
        ],
        extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon' },
      });
      useTryonSession.getState().set({ pendingAnalysisId: taskId });
      bindAnalysis(taskId);
    } catch (e) {
      set({ analyzing: false });
      const text = errorText(e) || '图片分析失败';
      if (isAnalysisBalance(text)) openBalance();
      message.error(text);
    }
  };

  // ---------- generation ----------

  const assetsFor = (task: TryonTask, s: TryonState, productList: TryonImage[], modelList: TryonImage[]) => {
    const own = s.pairingMode !== 'standard' && task.productIndex >= 0;
    const productAssets: DrawingAsset[] = task.batch
      ? task.productUrl
        ? [{ url: task.productUrl, type: 'product' }]
        : []
      : (own ? [productList[task.productIndex]].filter(Boolean) : productList).map((p) => ({
          url: p.url,
          type: 'product' as const,
        }));
    const model =
      s.modelSource === 'uploaded'
        ? task.modelImage?.url
          ? task.modelImage
          : modelList[task.modelIndex]
        : undefined;
    return model?.url ? [...productAssets, { url: model.url, type: 'style' as const }] : productAssets;
  };

  const choice = () => ({
    modelId: drawingModel,
    aspectRatio: st.aspectRatio,
    resolution: oneK ? '1K' : st.resolution,
  });

  /**
   * Where a picture is saved when the page is not there to save it (left, or the window reloaded): its
   * folder, the store name of its file names and the metadata the page writes, recorded at submission.
   */
  const planFor = (task: TryonTask, prompt: string): SavePlan => {
    const c = settings.current;
    return {
      kind: 'gallery',
      page: TRYON_ROUTE,
      folder: TRYON_GALLERY_DIR,
      route: TRYON_ROUTE,
      naming: { storeName: c.storeName },
      metadata: tryonMetadata({
        task: { ...task, prompt },
        state: useTryonStore.getState(),
        model: c.drawingModel,
        size: c.pixels,
        productUrls: c.products.map((p) => p.url),
      }),
      data: { card: task.id },
    };
  };

  const generate = async () => {
    if (folderOn) return void startBatch();
    if (products.length === 0) return void message.warning('请先上传商品图');
    if (st.modelSource === 'uploaded' && models.length === 0)
      return void message.warning(
        '已选择『使用模特图』，请先上传至少一张模特图；或切换到『不提供（AI 自动生成）』',
      );
    if (st.modelSource === 'ai_reference' && models.length === 0)
      return void message.warning('参考模特需要先上传至少一张模特图，用于图片分析提取人物特征');
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim())
      return void message.warning('参考模特需要先点击图片分析，生成时只使用分析出的模特特征，不上传模特图');
    if (check) return void message.warning(check);
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (balanceShort(generateCost.total)) return void openBalance(generateCost.total);
    const s = useTryonStore.getState();
    const tasks = planTryonTasks({
      state: s,
      products,
      models,
      promptOf: (m, sc, n, p) => buildTryonPrompt(promptContext(s), m, sc, n, p),
    });
    useTryonStore.getState().setTryonTasks(tasks);
    setSubmitting(true);
    set({ generating: true });
    let submitted = 0;
    const pick = choice();
    try {
      for (const task of tasks) {
        const answer = await submitTryonPicture(
          useTryonStore,
          task,
          task.prompt,
          assetsFor(task, s, products, models),
          pick,
          planFor(task, task.prompt),
        );
        if (answer.taskId !== undefined) submitted++;
        else {
          const error = answer.error;
          useTryonStore
            .getState()
            .updateTryonTask(task.id, { status: 'failed', error: error || '任务提交失败' });
          if (error && isAnalysisBalance(error)) openBalance();
        }
      }
    } finally {
      setSubmitting(false);
      set({ generating: false });
    }
    if (submitted === 0) message.error('所有任务均提交失败');
    else message.success('已提交 ' + submitted + ' 个绘图任务，结果到达后自动显示');
  };

  const regenerate = async (task: TryonTask, text?: string) => {
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (!task.batch && products.length === 0) return void message.warning('请先上传商品图');
    if (st.modelSource === 'uploaded' && models.length === 0 && !task.modelImage?.url)
      return void message.warning('复用模特需要至少一张模特图');
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim())
      return void message.warning('参考模特需要先点击图片分析，重生成时只使用分析出的模特特征，不上传模特图');
    const s = useTryonStore.getState();
    const prompt =
      text ||
      task.prompt ||
      buildTryonPrompt(
        promptContext(s),
        task.modelIndex,
        task.sceneIndex,
        task.sceneCount,
        task.productIndex >= 0 ? task.productIndex : undefined,
      );
    let assets = assetsFor(task, s, products, models);
    let release: (() => void) | undefined;
    if (task.batch && !task.productUrl) {
      // A browser batch photo is kept as its file by the scan: read it again for this submission.
      const item = scan?.images.find((i) => i.name === task.productName);
      if (!item) return void message.warning('请先选择包含商品图片的文件夹');
      const read = productAddress(item);
      release = read.release;
      assets = [{ url: read.url, type: 'product' }, ...assets];
    }
    let answer;
    try {
      answer = await submitTryonPicture(useTryonStore, task, prompt, assets, choice(), planFor(task, prompt));
    } finally {
      release?.();
    }
    if (answer.taskId === undefined) {
      const error = answer.error || '生成失败';
      useTryonStore.getState().updateTryonTask(task.id, { status: 'failed', error });
      message.error(error);
      if (isAnalysisBalance(error)) openBalance();
    }
  };

  // ---------- folder batch ----------

  const dropUnsubmittedBatchTasks = (running: boolean) =>
    useTryonStore
      .getState()
      .setTryonTasks((list) =>
        list.filter(
          (t) =>
            !t.batch ||
            hasId(t) ||
            (running ? t.status !== 'draft' : !['draft', 'queued', 'running'].includes(t.status)),
        ),
      );

  const takeScan = (result: FolderScan, typed: boolean) => {
    setScan(result);
    setPathDraft(result.folderLabel);
    useTryonSession.getState().set({
      folderPath: result.folderLabel,
      enabled: Object.fromEntries(result.images.map((i) => [i.name, true])),
    });
    dropUnsubmittedBatchTasks(false);
    setSummary('');
    const n = result.images.length;
    const m = result.skipped.length;
    if (n === 0) {
      if (!typed) message.warning('该文件夹第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）');
      else if (m === 0)
        message.warning(
          '文件夹 "' + result.folderLabel + '" 第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）',
        );
    } else if (n > FOLDER_BATCH_MAX)
      message.warning('识别到 ' + n + ' 张，超过单次上限 ' + FOLDER_BATCH_MAX + ' 张，请分批处理');
    else if (m > 0) message.info('已识别 ' + n + ' 张商品图，跳过 ' + m + ' 个非图片/超大文件');
  };

  const browse = async () => {
    setScanning(true);
    try {
      const result = await scanProductFolder();
      if (result) takeScan(result, false);
    } catch (e) {
      message.error(errorText(e) || '扫描文件夹失败');
    } finally {
      setScanning(false);
    }
  };

  const scanTyped = async (raw: string) => {
    const path = raw.trim();
    if (!path) {
      setScan(null);
      useTryonSession.getState().set({ folderPath: '' });
      return;
    }
    if (!isDesktopShell())
      return void message.warning('网页版暂不支持直接输入路径，请使用「浏览」按钮选目录');
    if (path === useTryonSession.getState().folderPath && scan) return;
    setScanning(true);
    try {
      takeScan(await scanTypedFolder(path), true);
    } catch (e) {
      message.error(errorText(e) || '扫描路径失败');
    } finally {
      setScanning(false);
    }
  };

  const switchFolderBatch = (on: boolean) => {
    if (on) {
      useTryonSession.getState().set({ folderBatch: true });
      const remembered = useTryonSession.getState().folderPath;
      if (remembered && isDesktopShell()) void scanTyped(remembered);
    } else leaveFolderBatch();
  };
  const leaveFolderBatch = () => {
    const running = useTryonSession.getState().running;
    useTryonSession.getState().set({
      folderBatch: false,
      folderPath: '',
      progress: running ? useTryonSession.getState().progress : null,
    });
    setScan(null);
    setPathDraft('');
    setSummary('');
    dropUnsubmittedBatchTasks(running);
  };

  const startBatch = () => {
    if (scanning) return void message.warning('正在扫描文件夹，请稍候');
    if (check) return void message.warning(check);
    if (!drawingModel) return void message.warning('请选择绘图模型');
    if (useTryonSession.getState().running)
      return void message.warning('批量正在提交中，可点「停止」中止后续任务');
    if (scanned.length === 0) return void message.warning('请先选择包含商品图片的文件夹');
    if (scanned.length > FOLDER_BATCH_MAX)
      return void message.warning('超过单次上限 ' + FOLDER_BATCH_MAX + ' 张');
    if (enabledItems.length === 0) return void message.warning('所有任务都已关闭，请勾选至少一个任务再提交');
    if (balanceShort(generateCost.total)) return void openBalance(generateCost.total);
    setConfirmBatch(true);
  };

  const runBatch = async () => {
    setConfirmBatch(false);
    const sessionApi = useTryonSession.getState;
    // The confirmation taken twice (its start pressed again while the dialog closes) starts one batch.
    if (sessionApi().running) return;
    const items = scanned.map((item) => ({ item, on: sessionApi().enabled[item.name] !== false }));
    const enabled = items.filter((i) => i.on).map((i) => i.item);
    const disabled = items.filter((i) => !i.on).map((i) => i.item);
    sessionApi().set({ running: true, stopping: false, progress: null, cutNote: '' });
    setSummary('');
    // Person step: a reference model without an analysis has its description extracted first.
    if (st.modelSource === 'ai_reference' && !st.analysisText.trim() && models.length === 1) {
      sessionApi().set({
        progress: { done: 0, total: enabled.length, ok: 0, failed: 0, currentName: '', phase: 'dna' },
      });
      try {
        const { taskId } = await submitTask({
          taskType: 'image_analysis',
          prompt: TRYON_DNA_PROMPT,
          model: languageModel || undefined,
          images: [models[0].url],
          extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon_batch_dna' },
        });
        const r = await pollTask(taskId, { timeoutMs: 180000, intervalMs: 3000, preferWebSocket: false });
        const text = r.resultText || r.imageUrls?.[0] || '';
        if (!r.success) throw new Error(r.error || '模特 DNA 分析失败，批量已中止');
        if (!text.trim()) throw new Error('模特 DNA 分析未返回文本，批量已中止');
        set({ analysisText: text, prompt: text, promptEdited: true });
        message.success('模特 DNA 分析完成，开始批量提交');
      } catch (e) {
        sessionApi().set({ running: false, progress: null });
        return void message.error(errorText(e) || '模特 DNA 分析失败，批量已中止');
      }
    }
    if (disabled.length > 0)
      message.info('已跳过 ' + disabled.length + ' 张关闭的任务（' + enabled.length + ' 张待提交）');
    const s = useTryonStore.getState();
    const ctx: TryonPromptContext = { state: s, productCount: scanned.length, folderMode: true };
    const model = s.modelSource !== 'none' && models[0] ? models[0] : placeholderModel();
    const now = Date.now();
    const base = {
      modelImage: model,
      mode: s.mode,
      modelIndex: 0,
      sceneIndex: 0,
      sceneCount: 1,
      sceneVariantLabel: sceneVariantLabel(s.productType, 0),
      batch: true,
    };
    const stored = (item: ScannedProduct) =>
      item.url && !item.url.startsWith('data:') ? item.url : undefined;
    const queued: TryonTask[] = enabled.map((item, k) => ({
      ...base,
      id: batchTaskId(k, now),
      title: item.name,
      status: 'queued',
      prompt: buildTryonPrompt(ctx, 0, 0, 1, k),
      productIndex: k,
      productName: item.name,
      productUrl: stored(item),
      batchEnabled: true,
    }));
    const skipped: TryonTask[] = disabled.map((item, k) => ({
      ...base,
      id: batchTaskId(enabled.length + k, now),
      title: item.name,
      status: 'failed',
      error: '已关闭，未提交',
      prompt: '',
      productIndex: -1,
      productName: item.name,
      productUrl: stored(item),
      batchEnabled: false,
    }));
    useTryonStore.getState().setTryonTasks([...queued, ...skipped]);
    beginBatchRecord(enabled.length);
    const pick = choice();
    const run = runFolderBatch({
      items: enabled,
      includeModelPixels: s.modelSource === 'uploaded',
      modelUrl: model.url || undefined,
      buildPrompt: (_item, k) => queued[k].prompt,
      productOf: (item) => productAddress(item),
      // The card turns running when its submission starts (one slice write fewer per photo).
      onProgress: (p) => sessionApi().set({ progress: { ...p, phase: 'submit' } }),
      submitOne: (_item, prompt, assets, k) => {
        noteBatchBegun();
        return submitTryonPicture(useTryonStore, queued[k], prompt, assets, pick, planFor(queued[k], prompt));
      },
      onSubmitted: (item, _k, taskId) => noteBatchSubmitted(item.name, taskId),
    });
    sessionApi().set({ cancel: run.cancel });
    // A document that goes away (a reload, the window closed) cuts the batch: nothing more is submitted, and
    // its record and cards stay as they are for the next document, which says what was cut. (The web view
    // fails the page's requests as soon as the new load begins, while this document still runs.)
    let leaving = false;
    const onLeave = () => {
      leaving = true;
      run.cancel();
    };
    window.addEventListener('beforeunload', onLeave);
    window.addEventListener('pagehide', onLeave);
    const result = await run.promise.finally(() => {
      window.removeEventListener('beforeunload', onLeave);
      window.removeEventListener('pagehide', onLeave);
    });
    if (leaving) return;
    endBatchRecord();
    const ids = new Set(queued.map((t) => t.id));
    useTryonStore.getState().setTryonTasks((list) => {
      const mine = list.filter((t) => ids.has(t.id));
      const order = new Map(queued.map((t, k) => [t.id, k]));
      mine.sort((a, b) => order.get(a.id)! - order.get(b.id)!);
      const settled = new Map(settleBatchTasks(mine, result).map((t) => [t.id, t]));
      return list.map((t) => settled.get(t.id) ?? t);
    });
    sessionApi().set({ running: false, stopping: false, cancel: null });
    const note = batchMessage(result);
    message[note.kind](note.text);
    if (result.stoppedByBalance) openBalance();
    setSummary(batchSummary(result, scanned.length));
  };

  const stopBatch = () => {
    const { cancel } = useTryonSession.getState();
    if (!cancel) return;
    cancel();
    useTryonSession.getState().set({ stopping: true });
    message.info('正在停止：当前这张提交完后不再提交后续任务');
  };

  // ---------- images ----------

  const intake = async (file: File, role: TryonImage['role']) => {
    const r = await uploadReferenceImage(file, role === 'product' ? 'product' : 'style', {
      prefix: role === 'product' ? 'tryon-products' : 'tryon-models',
    });
    if (!r.success || !r.image) {
      message.error(r.error || '上传失败');
      return null;
    }
    const blob = await (await fetch(r.image.url)).blob().catch(() => null);
    const url = await normalizeToPersistableUrl(r.image.url, blob, root, TRYON_PAGE_KEY);
    return { id: imageId(role), url, name: file.name, role } as TryonImage;
  };
  const intaken = useRef(new Map<string, TryonImage>());
  const productMax = maxProducts(st.pairingMode);
  const modelMax = multi ? (st.modelSource === 'none' ? 0 : 1) : MAX_MODELS;
  const grid = (role: TryonImage['role']) => {
    const list = role === 'product' ? products : models;
    const setList = role === 'product' ? setProducts : setModels;
    const max = role === 'product' ? productMax : modelMax;
    const word = role === 'product' ? '商品图' : '模特图';
    // The grid keeps addresses; the pictures behind the addresses it takes wait here for its change.
    const taken = intaken.current;
    return (
      <div data-testid={'tryon-' + role}>
        <ImageGrid
          images={list.map((i) => i.url)}
          max={max}
          onTooMany={() => message.warning(word + '最多 ' + max + ' 张')}
          refusal={onlyImages('只能上传图片文件')}
          addText="点击或拖拽上传"
          prepare={async (f) => {
            const img = await intake(f, role);
            if (img) taken.set(img.url, img);
            return img?.url;
          }}
          onChange={(urls, change) => {
            const pick = (url: string) => {
              const img = taken.get(url);
              taken.delete(url);
              return img;
            };
            if (change.kind === 'add') {
              const added = change.added.map(pick).filter((i): i is TryonImage => !!i);
              setList((l) => [...l, ...added].slice(0, Math.max(l.length, max)));
              for (let k = 0; k < added.length; k++) message.success(word + '已添加');
            } else if (change.kind === 'replace') {
              const img = pick(urls[change.index]);
              if (!img) return;
              setList((l) => l.map((x, j) => (j === change.index ? { ...img, id: x.id } : x)));
              message.success('图片已替换');
            } else if (change.kind === 'remove') {
              setList((l) => l.filter((_, j) => j !== change.index));
            } else {
              setList((l) => moveItem(l, change.from, change.to));
            }
          }}
        />
      </div>
    );
  };

  // ---------- mode changes ----------

  const setPairing = (mode: string) => {
    const hadAnalysis = !!st.analysisText;
    set({
      pairingMode: mode,
      prompt: '',
      analysisText: '',
      promptEdited: false,
      ...(mode === 'paired' ? { modelSource: 'uploaded', mode: 'image_to_image' } : {}),
    });
    if (mode !== 'multi_product' && session.folderBatch) leaveFolderBatch();
    if (hadAnalysis) message.info('已切换配对模式，旧的图片分析结果已清空，请重新分析');
  };
  const setSource = (source: string) =>
    set({ modelSource: source, mode: source === 'uploaded' ? 'image_to_image' : 'feature_generation' });
  const setPeople = (mode: string) =>
    set(
      mode === 'single'
        ? { multiSceneMode: mode }
        : { multiSceneMode: mode, gender: 'ignore', age: 'ignore', body: 'ignore' },
    );
  const setDisplayType = (type: string) => {
    const s = useTryonStore.getState();
    set({
      productType: type,
      ...(!s.promptEdited && s.prompt === displayText(s.productType) ? { prompt: '' } : {}),
    });
  };

  // ---------- cards ----------

  const removeTask = (task: TryonTask) => {
    useTryonStore.getState().setTryonTasks((l) => l.filter((t) => t.id !== task.id));
    message.success(REMOVED_TEXT);
  };
  const copyPrompt = (task: TryonTask) =>
    void (navigator.clipboard?.writeText(task.prompt) ?? Promise.reject(new Error('no clipboard'))).then(
      () => message.success('提示词已复制'),
      () => message.error('复制失败，请手动复制'),
    );
  const openMenu = (e: MouseEvent, task: TryonTask) => {
    e.preventDefault();
    const record = resultRecord({
      id: task.id,
      savedPath: task.savedPath,
      folder: TRYON_GALLERY_DIR,
      fallbackName: (task.title || 'tryon') + '-' + task.id + '.png',
      url: task.resultUrl,
    });
    setMenu({
      ...pointerAt(e),
      items: resultMenuEntries({
        record,
        rootPath: root,
        shownUrl: shownUrl(task),
        sendToMaterial: saveUrlToMaterial,
        sendToWork: saveUrlToWork,
        onPreview: () => setPreview(task),
        onEditPrompt: () => setEditing({ task, text: task.prompt }),
        onDelete: () => removeTask(task),
      }),
    });
  };

  const reset = () => {
    useTryonSession.getState().cancel?.();
    endBatchRecord();
    useTryonStore.getState().clearTryonState();
    setProducts([]);
    setModels([]);
    sessionStore.remove(PRODUCTS_KEY);
    sessionStore.remove(MODELS_KEY);
    setEditing(null);
    setPreview(null);
    setBalanceDialog(null);
    setConfirmBatch(false);
    setScan(null);
    setPathDraft('');
    setSummary('');
    useTryonSession.getState().reset();
    setGalleryKey((k) => k + 1);
    pageReset({ pageKeys: [TRYON_PAGE_KEY], sessionPrefixes: ['modelTryon:'], localKeys: [TRYON_STATE_KEY] });
    message.success('页面已重置');
  };

  // ---------- view ----------

  const busy = submitting || session.running;
  const generateLabel = folderOn ? (
    <BatchButtonLabel idle={'批量提交 ' + enabledItems.length + ' 张 / ' + costLabel(generateCost.total)} />
  ) : (
    '生成展示图（' + count + ' 张 / ' + costLabel(generateCost.total) + '）'
  );
  const control = (key: keyof typeof TRYON_CONTROL_OPTIONS, label: string, disabled = false) => (
    <label style={{ display: 'block', fontSize: 12, marginBottom: 6 }}>
      {label}
      <Select
        data-testid={'tryon-' + key}
        size="small"
        style={{ width: '100%' }}
        disabled={disabled}
        value={st[key] as string}
        onChange={(v) => set({ [key]: v } as Partial<TryonState>)}
        options={TRYON_CONTROL_OPTIONS[key].map((o) => ({ value: o.value, label: o.label }))}
      />
    </label>
  );

  // The controls only change with the settings, never with the result list or the batch's progress.
  const operation = useMemo(
    () => (
      <div data-testid="tryon-operation">
        <Radio.Group
          data-testid="tryon-pairing"
          value={st.pairingMode}
          onChange={(e) => setPairing(e.target.value)}
          optionType="button"
          size="small"
          options={[
            { value: 'standard', label: '标准' },
            { value: 'multi_product', label: '多商品' },
            { value: 'paired', label: '配对' },
          ]}
        />
        {multi && (
          <div style={{ marginTop: 8 }}>
            <Switch
              data-testid="tryon-folder-switch"
              size="small"
              checked={session.folderBatch}
              disabled={session.running}
              onChange={switchFolderBatch}
            />{' '}
            {'文件夹批量模式（一个文件夹内每张商品图生成 1 个任务，每批 ' +
              FOLDER_BATCH_CHUNK +
              ' 张自动提交）'}
            {folderOn && (
              <Space.Compact style={{ width: '100%', marginTop: 6 }}>
                <Input
                  data-testid="tryon-folder-path"
                  placeholder="商品文件夹路径"
                  value={pathDraft}
                  onChange={(e) => setPathDraft(e.target.value)}
                  onBlur={(e) => void scanTyped(e.target.value)}
                  onPressEnter={(e) => void scanTyped((e.target as HTMLInputElement).value)}
                />
                <Button
                  data-testid="tryon-folder-browse"
                  loading={scanning}
                  disabled={session.running}
                  onClick={() => void browse()}
                >
                  浏览
                </Button>
              </Space.Compact>
            )}
          </div>
        )}
        <div
          style={{ marginTop: 8, opacity: folderOn ? 0.4 : 1, pointerEvents: folderOn ? 'none' : undefined }}
        >
          <div>{'商品图（' + products.length + '/' + productMax + '）'}</div>
          {grid('product')}
        </div>
        <div style={{ marginTop: 8 }}>
          <Radio.Group
            data-testid="tryon-source"
            value={st.modelSource}
            disabled={paired}
            onChange={(e) => setSource(e.target.value)}
            optionType="button"
            size="small"
            options={MODEL_SOURCE_OPTIONS}
          />
        </div>
        {modelMax > 0 && st.modelSource !== 'none' && (
          <div style={{ marginTop: 8 }}>
            <div>{'模特图（' + models.length + '/' + modelMax + '）'}</div>
            {grid('model')}
          </div>
        )}
        <label style={{ display: 'block', fontSize: 12, marginTop: 8 }}>
          展示方式
          <Select
            data-testid="tryon-display"
            size="small"
            style={{ width: '100%' }}
            value={st.productType}
            onChange={setDisplayType}
            options={TRYON_DISPLAY_TYPES.map((t) => ({ value: t.value, label: t.icon + ' ' + t.label }))}
          />
        </label>
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8, marginTop: 8 }}>
          {control('gender', '性别', group)}
          {control('age', '年龄', group)}
          {control('body', '身材', group)}
          {control('region', '人物外貌倾向')}
          {control('background', '场景环境')}
          {control('shot', '构图镜头')}
          <label style={{ fontSize: 12 }}>
            人物模式
            <Select
              data-testid="tryon-people"
              size="small"
              style={{ width: '100%' }}
              value={st.multiSceneMode}
              onChange={setPeople}
              options={PEOPLE_MODE_OPTIONS}
            />
          </label>
          <label style={{ fontSize: 12 }}>
            主展示对象
            <Select
              size="small"
              style={{ width: '100%' }}
              value={st.multiSubject}
              disabled={!group}
              onChange={(v) => set({ multiSubject: v })}
              options={MAIN_PERSON_OPTIONS}
            />
          </label>
        </div>
        <Space wrap style={{ marginTop: 8 }}>
          <Checkbox checked={st.reuseScene} onChange={(e) => set({ reuseScene: e.target.checked })}>
            锁定场景
          </Checkbox>
          <Checkbox checked={st.reusePose} onChange={(e) => set({ reusePose: e.target.checked })}>
            锁定模特姿态
          </Checkbox>
          <Tooltip title={folderOn ? '文件夹批量模式：每张商品图固定 1 个任务' : undefined}>
            <Select
              data-testid="tryon-scenes"
              size="small"
              style={{ width: 90 }}
              value={scenesShown}
              disabled={st.reuseScene || folderOn}
              onChange={(v) => set({ sceneCount: Math.min(MAX_SCENES, v) })}
              options={Array.from({ length: MAX_SCENES }, (_, i) => ({ value: i + 1, label: i + 1 + ' 个' }))}
            />
          </Tooltip>
        </Space>
        <div style={{ marginTop: 12, fontWeight: 600 }}>提示词</div>
        <Space.Compact style={{ width: '100%' }}>
          <ModelSelect
            style={{ flex: 1 }}
            options={languageOptions}
            value={languageModel || undefined}
            onChange={(v) => setLanguageModel(v ?? '')}
          />
          <Tooltip
            title={
              folderOn
                ? '文件夹批量模式为全自动，无需图片分析（参考模特会在提交时自动提取人物 DNA）'
                : undefined
            }
          >
            <Button
              data-testid="tryon-analyze"
              loading={st.analyzing}
              disabled={folderOn || !!check}
              onClick={() => void analyze()}
            >
              {'图片分析（' + costLabel(analysisCost.total) + '）'}
            </Button>
          </Tooltip>
          <Button onClick={() => set({ prompt: '', analysisText: '', promptEdited: false })}>清空分析</Button>
        </Space.Compact>
        <Input.TextArea
          data-testid="tryon-prompt"
          rows={6}
          style={{ marginTop: 6 }}
          value={st.prompt}
          placeholder="可选：补充商品事实（250 字以内），或点击图片分析生成可编辑的创意方案"
          onChange={(e) => set({ prompt: e.target.value, promptEdited: true })}
        />
        {check && (
          <div data-testid="tryon-check" style={{ color: '#d46b08', fontSize: 12, marginTop: 4 }}>
            {check}
          </div>
        )}
        <Space wrap style={{ marginTop: 8 }}>
          <ModelSelect
            style={{ width: 200 }}
            options={drawingOptions}
            value={drawingModel || undefined}
            onChange={(v) => setDrawingModel(v ?? '')}
          />
          <Select
            style={{ width: 90 }}
            value={st.aspectRatio}
            onChange={(v) => set({ aspectRatio: v })}
            options={sizeOptions.ratioOptions}
          />
          <Select
            data-testid="tryon-resolution"
            style={{ width: 90 }}
            value={oneK ? '1K' : st.resolution}
            onChange={(v) => set({ resolution: v })}
            options={sizeOptions.resolutionOptions.map((o) => ({
              ...o,
              disabled: o.disabled || (oneK && o.value !== '1K'),
            }))}
          />
        </Space>
        <div style={{ marginTop: 8 }}>
          <Button
            data-testid="tryon-generate"
            type="primary"
            block
            loading={busy}
            disabled={!!check || busy}
            onClick={() => void generate()}
          >
            {generateLabel}
          </Button>
        </div>
        {folderOn && <BatchProgressBox onStop={stopBatch} />}
        {cutNote && (
          <div data-testid="tryon-batch-cut" style={{ fontSize: 12, marginTop: 6, color: '#d46b08' }}>
            {cutNote}
          </div>
        )}
        {folderOn && summary && (
          <div data-testid="tryon-summary" style={{ fontSize: 12, marginTop: 6 }}>
            {summary}
          </div>
        )}
      </div>
    ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      st,
      session,
      products,
      models,
      scan,
      scanning,
      pathDraft,
      summary,
      cutNote,
      submitting,
      languageOptions,
      drawingOptions,
      languageModel,
      drawingModel,
      generateCost.total,
      analysisCost.total,
      check,
      count,
      root,
      balance,
      oneK,
      sizeOptions,
    ],
  );

  const previewRows = folderOn && scanned.length > 0 && !session.running && !tasks.some((t) => t.batch);
  const statusOf = (t: TryonTask) =>
    t.status === 'success'
      ? '完成'
      : t.status === 'failed'
        ? t.batchEnabled === false
          ? '已跳过'
          : '失败'
        : t.status === 'queued' || t.status === 'draft'
          ? '排队'
          : '生成中';

  const batchRows = (rows: TryonTask[]) => (
    <div data-testid="tryon-batch-rows">
      {rows.map((t) => {
        const url = t.status === 'success' ? shownUrl(t) : t.productUrl || '';
        const waiting = t.status === 'queued' || t.status === 'running';
        return (
          <div
            key={t.id}
            data-testid="tryon-batch-row"
            data-status={t.status}
            style={{ display: 'flex', alignItems: 'center', gap: 8, padding: 4 }}
          >
            <div
              style={{
                width: 40,
                height: 40,
                background: '#f5f5f5',
                cursor: t.status === 'success' ? 'pointer' : undefined,
              }}
              onClick={() => t.status === 'success' && setPreview(t)}
            >
              {url && <img src={url} alt="" style={{ width: 40, height: 40, objectFit: 'cover' }} />}
            </div>
            <div style={{ flex: 1, fontSize: 12 }}>{t.title}</div>
            <Tooltip
              title={
                t.batchEnabled === false
                  ? '此任务在本次批量提交时被跳过,可在批量任务列表中重新勾选后再次提交'
                  : t.status === 'failed'
                    ? t.error
                    : undefined
              }
            >
              <Tag>
                {t.status === 'draft'
                  ? session.enabled[t.title] === false
                    ? '已跳过'
                    : '排队'
                  : statusOf(t)}
              </Tag>
            </Tooltip>
            {t.status === 'failed' && t.batchEnabled !== false && (
              <Button size="small" onClick={() => void regenerate(t)}>
                重新提交这一张
              </Button>
            )}
            <Tooltip
              title={session.enabled[t.title] === false ? '已关闭，下次提交时跳过' : '已开启，将提交此任务'}
            >
              <Switch
                size="small"
                checked={session.enabled[t.title] !== false}
                disabled={
                  session.running ||
                  t.status === 'success' ||
                  waiting ||
                  (t.batchEnabled === false && t.status !== 'draft')
                }
                onChange={(on) =>
                  useTryonSession
                    .getState()
                    .set({ enabled: { ...useTryonSession.getState().enabled, [t.title]: on } })
                }
              />
            </Tooltip>
          </div>
        );
      })}
    </div>
  );

  const draftRows: TryonTask[] = previewRows
    ? scanned.map((item, k) => ({
        id: 'draft-' + k,
        title: item.name,
        modelImage: placeholderModel(),
        mode: st.mode,
        status: 'draft',
        prompt: '',
        modelIndex: 0,
        productIndex: k,
        sceneIndex: 0,
        sceneCount: 1,
        sceneVariantLabel: '',
        batch: true,
        productName: item.name,
        productUrl: item.url,
        batchEnabled: session.enabled[item.name] !== false,
      }))
    : [];

  const cards = (
    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 10 }}>
      {tasks.map((task) => {
        const url = shownUrl(task);
        const open = () => url && setPreview(task);
        return (
          <div
            key={task.id}
            data-testid="tryon-card"
            data-status={task.status}
            onClick={open}
            onDoubleClick={open}
            onContextMenu={(e) => openMenu(e, task)}
            style={{ border: '1px solid #eee', borderRadius: 8, padding: 6 }}
          >
            <div
              style={{
                aspectRatio: st.aspectRatio === 'auto' ? '3 / 4' : st.aspectRatio.replace(':', ' / '),
                background: '#f5f5f5',
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                overflow: 'hidden',
              }}
            >
              {task.status === 'success' && url ? (
                <img src={url} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
              ) : task.status === 'failed' ? (
                <span style={{ color: '#ff4d4f', fontSize: 12, padding: 6 }}>{task.error || '生成失败'}</span>
              ) : task.status === 'success' ? null : (
                <Spin tip={task.status === 'queued' ? '排队中' : '生成中'}>
                  <div style={{ padding: 30 }}>{task.status === 'queued' ? '排队中' : '生成中'}</div>
                </Spin>
              )}
            </div>
            <div data-testid="tryon-card-title" style={{ fontSize: 12, marginTop: 4 }}>
              {task.title}
              {task.status === 'success' && <CheckCircleFilled style={{ color: '#52c41a', marginLeft: 4 }} />}
              {task.status === 'success' && !task.savedPath && <Tag style={{ marginLeft: 4 }}>未保存</Tag>}
            </div>
            <Space size={4} onClick={(e) => e.stopPropagation()}>
              <Button size="small" onClick={() => void regenerate(task)}>
                重生成
              </Button>
              <Button size="small" onClick={() => setEditing({ task, text: task.prompt })}>
                编辑
              </Button>
              <Button size="small" onClick={() => copyPrompt(task)}>
                复制
              </Button>
            </Space>
          </div>
        );
      })}
    </div>
  );

  const batchList = tasks.some((t) => t.batch);
  const results = (
    <div data-testid="tryon-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {previewRows ? (
        batchRows(draftRows)
      ) : batchList && folderOn ? (
        batchRows(tasks)
      ) : tasks.length === 0 ? (
        <div style={{ color: '#999' }}>上传商品图后点击生成，结果会逐张显示在这里</div>
      ) : (
        cards
      )}
    </div>
  );

  const taskFromGallery = (url: string, path?: string): TryonTask => ({
    id: 'gallery-' + Date.now() + '-' + Math.random().toString(36).slice(2, 6),
    title: '图库导入',
    modelImage: placeholderModel(),
    mode: st.mode,
    status: 'success',
    prompt: '',
    modelIndex: 0,
    productIndex: -1,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: '',
    resultUrl: url,
    savedPath:
      path && path !== url ? resolveProjectFileLocation(root, { originalFilePath: path }) : undefined,
  });

  const galleryPanel = useMemo(
    () => (
      <ToolGallery
        key={galleryKey}
        folder={TRYON_GALLERY_DIR}
        onSendToReference={(url) =>
          void normalizeToPersistableUrl(url, null, root, TRYON_PAGE_KEY).then((u) => {
            setProducts((l) => [
              ...l,
              { id: imageId('product'), url: u, name: '图库参考图', role: 'product' },
            ]);
            message.success('已添加到商品图');
          })
        }
        onSendToBrandRef={(url) =>
          void normalizeToPersistableUrl(url, null, root, TRYON_PAGE_KEY).then((u) => {
            setModels((l) => [...l, { id: imageId('model'), url: u, name: '图库模特图', role: 'model' }]);
            message.success('已添加到模特参考图');
          })
        }
        onEditImage={(url, path) => {
          useTryonStore.getState().setTryonTasks((l) => [...l, taskFromGallery(url, path)]);
          message.success('已添加到生成结果区');
        }}
      />
    ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [galleryKey, root, st.mode],
  );

  return (
    <>
      <EcommerceLayout
        title="模特与展示"
        titleExtra={
          <Space>
            <Tooltip title="重置页面">
              <Button size="small" icon={<ReloadOutlined />} aria-label="重置页面" onClick={reset} />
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
        }
        hideMaterialsSection
        operationPanel={operation}
        previewPanel={results}
        galleryPanel={galleryPanel}
      />
      <PointerMenu state={menu} onClose={() => setMenu(null)} />
      <Modal
        open={preview !== null}
        title={preview?.title || '查看大图'}
        width={900}
        footer={null}
        onCancel={() => setPreview(null)}
        destroyOnHidden
      >
        {preview && <img src={shownUrl(preview)} alt="" style={{ width: '100%' }} />}
      </Modal>
      <Modal
        open={editing !== null}
        title={'编辑提示词 - ' + (editing?.task.title ?? '')}
        width={760}
        okText="确认重生成"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (!editing) return;
          if (!editing.text.trim()) return void message.warning('提示词不能为空');
          const { task, text } = editing;
          setEditing(null);
          useTryonStore.getState().updateTryonTask(task.id, { prompt: text });
          void regenerate({ ...task, prompt: text }, text);
        }}
        destroyOnHidden
      >
        <Input.TextArea
          rows={12}
          value={editing?.text ?? ''}
          onChange={(e) => setEditing((cur) => (cur ? { ...cur, text: e.target.value } : cur))}
        />
      </Modal>
      <Modal
        open={balanceDialog !== null}
        title="翎币不足"
        onCancel={() => setBalanceDialog(null)}
        footer={
          <Button type="primary" onClick={() => setBalanceDialog(null)}>
            我知道了
          </Button>
        }
      >
        <div data-testid="tryon-balance">
          {balanceDialog?.need !== undefined && <p>{'本次需要 ' + balanceDialog.need + ' 翎币'}</p>}
          <p>
            {'当前可用 ' + balance + ' 翎币'}
            {resourcePack > 0 ? '（其中资源包 ' + resourcePack + '）' : ''}
          </p>
          <p>请前往「账户充值」补充额度后重试</p>
        </div>
      </Modal>
      <Modal
        open={confirmBatch}
        title={'批量提交 ' + enabledItems.length + ' 张商品图'}
        okText="开始批量"
        cancelText="取消"
        onOk={() => void runBatch()}
        onCancel={() => setConfirmBatch(false)}
      >
        <p>
          {generateCost.total > 0
            ? '预计消耗 ' +
              generateCost.total +
              ' 翎币（' +
              Math.round(generateCost.total / Math.max(1, enabledItems.length)) +
              ' 翎币/张 × ' +
              enabledItems.length +
              ' 张）'
            : '本模型无法预估翎币，按实际扣费为准'}
        </p>
        <p>
          提交约需几分钟，期间可切页但不要关闭客户端；已提交的任务关闭后仍会继续执行，未提交的部分不补提。
        </p>
      </Modal>
      <Modal open={helpOpen} title="帮助" width={620} footer={null} onCancel={() => setHelpOpen(false)}>
        {TRYON_HELP_TEXT.split('\n').map((line, i) =>
          line.startsWith('# ') ? (
            <h3 key={i}>{line.slice(2)}</h3>
          ) : line.startsWith('## ') ? (
            <h4 key={i}>{line.slice(3)}</h4>
          ) : line.startsWith('- ') ? (
            <li key={i}>{line.slice(2)}</li>
          ) : line.trim() === '' ? (
            <br key={i} />
          ) : (
            <p key={i}>{line}</p>
          ),
        )}
      </Modal>
    </>
  );
}
