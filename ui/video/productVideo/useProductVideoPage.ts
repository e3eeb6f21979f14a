// The product-video page's controller: the page's slice with its page memory and session-stored inputs,
// the model choices and option lists, the cost labels, the storyboard sets, display addresses of shots,
// the re-attachment of restored waiting entries, and the handlers of productVideoActions.
import { useEffect, useMemo, useRef, useState } from 'react';
import { calculateTaskCost, resolveModelId, useCostEstimate } from '@core/catalogue/costEstimator';
import {
  getModelOptions,
  getModelsByCapability,
  loadPublicModelConfigs,
} from '@core/catalogue/models-config';
import { isDesktopShell } from '@core/host';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { consumeReloadFlag, takeReloadSnapshot, usePageMemory } from '@core/shop/usePageMemory';
import { getDisplayUrl, getLocalFileUrl } from '@media/fileSystem';
import {
  MASS_GALLERY_DIR,
  getCapForModel,
  keyframeSizeFor,
  parseDuration,
  syncModelDefaults,
  type VideoModelRecord,
} from '../storyboard';
import {
  activeSetKey,
  beforeRestoreMemory,
  setAudioFiles,
  shotForMemory,
  shotsOfSet,
  storyboardSetOptions,
} from './pageModel';
import { KEPT_ON_RELOAD, PAGE_MEMORY_KEY, RESET_MARK_KEY } from './pageKeys';
import type { PageShot } from './pageTypes';
import * as actions from './productVideoActions';
import { readVideoSet } from './videoSet';
import {
  HINT_KEY,
  PAGE_KEY,
  PRODUCT_IMAGES_KEY,
  REFERENCE_VIDEOS_KEY,
  REF_IMAGES_KEY,
  activeDirectionOf,
  pv,
  setPv,
  updateDirection,
  updateShot,
  useProductVideoStore,
  type ProductVideoState,
  type StagedVideo,
} from './productVideoStore';

/** The fields page memory keeps (busy flags are never restored, so they are not kept). */
const MEMORY_FIELDS = [
  'mode',
  'selectedImageAnalysisModel',
  'selectedVideoAnalysisModel',
  'selectedDrawingModel',
  'selectedVideoModel',
  'selectedCloneModel',
  'selectedSpeechModel',
  'selectedMusicModel',
  'duration',
  'totalDuration',
  'productDirectorSettings',
  'ratio',
  'resolution',
  'activeDirectionId',
  'directions',
  'enabledDirections',
  'tasks',
  'galleryRefreshKey',
  'cloneShots',
  'cloneAnalysisText',
  'productAnalysisText',
  'shotDirectionReviewResult',
] as const satisfies readonly (keyof ProductVideoState)[];

const costLabel = (total: number, error?: string) => (!error && total > 0 ? `${total} 翎币` : '? 翎币');

