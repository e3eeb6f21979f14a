// The super detail page "超能详情" ("/ecommerce/detail-page"): up to six product photos and one brand
// picture, one AI analysis that fills the form and writes a brief per direction, then one drawing per ticked
// direction through the set engine, each saved into "xiangqingye-chaoneng" and registered in the set file;
// regeneration, prompt editing, inpainting, videos, saved sets, templates, restore and reset.
import { Suspense, lazy, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { App as AntApp, Badge, Button, Empty, Input, List, Modal, Spin, Tag, Tooltip } from 'antd';
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { getModelOptions, getModelsByCapability } from '@core/catalogue/models-config';
import { formatCost, useCostEstimate } from '@core/catalogue/costEstimator';
import { fileToPngDataUrl } from '@core/image/imageExif';
import { trackIntake } from '@kit/intake';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { deleteFile, readFile } from '@core/shop/projectFs';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { consumeReloadFlag, looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { pollTask } from '@core/tasks/pollTask';
import { showToast } from '@core/tasks/taskToast';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { findCatalogueRecord } from '@kit/controls';
import { DEFAULT_FONT_SETTINGS, type FontSettings } from '@kit/controls/fontPrompt';
import {
  DEFAULT_PRODUCT_FIDELITY,
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  buildTextFidelityRule,
  type ProductFidelityOptions,
} from '@kit/controls/productFidelity';
import { loadImageSize } from '@kit/drawing/submitDrawing';
import { resolveModelSizeWithFallback } from '@kit/drawing/sizes';
import { InpaintModal } from '@kit/tools/inpaintEditor';
import type { FeatureTemplate } from '@kit/drawing/templateStore';
import { readPngMetadata, type PngMetadata } from '@media/fileSystem';
import { baseName, isSafeGroupId, type SetPositionTask } from '../sets/setEngine';
import { useBoard, useDisplayUrls } from '../sets/kit/hooks';
import { errorText } from '../sets/kit/pageHelpers';
import { restoredTasks, storableTasks } from '../sets/kit/setPageState';
import {
  DEFAULT_SUPPLEMENT,
  SUPER_DETAIL_ANALYST_PROMPT,
  buildAnalysisUserPrompt,
  buildSuperPagePrompt,
  directionTextOrFallback,
  emptyBrief,
  formUpdateFromAnalysis,
  parseDirectionEdit,
  parseSuperAnalysis,
  type SuperDetailAnalysis,
} from './analysis';
import {
  detailEngine as engine,
  detailGuard,
  detailHeader,
  detailMetadata,
  detailSubmission,
  titleParts,
  type RunSettings,
} from './detailEngine';
import {
  fetchSavedSets,
  fetchSetTasks,
  fetchableAddress,
  reopenSet,
  requestVideo,
  type SavedSet,
} from './detailSetFile';
import { DetailHelpDialog } from './DetailHelpDialog';
import { InputPanel } from './InputPanel';
import {
  BRAND_IMAGE_KEY,
  CATEGORY,
  FINALIZED_EVENT,
  FULL_STATE_KEY,
  GALLERY_DIR,
  PRODUCT_IMAGES_KEY,
  SESSION_KEYS,
  SESSION_PARAMS_KEY,
  SESSION_TEMPLATE_KEY,
  TEMPLATE_ID_KEY,
  directionLabel,
  freshParams,
  reloadParams,
  type SuperDetailParams,
} from './params';
import { SetGrid, isBusy, shownUrl, type SuitePosition } from './SetGrid';
import { appendSlot, droppedLinks, normalizeSlots, placeDropped, reorderSlots, setSlot } from './slots';
import { TemplateDrawer } from './TemplateDrawer';
import { applyDrawerTemplate, chosenContent, loadAnalysisTemplates } from './templates';
import { BackgroundSetsNotice } from '../sets/kit/BackgroundSetsNotice';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';

const GalleryPanel = lazy(async () => ({
  default: (await import('@media/gallery/GlobalGalleryPanel')).GlobalGalleryPanel,
}));

const obj = (v: unknown): Record<string, any> =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, any>) : {};
const PAGE_KEY = 'detail-page';

/** What a mount starts from: after a browser reload nothing; else the stored session state. */
function initialState() {
  const reload = consumeReloadFlag();
  if (reload) {
    for (const k of sessionStore.keys())
      if (k.startsWith('detailPage:') || k.startsWith('detail_page_')) sessionStore.remove(k);
    localStore.remove(TEMPLATE_ID_KEY);
    return {
      reload,
      form: reloadParams(),
      slots: [''],
      brand: '',
      tasks: [] as SetPositionTask[],
      groupId: null as string | null,
      templateId: null as string | null,
      analysisText: '',
      analysis: null as SuperDetailAnalysis | null,
      activeKey: 'kv',
    };
  }
  const sessionForm = sessionStore.getJson(SESSION_PARAMS_KEY);
  const full = obj(sessionStore.getJson(FULL_STATE_KEY));
  let form = freshParams();
  if (sessionForm && typeof sessionForm === 'object') form = { ...form, ...(sessionForm as object) };
  else if (full.params) form = { ...form, ...obj(full.params) };
  const storedSlots = sessionStore.getJson(PRODUCT_IMAGES_KEY);
  let slots = Array.isArray(storedSlots) ? normalizeSlots(storedSlots as string[]) : [''];
  if (Array.isArray(full.productImages)) slots = normalizeSlots(full.productImages);
  else if (typeof full.productImageUrl === 'string') slots = normalizeSlots([full.productImageUrl]);
  let brand = sessionStore.get(BRAND_IMAGE_KEY) ?? '';
  if (typeof full.brandImageUrl === 'string') brand = full.brandImageUrl;
  let templateId = sessionStore.get(SESSION_TEMPLATE_KEY) ?? localStore.get(TEMPLATE_ID_KEY);
  if (typeof full.selectedTemplateId === 'string' && full.selectedTemplateId) {
    templateId = full.selectedTemplateId;
    localStore.set(TEMPLATE_ID_KEY, templateId);
    sessionStore.set(SESSION_TEMPLATE_KEY, templateId);
  }
  const tasks = restoredTasks(full.tasks).map((t) => ({ ...t, regenerating: false, generatingVideo: false }));
  return {
    reload,
    form,
    slots,
    brand,
    tasks,
    groupId: isSafeGroupId(full.taskGroupId) ? full.taskGroupId : null,
    templateId,
    analysisText: typeof full.analysisText === 'string' ? full.analysisText : '',
    analysis: (full.superStructuredData as SuperDetailAnalysis | null) ?? null,
    activeKey: typeof full.activeStructurePromptKey === 'string' ? full.activeStructurePromptKey : 'kv',
  };
}

export default function EcommerceDetailPage() {
  const { modal } = AntApp.useApp();
  const shop = useStore((s) => s.currentProject);
  const rootPath = shop?.rootPath ?? '';
  const storeName = shop?.name ?? '';
  const functionEntries = useStore((s) => s.functionEntries);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const [search, setSearch] = useSearchParams();
  const init = useMemo(() => initialState(), []);

  const [formState, setForm] = useState<SuperDetailParams>(init.form);
  const [slots, setSlots] = useState<string[]>(init.slots);
  const [brand, setBrand] = useState(init.brand);
  const [analysisText, setAnalysisText] = useState(init.analysisText);
  const [analysis, setAnalysis] = useState<SuperDetailAnalysis | null>(init.analysis);
  const [activeStored, setActiveKey] = useState(init.activeKey);
  const [templateId, setTemplateId] = useState<string | null>(init.templateId);
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [font, setFont] = useState<FontSettings>({ ...DEFAULT_FONT_SETTINGS, enabled: true });
  const [fidelity, setFidelity] = useState<ProductFidelityOptions>({ ...DEFAULT_PRODUCT_FIDELITY });
  const [refresh, setRefresh] = useState(0);
  const [analyzing, setAnalyzing] = useState(false);
  const [restored, setRestored] = useState(!init.reload && init.tasks.length > 0);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [fullView, setFullView] = useState('');
  const [preview, setPreview] = useState<{ id: string; version: number } | null>(null);
  const [editing, setEditing] = useState<{ p: SuitePosition; text: string } | null>(null);
  const [meta, setMeta] = useState<{ p: SuitePosition; data: PngMetadata | null } | null>(null);
  const [history, setHistory] = useState<{ open: boolean; loading: boolean; sets: SavedSet[] }>({
    open: false,
    loading: false,
    sets: [],
  });
  const [inpaint, setInpaint] = useState<{ p: SuitePosition; url: string; path: string } | null>(null);
  const [measured, setMeasured] = useState<{ src: string; size: { width: number; height: number } | null }>({
    src: '',
    size: null,
  });

  const patchForm = useCallback(
    (patch: Partial<SuperDetailParams>) => setForm((f) => ({ ...f, ...patch })),
    [],
  );

  // The board of a new document starts from the stored list.
  useState(() => {
    const b = engine.board.get();
    if (init.reload) {
      if (!b.generating) engine.board.set({ tasks: [], groupId: null });
    } else if (b.tasks.length === 0 && !b.generating) {
      engine.board.set({ tasks: init.tasks, groupId: init.groupId });
    }
    return null;
  });
  const board = useBoard(engine.board);
  const positions = board.tasks as SuitePosition[];
  const groupId = board.groupId;

  // ---- models and locks ----
  const llmOptions = useMemo(() => getModelsByCapability('image_analysis'), []);
  const drawOptions = useMemo(() => getModelOptions('image'), []);
  const locked = (key: string) =>
    (functionEntries ?? []).some((e) => e?.entry_key === key && e.allow_user_select === false);
  const drawingLocked = locked('detail_page_generate');
  const analysisLocked = locked('detail_page_analyze');
  // A form without a model takes the task type's configured model, else the first of the list.
  const configured = (task: string) => {
    const id = (taskTypeConfigs ?? []).find((t: any) => t?.task_id === task)?.llm_model_id;
    return id === undefined || id === null ? '' : String(id);
  };
  const defaultDrawing =
    drawOptions.find((o) => o.value === configured('detail_page_generate'))?.value ??
    drawOptions[0]?.value ??
    '';
  const defaultAnalysis =
    llmOptions.find((o) => o.value === configured('detail_page_analyze'))?.value ??
    llmOptions[0]?.value ??
    '';
  const form: SuperDetailParams = {
    ...formState,
    drawingModel: formState.drawingModel || defaultDrawing,
    languageModel: formState.languageModel || defaultAnalysis,
  };
  useEffect(() => {
    if (!formState.drawingModel && defaultDrawing)
      localStore.set('amq_selected_drawing_model', defaultDrawing);
  }, [formState.drawingModel, defaultDrawing]);

  // ---- templates ----
  useEffect(() => {
    let alive = true;
    void loadAnalysisTemplates(init.templateId).then((r) => {
      if (!alive) return;
      setTemplates(r.list);
      setTemplateId(r.chosen);
    });
    return () => {
      alive = false;
    };
  }, [init.templateId]);
  const onDrawerActive = (functionKey: string, _option: string, prompt: string, negative: string) => {
    const r = applyDrawerTemplate(templates, functionKey, prompt, negative);
    setTemplates(r.list);
    setTemplateId(r.chosen);
  };

  // ---- persistence ----
  const filled = slots.filter(Boolean);
  const pageState = { slots, brand, templateId, analysisText, analysis, activeStored, form };
  const latest = useRef(pageState);
  useLayoutEffect(() => {
    latest.current = pageState;
  });
  const persistFull = useCallback(() => {
    const s = latest.current;
    const b = engine.board.get();
    sessionStore.setJson(FULL_STATE_KEY, {
      productImages: s.slots.filter(Boolean),
      brandImageUrl: s.brand,
      taskGroupId: b.groupId,
      tasks: storableTasks(b.tasks).map(({ generatingVideo: _g, regenerating: _r, ...t }: any) => t),
      selectedTemplateId: s.templateId,
      analysisText: s.analysisText,
      superStructuredData: s.analysis,
      activeStructurePromptKey: s.activeStored,
    });
  }, []);
  const persistImages = useCallback(() => {
    const s = latest.current;
    sessionStore.setJson(PRODUCT_IMAGES_KEY, s.slots);
    if (s.brand) sessionStore.set(BRAND_IMAGE_KEY, s.brand);
    else sessionStore.remove(BRAND_IMAGE_KEY);
  }, []);
  const persistForm = useCallback(() => sessionStore.setJson(SESSION_PARAMS_KEY, latest.current.form), []);
  useEffect(() => {
    const t = setTimeout(persistFull, 2000);
    return () => clearTimeout(t);
  }, [slots, brand, templateId, analysisText, analysis, activeStored, positions, persistFull]);
  useEffect(() => {
    const t = setTimeout(persistImages, 2000);
    return () => clearTimeout(t);
  }, [slots, brand, persistImages]);
  useEffect(() => {
    const t = setTimeout(persistForm, 500);
    return () => clearTimeout(t);
  }, [formState, persistForm]);
  useEffect(
    () => () => {
      persistFull();
      persistImages();
      persistForm();
    },
    [persistFull, persistImages, persistForm],
  );
  useEffect(() => {
    if (templateId) sessionStore.set(SESSION_TEMPLATE_KEY, templateId);
  }, [templateId]);

  // The end of a run publishes its list to every mounted instance.
  useEffect(() => {
    const onFinal = () => {
      const stored = restoredTasks(obj(sessionStore.getJson(FULL_STATE_KEY)).tasks);
      if (stored.length) engine.board.set({ tasks: stored });
    };
    window.addEventListener(FINALIZED_EVENT, onFinal);
    return () => window.removeEventListener(FINALIZED_EVENT, onFinal);
  }, []);

  // ---- resume ----
  useEffect(() => engine.resumeOpenSets(), []);
  useEffect(() => {
    engine.resume(positions, rootPath || undefined);
  }, [positions, rootPath]);

  // ---- display addresses and sizes ----
  const [displayUrls, changeUrls] = useDisplayUrls(positions, rootPath, GALLERY_DIR);
  const sizeSource = filled[0] || brand;
  useEffect(() => {
    let alive = true;
    if (sizeSource)
      void loadImageSize(sizeSource).then((size) => alive && setMeasured({ src: sizeSource, size }));
    return () => {
      alive = false;
    };
  }, [sizeSource]);
  const natural = measured.src === sizeSource ? measured.size : null;
  const modelId = (value: string) => {
    const r = value ? findCatalogueRecord(value) : undefined;
    return r ? String(r.id) : value;
  };
  const pixel = useMemo(() => {
    try {
      return resolveModelSizeWithFallback(
        form.drawingModel,
        { ratio: form.ratio, resolution: form.resolution },
        natural,
      );
    } catch {
      return { width: 1024, height: 1024 };
    }
  }, [form.drawingModel, form.ratio, form.resolution, natural]);
  const analysisCost = useCostEstimate('detail_page_analyze', {
    llmModelIdOverride: modelId(form.languageModel),
  });
  const generateCost = useCostEstimate('detail_page_generate', {
    drawingModelId: modelId(form.drawingModel),
    count: form.structure.length,
    width: pixel.width || 1024,
    height: pixel.height || 1024,
    resolution: form.resolution,
  });

  // ---- the active direction ----
  const activeKey = form.structure.includes(activeStored) ? activeStored : (form.structure[0] ?? 'kv');

  // ---- pictures ----
  const stage = useCallback(
    async (dataUrl: string) =>
      normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), rootPath || null, PAGE_KEY),
    [rootPath],
  );
  const fromFile = useCallback(
    (file: Blob) => trackIntake(async () => stage(await fileToPngDataUrl(file, 0))),
    [stage],
  );
  const onSlotFile = async (i: number, file: File) => {
    try {
      const url = await fromFile(file);
      setSlots((s) => setSlot(s, i, url));
    } catch {
      setSlots((s) => setSlot(s, i, ''));
    }
  };
  const onBrandFile = async (file: File) => {
    try {
      setBrand(await fromFile(file));
    } catch {
      setBrand('');
    }
  };
  // Blob addresses left in restored slots become PNG data addresses (the brand image is staged first).
  useEffect(() => {
    const blobs = init.slots.filter((u) => u.startsWith('blob:'));
    for (const u of blobs) {
      void (async () => {
        let next = '';
        try {
          next = await fileToPngDataUrl(await (await fetch(u)).blob(), 0);
        } catch {
          next = '';
        }
        setSlots((s) => normalizeSlots(s.map((x) => (x === u ? next : x))));
      })();
    }
    if (init.brand.startsWith('blob:')) {
      void (async () => {
        try {
          const blob = await (await fetch(init.brand)).blob();
          try {
            setBrand(await normalizeToPersistableUrl(init.brand, blob, rootPath || null, PAGE_KEY));
          } catch {
            setBrand(await fileToPngDataUrl(blob, 0));
          }
        } catch {
          setBrand('');
        }
      })();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Drops anywhere inside the page's cards: files in order, else the dropped links.
  const pageRef = useRef<HTMLDivElement>(null);
  const slotsRef = useRef({ slots, brand });
  useLayoutEffect(() => {
    slotsRef.current = { slots, brand };
  });
  useEffect(() => {
    const inside = (e: DragEvent) => {
      const t = e.target as Element | null;
      const card = t && typeof t.closest === 'function' ? t.closest('.ant-card') : null;
      return !!card && !!pageRef.current?.contains(card);
    };
    const over = (e: DragEvent) => {
      if (inside(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (!inside(e) || !e.dataTransfer) return;
      const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith('image/'));
      const text = e.dataTransfer.getData('text/uri-list') || e.dataTransfer.getData('text/plain');
      if (files.length === 0 && !text) return;
      // A drag between slots is the slot's own.
      if (files.length === 0 && (e.target as Element).closest?.('[data-testid^="product-slot-"]')) return;
      e.preventDefault();
      e.stopPropagation();
      void (async () => {
        const urls: string[] = [];
        if (files.length > 0) {
          for (const f of files) {
            try {
              urls.push(await fromFile(f));
            } catch {
              // a picture that cannot be read is left out
            }
          }
        } else {
          for (const link of droppedLinks(text)) {
            try {
              const blob = await (await fetch(link)).blob();
              if (blob.type.startsWith('image/')) urls.push(await fromFile(blob));
            } catch {
              // fetch failures of dropped links are ignored
            }
          }
        }
        if (urls.length === 0) return;
        const placed = placeDropped(slotsRef.current.slots, slotsRef.current.brand, urls);
        setSlots(placed.slots);
        setBrand(placed.brand);
      })();
    };
    document.addEventListener('dragover', over, true);
    document.addEventListener('drop', drop, true);
    return () => {
      document.removeEventListener('dragover', over, true);
      document.removeEventListener('drop', drop, true);
    };
  }, [fromFile]);

  // ---- analysis ----
  const runSuperAnalysis = async () => {
    if (filled.length === 0) return void showToast('warning', '请先上传商品图');
    if (form.userPrompt.length > 1000 || looksLikeStructuredAnalysis(form.userPrompt))
      showToast('info', '已忽略非用户提示词或长度超1000字的内容');
    const supplement = chosenContent(templates, templateId) || form.userPrompt || DEFAULT_SUPPLEMENT;
    setAnalyzing(true);
    try {
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt: buildAnalysisUserPrompt(form, filled.length, brand ? 1 : 0, supplement),
        model: form.languageModel || llmOptions[0]?.value,
        images: [...filled, ...(brand ? [brand] : [])],
        extra: { output_language: form.language, system_prompt: SUPER_DETAIL_ANALYST_PROMPT },
      });
      const result = await pollTask(taskId, { timeoutMs: 180000, intervalMs: 2500 });
      if (!result.success) throw new Error(result.error || 'AI 分析失败');
      const raw: unknown = result.resultText ?? result.imageUrls?.[0] ?? '';
      const answer = typeof raw === 'string' ? raw : JSON.stringify(raw);
      setAnalysisText(answer);
      if (!answer) throw new Error('AI 分析无返回结果');
      const parsed = parseSuperAnalysis(answer);
      if (!parsed) {
        setAnalysis(null);
        patchForm({ userPrompt: answer });
        showToast('warning', 'AI 分析完成，但结构化解析失败，已写入原始文本');
        return;
      }
      setAnalysis(parsed);
      const { patch, labels } = formUpdateFromAnalysis(parsed);
      patchForm(patch);
      if (!form.structure.includes(activeStored)) setActiveKey(form.structure[0] ?? 'kv');
      showToast('success', 'AI 分析完成，已应用：' + labels.join('、'));
    } catch (e) {
      showToast('error', errorText(e, 'AI 分析失败'));
    } finally {
      setAnalyzing(false);
    }
  };
  const clearSuperAnalysis = () => {
    setAnalysisText('');
    setAnalysis(null);
    patchForm({ userPrompt: '' });
  };
  const onBriefEdit = (text: string) => {
    if (!analysis) return;
    const old = analysis.directions[activeKey] ?? emptyBrief(activeKey);
    const next = {
      ...analysis,
      directions: { ...analysis.directions, [activeKey]: parseDirectionEdit(text, old) },
    };
    setAnalysis(next);
    latest.current = { ...latest.current, analysis: next };
    persistFull();
  };

  // ---- generation ----
  const settings = (): RunSettings => ({
    form,
    productImages: filled,
    brandImageUrl: brand,
    drawingLocked,
    fidelity,
  });
  const promptOf = (key: string) => {
    const a = analysis ?? parseSuperAnalysis(analysisText);
    const keepText = filled.length > 0 && fidelity.preserveText;
    return buildSuperPagePrompt({
      editableText: directionTextOrFallback(a, key, form.userPrompt || analysisText),
      analysis: a,
      directionKey: key,
      form,
      font,
      productImageCount: filled.length,
      brandImageCount: brand ? 1 : 0,
      productFidelityText: buildProductFidelityPrompt(fidelity),
      ...(keepText
        ? { textFidelityBlock: buildTextFidelityBlock(), textFidelityRule: buildTextFidelityRule() }
        : {}),
    });
  };
  const runRef = useRef(0);
  const handleGenerate = async () => {
    if (form.structure.length === 0) return void showToast('warning', '请至少选择一个详情页结构');
    if (filled.length === 0) return void showToast('warning', '请先上传商品图');
    const s = settings();
    const run = ++runRef.current;
    const before = engine.board.get().groupId;
    await engine.generate({
      rootPath,
      storeName,
      positions: form.structure.map((k) => ({ positionId: k, positionLabel: directionLabel(k) })),
      titleParts: titleParts(form, storeName),
      header: detailHeader(s),
      submission: (p) => detailSubmission(s, p.positionId, promptOf(p.positionId)),
      guard: detailGuard,
      metadata: (p, ctx) =>
        detailMetadata(s, { positionId: p.positionId, positionLabel: p.positionLabel, prompt: ctx.prompt }),
    });
    // Refused by the guard: the shown set stays.
    if (engine.board.get().groupId === before) return;
    setRestored(false);
    setRefresh((n) => n + 1);
    persistFull();
    if (run !== runRef.current) return;
    const list = engine.board.get().tasks;
    if (list.length === 0) return;
    const ok = list.filter((t) => t.status === 'success').length;
    if (ok === list.length) showToast('success', `生成完成！共 ${ok} 张`);
    else showToast('warning', `部分完成（${ok}/${list.length}），可右键重试失败项`);
  };

  const regenerate = async (p: SuitePosition, edited?: string) => {
    if (!form.drawingModel && !edited && !drawingLocked) return void showToast('warning', '请选择绘图模型');
    const s = settings();
    const text = edited ?? promptOf(p.positionId);
    await engine.regenerate({
      rootPath,
      storeName,
      positionId: p.positionId,
      position: { positionId: p.positionId, positionLabel: p.positionLabel },
      titleParts: titleParts(form, storeName),
      submission: () => detailSubmission(s, p.positionId, text),
      metadata: (pos, ctx) =>
        detailMetadata(s, {
          positionId: pos.positionId,
          positionLabel: pos.positionLabel,
          prompt: ctx.prompt,
        }),
    });
    setRefresh((n) => n + 1);
  };

  const patchPosition = (id: string, fn: (p: SuitePosition) => SuitePosition) =>
    engine.board.update((list) => list.map((t) => (t.positionId === id ? fn(t as SuitePosition) : t)));

  const generateVideo = async (p: SuitePosition) => {
    const v = p.versions[p.currentVersion];
    const display = shownUrl(p, displayUrls);
    if (!v || (!v.url && !v.localPath && !display)) return void showToast('warning', '请先生成图片');
    patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: true }));
    try {
      const image_url = await fetchableAddress(v, rootPath, display);
      const r = await requestVideo({
        image_url,
        position_id: p.positionId,
        position_label: p.positionLabel,
        model: form.drawingModel,
      });
      if (r?.success && r.video_url) {
        patchPosition(p.positionId, (x) => ({
          ...x,
          generatingVideo: false,
          videoUrl: r.video_url,
          isVideoMode: true,
        }));
        showToast('success', '视频生成完成');
      } else {
        patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: false }));
        showToast('error', r?.message || '视频生成失败');
      }
    } catch (e) {
      patchPosition(p.positionId, (x) => ({ ...x, generatingVideo: false }));
      showToast('error', errorText(e, '视频生成失败'));
    }
  };

  const removePosition = async (p: SuitePosition) => {
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    if (name && rootPath) {
      try {
        await deleteFile(rootPath, CATEGORY, name);
      } catch (e) {
        return void showToast('error', '删除文件失败: ' + errorText(e, ''));
      }
    }
    if (rootPath && groupId) {
      try {
        await engine.removeSlot(rootPath, groupId, p.positionId);
      } catch (e) {
        console.warn('[DetailPage] 套图元数据移除失败:', e);
      }
    }
    changeUrls(
      {},
      p.versions.map((_, i) => `${p.positionId}-${i}`),
    );
    engine.board.update((list) => list.filter((t) => t.positionId !== p.positionId));
    showToast('success', '已删除');
  };

  // "删除此图" deletes the saved file from the shop folder: it asks first, as the gallery's delete does.
  const confirmRemove = (p: SuitePosition) => {
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    modal.confirm({
      title: '确认删除？',
      content: (name || p.positionLabel) + (name ? '（将从店铺目录删除此图片文件，不可恢复）' : ''),
      okText: '删除',
      okButtonProps: { danger: true, 'data-testid': 'confirm-delete' } as any,
      cancelText: '取消',
      onOk: () => removePosition(p),
    });
  };

  const openInpaint = (p: SuitePosition) => {
    const url = shownUrl(p, displayUrls) || p.versions[p.currentVersion]?.url || '';
    if (!url) return void showToast('warning', '没有可用的图片');
    setInpaint({ p, url, path: p.versions[p.currentVersion]?.localPath ?? '' });
  };
  const onInpaintSaved = async (r: {
    savedPath: string;
    fileName: string;
    saveSubDir: string;
    originalFilePath: string;
  }) => {
    const target = inpaint;
    if (!target) return;
    const folder = String(r.saveSubDir ?? '')
      .replace(/\\/g, '/')
      .replace(/^\/+|\/+$/g, '');
    if (folder && folder !== CATEGORY) {
      showToast(
        'error',
        `局部重绘结果保存目录「${folder}」与详情页套图目录不一致，已拒绝登记（避免断链散图）`,
      );
      return;
    }
    if (!groupId || !rootPath) {
      showToast(
        'error',
        '局部重绘缺少套图任务组或项目目录，未保存到作品库（避免散图），请先打开详情页套图后再重绘保存',
      );
      if (rootPath && r.fileName) {
        await deleteFile(rootPath, folder || CATEGORY, baseName(r.fileName)).catch((e) =>
          console.warn('[DetailPage] 回删重绘图失败:', e),
        );
      }
      return;
    }
    changeUrls({}, [`${target.p.positionId}-${target.p.currentVersion}`]);
    await engine.registerInpaint(
      target.p.positionId,
      {
        savedPath: r.savedPath,
        fileName: r.fileName,
        saveFolder: folder || CATEGORY,
        sourcePath: r.originalFilePath,
      },
      rootPath,
    );
    setRefresh((n) => n + 1);
    setInpaint(null);
  };

  const saveToWorks = async () => {
    const s = settings();
    await engine.saveToWorks({
      rootPath,
      storeName,
      titleParts: titleParts(form, storeName),
      header: detailHeader(s),
      metadata: (t, ctx) =>
        detailMetadata(s, {
          positionId: t.positionId,
          positionLabel: t.positionLabel,
          prompt: t.prompt || ctx.prompt || form.productTitle,
        }),
    });
    setRefresh((n) => n + 1);
  };

  const openEdit = async (p: SuitePosition) => {
    const v = p.versions[p.currentVersion];
    let text = v?.prompt || p.prompt;
    const name = baseName(v?.localPath);
    if (!text && name && rootPath) {
      try {
        const m = readPngMetadata(await readFile(rootPath, CATEGORY, name));
        text = typeof m?.prompt === 'string' ? m.prompt : '';
      } catch (e) {
        console.warn('[DetailPage] 读取提示词失败:', e);
      }
    }
    setEditing({ p, text: text ?? '' });
  };
  const openMeta = async (p: SuitePosition) => {
    setMeta({ p, data: null });
    const name = baseName(p.versions[p.currentVersion]?.localPath);
    if (!name || !rootPath) return;
    try {
      const bytes = await readFile(rootPath, CATEGORY, name);
      if (bytes.length > 8 && bytes[0] === 0x89 && bytes[1] === 0x50)
        setMeta({ p, data: readPngMetadata(bytes) });
    } catch {
      // shown as without metadata
    }
  };

  // ---- saved sets ----
  const loadFromAddress = useRef('');
  useEffect(() => {
    const id = search.get('loadSet');
    if (!id || !rootPath || loadFromAddress.current === id + rootPath) return;
    loadFromAddress.current = id + rootPath;
    void (async () => {
      const set = await reopenSet(rootPath, id);
      if (!set) return void console.warn('[DetailPage] 未找到任务组', id);
      changeUrls(null);
      engine.board.set({ tasks: set.tasks, groupId: isSafeGroupId(id) ? id : set.groupId });
      changeUrls(set.displayUrls);
      persistFull();
      setSearch(
        (q) => {
          const next = new URLSearchParams(q);
          next.delete('loadSet');
          return next;
        },
        { replace: true },
      );
    })();
  }, [search, rootPath, changeUrls, persistFull, setSearch]);

  const openHistory = async () => {
    setHistory({ open: true, loading: true, sets: [] });
    try {
      setHistory({ open: true, loading: false, sets: await fetchSavedSets() });
    } catch {
      showToast('error', '加载历史套图失败');
      setHistory({ open: true, loading: false, sets: [] });
    }
  };
  const loadHistory = async (set: SavedSet) => {
    setHistory((h) => ({ ...h, open: false }));
    const fresh = freshParams();
    const params = obj(set.params);
    const next = { ...fresh } as Record<string, unknown>;
    for (const k of Object.keys(fresh))
      if (params[k] !== undefined && params[k] !== null) next[k] = params[k];
    next.productTitle = params.productTitle || set.productName || '';
    next.userPrompt = form.userPrompt;
    setForm(next as unknown as SuperDetailParams);
    // The service's set number names the set file: only a plain id is taken.
    const id = isSafeGroupId(set.taskNo) ? set.taskNo : null;
    engine.board.set({ groupId: id });
    try {
      const tasks = await fetchSetTasks(set.taskNo);
      if (tasks) {
        changeUrls(null);
        engine.board.set({ tasks });
      }
    } catch {
      // the list stays as it was
    }
    showToast('success', `已加载「${set.productName || '未命名'}」`);
  };

  // ---- reset and clear ----
  const reset = () => {
    setAnalyzing(false);
    setAnalysisText('');
    setAnalysis(null);
    setActiveKey('');
    changeUrls(null);
    engine.board.set({ tasks: [], groupId: null, generating: false, saving: false });
    setHistory({ open: false, loading: false, sets: [] });
    setRefresh(0);
    setSlots(['']);
    setBrand('');
    setTemplateId(null);
    setFullView('');
    setPreview(null);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
  };
  const allDone = positions.every((p) => !isBusy(p));
  const clearResults = () => {
    engine.board.set({ tasks: [], groupId: null });
    changeUrls(null);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
    setRestored(false);
  };

  const ok = positions.filter((p) => p.status === 'success').length;
  const failed = positions.filter((p) => p.status === 'failed').length;
  const running = positions.filter(isBusy).length;
  const shownPreview = preview ? positions.find((p) => p.positionId === preview.id) : undefined;
  const previewUrl = shownPreview
    ? displayUrls[`${shownPreview.positionId}-${preview!.version}`] ||
      shownPreview.versions[preview!.version]?.url ||
      ''
    : '';

  return (
    <div ref={pageRef} data-testid="detail-page" style={{ padding: 12 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 8 }}>
        <h3 style={{ margin: 0 }}>AI 详情页生成引擎</h3>
        <Tag>v2.0</Tag>
        {positions.length > 0 ? (
          <Badge
            data-testid="progress-badge"
            status={allDone ? 'success' : 'processing'}
            text={`${ok}/${positions.length}`}
          />
        ) : null}
        {board.generating ? <Badge status="processing" text="提交中..." /> : null}
        {groupId ? <Tag data-testid="group-tag">#{groupId.slice(-8)}</Tag> : null}
        <Tooltip title="刷新页面（F5）">
          <Button
            size="small"
            type="text"
            aria-label="刷新页面（F5）"
            icon={<ReloadOutlined />}
            onClick={reset}
          />
        </Tooltip>
        <Tooltip title="使用帮助">
          <Button
            size="small"
            type="text"
            aria-label="使用帮助"
            icon={<QuestionCircleOutlined />}
            onClick={() => setHelpOpen(true)}
          />
        </Tooltip>
      </div>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: 480, flex: 'none', maxHeight: '85vh', overflowY: 'auto' }}>
          <InputPanel
            form={form}
            onForm={patchForm}
            llmOptions={llmOptions}
            drawOptions={drawOptions}
            analysisLocked={analysisLocked}
            drawingLocked={drawingLocked}
            onAnalyze={() => void runSuperAnalysis()}
            onClearAnalysis={clearSuperAnalysis}
            analyzing={analyzing}
            submitting={board.generating}
            slots={slots}
            brandImage={brand}
            onSlotFile={(i, f) => void onSlotFile(i, f)}
            onSlotRemove={(i) => setSlots((s) => normalizeSlots(s.map((x, j) => (j === i ? '' : x))))}
            onReorder={(from, to) => setSlots((s) => reorderSlots(s, from, to))}
            onBrandFile={(f) => void onBrandFile(f)}
            onBrandRemove={() => setBrand('')}
            onView={setFullView}
            analysis={analysis}
            activeKey={activeKey}
            onActiveKey={setActiveKey}
            onBriefEdit={onBriefEdit}
            analysisCost={formatCost(analysisCost.total, analysisCost.error, analysisCost.free)}
            generateCost={
              // The service bills each page when it is drawn: the figure before a run is an estimate.
              (generateCost.total > 0 && !generateCost.error ? '预计 ' : '') +
              formatCost(generateCost.total, generateCost.error, generateCost.free)
            }
            onGenerate={() => void handleGenerate()}
            font={font}
            onFont={setFont}
            fidelity={fidelity}
            onFidelity={setFidelity}
            onOpenTemplates={() => setDrawerOpen(true)}
          />
        </div>
        <div style={{ flex: 1, minWidth: 0 }}>
          <BackgroundSetsNotice background={engine.background} />
          <SetGrid
            positions={positions}
            displayUrls={displayUrls}
            onSelectVersion={(p, i) => patchPosition(p.positionId, (x) => ({ ...x, currentVersion: i }))}
            onToggleVideo={(p) => patchPosition(p.positionId, (x) => ({ ...x, isVideoMode: !x.isVideoMode }))}
            onRegenerate={(p) => void regenerate(p)}
            onEditPrompt={(p) => void openEdit(p)}
            onGenerateVideo={(p) => void generateVideo(p)}
            onInpaint={openInpaint}
            onPreview={(p) => {
              if (p.status === 'success' && p.versions.length > 0)
                setPreview({ id: p.positionId, version: p.currentVersion });
            }}
            onDelete={confirmRemove}
            onMetadata={(p) => void openMeta(p)}
          />
        </div>
      </div>
      {positions.length > 0 ? (
        <div data-testid="bottom-bar" style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 8 }}>
          {restored ? <Tag color="blue">恢复任务中</Tag> : null}
          <span data-testid="bottom-counts">
            成功: {ok} / 失败: {failed} / 进行中: {running}
          </span>
          <Button size="small" disabled={ok === 0} loading={board.saving} onClick={() => void saveToWorks()}>
            保存到作品库
          </Button>
          <Button size="small" onClick={() => window.location.assign('/tasks')}>
            前往任务中心
          </Button>
          <Button size="small" onClick={() => void openHistory()}>
            加载历史套图
          </Button>
          <Button size="small" disabled={!allDone || board.generating} onClick={clearResults}>
            清空结果
          </Button>
        </div>
      ) : (
        <div style={{ marginTop: 8 }}>
          <Button size="small" onClick={() => void openHistory()}>
            加载历史套图
          </Button>
        </div>
      )}
      {rootPath ? (
        <div style={{ marginTop: 12 }} data-testid="detail-page-gallery">
          <Suspense fallback={null}>
            <GalleryPanel
              key={refresh}
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={GALLERY_DIR}
              height="45vh"
              onSendToReference={(url) => setSlots((s) => appendSlot(s, url))}
              onSendToBrandRef={(url) => setBrand(url)}
            />
          </Suspense>
        </div>
      ) : null}
      <Modal open={!!fullView} width="80%" footer={null} onCancel={() => setFullView('')}>
        {fullView ? <img src={fullView} alt="" style={{ width: '100%' }} /> : null}
      </Modal>
      <Modal
        title={shownPreview?.positionLabel}
        open={!!shownPreview}
        width={900}
        footer={null}
        onCancel={() => setPreview(null)}
      >
        {shownPreview?.isVideoMode && shownPreview.videoUrl ? (
          <video src={shownPreview.videoUrl} controls style={{ width: '100%' }} />
        ) : (
          <img
            src={previewUrl}
            alt=""
            style={{ width: '100%' }}
            onError={(e) => {
              (e.target as HTMLImageElement).src =
                'data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><rect width="200" height="200" fill="%23ddd"/></svg>';
            }}
          />
        )}
        {shownPreview && shownPreview.versions.length > 1 ? (
          <div style={{ display: 'flex', gap: 6, marginTop: 8 }}>
            {shownPreview.versions.map((_, i) => (
              <Button
                key={i}
                type={i === preview!.version ? 'primary' : 'default'}
                onClick={() => {
                  setPreview({ id: shownPreview.positionId, version: i });
                  patchPosition(shownPreview.positionId, (x) => ({ ...x, currentVersion: i }));
                }}
              >
                版本 {i + 1}
              </Button>
            ))}
          </div>
        ) : null}
      </Modal>
      <Modal
        title="编辑提示词 - 重新生成"
        open={!!editing}
        width={600}
        okText="重新生成"
        cancelText="取消"
        onCancel={() => setEditing(null)}
        onOk={() => {
          const e = editing;
          if (!e || !e.text.trim()) return;
          setEditing(null);
          void regenerate(e.p, e.text.trim());
        }}
      >
        <div>当前位置：{editing?.p.positionLabel} | 原提示词来自 PNG 元数据</div>
        <Input.TextArea
          data-testid="edit-prompt"
          rows={8}
          placeholder="输入新的提示词..."
          value={editing?.text ?? ''}
          onChange={(ev) => setEditing((e) => (e ? { ...e, text: ev.target.value } : e))}
        />
      </Modal>
      <Modal
        title={meta?.p.positionLabel ? '元数据 - ' + meta.p.positionLabel : '图片元数据'}
        open={!!meta}
        width={600}
        footer={null}
        onCancel={() => setMeta(null)}
      >
        <MetadataView data={meta?.data ?? null} />
      </Modal>
      <Modal
        title="加载历史套图"
        open={history.open}
        width={600}
        footer={null}
        onCancel={() => setHistory((h) => ({ ...h, open: false }))}
      >
        {history.loading ? (
          <Spin />
        ) : history.sets.length === 0 ? (
          <Empty description="暂无已保存的套图" />
        ) : (
          <List
            dataSource={history.sets}
            renderItem={(s) => (
              <List.Item
                actions={[
                  <a key="load" onClick={() => void loadHistory(s)}>
                    加载
                  </a>,
                ]}
              >
                <List.Item.Meta
                  title={s.productName || '未命名'}
                  description={
                    <span>
                      #{s.taskNo ? String(s.taskNo).slice(-8) : '--'} {formatDate(s.createdAt, ZH_DATE_TIME)}{' '}
                      {obj(s.params).productType ? <Tag>{String(obj(s.params).productType)}</Tag> : null}
                    </span>
                  }
                />
              </List.Item>
            )}
          />
        )}
      </Modal>
      <DetailHelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} />
      {inpaint ? (
        <InpaintModal
          open
          imageUrl={inpaint.url}
          originalFilePath={inpaint.path}
          onCancel={() => setInpaint(null)}
          onSaved={(r) => void onInpaintSaved(r)}
        />
      ) : null}
      <TemplateDrawer
        open={drawerOpen}
        onClose={() => setDrawerOpen(false)}
        onActiveChange={onDrawerActive}
      />
    </div>
  );
}

