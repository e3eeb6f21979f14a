// The administrators' page "绘图引擎" ("/drawing-engine"): raw drawing parameters (mode, model, one size or
// several batch sizes, sampler parameters, negative prompt, references, a repaint mask, outpaint margins),
// one task per image asked, a list of the last 50 submissions waited for and saved into the page's gallery
// folder, and the prompt aids around the prompt.
// The page follows the store and its props in effects (model lists, capabilities, measured sizes).
/* eslint-disable react-hooks/set-state-in-effect */
import { useEffect, useMemo, useRef, useState } from 'react';
import {
  Alert,
  App as AntApp,
  Badge,
  Button,
  Card,
  Checkbox,
  Input,
  InputNumber,
  Modal,
  Select,
  Slider,
  Space,
  Spin,
  Switch,
  Tag,
  Tooltip,
} from 'antd';
import { ReloadOutlined } from '@ant-design/icons';
import { useSearchParams } from 'react-router-dom';
import { findModel, getModelOptions, getUiModel } from '@core/catalogue/models-config';
import { resolveModelId } from '@core/catalogue/costEstimator';
import { getModels } from '@core/service/api/admin';
import { getMe } from '@core/service/api/auth';
import { validatePlatformRules } from '@core/service/platformRules';
import { checkForbiddenWords, optimizePrompt } from '@core/service/prompts';
import { sessionStore, localStore } from '@core/session/storage';
import { useReferenceImageStore, useStore } from '@core/session/store';
import { saveGalleryFile } from '@core/shop/projectFs';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset, usePageMemory } from '@core/shop/usePageMemory';
import { GlobalSizeSelector, ModelSelect, mapSizeToSubmitFields } from '@kit/controls';
import {
  buildDrawingRequest,
  resolveAtReferences,
  resolveModelSize,
  resolveModelSizeWithFallback,
} from '@kit/drawing';
import { EcommerceLayout } from '@kit/layout';
import { downloadFile, saveToMaterial, saveToWork } from '@media/fileSystem';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import {
  CINEMATIC_LEVEL_OPTIONS,
  DEFAULT_ENHANCE_CONFIG,
  MODEL_ADAPTATION_OPTIONS,
  OUTPUT_LENGTH_OPTIONS,
  REFINE_LEVEL_OPTIONS,
  STRUCTURE_RETENTION_OPTIONS,
  STYLE_FUSION_OPTIONS,
  VIEW_SWITCHES,
  VIEW_SWITCH_GROUPS,
  VIEW_SWITCH_KEYS,
  toggleSwitch,
  type EnhanceConfig,
} from '@drawing/vocab';
import { insertMention, opensMentionList } from '../allPower/allPowerModel';
import { MaskPad, type MaskHandle, type MaskTool } from '../mask/MaskPad';
import { DrawingPostProcess } from '../postProcessEditor/DrawingPostProcess';
import { PageGallery } from '../shared/PageGallery';
import { PlatformRuleDialog } from './PlatformRuleDialog';
import { LanguageSwitch, PromptEnhancePanel, ReferenceImageStrip, type StripReference } from './PromptAids';
import {
  BATCH_SIZE_PRESETS,
  DEFAULT_ADVANCED,
  DEFAULT_BATCH_SIZE,
  DEFAULT_MARGINS,
  DEFAULT_MODEL,
  EDIT_IMAGE_KEY,
  GALLERY_DIR,
  MASK_IMAGE_KEY,
  MODE_BUTTONS,
  PAGE_KEY,
  POST_PROCESS_IMAGE_KEY,
  SAMPLERS,
  availableModes,
  batchKey,
  batchOnTurningOn,
  batchTitle,
  editedFileName,
  entryId,
  entryTitle,
  errorTextOf,
  keepMode,
  mergedStatus,
  parseBatchKey,
  prependEntries,
  requestFields,
  toggleBatchSize,
  unknownModelEstimate,
  viewAddition,
  withOutpaintPrompt,
  type AdvancedParams,
  type DrawingEngineTask,
  type DrawingMode,
  type EntryStatus,
  type OutpaintMargins,
} from './engineModel';
import {
  makeReferencesSendable,
  saveTaskImages,
  submitBatchSizes,
  submitSingle,
  waitForTask,
} from './engineRun';

const WORKS_KEY = 'amq_works_library';
const WORK_TARGETS = ['服装', '家居', '家电', '3C', '母婴', '其它'];
const MATERIAL_TARGETS = ['模特', '白底图', '背景素材', '主体素材'];

const keepable = (v: unknown) => (typeof v === 'string' && v !== '' && !v.startsWith('blob:') ? v : '');
const readKey = (key: string) => keepable(sessionStore.get(key));
function writeKey(key: string, v: string) {
  if (v.startsWith('asset:') || v.startsWith('http')) sessionStore.set(key, v);
  else sessionStore.remove(key);
}

/** A reference added from the gallery or a result. */
const newReference = (url: string, type: string): StripReference => ({
  id: 'ref-' + Date.now(),
  url,
  type,
  weight: 1,
  rawMatch: '![ref](' + url + ')',
});

function modelValueOf(options: { value: string; _modelName?: string }[], key: string): string | undefined {
  return options.find((o) => o.value === key || o._modelName === key)?.value;
}

