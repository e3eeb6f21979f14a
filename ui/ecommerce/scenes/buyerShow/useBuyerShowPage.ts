// The state of the buyer-show page: its pictures (session), its choices (page memory), the analysis, the
// list of its photographs (bound to the task sync, each result saved once into the gallery folder) and the
// actions of its cards and gallery panel.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { looksLikeStructuredAnalysis, pageReset, usePageMemory } from '@core/shop/usePageMemory';
import type { RunningTask } from '@core/tasks/runningTask';
import { findLedgerTask, savedPathsOf } from '@core/tasks/taskLedger';
import { downloadImageWithDisplayUrl, saveImage } from '@media/fileSystem';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { useImageAnalyze } from '@kit/analysis';
import { DEFAULT_PRODUCT_FIDELITY, useModelSizeOptions, type ProductFidelityOptions } from '@kit/controls';
import type { DrawingAsset } from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { createSaveOnce, useTaskListSync } from '@kit/taskList';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import {
  copyPrompt,
  finishArrival,
  importedResult,
  readSessionList,
  sendIntoList,
} from '@kit/taskList/resultActions';
import { savedResultUrl } from '@kit/taskList/resultMenu';
import { useAnalysisCost, useDrawingPixels, usePageModels } from '@kit/taskList/usePageModels';
import { useResultDialogs } from '@kit/taskList/useResultDialogs';
import { submitBuyerShowPicture } from './api';
import {
  BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT,
  DEFAULT_CHOICES,
  DEFAULT_EXTRA_PROMPT,
  DEFAULT_IMAGE_COUNT,
  MAX_IMAGE_COUNT,
  buildBuyerShowAnalysisRequest,
  buildBuyerShowPrompt,
  buyerShowNegativePrompt,
  formatBuyerShowAnalysis,
  type BuyerShowChoices,
} from './buyerShowPrompts';
import {
  BUYER_SHOW_FOLDER,
  BUYER_SHOW_PAGE_KEY,
  BUYER_SHOW_ROUTE,
  BUYER_SHOW_TASK_TYPE,
  BUYER_SHOW_TASKS_KEY,
  MAX_PRODUCT_IMAGES,
  MAX_REFERENCE_IMAGES,
  PRODUCTS_KEY,
  REFERENCES_KEY,
  buyerShowMetadata,
  buyerTaskId,
  buyerTaskTitle,
  galleryEntryId,
  useBuyerShowStore,
  type BuyerShowTask,
} from './buyerShowTasks';
import { errorMessageText } from '@core/service/errors';
import { labelledResultName } from '@core/shop/fileNames';

const saveOnce = createSaveOnce();

