// The state of the buyer-show page: its pictures (session), its choices (page memory), its cards' menu,
// the gallery panel's actions and the reset; the analysis, the results (each saved once into the gallery
// folder) and the submissions come from their own hooks.
import { useEffect, useState, type MouseEvent } from 'react';
import { resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset, usePageMemory } from '@core/shop/usePageMemory';
import { DEFAULT_PRODUCT_FIDELITY, useModelSizeOptions, type ProductFidelityOptions } from '@kit/controls';
import { copyPrompt, intakePicture, readSessionList, sendIntoList } from '@kit/taskList/resultActions';
import { importIntoList, savedResultCard } from '@kit/taskList/savedResults';
import { useAnalysisCost, useDrawingPixels, usePageModels } from '@kit/taskList/usePageModels';
import { useResultDialogs } from '@kit/taskList/useResultDialogs';
import { useBuyerShowAnalysis } from './useBuyerShowAnalysis';
import { useBuyerShowGeneration } from './useBuyerShowGeneration';
import { useBuyerShowResults } from './useBuyerShowResults';
import {
  DEFAULT_CHOICES,
  DEFAULT_EXTRA_PROMPT,
  DEFAULT_IMAGE_COUNT,
  type BuyerShowChoices,
} from './buyerShowPrompts';
import {
  BUYER_SHOW_FOLDER,
  BUYER_SHOW_PAGE_KEY,
  BUYER_SHOW_TASK_TYPE,
  BUYER_SHOW_TASKS_KEY,
  MAX_PRODUCT_IMAGES,
  MAX_REFERENCE_IMAGES,
  PRODUCTS_KEY,
  REFERENCES_KEY,
  useBuyerShowStore,
  type BuyerShowTask,
} from './buyerShowTasks';

export function useBuyerShowPage() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const models = usePageModels();
  const { languageModel, drawingModel } = models;
  const tasks = useBuyerShowStore((s) => s.tasks);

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
  const { analysisText, setAnalysisText, setAnalysisDraft, ...analysis } = useBuyerShowAnalysis(
    productImages,
    referenceImages,
    languageModel,
  );
  const dialogs = useResultDialogs<BuyerShowTask>();
  // A drawing model limited to 1K forces the resolution.
  const size = drawingModel && isOneKOnlyModel(drawingModel) ? '1K' : chosenSize;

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
  const { shownUrl, metadataOf, galleryKey, setGalleryKey } = useBuyerShowResults(tasks, settings);
  const { submitting, generate, regenerate } = useBuyerShowGeneration({
    ...settings,
    generateCount,
    extraPrompt,
    analysisText,
    metadataOf,
  });
  const generating = submitting || tasks.some((t) => t.status === 'queued' || t.status === 'running');

  // The pictures taken in, and a gallery picture sent into them.
  const intake = (file: File, role: 'product' | 'reference') =>
    intakePicture(file, {
      role: role === 'product' ? 'product' : 'style',
      prefix: role === 'product' ? 'buyer-show-products' : 'buyer-show-references',
      root,
      pageKey: BUYER_SHOW_PAGE_KEY,
      tag: '买家秀',
    });
  // A card's menu and a gallery picture taken into the list.
  const openMenu = (e: MouseEvent, task: BuyerShowTask) =>
    dialogs.openCardMenu(
      e,
      task,
      savedResultCard(task, {
        folder: BUYER_SHOW_FOLDER,
        name: task.title,
        root,
        shownUrl: shownUrl(task),
        remove: () => useBuyerShowStore.getState().removeTask(task.id),
        extra: [
          { type: 'divider', key: 'buyer-divider' },
          { key: 'buyer-regenerate', label: '重生成', onClick: () => void regenerate(task) },
          { key: 'buyer-copy', label: '复制提示词', onClick: () => copyPrompt(task.prompt) },
        ],
      }),
    );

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
  const importResult = (url: string, path: string | undefined) =>
    importIntoList(useBuyerShowStore.getState(), { title: '图库导入', prompt: '' }, { root, url, path });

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
    ...analysis,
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