export default function DrawingEngine() {
  const { message } = AntApp.useApp();
  const [params] = useSearchParams();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);
  const catalogue = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const references = useReferenceImageStore((s) => s.currentReferences) as unknown as StripReference[];
  const setReferences = useReferenceImageStore((s) => s.setCurrentReferences) as unknown as (
    l: StripReference[],
  ) => void;

  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const drawingOptions = useMemo(() => getModelOptions('image', true), [catalogue]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- recomputed when the catalogue reloads
  const languageOptions = useMemo(() => getModelOptions('language'), [catalogue]);

  const [prompt, setPrompt] = useState(() => params.get('prompt') ?? '');
  const [negativePrompt, setNegativePrompt] = useState('');
  const [drawingMode, setDrawingMode] = useState<DrawingMode>('text2img');
  const [selectedModel, setSelectedModel] = useState(DEFAULT_MODEL);
  const [languageModel, setLanguageModel] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>({ ratio: '1:1', resolution: '2K' });
  const [batchSizes, setBatchSizes] = useState<string[]>([DEFAULT_BATCH_SIZE]);
  const [batchMode, setBatchMode] = useState(false);
  const [activeSwitches, setActiveSwitches] = useState<string[]>([]);
  const [viewEnabled, setViewEnabled] = useState(false);
  const [enhanceConfig, setEnhanceConfig] = useState<
    EnhanceConfig & { outputFormat?: string; negativePromptMode?: string }
  >({
    ...DEFAULT_ENHANCE_CONFIG,
    outputFormat: 'main_plus_negative',
    negativePromptMode: 'auto',
  });
  const [creativeResult, setCreativeResult] = useState('');
  const [inpaintMode, setInpaintMode] = useState<MaskTool>('brush');
  const [brushSize, setBrushSize] = useState(30);
  const [outpaintSizes, setOutpaintSizes] = useState<OutpaintMargins>({ ...DEFAULT_MARGINS });
  const [advancedParams, setAdvancedParams] = useState<AdvancedParams>({ ...DEFAULT_ADVANCED });
  const [showAdvanced, setShowAdvanced] = useState(false);
  const [pendingSubmitValues, setPendingSubmitValues] = useState<boolean | null>(null);
  const [gallery, setGallery] = useState<DrawingEngineTask[]>([]);
  const [previewTaskId, setPreviewTaskId] = useState<string | null>(null);
  const [previewMode, setPreviewMode] = useState<'grid' | 'single'>('grid');
  const [previewImageIndex, setPreviewImageIndex] = useState(0);
  const [editImage, setEditImageState] = useState(() => readKey(EDIT_IMAGE_KEY));
  const [postImage, setPostImageState] = useState(() => readKey(POST_PROCESS_IMAGE_KEY));
  const [busy, setBusy] = useState(false);
  const [bottomError, setBottomError] = useState('');
  const [reasons, setReasons] = useState<string[] | null>(null);
  const [adminCaps, setAdminCaps] = useState<Record<string, string[]>>({});
  const [polishing, setPolishing] = useState(false);
  const [mention, setMention] = useState<number | null>(null);
  const [maxView, setMaxView] = useState<string | null>(null);
  const [galleryKey, setGalleryKey] = useState(0);
  const mask = useRef<MaskHandle | null>(null);
  const waits = useRef(new Set<string>());
  const copied = useRef(new Set<string>());
  const counter = useRef(0);
  const lastPrompt = useRef(prompt);

  usePageMemory(
    PAGE_KEY,
    {
      prompt: [prompt, setPrompt],
      negativePrompt: [negativePrompt, setNegativePrompt],
      drawingMode: [drawingMode, setDrawingMode],
      selectedModel: [selectedModel, setSelectedModel],
      sizeValue: [sizeValue, setSizeValue],
      batchSizes: [batchSizes, setBatchSizes],
      batchMode: [batchMode, setBatchMode],
      activeSwitches: [activeSwitches, setActiveSwitches],
      viewEnabled: [viewEnabled, setViewEnabled],
      enhanceConfig: [enhanceConfig, setEnhanceConfig],
      creativeResult: [creativeResult, setCreativeResult],
      inpaintMode: [inpaintMode, setInpaintMode],
      brushSize: [brushSize, setBrushSize],
      outpaintSizes: [outpaintSizes, setOutpaintSizes],
      advancedParams: [advancedParams, setAdvancedParams],
      showAdvanced: [showAdvanced, setShowAdvanced],
      pendingSubmitValues: [pendingSubmitValues, setPendingSubmitValues],
      gallery: [gallery, setGallery],
      previewTaskId: [previewTaskId, setPreviewTaskId],
      previewMode: [previewMode, setPreviewMode],
      previewImageIndex: [previewImageIndex, setPreviewImageIndex],
    },
    { clearOnReset: 'all' },
  );

  const setEditImage = (v: string) => {
    setEditImageState(v);
    writeKey(EDIT_IMAGE_KEY, v);
  };
  const setPostImage = (v: string) => {
    setPostImageState(v);
    writeKey(POST_PROCESS_IMAGE_KEY, v);
  };

  // Models: the page starts on nano-banana-2, else the drawing task type's model, else the first.
  useEffect(() => {
    if (drawingOptions.length === 0) return;
    const wanted = params.get('model');
    const fromQuery = wanted ? modelValueOf(drawingOptions, wanted) : undefined;
    if (fromQuery) {
      setSelectedModel(fromQuery);
      return;
    }
    if (modelValueOf(drawingOptions, selectedModel)) return;
    const tt = taskTypeConfigs.find((t: any) => t.task_id === 'drawing') as any;
    const llm = tt ? String(tt.llm_model_id ?? tt.llmModelId ?? '') : '';
    setSelectedModel(
      modelValueOf(drawingOptions, DEFAULT_MODEL) ??
        modelValueOf(drawingOptions, llm) ??
        drawingOptions[0].value,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions]);
  useEffect(() => {
    if (languageOptions.length === 0 || languageOptions.some((o) => o.value === languageModel)) return;
    const tt = taskTypeConfigs.find((t: any) => t.task_id === 'creative') as any;
    const llm = tt ? String(tt.llm_model_id ?? tt.llmModelId ?? '') : '';
    setLanguageModel(modelValueOf(languageOptions, llm) ?? languageOptions[0].value);
  }, [languageOptions, languageModel, taskTypeConfigs]);
  useEffect(() => {
    void getModels({ model_type: 'image' } as any)
      .then((reply: any) => {
        const map: Record<string, string[]> = {};
        for (const m of reply?.items ?? []) map[String(m.model_name)] = (m.capabilities ?? []).map(String);
        setAdminCaps(map);
      })
      .catch(() => undefined);
  }, []);

  const modelRecord = findModel(selectedModel);
  const modelName = String(modelRecord?.model_name ?? modelRecord?.modelName ?? selectedModel);
  const capabilities = useMemo(() => {
    const fromAdmin = adminCaps[modelName];
    if (fromAdmin && Object.keys(adminCaps).length > 0) return fromAdmin;
    return (modelRecord?.capabilities ?? []).map((c: any) =>
      String(typeof c === 'string' ? c : c?.capability),
    );
  }, [adminCaps, modelName, modelRecord]);
  useEffect(() => {
    setDrawingMode((m) => keepMode(m, capabilities));
  }, [capabilities]);

  const firstRef = references[0]?.url;
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);
  useEffect(() => {
    if (!firstRef) return setNatural(null);
    const img = new window.Image();
    img.onload = () => setNatural({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => setNatural(null);
    img.src = firstRef;
  }, [firstRef]);

  const single = resolveModelSizeWithFallback(selectedModel, sizeValue, natural);
  const sizes = batchMode
    ? batchSizes.map((k) => {
        const p = parseBatchKey(k);
        const s = resolveModelSizeWithFallback(selectedModel, p);
        return { ...p, ...s };
      })
    : [{ ...sizeValue, ...single }];
  const imageCount = advancedParams.quantity;
  const estimate = sizes.reduce((sum, s) => {
    if (!modelRecord) return sum + unknownModelEstimate(s.width, s.height, imageCount, drawingMode);
    return (
      sum +
      (useStore
        .getState()
        .calculateEstimatedPoints(
          drawingMode === 'text2img' ? 'drawing' : drawingMode,
          resolveModelId(selectedModel),
          s.width,
          s.height,
          s.resolution,
          undefined,
          imageCount,
        ) || 0)
    );
  }, 0);

  // ---------- the task list ----------

  const patchEntry = (id: string, patch: (e: DrawingEngineTask) => DrawingEngineTask) =>
    setGallery((list) => list.map((e) => (e.id === id ? patch(e) : e)));

  const worksCopy = async (entry: DrawingEngineTask) => {
    if (copied.current.has(entry.id) || entry.status !== 'success' || entry.images.length === 0) return;
    copied.current.add(entry.id);
    if (root) {
      for (const url of entry.images) {
        try {
          await saveToWork(root, url, '绘图引擎', undefined, { prompt: entry.prompt, model: entry.model });
        } catch (e) {
          console.warn('[DrawingEngine] 作品库副本保存失败:', e);
        }
      }
    }
    try {
      const now = new Date().toISOString();
      const record = {
        id: Date.now().toString(36) + Math.random().toString(36).slice(2, 9).padEnd(7, '0'),
        title: entry.title,
        type: '综合',
        status: '可编辑',
        tag: '绘图引擎',
        thumbnail: entry.images[0],
        images: entry.images,
        createdAt: now,
        updatedAt: now,
        width: entry.width,
        height: entry.height,
      };
      const list = localStore.getJson(WORKS_KEY);
      localStore.setJson(WORKS_KEY, [record, ...(Array.isArray(list) ? list : [])]);
      message.success('已添加到作品库: ' + entry.title);
      patchEntry(entry.id, (e) => ({ ...e, savedToWorks: true }));
    } catch {
      message.error('保存失败');
    }
  };

  const wait = (
    entryIdValue: string,
    taskId: number | string,
    child: boolean,
    lastChild: boolean,
    meta: DrawingEngineTask,
  ) => {
    const key = entryIdValue + '|' + taskId;
    if (waits.current.has(key)) return;
    waits.current.add(key);
    void (async () => {
      try {
        const out = await waitForTask(taskId, meta.model);
        if (!out.success) {
          patchEntry(entryIdValue, (e) => {
            if (!child) return { ...e, status: 'failed', error: out.error };
            const taskStatuses = { ...(e.taskStatuses ?? {}), [String(taskId)]: 'failed' as EntryStatus };
            return { ...e, taskStatuses, status: 'failed', error: out.error };
          });
          return;
        }
        if (!child) useStore.getState().updateRunningTask(taskId, { status: 'success' });
        patchEntry(entryIdValue, (e) => {
          if (!child) return { ...e, status: 'success', images: out.images };
          const taskStatuses = { ...(e.taskStatuses ?? {}), [String(taskId)]: 'success' as EntryStatus };
          const statuses = Object.values(taskStatuses);
          const status = mergedStatus(statuses, e.taskIds?.length ?? 0);
          return { ...e, taskStatuses, status, images: [...e.images, ...out.images] };
        });
        if (out.error) message.warning(out.error);
        if (out.bytes.length === 0) return;
        try {
          const paths = await saveTaskImages(taskId, root, out.bytes, {
            prompt: meta.prompt,
            negative_prompt: meta.negativePrompt ?? '',
            model: meta.model,
            size: meta.width + 'x' + meta.height,
          });
          if (!child || lastChild) {
            message.success('已自动保存 ' + paths.length + ' 张图片到' + (root ? '项目功能库' : '默认目录'));
          }
          setGalleryKey((k) => k + 1);
        } catch (e) {
          message.error('保存失败: ' + ((e as Error)?.message || '未知错误'));
        }
      } finally {
        waits.current.delete(key);
      }
    })();
  };

  // Every unfinished entry (or batch child) without a wait gets one; a successful entry is copied once.
  useEffect(() => {
    for (const e of gallery) {
      if (e.taskIds && e.taskIds.length > 0) {
        e.taskIds.forEach((id, i) => {
          const st = e.taskStatuses?.[String(id)];
          if (st !== 'success' && st !== 'failed') wait(e.id, id, true, i === e.taskIds!.length - 1, e);
        });
      } else if ((e.status === 'pending' || e.status === 'running') && e.taskId !== undefined) {
        wait(e.id, e.taskId, false, true, e);
      }
      if (e.status === 'success' && !e.savedToWorks) void worksCopy(e);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [gallery]);

  // ---------- submission ----------

  const finalPrompt = (refs: readonly StripReference[]): string => {
    // A creative polish is submitted as it came while the prompt still is that text; an edit wins.
    if (creativeResult && prompt === creativeResult) return creativeResult;
    // "@N" names the reference by its address when it is a hosted one; a picture that travels as its bytes
    // (a data URL) is named by its number only: it goes as a reference image, never into the prompt (nor
    // into the saved files' metadata, which keep the prompt).
    const { resolvedPrompt, errors } = resolveAtReferences(
      prompt,
      refs.map((r, i) => (/^https?:/i.test(r.url) ? r.url : '参考图' + (i + 1))),
    );
    if (errors.length > 0) message.warning('提示词引用解析警告：' + errors.join('；'));
    return resolvedPrompt + (viewEnabled ? viewAddition(activeSwitches) : '');
  };

  const submitNow = async () => {
    setBusy(true);
    setBottomError('');
    try {
      const refs = await makeReferencesSendable(references);
      const text = finalPrompt(refs);
      const first = refs[0]?.url;
      const modelKey = String(modelRecord?.model_name ?? selectedModel);
      const fields = requestFields({
        model: modelKey,
        mode: drawingMode,
        advancedOn: showAdvanced,
        advanced: advancedParams,
        negativePrompt,
        references: refs,
        margins: outpaintSizes,
      });
      const now = Date.now();
      if (batchMode && batchSizes.length > 1) {
        const requests = batchSizes.map((k) => {
          const p = parseBatchKey(k);
          const req = buildDrawingRequest(text, modelKey, p);
          return { ...req, prompt: text, model: modelKey, negative_prompt: negativePrompt, image_url: first };
        });
        const result = await submitBatchSizes(requests, 'drawing-engine-' + now);
        counter.current += 1;
        const entry: DrawingEngineTask = {
          id: 'batch-' + result.batchId + '-merged',
          title: batchTitle(requests.length),
          model: modelKey,
          mode: drawingMode,
          width: requests[0].width ?? 1024,
          height: requests[0].height ?? 1024,
          batchId: result.batchId,
          taskIds: result.taskIds ?? [],
          taskStatuses: {},
          status: 'running',
          images: [],
          pointsConsumed: estimate,
          createdAt: now,
          prompt: text,
          negativePrompt,
        };
        setGallery((list) => prependEntries(list, [entry]));
        setPreviewTaskId(entry.id);
        message.success('批量任务已提交，共 ' + requests.length + ' 个任务');
        return;
      }
      let size: { width: number; height: number };
      let extraSize: Record<string, unknown> = {};
      if (batchMode) {
        const p = parseBatchKey(batchSizes[0]);
        size = resolveModelSizeWithFallback(selectedModel, p);
        extraSize = mapSizeToSubmitFields(modelKey, p);
      } else {
        const s = resolveModelSize(selectedModel, sizeValue);
        size = { width: s.width ?? 1024, height: s.height ?? 1024 };
        extraSize = { aspect_ratio: sizeValue.ratio };
      }
      // A repaint works on the source as it is: the request, the mask and the picture have the source's size.
      if (drawingMode === 'inpaint' && natural) size = { width: natural.width, height: natural.height };
      const maskUrl =
        drawingMode === 'inpaint' ? (mask.current?.build(size.width, size.height) ?? undefined) : undefined;
      const { accepted, refused } = await submitSingle({
        mode: drawingMode,
        prompt: text,
        model: modelKey,
        width: size.width,
        height: size.height,
        count: imageCount,
        imageUrl: drawingMode === 'text2img' ? undefined : first,
        mask: maskUrl,
        fields: { ...fields, ...extraSize },
      });
      counter.current += 1;
      const n = counter.current;
      const entries: DrawingEngineTask[] = accepted.map(({ index, result }) => ({
        id: entryId(now),
        title: entryTitle(n, index + 1, imageCount),
        model: modelKey,
        mode: drawingMode,
        width: size.width,
        height: size.height,
        taskId: result.taskId,
        status: 'pending',
        images: [],
        pointsConsumed: result.pointsConsumed,
        createdAt: now,
        prompt: text,
        negativePrompt,
      }));
      if (entries.length > 0) {
        setGallery((list) => prependEntries(list, entries));
        setPreviewTaskId(entries[0].id);
        message.success('任务已提交');
      }
      if (refused.length > 0) {
        const text = errorTextOf(refused[0], '提交失败');
        message.error(text);
        setBottomError(text);
      }
    } catch (e) {
      const text = errorTextOf(e, '提交失败');
      message.error(text);
      setBottomError(text);
    } finally {
      setBusy(false);
    }
  };

  const submit = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    if (balance < estimate) {
      message.warning('翎币不足：需要 ' + estimate + ' 翎币，当前余额 ' + balance);
      return;
    }
    const words = checkForbiddenWords(prompt).violations;
    if (words.length > 0) message.warning('提示词包含违规词：' + words.join('、') + '，请确认是否继续提交');
    try {
      const s = sizes[0];
      const check = await validatePlatformRules({
        width: s.width,
        height: s.height,
        rule_type: 'main_image',
      });
      if (check.reasons.length > 0) {
        setPendingSubmitValues(true);
        setReasons(check.reasons);
        return;
      }
    } catch (e) {
      console.warn('[DrawingEngine] 平台规则校验失败，直接提交:', e);
    }
    await submitNow();
  };

  const creativePolish = async () => {
    if (!prompt.trim()) {
      message.warning('请先输入提示词');
      return;
    }
    setPolishing(true);
    try {
      const reply: any = await optimizePrompt({
        prompt,
        output_language: outputLanguage,
        model: languageModel,
      } as any);
      if (reply?.success && reply.optimized_prompt) {
        setPrompt(reply.optimized_prompt);
        setCreativeResult(reply.optimized_prompt);
        message.success('创意润饰完成');
        try {
          const me: any = await getMe();
          const p = me?.points;
          useStore.getState().setPointsDetail?.(typeof p === 'object' && p ? p : Number(p) || 0);
        } catch {
          // the balance refreshes with the next poll
        }
      } else {
        message.error('创意润饰失败');
      }
    } catch (e) {
      message.error(errorTextOf(e, '创意润饰失败'));
    } finally {
      setPolishing(false);
    }
  };

  const saveEdit = async () => {
    if (!editImage) return;
    const target = root || '~/AmbermoorTower/assets/works';
    try {
      const bytes = await downloadFile(editImage, true);
      const name = editedFileName(editImage);
      const path = await saveGalleryFile(target, GALLERY_DIR, name, bytes);
      message.success('已保存: ' + path);
    } catch (e) {
      message.error('保存失败: ' + ((e as Error)?.message ?? ''));
    }
  };

  const reset = () => {
    pageReset({
      pageKeys: [PAGE_KEY],
      sessionKeys: [EDIT_IMAGE_KEY, POST_PROCESS_IMAGE_KEY, MASK_IMAGE_KEY],
    });
    setPrompt('');
    setNegativePrompt('');
    setDrawingMode('text2img');
    setSelectedModel(modelValueOf(drawingOptions, DEFAULT_MODEL) ?? DEFAULT_MODEL);
    setSizeValue({ ratio: '1:1', resolution: '2K' });
    setBatchSizes([DEFAULT_BATCH_SIZE]);
    setBatchMode(false);
    setActiveSwitches([]);
    setViewEnabled(false);
    setEnhanceConfig({
      ...DEFAULT_ENHANCE_CONFIG,
      outputFormat: 'main_plus_negative',
      negativePromptMode: 'auto',
    });
    setCreativeResult('');
    setBrushSize(30);
    setOutpaintSizes({ ...DEFAULT_MARGINS });
    setAdvancedParams({ ...DEFAULT_ADVANCED });
    setShowAdvanced(false);
    setGallery([]);
    setPreviewTaskId(null);
    setEditImageState('');
    setPostImageState('');
    setReferences([]);
    mask.current?.clear();
  };

  const addRef = (url: string, type: string) =>
    setReferences([
      ...(useReferenceImageStore.getState().currentReferences as unknown as StripReference[]),
      newReference(url, type),
    ]);

  const onPrompt = (value: string, caret: number) => {
    const before = lastPrompt.current;
    lastPrompt.current = value;
    setPrompt(value);
    if (mention !== null && value[mention] !== '@') setMention(null);
    if (opensMentionList(before, value, caret, references.length)) setMention(caret - 1);
  };

  // ---------- view ----------

  const preview = gallery.find((e) => e.id === previewTaskId) ?? gallery[0];
  const modes = availableModes(capabilities);
  const submitLabel =
    batchMode && batchSizes.length > 1
      ? '批量生成 (' + batchSizes.length + ') - 预估 ' + estimate + ' 翎币'
      : '🚀 提交绘图 (' + estimate + '翎币)';

  const statusTag = (e: DrawingEngineTask) =>
    e.status === 'success' ? (
      <Tag color="green">已完成</Tag>
    ) : e.status === 'failed' ? (
      <Tooltip title={e.error}>
        <Tag color="red">
          {'失败: ' + (e.error ? (e.error.length > 50 ? e.error.slice(0, 50) + '...' : e.error) : '未知错误')}
        </Tag>
      </Tooltip>
    ) : e.status === 'running' ? (
      <Tag color="blue">
        <Spin size="small" /> 生成中
      </Tag>
    ) : (
      <Tag>排队中</Tag>
    );

  const sendToWorks = async (category: string) => {
    if (!root) return message.warning('请先选择店铺');
    try {
      for (const url of preview?.images ?? []) await saveToWork(root, url, category);
      message.success('已发送到作品库 - ' + category);
    } catch {
      message.error('发送失败');
    }
  };
  const sendToMaterials = async (category: string) => {
    if (!root) return message.warning('请先选择店铺');
    try {
      for (const url of preview?.images ?? []) await saveToMaterial(root, url, category);
      message.success('已发送到素材库 - ' + category);
    } catch {
      message.error('发送失败');
    }
  };

  const advanced = (
    <Card
      size="small"
      title="高级参数"
      extra={
        <Switch size="small" checked={showAdvanced} onChange={setShowAdvanced} data-testid="de-advanced" />
      }
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        <div>
          采样步数{' '}
          <InputNumber
            min={10}
            max={50}
            value={advancedParams.steps}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, steps: Number(v) || 20 }))}
          />
        </div>
        <div>
          CFG Scale{' '}
          <InputNumber
            min={1}
            max={30}
            step={0.5}
            value={advancedParams.cfgScale}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, cfgScale: Number(v) || 7.5 }))}
          />
        </div>
        <div>
          采样器{' '}
          <Select
            style={{ width: 180 }}
            value={advancedParams.sampler}
            options={[...SAMPLERS]}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, sampler: v }))}
          />
        </div>
        <div>
          种子{' '}
          <Input
            style={{ width: 160 }}
            placeholder="随机"
            value={advancedParams.seed}
            onChange={(e) => setAdvancedParams((a) => ({ ...a, seed: e.target.value }))}
          />
        </div>
        <div>
          生成数量{' '}
          <InputNumber
            data-testid="de-quantity"
            min={1}
            max={9}
            value={advancedParams.quantity}
            onChange={(v) =>
              setAdvancedParams((a) => ({ ...a, quantity: Math.min(9, Math.max(1, Number(v) || 1)) }))
            }
          />
        </div>
        {drawingMode === 'inpaint' && (
          <div>
            重绘强度{' '}
            <InputNumber
              min={0}
              max={1}
              step={0.05}
              value={advancedParams.denoiseStrength}
              onChange={(v) => setAdvancedParams((a) => ({ ...a, denoiseStrength: Number(v) || 0.75 }))}
            />
          </div>
        )}
        <div>反向提示词</div>
        <Input.TextArea rows={2} value={negativePrompt} onChange={(e) => setNegativePrompt(e.target.value)} />
      </Space>
    </Card>
  );

  const operationPanel = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Space wrap>
        {MODE_BUTTONS.filter((b) => modes.includes(b.mode)).map((b) => (
          <Tooltip key={b.mode} title={b.hint}>
            <Button
              data-mode={b.mode}
              type={drawingMode === b.mode ? 'primary' : 'default'}
              onClick={() => setDrawingMode(drawingMode === b.mode ? 'text2img' : b.mode)}
            >
              {b.label}
            </Button>
          </Tooltip>
        ))}
        <LanguageSwitch />
      </Space>
      <div>绘图模型</div>
      <ModelSelect
        data-testid="de-model"
        style={{ width: '100%' }}
        options={drawingOptions}
        value={selectedModel}
        onChange={(v) => setSelectedModel(String(v ?? ''))}
      />
      <div>语言模型</div>
      <ModelSelect
        style={{ width: '100%' }}
        options={languageOptions}
        value={languageModel || undefined}
        onChange={(v) => setLanguageModel(String(v ?? ''))}
      />
      <Space>
        尺寸
        <Switch
          size="small"
          checkedChildren="批"
          unCheckedChildren="单"
          checked={batchMode}
          data-testid="de-batch"
          onChange={(on) => {
            setBatchMode(on);
            if (on) setBatchSizes(batchOnTurningOn(sizeValue.ratio, sizeValue.resolution));
          }}
        />
      </Space>
      {batchMode ? (
        <Card size="small" title="批量尺寸">
          {BATCH_SIZE_PRESETS.map((p) => (
            <Checkbox
              key={p.label}
              data-batch={batchKey(p)}
              checked={batchSizes.includes(batchKey(p))}
              onChange={() => setBatchSizes(toggleBatchSize(batchSizes, batchKey(p)))}
            >
              {p.label}
            </Checkbox>
          ))}
        </Card>
      ) : (
        <GlobalSizeSelector modelId={selectedModel} onSizeChange={setSizeValue} />
      )}
      {advanced}
      {drawingMode === 'outpaint' && (
        <Card size="small" title="扩图">
          {(['top', 'bottom', 'left', 'right'] as const).map((k) => (
            <div key={k}>
              {{ top: '上', bottom: '下', left: '左', right: '右' }[k]}
              <Slider
                min={0}
                max={512}
                step={32}
                value={outpaintSizes[k]}
                onChange={(v) => setOutpaintSizes((m) => ({ ...m, [k]: v as number }))}
              />
            </div>
          ))}
          <div>
            {'最终尺寸: ' +
              (single.width + outpaintSizes.left + outpaintSizes.right) +
              ' × ' +
              (single.height + outpaintSizes.top + outpaintSizes.bottom)}
          </div>
          <Button
            size="small"
            onClick={() => {
              const next = withOutpaintPrompt(prompt);
              if (next === null) message.info('扩图提示词已存在');
              else {
                setPrompt(next);
                message.success('已添加自动扩图提示词');
              }
            }}
          >
            智能扩图提示词
          </Button>
        </Card>
      )}
      <Card
        size="small"
        title="视图开关"
        extra={<Switch size="small" checked={viewEnabled} onChange={setViewEnabled} />}
      >
        {VIEW_SWITCH_GROUPS.map((g) => (
          <div key={g}>
            <span style={{ color: '#999', marginRight: 6 }}>{g}</span>
            {VIEW_SWITCH_KEYS.filter((k) => VIEW_SWITCHES[k].group === g).map((k) => (
              <Button
                key={k}
                size="small"
                style={{ margin: 2 }}
                type={activeSwitches.includes(k) ? 'primary' : 'default'}
                onClick={() => setActiveSwitches(toggleSwitch(activeSwitches, k))}
              >
                {VIEW_SWITCHES[k].label}
              </Button>
            ))}
          </div>
        ))}
      </Card>
      <Card size="small" title="润饰控件">
        {(
          [
            ['润饰强度', 'refineLevel', REFINE_LEVEL_OPTIONS],
            ['输出长度', 'outputLength', OUTPUT_LENGTH_OPTIONS],
            ['结构保留度', 'structureRetention', STRUCTURE_RETENTION_OPTIONS],
            ['模型适配', 'modelAdaptation', MODEL_ADAPTATION_OPTIONS],
            ['风格融合', 'styleFusion', STYLE_FUSION_OPTIONS],
            ['电影感', 'cinematicLevel', CINEMATIC_LEVEL_OPTIONS],
          ] as const
        ).map(([label, key, options]) => (
          <div key={key}>
            {label}
            <Select
              size="small"
              style={{ width: '100%' }}
              value={enhanceConfig[key] as string}
              options={options as any}
              onChange={(v) => setEnhanceConfig((c) => ({ ...c, [key]: v }))}
            />
          </div>
        ))}
        <Checkbox
          checked={enhanceConfig.autoFillMissing}
          onChange={(e) => setEnhanceConfig((c) => ({ ...c, autoFillMissing: e.target.checked }))}
        >
          自动补全缺失维度
        </Checkbox>
      </Card>
      <Card size="small" title="价格预估">
        <div>模型：{modelName}</div>
        <div>模式：{drawingMode}</div>
        <div>尺寸：{batchMode ? batchSizes.length + ' 个尺寸' : single.width + ' × ' + single.height}</div>
        <div>数量：{imageCount}</div>
        <div style={{ color: estimate > balance ? '#ff4d4f' : undefined }}>预估：{estimate}</div>
        <div>余额：{balance}</div>
        {balance < estimate && <Alert type="error" message="翎币不足" description="请前往订单页充值" />}
      </Card>
    </Space>
  );

  const promptArea = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <ReferenceImageStrip references={references} onChange={setReferences} max={15} />
      <div style={{ position: 'relative' }}>
        <Input.TextArea
          data-testid="de-prompt"
          rows={4}
          value={prompt}
          placeholder="输入提示词（输入 @ 引用参考图）"
          onChange={(e) => onPrompt(e.target.value, e.target.selectionStart ?? e.target.value.length)}
          onKeyDown={(e) => e.key === 'Escape' && setMention(null)}
          onBlur={() => setMention(null)}
        />
        {mention !== null && (
          <div
            style={{
              position: 'absolute',
              bottom: '100%',
              left: 8,
              background: '#fff',
              boxShadow: '0 6px 16px rgba(0,0,0,.15)',
              padding: 6,
              zIndex: 20,
            }}
          >
            选择参考图：
            <Space>
              {references.map((r, i) => (
                <div
                  key={r.id}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    const out = insertMention(prompt, mention, i + 1);
                    setPrompt(out.text);
                    lastPrompt.current = out.text;
                    setMention(null);
                  }}
                  style={{ cursor: 'pointer', textAlign: 'center' }}
                >
                  <img src={r.url} alt="" style={{ width: 52, height: 52, objectFit: 'cover' }} />
                  <div>{'@' + (i + 1)}</div>
                </div>
              ))}
            </Space>
          </div>
        )}
      </div>
      {checkForbiddenWords(prompt).violations.length > 0 && (
        <Alert
          type="warning"
          message={'检测到违规词：' + checkForbiddenWords(prompt).violations.join('、')}
        />
      )}
      <PromptEnhancePanel
        modelId={modelName}
        prompt={prompt}
        onPromptChange={setPrompt}
        onNegativeChange={setNegativePrompt}
      />
      <Space>
        <Button loading={polishing} disabled={!prompt.trim()} onClick={() => void creativePolish()}>
          创意拓展
        </Button>
        <Button type="primary" data-testid="de-submit" loading={busy} onClick={() => void submit()}>
          {submitLabel}
        </Button>
      </Space>
      {drawingMode === 'inpaint' && firstRef && (
        <Card
          size="small"
          title="蒙版绘制"
          extra={
            <Space>
              <Button
                size="small"
                type={inpaintMode === 'brush' ? 'primary' : 'default'}
                onClick={() => setInpaintMode('brush')}
              >
                画笔
              </Button>
              <Button
                size="small"
                type={inpaintMode === 'rect' ? 'primary' : 'default'}
                onClick={() => setInpaintMode('rect')}
              >
                框选
              </Button>
              <Button
                size="small"
                onClick={() => {
                  mask.current?.clear();
                  sessionStore.remove(MASK_IMAGE_KEY);
                  message.success('已清除蒙版');
                }}
              >
                清除
              </Button>
            </Space>
          }
        >
          {inpaintMode === 'brush' && (
            <div>
              {'画笔: ' + brushSize + 'px'}
              <Slider min={5} max={100} value={brushSize} onChange={(v) => setBrushSize(v as number)} />
            </div>
          )}
          <MaskPad
            imageUrl={firstRef}
            tool={inpaintMode}
            brushSize={brushSize}
            handleRef={mask}
            maxHeight={400}
          />
          <div style={{ color: '#999' }}>
            {inpaintMode === 'brush' ? '在图片上涂抹白色标记需要重绘的区域' : '拖动鼠标框选需要重绘的区域'}
          </div>
        </Card>
      )}
    </Space>
  );

  const previewPanel = (
    <Space direction="vertical" style={{ width: '100%' }}>
      {promptArea}
      <Card size="small" title="任务列表">
        {gallery.slice(0, 8).map((e) => (
          <Tag
            key={e.id}
            color={e.status === 'success' ? 'green' : e.status === 'failed' ? 'red' : 'blue'}
            style={{ cursor: 'pointer' }}
            onClick={() => setPreviewTaskId(e.id)}
          >
            {e.title.slice(0, 12)}
          </Tag>
        ))}
        {gallery.length > 8 && <Tag>{'+' + (gallery.length - 8) + ' 更多'}</Tag>}
      </Card>
      <Card size="small" data-testid="de-preview">
        {!preview ? (
          <div style={{ color: '#999' }}>暂无生成结果</div>
        ) : (
          <div>
            <Space>
              {statusTag(preview)}
              <span>{preview.width + '×' + preview.height}</span>
              {preview.images.length > 1 && (
                <>
                  <Button size="small" onClick={() => setPreviewMode('single')}>
                    单图
                  </Button>
                  <Button size="small" onClick={() => setPreviewMode('grid')}>
                    阵列
                  </Button>
                </>
              )}
            </Space>
            {(preview.status === 'pending' || preview.status === 'running') &&
              preview.images.length === 0 && <div>AI 正在生成中...</div>}
            {preview.images.length === 0 ? (
              <div>
                {preview.title}{' '}
                <span style={{ color: '#999' }}>
                  {preview.model + ' · ' + preview.width + '×' + preview.height}
                </span>
              </div>
            ) : previewMode === 'single' ? (
              <div style={{ textAlign: 'center' }}>
                <img
                  src={preview.images[previewImageIndex] ?? preview.images[0]}
                  alt=""
                  style={{ maxWidth: '100%', maxHeight: 420 }}
                />
                <div>
                  <Button size="small" type="link" onClick={() => setPreviewMode('grid')}>
                    点击返回阵列
                  </Button>
                  <Button
                    size="small"
                    onClick={() => setMaxView(preview.images[previewImageIndex] ?? preview.images[0])}
                  >
                    最大化
                  </Button>
                </div>
              </div>
            ) : (
              <div
                style={{
                  display: 'grid',
                  gridTemplateColumns: preview.images.length > 1 ? '1fr 1fr' : '1fr',
                  gap: 6,
                }}
                data-testid="de-images"
              >
                {preview.images.map((u, i) => (
                  <div key={u + i} style={{ position: 'relative' }}>
                    <img
                      src={u}
                      alt=""
                      style={{ width: '100%', cursor: 'pointer' }}
                      onClick={() => {
                        setPreviewImageIndex(i);
                        setPreviewMode('single');
                      }}
                      onContextMenu={(e) => {
                        e.preventDefault();
                        addRef(u, 'style');
                        message.success('已添加到参考图');
                      }}
                    />
                    <Badge count={'#' + (i + 1)} style={{ position: 'absolute', left: 4, top: 4 }} />
                  </div>
                ))}
              </div>
            )}
            {preview.images.length > 0 && (
              <Space wrap style={{ marginTop: 8 }}>
                <Select
                  placeholder="发送到作品库"
                  style={{ width: 140 }}
                  options={WORK_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void sendToWorks(c)}
                />
                <Select
                  placeholder="发送到素材库"
                  style={{ width: 140 }}
                  options={MATERIAL_TARGETS.map((c) => ({ value: c, label: c }))}
                  onChange={(c) => void sendToMaterials(c)}
                />
                <Button
                  onClick={() => {
                    void navigator.clipboard?.writeText(preview.images[0]);
                    message.success('已复制链接');
                  }}
                >
                  复制链接
                </Button>
                <Button onClick={() => setPostImage(preview.images[previewImageIndex] ?? preview.images[0])}>
                  后期处理
                </Button>
                <Button
                  onClick={() => {
                    const u = preview.images[previewImageIndex] ?? preview.images[0];
                    setEditImage(u);
                    addRef(u, 'style');
                    message.success('已加载到编辑区');
                  }}
                >
                  编辑图片
                </Button>
              </Space>
            )}
          </div>
        )}
      </Card>
      {editImage && (
        <Card
          size="small"
          title="编辑图片"
          extra={
            <Button size="small" onClick={() => setEditImage('')}>
              清除
            </Button>
          }
        >
          <Tag>原图</Tag>
          <img src={editImage} alt="" style={{ maxWidth: '100%', maxHeight: 240 }} />
          <Button onClick={() => void saveEdit()}>保存编辑</Button>
        </Card>
      )}
      {postImage && (
        <Card
          size="small"
          title="后期处理"
          extra={
            <Button size="small" onClick={() => setPostImage('')}>
              关闭
            </Button>
          }
        >
          <DrawingPostProcess
            imageUrl={postImage}
            projectRootPath={root}
            onImageChange={async (url) => {
              setPostImage(await normalizeToPersistableUrl(url, null, root, PAGE_KEY));
              setGalleryKey((k) => k + 1);
            }}
          />
        </Card>
      )}
      {bottomError && (
        <Alert
          type="error"
          message="❌ 错误"
          description={bottomError}
          closable
          closeText="点击关闭"
          onClose={() => setBottomError('')}
        />
      )}
    </Space>
  );

  return (
    <>
      <EcommerceLayout
        title="绘图引擎"
        titleExtra={
          <Tooltip title="刷新页面并清空当前绘图引擎状态">
            <ReloadOutlined onClick={reset} />
          </Tooltip>
        }
        rootPath={root}
        hideMaterialsSection
        statusBar={
          <Space>
            <Badge count={'翎币: ' + balance} color={balance >= estimate ? 'green' : 'red'} />
            <Tag data-testid="de-estimate">{'预估消耗: ' + estimate}</Tag>
            <span>{shopName}</span>
          </Space>
        }
        operationPanel={operationPanel}
        previewPanel={previewPanel}
        galleryPanel={
          <PageGallery
            reloadKey={galleryKey}
            rootPath={root}
            activeTab="gallery"
            currentFunctionDir={GALLERY_DIR}
            onSendToReference={(url) => {
              addRef(url, 'product');
              message.success('已添加到参考图');
            }}
            onEditImage={async (url) => {
              addRef(url, 'product');
              setEditImage(await normalizeToPersistableUrl(url, null, root, PAGE_KEY));
              message.success('已设置为修改图片');
            }}
            onSendToPostProcess={(url) => setPostImage(url)}
          />
        }
      />
      <PlatformRuleDialog
        reasons={reasons}
        onCancel={() => {
          setReasons(null);
          setPendingSubmitValues(null);
        }}
        onProceed={() => {
          setReasons(null);
          setPendingSubmitValues(null);
          void submitNow();
        }}
      />
      <Modal
        open={!!maxView}
        footer={null}
        width="90%"
        onCancel={() => setMaxView(null)}
        styles={{ body: { background: '#111' } }}
      >
        {maxView && <img src={maxView} alt="" style={{ width: '100%' }} />}
      </Modal>
      {getUiModel(selectedModel) ? null : null}
    </>
  );
}