const KNOWN = [
  'prompt',
  'negative_prompt',
  'model',
  'size',
  'steps',
  'seed',
  'cfg_scale',
  'sampler',
  'software',
  'description',
];

function MetadataView({ data }: { data: PngMetadata | null }) {
  const m = (data ?? {}) as Record<string, unknown>;
  if (!data || Object.keys(m).length === 0)
    return (
      <div>
        <div>该图片不包含元数据</div>
        <div style={{ color: '#888' }}>仅通过本系统生成的 PNG 图片包含绘图元数据</div>
      </div>
    );
  const show = (v: unknown) => (v === undefined || v === null ? '' : String(v));
  return (
    <div data-testid="metadata">
      <div>正向提示词</div>
      <pre style={{ whiteSpace: 'pre-wrap', maxHeight: 200, overflow: 'auto' }}>{show(m.prompt)}</pre>
      <div>负面提示词</div>
      <pre style={{ whiteSpace: 'pre-wrap' }}>{show(m.negative_prompt)}</pre>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 4 }}>
        {(
          [
            ['模型', 'model'],
            ['尺寸', 'size'],
            ['步数', 'steps'],
            ['种子', 'seed'],
            ['CFG', 'cfg_scale'],
            ['采样器', 'sampler'],
          ] as const
        ).map(([label, k]) => (
          <div key={k}>
            {label}: {show(m[k])}
          </div>
        ))}
      </div>
      {Object.keys(m)
        .filter((k) => !KNOWN.includes(k))
        .map((k) => (
          <div key={k}>
            {k}: {show(m[k])}
          </div>
        ))}
    </div>
  );
}