export function useBuyerShowPage() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const models = usePageModels();
  const { languageModel, drawingModel } = models;
  const tasks = useBuyerShowStore((s) => s.tasks);
  const analyzer = useImageAnalyze();

  const [productImages, setProductImages] = useState<string[]>(() => readSessionList(PRODUCTS_KEY));
  const [referenceImages, setReferenceImages] = useState<string[]>(() => readSessionList(REFERENCES_KEY));
  const [choices, setChoices] = useState<BuyerShowChoices>({ ...DEFAULT_CHOICES });
  const [aspectRatio, setAspectRatio] = useState('1:1');
  const [chosenSize, setSize] = useState('1K');
  const [generateCount, setGenerateCount] = useState(DEFAULT_IMAGE_COUNT);
  const [extraPrompt, setExtraPrompt] = useState(DEFAULT_EXTRA_PROMPT);
  const [advancedOptions, setAdvancedOptions] = useState<ProductFidelityOptions>({
    ...DEFAULT_PRODUCT_FIDELITY,
  });
  const [analysisText, setAnalysisText] = useState('');
  const [analysisDraft, setAnalysisDraft] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const dialogs = useResultDialogs<BuyerShowTask>();
  const [galleryKey, setGalleryKey] = useState(0);
  // A drawing model limited to 1K forces the resolution.
  const size = drawingModel && isOneKOnlyModel(drawingModel) ? '1K' : chosenSize;
  const analysisTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // The settings come back with the page; the list lives in its store, and whether a batch is running is
  // read from that list, so nothing of it is kept here.
  const choiceField = (k: keyof BuyerShowChoices) =>
    [choices[k], (v: string) => setChoices((c) => ({ ...c, [k]: v }))] as [unknown, (v: any) => void];
  usePageMemory(
    BUYER_SHOW_PAGE_KEY,
    {
      referenceIntent: choiceField('referenceIntent'),
      buyerRole: choiceField('buyerRole'),
      age: choiceField('age'),
      gender: choiceField('gender'),
      region: choiceField('region'),
      scene: choiceField('scene'),
      shooting: choiceField('shooting'),
      shot: choiceField('shot'),
      emotion: choiceField('emotion'),
      platform: choiceField('platform'),
      realism: choiceField('realism'),
      aspectRatio: [aspectRatio, setAspectRatio],
      size: [chosenSize, setSize],
      generateCount: [generateCount, setGenerateCount],
      extraPrompt: [extraPrompt, setExtraPrompt],
      advancedOptions: [advancedOptions, setAdvancedOptions],
      analysisText: [analysisText, (v: string) => (setAnalysisText(v), setAnalysisDraft(v))],
    },
    { clearOnReset: [] },
  );
  useEffect(() => void sessionStore.setJson(PRODUCTS_KEY, productImages), [productImages]);
  useEffect(() => void sessionStore.setJson(REFERENCES_KEY, referenceImages), [referenceImages]);
  useEffect(() => () => void (analysisTimer.current && clearTimeout(analysisTimer.current)), []);

  const sizeOptions = useModelSizeOptions(drawingModel, undefined, 'upper');

  const pixels = useDrawingPixels(drawingModel, aspectRatio, size);
  const generateCost = useCostEstimate(BUYER_SHOW_TASK_TYPE, {
    drawingModelId: resolveModelId(drawingModel) ?? (drawingModel || undefined),
    count: Math.max(1, generateCount),
    width: pixels.width,
    height: pixels.height,
    resolution: size,
  });
  const analysisCost = useAnalysisCost(languageModel);

  const generating = submitting || tasks.some((t) => t.status === 'queued' || t.status === 'running');

  // Results.
  const display = useTaskResultDisplay({
    tasks,
    namespace: 'buyer-show',
    hasResult: (t) => !!t.localPath || !!t.imageUrl,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'gallery', BUYER_SHOW_FOLDER, path),
  });
  const shownUrl = (t: BuyerShowTask) => display.getTaskDisplayUrl(t) || t.imageUrl || '';

  const settings = {
    choices,
    aspectRatio,
    size,
    drawingModel,
    productImages,
    referenceImages,
    advancedOptions,
    root,
    storeName,
  };
  const settingsRef = useRef(settings);
  useEffect(() => {
    settingsRef.current = settings;
  });

  /** The metadata of a saved picture, from the settings of now. */
  const metadataOf = (prompt: string) => {
    const s = settingsRef.current;
    return buyerShowMetadata({
      prompt,
      negativePrompt: buyerShowNegativePrompt(s.productImages.length, s.advancedOptions),
      model: s.drawingModel,
      aspectRatio: s.aspectRatio,
      resolution: s.size,
      productCount: s.productImages.length,
      referenceCount: s.referenceImages.length,
      choices: s.choices,
    });
  };

  const onResult = async (task: BuyerShowTask, running: RunningTask) => {
    if (task.status === 'success' && task.localPath) return;
    const s = settingsRef.current;
    await finishArrival({
      running,
      root: s.root,
      noShopText: '已生成，但未选择店铺目录，未自动保存到图库',
      // Saved already (by the runtime while the page was away): shown from its file, nothing fetched.
      earlier: savedPathsOf(findLedgerTask(running.id))[0],
      fetch: async (url) => {
        if (!/^https?:\/\//i.test(url)) return {};
        try {
          const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
          URL.revokeObjectURL(displayUrl);
          return { bytes: imageData };
        } catch (e) {
          console.warn('[买家秀] 结果图预下载失败，已跳过二进制保存:', e);
          message.warning('图片下载失败，已生成但可能无法自动保存');
          return {};
        }
      },
      write: (url, bytes, save) =>
        saveImage({
          rootPath: s.root,
          ...(bytes ? { imageData: bytes } : { imageUrl: url }),
          subDir: BUYER_SHOW_FOLDER,
          route: BUYER_SHOW_ROUTE,
          storeName: s.storeName,
          metadata: metadataOf(task.prompt),
          onTarget: save.noteTarget,
        }),
      update: (fields) => useBuyerShowStore.getState().updateTask(task.id, fields),
      onSaved: () => setGalleryKey((k) => k + 1),
      show: (bytes) => display.setBlobUrl(task.id, bytes as BlobPart),
    });
  };

  useTaskListSync({
    tasks,
    idOf: (t) => t.id,
    taskNo: (id) => 'BUYER-' + id,
    taskType: BUYER_SHOW_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      useBuyerShowStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });

  // Submission.
  const assets = (): DrawingAsset[] => [
    ...productImages.map((url, i) => ({
      id: 'buyer-product-' + i,
      url,
      name: '商品图' + (i + 1),
      type: 'product' as const,
    })),
    ...referenceImages.map((url, i) => ({
      id: 'buyer-ref-' + i,
      url,
      name: '参考图' + (i + 1),
      type: 'style' as const,
    })),
  ];

  /** Submits one entry; the entry is "running" with its task id or "failed" with the reason. */
  const submitOne = async (task: BuyerShowTask, text: string) => {
    const store = useBuyerShowStore.getState();
    store.updateTask(task.id, { status: 'queued', prompt: text, error: undefined, taskId: undefined });
    try {
      const taskId = await submitBuyerShowPicture({
        prompt: text,
        drawingModel,
        aspectRatio,
        size,
        assets: assets(),
        negativePrompt: buyerShowNegativePrompt(productImages.length, advancedOptions),
        storeName,
        metadata: metadataOf(text),
      });
      if (taskId === undefined) {
        store.updateTask(task.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return false;
      }
      useBuyerShowStore.getState().updateTask(task.id, { status: 'running', taskId });
      return true;
    } catch (e) {
      console.warn('[买家秀] 提交/生成失败:', e);
      useBuyerShowStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: errorMessageText(e, '提交失败') });
      return false;
    }
  };

  const promptFor = (index: number, batchSize: number) =>
    buildBuyerShowPrompt(index, {
      choices,
      productCount: productImages.length,
      referenceCount: referenceImages.length,
      analysisText,
      extraPrompt,
      fidelity: advancedOptions,
      batchSize,
    });

  const generate = async () => {
    if (productImages.length === 0) return void message.warning('请先上传商品图');
    if (!drawingModel) return void message.warning('请先选择绘图模型');
    if (generateCount > MAX_IMAGE_COUNT)
      return void message.warning('单次最多生成 ' + MAX_IMAGE_COUNT + ' 张');
    const now = Date.now();
    const batch: BuyerShowTask[] = Array.from({ length: generateCount }, (_, i) => ({
      id: buyerTaskId(i, now),
      title: buyerTaskTitle(i, generateCount),
      prompt: promptFor(i, generateCount),
      status: 'queued',
    }));
    useBuyerShowStore.getState().setTasks(batch);
    setSubmitting(true);
    let submitted = 0;
    try {
      // One after the other: each submission has gone out before the next one starts.
      for (const task of batch) if (await submitOne(task, task.prompt)) submitted++;
    } finally {
      setSubmitting(false);
    }
    if (submitted === 0) message.error('所有任务均提交失败');
    else message.success('已提交 ' + submitted + ' 个绘图任务，结果到达后自动显示');
  };

  const regenerate = async (task: BuyerShowTask, text?: string) => {
    const ok = await submitOne(task, text ?? task.prompt);
    if (!ok)
      console.warn(
        '[买家秀] 重生成失败:',
        useBuyerShowStore.getState().tasks.find((t) => t.id === task.id)?.error,
      );
  };

  // Analysis.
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

  // Images.
  const intake = async (file: File, role: 'product' | 'reference') => {
    const r = await uploadReferenceImage(file, role === 'product' ? 'product' : 'style', {
      prefix: role === 'product' ? 'buyer-show-products' : 'buyer-show-references',
    });
    if (!r.success || !r.image) {
      console.warn('[买家秀] 图片上传失败:', r.error);
      message.error(r.error || '图片上传失败');
      return null;
    }
    const blob = await (await fetch(r.image.url)).blob().catch(() => null);
    return normalizeToPersistableUrl(r.image.url, blob, root, BUYER_SHOW_PAGE_KEY);
  };
  // Cards.
  const openMenu = (e: MouseEvent, task: BuyerShowTask) =>
    dialogs.openCardMenu(e, task, {
      record: {
        id: task.id,
        savedPath: task.localPath,
        folder: BUYER_SHOW_FOLDER,
        fallbackName: labelledResultName(task.title, task.id),
        url: task.imageUrl,
      },
      rootPath: root,
      shownUrl: shownUrl(task),
      prompt: task.prompt,
      remove: () => useBuyerShowStore.getState().removeTask(task.id),
      extra: [
        { type: 'divider', key: 'buyer-divider' },
        { key: 'buyer-regenerate', label: '重生成', onClick: () => void regenerate(task) },
        { key: 'buyer-copy', label: '复制提示词', onClick: () => copyPrompt(task.prompt) },
      ],
    });

  /** A gallery picture into the product or the reference pictures. */
  const sendInto = (role: 'product' | 'reference', url: string) => {
    const product = role === 'product';
    const max = product ? MAX_PRODUCT_IMAGES : MAX_REFERENCE_IMAGES;
    const setList = product ? setProductImages : setReferenceImages;
    sendIntoList({
      count: (product ? productImages : referenceImages).length,
      max,
      fullText: (product ? '商品图' : '参考图') + '已满（最多 ' + max + ' 张），未添加',
      addedText: product ? '已添加到商品图' : '已添加到参考图',
      add: () =>
        void normalizeToPersistableUrl(url, null, root, BUYER_SHOW_PAGE_KEY).then((u) =>
          setList((l) => (l.length >= max ? l : [...l, u])),
        ),
    });
  };
  const importResult = (url: string, path: string | undefined) => {
    useBuyerShowStore.getState().setTasks((l) => [
      ...l,
      {
        id: galleryEntryId(),
        title: '图库导入',
        prompt: '',
        status: 'success',
        ...importedResult(root, url, path),
      },
    ]);
    message.success('已添加到生成结果区');
  };

  const reset = () => {
    setProductImages([]);
    setReferenceImages([]);
    sessionStore.remove(PRODUCTS_KEY);
    sessionStore.remove(REFERENCES_KEY);
    setChoices({ ...DEFAULT_CHOICES });
    setAspectRatio('1:1');
    setSize('1K');
    setGenerateCount(DEFAULT_IMAGE_COUNT);
    setExtraPrompt(DEFAULT_EXTRA_PROMPT);
    setAdvancedOptions({ ...DEFAULT_PRODUCT_FIDELITY });
    setAnalysisText('');
    setAnalysisDraft('');
    dialogs.clear();
    useBuyerShowStore.getState().clearTasks();
    setGalleryKey((k) => k + 1);
    pageReset({
      pageKeys: [BUYER_SHOW_PAGE_KEY],
      sessionPrefixes: ['buyerShow:'],
      localKeys: [BUYER_SHOW_TASKS_KEY],
    });
  };

  const set = (k: keyof BuyerShowChoices) => (v: string) => setChoices((c) => ({ ...c, [k]: v }));

  return {
    root,
    tasks,
    models,
    productImages,
    setProductImages,
    referenceImages,
    setReferenceImages,
    intake,
    choices,
    set,
    aspectRatio,
    setAspectRatio,
    size,
    setSize,
    generateCount,
    setGenerateCount,
    extraPrompt,
    setExtraPrompt,
    advancedOptions,
    setAdvancedOptions,
    analysisDraft,
    typeAnalysis,
    commitAnalysis,
    analyzer,
    analyze,
    sizeOptions,
    generateCost,
    analysisCost,
    generating,
    submitting,
    generate,
    regenerate,
    shownUrl,
    openMenu,
    dialogs,
    galleryKey,
    sendInto,
    importResult,
    reset,
  };
}