function readList(key: string): string[] {
  try {
    const v = JSON.parse(sessionStore.get(key) ?? '[]');
    return Array.isArray(v) ? v.filter((x) => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function writeSession(key: string, value: unknown, empty: boolean) {
  if (empty) {
    sessionStore.remove(key);
    return;
  }
  if (!sessionStore.set(key, JSON.stringify(value))) console.warn(`[持久化写入失败] key=${key}`);
}

/** A stored address list without in-memory "blob:" addresses (they died with the document that made them). */
function withoutBlobAddresses(raw: string): string {
  try {
    const list = JSON.parse(raw);
    return Array.isArray(list)
      ? JSON.stringify(list.filter((u) => !(typeof u === 'string' && u.startsWith('blob:'))))
      : raw;
  } catch {
    return raw;
  }
}

/**
 * After a reload the page takes back what the reload reset removed: its page memory (storyboard, models,
 * directions, tasks) and its inputs. The reload mark is then this page's: page memory restores instead of
 * starting empty. After the page's own reset (its mark kept with them) nothing is taken back.
 */
function putBackReloadedState(): void {
  const kept = new Map(KEPT_ON_RELOAD.map((key) => [key, takeReloadSnapshot(key)] as const));
  if (kept.get(RESET_MARK_KEY) !== null) return;
  let memory = false;
  for (const [key, value] of kept) {
    if (value === null || sessionStore.get(key) !== null) continue;
    const put = key === PRODUCT_IMAGES_KEY || key === REF_IMAGES_KEY ? withoutBlobAddresses(value) : value;
    if (sessionStore.set(key, put) && key === PAGE_MEMORY_KEY) memory = true;
  }
  if (memory) consumeReloadFlag();
}

function useSessionInputs(hydrated: boolean) {
  const productImages = useProductVideoStore((s) => s.productImages);
  const refImages = useProductVideoStore((s) => s.refImages);
  const referenceVideos = useProductVideoStore((s) => s.referenceVideos);
  const hint = useProductVideoStore((s) => s.supplementalHint);

  // A fresh slice takes its inputs from the session.
  useEffect(() => {
    if (pv().hydrated) return;
    let videos: StagedVideo[] = [];
    try {
      const v = JSON.parse(sessionStore.get(REFERENCE_VIDEOS_KEY) ?? '[]');
      if (Array.isArray(v)) videos = v.filter((x) => x && typeof x.localPath === 'string');
    } catch {
      // none
    }
    setPv({
      productImages: readList(PRODUCT_IMAGES_KEY),
      refImages: readList(REF_IMAGES_KEY),
      referenceVideos: videos.map((x) => ({ ...x, url: x.url ?? '' })),
      supplementalHint: sessionStore.get(HINT_KEY) ?? '',
    });
    // Only the staged files' places were kept: their addresses are made again.
    void actions.rebuildReferenceVideoUrls();
  }, []);

  const timers = useRef<Record<string, ReturnType<typeof setTimeout>>>({});
  const debounced = (key: string, list: string[]) => {
    if (!hydrated) return;
    clearTimeout(timers.current[key]);
    timers.current[key] = setTimeout(() => writeSession(key, list, list.length === 0), 2000);
  };
  useEffect(() => debounced(PRODUCT_IMAGES_KEY, productImages), [productImages, hydrated]);
  useEffect(() => debounced(REF_IMAGES_KEY, refImages), [refImages, hydrated]);
  useEffect(() => {
    if (!hydrated) return;
    // Only the staged file's place is kept: its address is rebuilt, never a data URL.
    const kept = referenceVideos.map(({ name, localPath }) => ({ name, localPath }));
    writeSession(REFERENCE_VIDEOS_KEY, kept, kept.length === 0);
  }, [referenceVideos, hydrated]);
  useEffect(() => {
    if (hydrated) writeSession(HINT_KEY, hint, hint === '');
  }, [hint, hydrated]);
  useEffect(
    () => () => {
      for (const t of Object.values(timers.current)) clearTimeout(t);
      const s = pv();
      writeSession(PRODUCT_IMAGES_KEY, s.productImages, s.productImages.length === 0);
      writeSession(REF_IMAGES_KEY, s.refImages, s.refImages.length === 0);
    },
    [],
  );
}

/** The page's option lists from the catalogue. */
function useModelOptions() {
  const modelConfigs = useStore((s) => s.modelConfigs);
  return useMemo(() => {
    const records = loadPublicModelConfigs();
    const typeOf = (id: string) => records.find((r) => String(r.id) === id)?.model_type;
    const language = getModelOptions('language');
    return {
      video: getModelOptions('video'),
      imageAnalysis: getModelsByCapability('image_analysis'),
      videoAnalysis: getModelsByCapability('video_analysis').filter(
        (o) => typeOf(o.value) === 'language' || language.some((l) => l.value === o.value),
      ),
      drawing: getModelOptions('image'),
      ...actions.audioModelGroups(),
    };
  }, [modelConfigs]);
}

function configuredModel(taskType: string): string {
  const t = useStore
    .getState()
    .taskTypeConfigs.find((x) => (x as any).task_id === taskType || (x as any).taskId === taskType) as any;
  const id = t?.llm_model_id ?? t?.llmModelId;
  return id === undefined || id === null ? '' : String(id);
}

/**
 * The narration and music of the active set, as display addresses, when the set has a set file: the
 * players then play the set's own (none when it has none), not what another set left on the direction.
 * Null for a set without a set file (the direction's saved audio is shown).
 */
function useActiveSetAudio(shots: readonly PageShot[], refresh: number) {
  const [audio, setAudio] = useState<{ narration: string; music: string } | null>(null);
  const group = shots.find((x) => x.videoSetGroupId)?.videoSetGroupId ?? '';
  useEffect(() => {
    let live = true;
    const root = useStore.getState().currentProject?.rootPath ?? '';
    if (!group || !root) return;
    void (async () => {
      const own = setAudioFiles(await readVideoSet(root, group), (name) => actions.massPath(name));
      const url = (path?: string) => (path ? actions.displayUrlOfPath(path) : Promise.resolve(''));
      const next = own ? { narration: await url(own.narration), music: await url(own.music) } : null;
      if (live) setAudio(next);
    })().catch(() => undefined);
    return () => {
      live = false;
    };
  }, [group, refresh]);
  return group ? audio : null;
}

/** The price of one analysis of a 1024×1024 picture by the chosen language model. */
function usePictureAnalysisCost(taskType: string, model: string) {
  return useCostEstimate(taskType, { llmModelIdOverride: resolveModelId(model), width: 1024, height: 1024 });
}

export function useProductVideoPage() {
  const s = useProductVideoStore();
  const options = useModelOptions();
  const models = useStore((st) => st.modelConfigs) as unknown as VideoModelRecord[];

  // Page memory: restored into a fresh slice only; a slice that lived on while the page was away is newer.
  useState(() => {
    if (!pv().hydrated) putBackReloadedState();
  });
  const fields: Record<string, [unknown, (v: any) => void]> = {};
  for (const k of MEMORY_FIELDS) {
    const value = k === 'cloneShots' ? s.cloneShots.map(shotForMemory) : s[k];
    fields[k] = [value, (v: any) => setPv({ [k]: v } as Partial<ProductVideoState>)];
  }
  usePageMemory(PAGE_KEY, fields, {
    beforeRestore: (stored) => (pv().hydrated ? {} : beforeRestoreMemory(stored, actions.catalogueModels())),
  });
  // The session inputs are read into a fresh slice before it counts as filled.
  useSessionInputs(s.hydrated);
  useEffect(() => {
    setPv({ hydrated: true });
  }, []);

  // Default model choices.
  useEffect(() => {
    // The slice as it is now: page memory may have just restored the choices.
    const cur = pv();
    const patch: Partial<ProductVideoState> = {};
    const has = (list: { value: string }[], v: string) => list.some((o) => o.value === v);
    if (!cur.selectedVideoModel && options.video.length > 0)
      patch.selectedVideoModel = (
        options.video.find((o) => o.label.includes('参考图')) ?? options.video[0]
      ).value;
    if (!has(options.imageAnalysis, cur.selectedImageAnalysisModel) && options.imageAnalysis.length > 0) {
      const configured = configuredModel('image_analysis');
      patch.selectedImageAnalysisModel = has(options.imageAnalysis, configured)
        ? configured
        : options.imageAnalysis[0].value;
    }
    if (options.videoAnalysis.length > 0) {
      const v = cur.selectedVideoAnalysisModel;
      const match = options.videoAnalysis.find((o) => o.value === v || (v && o._modelName === v));
      if (match) {
        if (match.value !== v) patch.selectedVideoAnalysisModel = match.value;
      } else {
        const configured = configuredModel('video_clone_analysis');
        patch.selectedVideoAnalysisModel = has(options.videoAnalysis, configured)
          ? configured
          : options.videoAnalysis[0].value;
      }
    }
    if (!has(options.drawing, cur.selectedDrawingModel) && options.drawing.length > 0) {
      const configured = configuredModel('drawing');
      patch.selectedDrawingModel = has(options.drawing, configured) ? configured : options.drawing[0].value;
    }
    if (!cur.selectedCloneModel && options.clone[0]) patch.selectedCloneModel = options.clone[0].value;
    if (!cur.selectedSpeechModel && options.speech[0]) patch.selectedSpeechModel = options.speech[0].value;
    if (!cur.selectedMusicModel && options.music[0]) patch.selectedMusicModel = options.music[0].value;
    if (Object.keys(patch).length > 0) setPv(patch);
  }, [options, s.hydrated]);

  // Restored entries that still wait go back to their watchers.
  useEffect(() => {
    actions.reattachWaitingEntries();
  }, [s.tasks]);
  // The page's save claims end when it is left: results finishing meanwhile are saved by the runtime.
  useEffect(() => () => actions.releaseSaveClaims(), []);

  // Display addresses of keyframes and clips not resolved yet.
  useEffect(() => {
    for (const shot of s.cloneShots) {
      if (
        !s.shotDisplayUrls[shot.id] &&
        (shot.previewLocalPath || shot.previewRemoteUrl || shot.previewImageUrl)
      )
        void resolveUrl(shot, 'image');
      if (
        !s.shotDisplayUrls[`${shot.id}:video`] &&
        (shot.videoLocalPath || shot.videoPreviewUrl || shot.videoRemoteUrl)
      )
        void resolveUrl(shot, 'video');
    }
  }, [s.cloneShots]);

  const setOptions = useMemo(
    // Clone sets are named by the directions of their clone analysis.
    () => storyboardSetOptions(s.cloneShots, [...s.directions, ...s.cloneDirections]),
    [s.cloneShots, s.directions, s.cloneDirections],
  );
  const activeSet = activeSetKey(s.cloneShots, s.directions, s.activeSetId);
  const activeShots = useMemo(() => shotsOfSet(s.cloneShots, activeSet), [s.cloneShots, activeSet]);
  const activeDirection = activeDirectionOf(s);
  const activeSetAudio = useActiveSetAudio(activeShots, s.galleryRefreshKey);
  const cap = getCapForModel(s.selectedVideoModel, models);
  const images = [...s.productImages, ...s.refImages];
  const size = keyframeSizeFor(s.ratio, s.resolution);

  const enabledCount = Math.max(1, s.enabledDirections.length);
  const analyzeImage = usePictureAnalysisCost('image_analysis', s.selectedImageAnalysisModel);
  const analyzeText = useCostEstimate('text_generation', {
    llmModelIdOverride: resolveModelId(s.selectedImageAnalysisModel),
    count: enabledCount,
    width: 1,
    height: 1,
  });
  const cloneCost = usePictureAnalysisCost('video_clone_analysis', s.selectedVideoAnalysisModel);
  const reviewCost = usePictureAnalysisCost('image_analysis', s.selectedVideoAnalysisModel);
  const drawingId =
    resolveModelId(s.selectedDrawingModel, 'drawing') ?? resolveModelId(s.selectedDrawingModel);
  const storyboardCost = useCostEstimate('drawing', {
    drawingModelId: drawingId,
    count: Math.max(1, activeShots.filter((x) => x.selected).length),
    width: size.width,
    height: size.height,
    resolution: s.resolution,
  });
  const singleStoryboardCost = useCostEstimate('drawing', {
    drawingModelId: drawingId,
    count: 1,
    width: size.width,
    height: size.height,
    resolution: s.resolution,
  });
  const ttsCost = useCostEstimate('tts_speech', {
    drawingModelId: resolveModelId(s.selectedSpeechModel),
    count: s.mode === 'video_clone' ? Math.max(1, activeShots.length) : 1,
    width: 1,
    height: 1,
    resolution: 'audio',
  });
  const musicCost = useCostEstimate('music_generation', {
    drawingModelId: resolveModelId(s.selectedMusicModel),
    width: 1,
    height: 1,
    resolution: 'audio',
  });
  const taskTypeConfigs = useStore((st) => st.taskTypeConfigs);
  const dynamicShotVideoCostMap = useMemo(() => {
    const map: Record<string, { total: number; error?: string }> = {};
    for (const shot of s.cloneShots) {
      const model = shot.modelHint || s.selectedVideoModel;
      map[shot.id] = calculateTaskCost('image_to_video', {
        drawingModelId: resolveModelId(model, 'video') ?? resolveModelId(model),
        count: 1,
        width: size.width,
        height: size.height,
        resolution: s.resolution,
        duration: parseDuration(shot.duration, 1),
      });
    }
    return map;
  }, [s.cloneShots, s.selectedVideoModel, s.resolution, size.width, size.height, models, taskTypeConfigs]);
  const selected = activeShots.filter((x) => x.selected);
  const selectedCosts = selected.map((x) => dynamicShotVideoCostMap[x.id]).filter(Boolean);
  const selectedError = selectedCosts.some((c) => c.error) ? '部分分镜模型/任务类型配置错误' : undefined;
  const selectedTotal = selectedCosts.reduce((sum, c) => sum + c.total, 0);

  return {
    activeSetAudio,
    ...s,
    options,
    cap,
    images,
    setOptions,
    activeSet,
    activeShots,
    activeDirection,
    getCapForModel: (key: string) => getCapForModel(key, models),
    costText: costLabel,
    productAnalyzeCost: costLabel(
      analyzeImage.total + analyzeText.total,
      analyzeImage.error ?? analyzeText.error,
    ),
    videoCloneAnalysisCost: costLabel(cloneCost.total, cloneCost.error),
    shotReviewCost: costLabel(reviewCost.total, reviewCost.error),
    oneClickOptimizeCost: costLabel(reviewCost.total, reviewCost.error),
    storyboardCost: costLabel(storyboardCost.total, storyboardCost.error),
    singleStoryboardCost: costLabel(singleStoryboardCost.total, singleStoryboardCost.error),
    ttsCost: costLabel(ttsCost.total, ttsCost.error),
    musicCost: costLabel(musicCost.total, musicCost.error),
    dynamicShotVideoCostMap,
    shotVideoCostText: (id: string) => {
      const c = dynamicShotVideoCostMap[id];
      return c ? costLabel(c.total, c.error) : '? 翎币';
    },
    selectedShotVideoCostTotal: selectedError
      ? '? 翎币'
      : selectedTotal > 0
        ? `${selectedTotal} 翎币`
        : '0 翎币',
    selectedShotVideoCostError: selectedError,
    canAssemble: activeShots.some((x) => x.selected && x.videoLocalPath),
    // setters
    set: setPv,
    setMode: (mode: ProductVideoState['mode']) => setPv({ mode }),
    setProductImages: (productImages: string[]) => setPv({ productImages }),
    setRefImages: (refImages: string[]) => setPv({ refImages }),
    setReferenceVideos: (referenceVideos: StagedVideo[]) => setPv({ referenceVideos }),
    addStagedProductImage: (url: string, blob?: Blob) => actions.addStagedImage('productImages', url, blob),
    addStagedRefImage: (url: string, blob?: Blob) => actions.addStagedImage('refImages', url, blob),
    replaceStagedProductImage: (i: number, url: string, blob?: Blob) =>
      actions.replaceStagedImage('productImages', i, url, blob),
    replaceStagedRefImage: (i: number, url: string, blob?: Blob) =>
      actions.replaceStagedImage('refImages', i, url, blob),
    syncModelDefaults: (key: string) =>
      setPv(
        syncModelDefaults(key, { duration: s.duration, ratio: s.ratio, resolution: s.resolution }, models),
      ),
    toggleDirectionEnabled: (id: string) => setPv({ enabledDirections: [id] }),
    updateCloneShot: (id: string, fields: Partial<PageShot>) => updateShot(id, fields),
    updateActiveDirection: (fields: Parameters<typeof updateDirection>[1]) =>
      updateDirection(activeDirection.id, fields),
    ...actions,
  };
}

async function resolveUrl(shot: PageShot, kind: 'image' | 'video'): Promise<void> {
  const local = kind === 'image' ? shot.previewLocalPath : shot.videoLocalPath;
  const remote =
    kind === 'image'
      ? shot.previewRemoteUrl || shot.previewImageUrl
      : shot.videoPreviewUrl || shot.videoRemoteUrl;
  const key = kind === 'image' ? shot.id : `${shot.id}:video`;
  let url = '';
  if (local) {
    try {
      url =
        isDesktopShell() && /^\/|^[A-Za-z]:/.test(local)
          ? await getLocalFileUrl(local)
          : await getDisplayUrl({
              rootPath: useStore.getState().currentProject?.rootPath ?? '',
              tab: 'gallery',
              category: MASS_GALLERY_DIR,
              fileName: local.split(/[/\\]/).pop() ?? '',
            });
    } catch (e) {
      console.warn(`[分镜表] 本地${kind === 'video' ? '视频' : '图片'} URL 解析失败:`, e);
    }
  }
  url ||= remote ?? '';
  if (url) setPv((st) => ({ shotDisplayUrls: { ...st.shotDisplayUrls, [key]: url } }));
}

export type ProductVideoController = ReturnType<typeof useProductVideoPage>;
