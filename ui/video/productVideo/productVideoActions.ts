// The product-video page's handlers: the four language-model runs, keyframes, per-shot clips, speech and
// music, video sets loaded back, the final composition and the page reset. They read and write the page's
// own slice, so what they wait for lands also when the page is not shown.
import { message as staticMessage } from 'antd';
import { utcStamp } from '@core/app/dates';
import {
  composeFinalVideo,
  downloadBytes,
  getFfmpegPath,
  isDesktopShell,
  listen,
  setFfmpegPath,
} from '@core/host';
import { http } from '@core/service/apiClient';
import { useStore } from '@core/session/store';
import { sessionStore } from '@core/session/storage';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { fileExists, readFile, saveFile } from '@core/shop/projectFs';
import { ensureStagingDir, normalizeToPersistableUrl, STAGING_FOLDER } from '@core/shop/stagingImageStore';
import { pageReset } from '@core/shop/usePageMemory';
import { pollTask, type PollResult } from '@core/tasks/pollTask';
import {
  createSaveClaims,
  findLedgerTask,
  saveTaskOnce,
  setTaskPlan,
  type SavePlan,
  type TaskSaveContext,
  type TaskSaver,
} from '@core/tasks/taskLedger';
import { reconcileOrphanTasks } from '@core/tasks/taskPoller';
import { isLocalImageAddress, submitTask, type SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { getDisplayUrl, getLocalFileUrl, type GalleryItem } from '@media/fileSystem';
import {
  MASS_GALLERY_DIR,
  VIDEO_DIRECTIONS,
  VIDEO_GALLERY_DIR,
  assertFrameContracts,
  assertKeyframePrompt,
  audioExtensionOf,
  buildKeyframePrompt,
  buildMergedAnalysisPrompt,
  buildShotVideoPrompt,
  buildVideoClonePrompt,
  buildVideoReferenceRoles,
  checkPersonaPolicy,
  fetchMediaBytes,
  fileNameSafe,
  getCapForModel,
  imageExtensionOf,
  keyframeSizeFor,
  parseCloneDirection,
  parseCloneShots,
  parseCreativeBrief,
  parseStoryboardResult,
  parseTolerantJson,
  pickShotReferenceImages,
  readFileAsDataUrl,
  setKeyOf,
  validateDirectionContract,
  validateFrameContracts,
  videoExtensionOf,
  type VideoDirection,
  type VideoModelRecord,
} from '../storyboard';
import {
  activeSetKey,
  applyOptimization,
  audioLabelOf,
  buildComposeRequest,
  buildKeyframeRequest,
  buildMusicSubmission,
  buildOptimizePrompt,
  buildReviewPrompt,
  buildSpeechSubmission,
  composableShots,
  entriesToReattach,
  fitShotDurations,
  musicModelFor,
  restoreVideoSet,
  restoredDirectionAudio,
  setAudioFiles,
  shotsOfSet,
  thinFactsWarning,
  withDuration,
  type MusicModelOption,
  type MusicOptions,
} from './pageModel';
import { RESET_MARK_KEY } from './pageKeys';
import type { PageDirection, PageShot, TaskKind, VideoPageTask } from './pageTypes';
import {
  HINT_KEY,
  PAGE_KEY,
  PRODUCT_IMAGES_KEY,
  REFERENCE_VIDEOS_KEY,
  REF_IMAGES_KEY,
  activeDirectionOf,
  addWarnings,
  bumpGallery,
  pv,
  removeTask,
  setBusy,
  setPv,
  shotById,
  updateDirection,
  updateShot,
  updateTask,
  type StagedVideo,
} from './productVideoStore';
import {
  FILM_CATEGORY,
  MASS_CATEGORY,
  assignVideoSets,
  filmRequestName,
  readJsonFile,
  readVideoSet,
  syncVideoSetShots,
  updateVideoSetStatus,
  type ShotRole,
  type VideoSetContext,
} from './videoSet';

// ---------- surroundings ----------

export const COMPOSE_PROGRESS_EVENT = 'video:compose-progress';
/** How the page waits (never through the task websocket); tests shorten the intervals. */
export const WAITS = {
  media: { timeoutMs: 1_800_000, intervalMs: 5000, preferWebSocket: false },
  audio: { timeoutMs: 600_000, intervalMs: 3000, preferWebSocket: false },
  analysis: { timeoutMs: 600_000, intervalMs: 3000, preferWebSocket: false },
  /** A submission whose reply was lost: how often and how long the service's task list is asked for it. */
  reconcile: { timeoutMs: 360_000, intervalMs: 3000, preferWebSocket: false },
};

const shop = () => useStore.getState().currentProject;
const rootOf = () => shop()?.rootPath ?? '';
export const catalogueModels = (): VideoModelRecord[] => {
  const s = useStore.getState();
  return (s.modelConfigs.length > 0 ? s.modelConfigs : s.systemModelConfigs) as VideoModelRecord[];
};

type Level = 'success' | 'warning' | 'error' | 'info';
export function notify(level: Level, text: string): void {
  const api = useStore.getState().messageApi as Record<Level, (t: string) => void> | null;
  if (api?.[level]) api[level](text);
  else staticMessage[level](text);
}

const messageOf = (e: unknown, fallback: string) => {
  const m = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return m || fallback;
};

/** A model's catalogue name from the page's value (an id), for the set's `source.modelName`. */
export function modelNameOfId(id: string): string {
  const rec = catalogueModels().find((m) => String(m.id) === String(id));
  return rec?.model_name ?? rec?.modelName ?? String(id ?? '');
}

/** The page's value (the catalogue id) of a model name; '' when no record has it. */
export function modelIdOfName(name: string): string {
  const lower = String(name ?? '').toLowerCase();
  const rec = catalogueModels().find(
    (m) => String(m.id) === name || (m.model_name ?? m.modelName ?? '').toLowerCase() === lower,
  );
  return rec?.id !== undefined ? String(rec.id) : '';
}

/** A file of the MASS folder as a shop path: full inside the host, the category path in a browser. */
export function massPath(name: string): string {
  const root = rootOf().replace(/\\/g, '/').replace(/\/+$/, '');
  return isDesktopShell() && root
    ? `${root}/${toPhysicalPath(MASS_CATEGORY)}/${name}`
    : `${MASS_CATEGORY}/${name}`;
}

const lastPart = (p: string) =>
  String(p ?? '')
    .split(/[/\\]/)
    .pop() ?? '';

/** The display address of a saved shop path. */
export async function displayUrlOfPath(path: string, category = MASS_GALLERY_DIR): Promise<string> {
  if (!path) return '';
  if (isDesktopShell() && /^\/|^[A-Za-z]:/.test(path)) return getLocalFileUrl(path);
  return getDisplayUrl({ rootPath: rootOf(), tab: 'gallery', category, fileName: lastPart(path) });
}

function videoSetContext(): VideoSetContext | null {
  const s = shop();
  if (!s?.rootPath) return null;
  const p = pv();
  return {
    root: s.rootPath,
    shopName: s.name,
    source: {
      mode: p.mode,
      ratio: p.ratio,
      resolution: p.resolution,
      totalDuration: String(p.totalDuration),
      modelName: modelNameOfId(p.selectedVideoModel),
    },
    inputs: { product: p.productImages, reference: p.refImages },
    readImage: (address) => mediaBytes(address, '图片'),
    onWritten: bumpGallery,
  };
}

const recordStatus = (...args: Parameters<typeof updateVideoSetStatus>) =>
  updateVideoSetStatus(args[0], args[1], args[2], args[3], args[4], args[5], bumpGallery);

const stamp = () => utcStamp();

// ---------- submitting what the page saves itself ----------

const PLACEHOLDER_PREFIX = 'pending-';
/** Ids of the entries a watcher of this page follows. */
const watched = new Set<string>();
export const LOST_REPLY_TEXT = '提交回执未收到，正在与后端核对，完成后会自动保存';
/** The status of an entry submitted under a placeholder (it holds "已提交", so a restored one is watched). */
const LOST_REPLY_STATUS = '已提交，回执未收到，正在与后端核对';
const NOT_TAKEN_TEXT = '提交未成功：后端未收到该任务';
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export const isPlaceholderId = (id: string | number | undefined) =>
  typeof id === 'string' && id.startsWith(PLACEHOLDER_PREFIX);

/** The page's save claims: while the page lives its watchers save; after a reload the runtime does. */
const claims = createSaveClaims();

/** Ends the page's claims (the page unmounts): finished results nobody waits for are saved by the runtime. */
export function releaseSaveClaims(): void {
  claims.releaseAll();
}

export const VIDEO_ASSET_KIND = 'video-asset';
export const PAGE_ROUTE = '/media/image-to-video';

/** Where a video asset goes: the set, the slot (a shot role or the set's narration or music), the name. */
export interface VideoAssetTarget {
  asset: 'keyframe' | 'clip' | 'speech' | 'music';
  label: string;
  groupId?: string;
  slot?: ShotRole | 'globalAudio' | 'globalMusic';
  shotId?: string;
  directionId?: string;
  /** The set's file name of the slot; without one the page's stamped name. */
  fileName?: string;
}

function assetPlan(target: VideoAssetTarget): SavePlan {
  return {
    kind: VIDEO_ASSET_KIND,
    page: PAGE_ROUTE,
    rootPath: rootOf(),
    folder: MASS_GALLERY_DIR,
    setId: target.groupId,
    slot: target.slot,
    naming: {
      asset: target.asset,
      label: target.label,
      fileName: target.fileName,
      shotId: target.shotId,
      directionId: target.directionId,
    },
  };
}

/**
 * Submits a task whose result this page saves into its video set, with its save plan in the task ledger
 * (so a result that ends after a reload or while the page is away is saved to the same place, once). A
 * lost reply is no failure: the service may have taken (and charged) the task, so its placeholder id is
 * returned and the task is waited for under it until the runtime adopts the service's task.
 */
async function submitOwnTask(input: SubmitTaskInput, target: VideoAssetTarget): Promise<string | number> {
  try {
    const { taskId } = await submitTask({ ...input, savePlan: assetPlan(target), claims });
    return taskId;
  } catch (e) {
    const tempId = (e as { __amqkTempId?: unknown } | null)?.__amqkTempId;
    if (typeof tempId !== 'string' || !tempId) throw e;
    notify('warning', LOST_REPLY_TEXT);
    return tempId;
  }
}

const namingText = (plan: SavePlan, key: string) => {
  const v = plan.naming?.[key];
  return typeof v === 'string' ? v : '';
};

/**
 * Writes a finished video asset where its plan says: the set's file name of its slot (the set's narration
 * and music names are read from its manifest), else the page's stamped name; then records the slot
 * "success" with the written name in the set's manifest. The page's watchers and the runtime use it alike.
 */
async function saveVideoAsset(ctx: TaskSaveContext): Promise<string[]> {
  const { plan, rootPath } = ctx;
  const source = ctx.inputs[0];
  if (!source) throw new Error('任务成功但没有返回结果地址');
  const asset = namingText(plan, 'asset');
  const label = namingText(plan, 'label');
  const slot = typeof plan.slot === 'string' ? plan.slot : '';
  let name = namingText(plan, 'fileName');
  if (!name && plan.setId && (slot === 'globalAudio' || slot === 'globalMusic')) {
    const manifest = await readVideoSet(rootPath, plan.setId);
    name =
      (slot === 'globalAudio'
        ? manifest?.audio?.globalAudioFileName
        : manifest?.audio?.globalMusicFileName) ?? '';
  }
  if (!name)
    name =
      asset === 'keyframe'
        ? `图生视频-分镜图-${stamp()}-${fileNameSafe(label, '分镜')}${imageExtensionOf(source)}`
        : asset === 'clip'
          ? `图生视频-${stamp()}-${fileNameSafe(label, '视频')}${videoExtensionOf(source)}`
          : `图生视频-口播-${stamp()}-${fileNameSafe(label, '音频')}${audioExtensionOf(source)}`;
  const bytes = await mediaBytes(source, asset === 'keyframe' ? '图片' : asset === 'clip' ? '视频' : '音频');
  ctx.noteTarget(`${MASS_CATEGORY}/${name}`);
  const written = await saveFile(rootPath, MASS_CATEGORY, name, bytes);
  bumpGallery();
  if (plan.setId && slot) {
    const shotId = namingText(plan, 'shotId') || undefined;
    await updateVideoSetStatus(
      rootPath,
      plan.setId,
      shotId,
      slot as ShotRole,
      'success',
      {
        fileName: lastPart(written),
      },
      bumpGallery,
    );
  }
  return [written];
}

const keyframeTarget = (shot: PageShot): VideoAssetTarget => ({
  asset: 'keyframe',
  label: `${shot.index}-${shot.title}`,
  groupId: shot.videoSetGroupId,
  slot: 'storyboardImage',
  shotId: shot.id,
  fileName: shot.videoSetFiles?.storyboardImage,
});

const clipTarget = (shot: PageShot): VideoAssetTarget => ({
  asset: 'clip',
  label: `${shot.index}. ${shot.title}`,
  groupId: shot.videoSetGroupId,
  slot: 'shotVideo',
  shotId: shot.id,
  fileName: shot.videoSetFiles?.shotVideo,
});

function speechTarget(label: string, shot: PageShot | undefined, directionId?: string): VideoAssetTarget {
  if (shot)
    return {
      asset: 'speech',
      label,
      groupId: shot.videoSetGroupId,
      slot: 'shotAudio',
      shotId: shot.id,
      fileName: shot.videoSetFiles?.shotAudio,
    };
  return { asset: 'speech', label, groupId: setGroupOf(directionId), slot: 'globalAudio', directionId };
}

const musicTarget = (label: string, directionId?: string): VideoAssetTarget => ({
  asset: 'music',
  label,
  groupId: setGroupOf(directionId),
  slot: 'globalMusic',
  directionId,
});

/** The runtime's saver of the page's assets (registered by the page's manifest). */
export const videoAssetSaver: TaskSaver = { save: saveVideoAsset };

/** Saves a finished task through the ledger's gate (once, whoever comes first) and answers its file. */
async function saveAssetOnce(taskId: string | number, target: VideoAssetTarget): Promise<string> {
  // A task of an older page life may carry no plan of its own: the entry says where it belongs.
  if (findLedgerTask(taskId)?.savePlan?.kind !== VIDEO_ASSET_KIND) setTaskPlan(taskId, assetPlan(target));
  const paths = await saveTaskOnce(taskId, saveVideoAsset);
  claims.release(taskId);
  if (!paths || !paths[0]) throw new Error('结果保存失败，请检查店铺目录后重试');
  return paths[0];
}

/**
 * The service's id of a task: a placeholder id is looked up in the service's recent tasks until the
 * runtime adopts it; a placeholder the runtime gives up (or that is gone) was never taken by the service.
 */
export async function confirmedTaskId(id: string | number): Promise<string | number> {
  if (!isPlaceholderId(id)) return id;
  const start = Date.now();
  for (;;) {
    await reconcileOrphanTasks();
    const running = useStore.getState().runningTasks;
    const adopted = running.find((t) => t.reconciledFrom === id && !isPlaceholderId(t.id));
    if (adopted) return adopted.id;
    const own = running.find((t) => String(t.id) === id);
    if (!own || own.status === 'failed') throw new Error(NOT_TAKEN_TEXT);
    if (Date.now() - start > WAITS.reconcile.timeoutMs) throw new Error(NOT_TAKEN_TEXT);
    await sleep(WAITS.reconcile.intervalMs);
  }
}

/** Moves a page entry (and the shot that names it) from a placeholder id to the service's id. */
function adoptEntryId(entry: VideoPageTask, id: string | number): VideoPageTask {
  if (String(entry.id) === String(id)) return entry;
  watched.add(String(id));
  updateTask(entry.id, { id });
  if (entry.shotId && String(shotById(entry.shotId)?.videoTaskId) === String(entry.id))
    updateShot(entry.shotId, { videoTaskId: id });
  return { ...entry, id };
}

// ---------- saving ----------

/**
 * The bytes of a result: a data URL decoded; inside the host downloaded natively (result addresses are not
 * readable cross-origin); else fetched directly (same origin) or through the service's proxy.
 */
async function mediaBytes(source: string, label: string): Promise<Uint8Array> {
  if (source.startsWith('data:')) return fetchMediaBytes(source, label);
  if (isDesktopShell()) {
    const reply = await downloadBytes({ url: source });
    const bytes = reply instanceof Uint8Array ? reply : Uint8Array.from(reply as unknown as number[]);
    if (bytes.length === 0) throw new Error(`${label}下载失败: 空数据`);
    return bytes;
  }
  try {
    return await fetchMediaBytes(source, label);
  } catch {
    const { data } = await http.get('/proxy/proxy-image', {
      params: { url: source },
      responseType: 'arraybuffer',
    });
    return new Uint8Array(data as ArrayBuffer);
  }
}

async function saveToMass(source: string, bytesLabel: string, name: string): Promise<string> {
  const bytes = await mediaBytes(source, bytesLabel);
  const written = await saveFile(rootOf(), MASS_CATEGORY, name, bytes);
  bumpGallery();
  return written;
}

export async function saveClipToMass(source: string, label: string, name?: string) {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存视频');
  const file = name || `图生视频-${stamp()}-${fileNameSafe(label, '视频')}${videoExtensionOf(source)}`;
  const path = await saveToMass(source, '视频', file);
  return { path, url: await displayUrlOfPath(path) };
}

export async function saveAudioToMass(source: string, label: string, name?: string) {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存口播音频');
  const file = name || `图生视频-口播-${stamp()}-${fileNameSafe(label, '音频')}${audioExtensionOf(source)}`;
  const path = await saveToMass(source, '音频', file);
  return { path, url: await displayUrlOfPath(path) };
}

export async function saveKeyframeToMass(source: string, label: string, name?: string): Promise<string> {
  if (!rootOf()) throw new Error('当前项目未选择本地目录，无法保存分镜图');
  const file = name || `图生视频-分镜图-${stamp()}-${fileNameSafe(label, '分镜')}${imageExtensionOf(source)}`;
  return saveToMass(source, '图片', file);
}

/** A saved shop file as a data URL; '' when it cannot be read. */
export async function readLocalAsDataUrl(path: string): Promise<string> {
  if (!path || !rootOf()) return '';
  try {
    const url = await displayUrlOfPath(path);
    if (!url) return '';
    const blob = await (await fetch(url)).blob();
    return await readFileAsDataUrl(blob);
  } catch {
    return '';
  }
}

const firstResult = (r: PollResult) => {
  const url = r.imageUrls?.[0];
  if (url) return url;
  const b64 = r.base64Data?.[0];
  if (!b64) return '';
  return b64.startsWith('data:') ? b64 : `data:image/png;base64,${b64}`;
};

// ---------- inputs ----------

export async function addStagedImage(list: 'productImages' | 'refImages', url: string, blob?: Blob | null) {
  if (pv()[list].length >= 4) return;
  const staged = await normalizeToPersistableUrl(url, blob ?? null, rootOf(), PAGE_KEY);
  setPv((s) => (s[list].length >= 4 ? {} : { [list]: [...s[list], staged] }));
}

export async function replaceStagedImage(
  list: 'productImages' | 'refImages',
  index: number,
  url: string,
  blob?: Blob | null,
) {
  const staged = await normalizeToPersistableUrl(url, blob ?? null, rootOf(), PAGE_KEY);
  setPv((s) => ({ [list]: s[list].map((u, i) => (i === index ? staged : u)) }));
}

export function handleGallerySendToReference(url: string) {
  setPv((s) => ({ productImages: [...s.productImages, url].slice(0, 7) }));
  notify('success', '已添加到商品主图');
}

export function handleGallerySendToBrandRef(url: string) {
  setPv((s) => ({ refImages: [...s.refImages, url].slice(0, 7) }));
  notify('success', '已添加到图生视频参考图2');
}

/** Keeps a picked reference video as a file of the page's staging folder (a data URL would overflow storage). */
export async function addReferenceVideo(file: File): Promise<void> {
  if (pv().referenceVideos.length >= 3) return;
  const root = rootOf();
  let entry: StagedVideo;
  if (root) {
    await ensureStagingDir(root, PAGE_KEY);
    const folder = `${STAGING_FOLDER}/${PAGE_KEY}`;
    const ext = /\.\w+$/.exec(file.name)?.[0] ?? '.mp4';
    const written = await saveFile(
      root,
      folder,
      `${Date.now()}${ext}`,
      new Uint8Array(await file.arrayBuffer()),
    );
    const localPath = `${folder}/${lastPart(written)}`;
    entry = { name: file.name, localPath, url: URL.createObjectURL(file) };
  } else {
    entry = { name: file.name, localPath: '', url: URL.createObjectURL(file) };
  }
  setPv((s) => ({ referenceVideos: [...s.referenceVideos, entry].slice(0, 3) }));
}

/** The folder and name of a staged file's category path. */
const splitPath = (path: string) => [path.slice(0, path.lastIndexOf('/')), lastPart(path)] as const;

/**
 * A reference video's display address: the one of this page's life, else rebuilt from its staged file (the
 * stored entry keeps only the file's place): inside the host the loopback address, in a browser an in-memory
 * address of its bytes. Empty when neither works.
 */
export async function referenceVideoUrl(video: StagedVideo): Promise<string> {
  if (video.url) return video.url;
  const root = rootOf();
  if (!video.localPath || !root) return '';
  try {
    if (isDesktopShell())
      return await getLocalFileUrl(`${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${video.localPath}`);
    const [folder, name] = splitPath(video.localPath);
    const bytes = await readFile(root, folder, name);
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: videoMimeOf(name) }));
  } catch {
    return '';
  }
}

/** Rebuilds the display addresses of the reference videos restored without one. */
export async function rebuildReferenceVideoUrls(): Promise<void> {
  for (const video of pv().referenceVideos) {
    if (video.url) continue;
    const url = await referenceVideoUrl(video);
    if (url)
      setPv((s) => ({
        referenceVideos: s.referenceVideos.map((v) =>
          v.localPath === video.localPath && !v.url ? { ...v, url } : v,
        ),
      }));
  }
}

const videoMimeOf = (name: string) =>
  /\.webm$/i.test(name) ? 'video/webm' : /\.mov$/i.test(name) ? 'video/quicktime' : 'video/mp4';

async function referenceVideoDataUrl(video: StagedVideo): Promise<string> {
  try {
    if (video.localPath && rootOf()) {
      const [folder, name] = splitPath(video.localPath);
      const bytes = await readFile(rootOf(), folder, name);
      return await readFileAsDataUrl(new Blob([bytes as BlobPart], { type: videoMimeOf(name) }));
    }
    return await readFileAsDataUrl(await (await fetch(video.url)).blob());
  } catch {
    return '';
  }
}

/** The whole seconds of a video, or null when its metadata cannot be read. */
export function videoSeconds(url: string): Promise<number | null> {
  return new Promise((resolve) => {
    if (typeof document === 'undefined' || !url) return resolve(null);
    const el = document.createElement('video');
    const done = (v: number | null) => {
      el.removeAttribute('src');
      resolve(v);
    };
    const timer = setTimeout(() => done(null), 15000);
    el.preload = 'metadata';
    el.onloadedmetadata = () => {
      clearTimeout(timer);
      const d = el.duration;
      done(Number.isFinite(d) && d > 0 ? Math.floor(d) : null);
    };
    el.onerror = () => {
      clearTimeout(timer);
      done(null);
    };
    el.src = url;
  });
}

// ---------- analyses ----------

const allImages = () => [...pv().productImages, ...pv().refImages];

async function runAnalysis(
  taskType: string,
  prompt: string,
  model: string,
  images: string[],
  extra: Record<string, unknown>,
  failText: string,
): Promise<string> {
  const { taskId } = await submitTask({ taskType, prompt, model, images, extra });
  const r = await pollTask(taskId, WAITS.analysis);
  if (!r.success) throw new Error(`${failText}${r.error || '未知错误'}`);
  return r.resultText || r.imageUrls?.[0] || '';
}

const directionLabel = (d: VideoDirection | undefined) => d?.label || d?.id || '当前方向';

export async function handleAnalyzeProduct(): Promise<void> {
  const s = pv();
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  const enabled = s.directions.filter((d) => s.enabledDirections.includes(d.id));
  if (enabled.length === 0) return notify('warning', '请至少选择一个视频方向');
  setPv({ analyzingProduct: true });
  notify('info', '正在分析商品与参考图资源，并编排视频分镜');
  try {
    const text = await runAnalysis(
      'image_analysis',
      buildMergedAnalysisPrompt(enabled, s.totalDuration, s.productDirectorSettings, s.supplementalHint),
      s.selectedImageAnalysisModel,
      allImages().slice(0, 7),
      {
        mode: 'reference_image_video',
        params: {
          analysisKind: 'image_to_video_merged_analysis',
          productImageCount: s.productImages.length,
          referenceImageCount: s.refImages.length,
          imageRoles: [
            ...s.productImages.map(() => 'product_reference'),
            ...s.refImages.map(() => 'style_reference'),
          ],
          directionIds: enabled.map((d) => d.id),
        },
      },
      '创意简报分析失败：',
    );
    if (!text) throw new Error('创意简报分析返回为空');
    setPv({ productAnalysisText: text, storyboardWarnings: [] });
    // An unreadable brief is reported by the storyboard reading below, which keeps the old storyboard.
    let brief: ReturnType<typeof parseCreativeBrief> | null = null;
    try {
      brief = parseCreativeBrief(text);
    } catch {
      brief = null;
    }
    if (brief) {
      const thin = thinFactsWarning(brief, directionLabel(enabled[0]));
      if (thin) addWarnings([thin]);
      const missingPlans = enabled.filter(
        (d) => !brief!.campaignPlans.some((p) => p.directionId === d.id || p.directionLabel === d.label),
      ).length;
      if (missingPlans > 0)
        notify('info', `创意简报缺少 ${missingPlans} 个方向分工，已依据商品事实补充当前方向编排`);
    }
    let result;
    try {
      result = parseStoryboardResult(text, VIDEO_DIRECTIONS, s.totalDuration);
    } catch (e) {
      const msg = `商品分析完成但分镜编排解析失败：${messageOf(e, '')}。建议重新点击分析重试。`;
      addWarnings([msg]);
      notify('error', msg);
      return;
    }
    const policy = brief?.productFacts.personaPolicy;
    const shots: PageShot[] = result.cloneShots.map((x) => ({ ...x, personaPolicy: policy }));
    const first = enabled[0];
    const parsedFirst = result.directions.find((d) => d.id === first.id) ?? first;
    const label = directionLabel(first);
    const warnings = [
      ...checkPersonaPolicy(policy, shots).map((i) => `方向「${label}」：${i.message}`),
      ...validateDirectionContract(parsedFirst, shots).map(
        (i) => `[${i.code}] 方向「${label}」：${i.message}`,
      ),
    ];
    if (result.durationWarning)
      warnings.push(`[DURATION_WARNING] 方向「${label}」：${result.durationWarning}`);
    addWarnings(warnings);
    const directions: PageDirection[] = VIDEO_DIRECTIONS.map(
      (t) => result.directions.find((d) => d.id === t.id) ?? { ...t },
    );
    const assigned = await assignVideoSets(videoSetContext(), shots, directions, s.activeDirectionId);
    const active = result.directions[0] ?? VIDEO_DIRECTIONS[0];
    const plan = result.globalAudioPlan as Record<string, string>;
    setPv({
      cloneShots: assigned,
      activeSetId: assigned[0] ? setKeyOf(assigned[0]) : '',
      activeDirectionId: active.id,
      directions: directions.map((d) =>
        d.id === active.id
          ? {
              ...d,
              globalTtsScript: plan.ttsFullScript || d.globalTtsScript,
              globalMusicDesc: plan.backgroundMusic || d.globalMusicDesc,
              globalTtsStyle: plan.ttsStyle || d.globalTtsStyle,
            }
          : d,
      ),
    });
    if (result.durationWarning) notify('warning', result.durationWarning);
    notify('success', `已生成 ${result.directions.length} 个方向，${assigned.length} 个分镜`);
  } catch (e) {
    notify('error', messageOf(e, '商品图片分析失败'));
  } finally {
    setPv({ analyzingProduct: false });
  }
}

export async function handleAnalyzeClone(): Promise<void> {
  const s = pv();
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  const video = s.referenceVideos[0];
  if (!video) return notify('warning', '请先上传参考视频');
  setPv({ storyboardWarnings: [], analyzingClone: true });
  try {
    const seconds = await videoSeconds(await referenceVideoUrl(video));
    if (seconds === null) {
      addWarnings([
        '无法获取参考视频真实时长（video.duration 读取失败）；请重新上传参考视频，或检查视频文件是否完整可读。任务已拦截，未提交 LLM 分析。',
      ]);
      notify('error', '无法读取参考视频时长，请重新上传参考视频');
      return;
    }
    const videoUrl = await referenceVideoDataUrl(video);
    const images = allImages().slice(0, 7);
    const { taskId } = await submitTask({
      taskType: 'video_clone_analysis',
      prompt: buildVideoClonePrompt(s.productImages.length, images.length, seconds, s.supplementalHint),
      model: s.selectedVideoAnalysisModel,
      images,
      extra: {
        mode: 'video_clone',
        video_url: videoUrl,
        params: {
          analysisKind: 'shot_list',
          productImageCount: s.productImages.length,
          totalImageCount: images.length,
          video_duration_seconds: seconds,
        },
      },
    });
    notify('info', '已提交视频复刻分析，正在拆解镜头');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '视频复刻分析失败');
    const text = r.resultText || r.imageUrls?.[0] || '';
    setPv({ cloneAnalysisText: text });
    let parsed;
    let shots;
    try {
      parsed = parseCloneDirection(text);
      shots = parseCloneShots(text);
    } catch (e) {
      const msg = `视频复刻分析文本已返回，但解析失败未创建分镜：${messageOf(e, '')}。建议重新点击"分解成分镜"，或调整参考视频/图片后重试。`;
      addWarnings([msg]);
      notify('error', msg);
      return;
    }
    const plan = parsed.globalAudioPlan;
    if (plan) {
      const patch = (d: PageDirection): PageDirection => ({
        ...d,
        adCopy: plan.ttsFullScript || d.adCopy,
        globalTtsScript: plan.ttsFullScript || d.globalTtsScript,
        globalMusicDesc: plan.backgroundMusic || d.globalMusicDesc,
        globalTtsStyle: plan.ttsStyle || d.globalTtsStyle,
        backgroundAudio: plan.backgroundMusic || d.backgroundAudio,
      });
      const targets = new Set([pv().activeDirectionId, pv().directions[0]?.id, parsed.activeDirectionId]);
      setPv((st) => ({ directions: st.directions.map((d) => (targets.has(d.id) ? patch(d) : d)) }));
    }
    const dirs = parsed.directions.length > 0 ? parsed.directions : pv().directions;
    const assigned = await assignVideoSets(videoSetContext(), shots, dirs, pv().activeDirectionId);
    setPv((st) => ({
      cloneDirections: parsed.directions,
      cloneShots: [...st.cloneShots, ...assigned],
      activeSetId: assigned[0] ? setKeyOf(assigned[0]) : st.activeSetId,
    }));
    notify(
      'success',
      `已解析 ${Math.max(1, parsed.directions.length)} 个复刻方向，${assigned.length} 个镜头`,
    );
  } catch (e) {
    notify('error', messageOf(e, '视频复刻分析失败'));
  } finally {
    setPv({ analyzingClone: false });
  }
}

function reviewedDirections(): VideoDirection[] {
  const s = pv();
  return s.cloneDirections.length > 0
    ? s.cloneDirections
    : s.directions.filter((d) => s.enabledDirections.includes(d.id));
}

export async function handleReviewShotDirections(): Promise<void> {
  const s = pv();
  const directions = reviewedDirections();
  if (directions.length === 0) return notify('warning', '请至少选择一个视频方向');
  if (s.cloneShots.length === 0) return notify('warning', '请先生成分镜');
  setPv({ reviewingShotDirections: true });
  try {
    const { taskId } = await submitTask({
      taskType: 'image_analysis',
      prompt: buildReviewPrompt(directions, s.cloneShots),
      model: s.selectedImageAnalysisModel,
      images: [],
      extra: {
        mode: 'storyboard_review',
        params: {
          analysisKind: 'storyboard_review_text_only',
          directionCount: s.enabledDirections.length,
          shotCount: s.cloneShots.length,
          mediaInput: 'none',
        },
      },
    });
    notify('info', '分镜评审已提交，正在分析质量...');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '分镜评审失败');
    const review = parseTolerantJson(r.resultText || '');
    setPv({ shotDirectionReviewResult: review, reviewModalVisible: true });
    notify('success', '分镜评审完成');
  } catch (e) {
    notify('error', messageOf(e, '分镜评审失败'));
  } finally {
    setPv({ reviewingShotDirections: false });
  }
}

export async function handleOneClickOptimize(): Promise<void> {
  const s = pv();
  if (!s.shotDirectionReviewResult) return notify('warning', '请先完成分镜评审才能优化');
  setPv({ storyboardWarnings: [], generatingStoryboard: true });
  try {
    const directions = reviewedDirections();
    const supported = getCapForModel(s.selectedVideoModel, catalogueModels()).durations.filter(
      (d) => Number(d) > 0,
    );
    const { taskId } = await submitTask({
      taskType: 'image_analysis',
      prompt: buildOptimizePrompt(
        directions,
        s.cloneShots,
        s.shotDirectionReviewResult,
        s.totalDuration,
        supported,
      ),
      model: s.selectedImageAnalysisModel,
      images: [],
      extra: {
        mode: 'storyboard_optimize',
        params: {
          analysisKind: 'storyboard_optimize_text_only',
          directionCount: directions.length,
          shotCount: s.cloneShots.length,
          mediaInput: 'none',
        },
      },
    });
    notify('info', '分镜优化已提交，正在生成...');
    const r = await pollTask(taskId, WAITS.analysis);
    if (!r.success) throw new Error(r.error || '分镜优化失败');
    const doc = parseTolerantJson(r.resultText || '');
    const now = pv();
    const merged = applyOptimization(
      doc,
      now.directions,
      now.cloneShots,
      assertFrameContracts,
      activeSetKey(now.cloneShots, now.directions, now.activeSetId),
    );
    if (!merged) return;
    setPv({ directions: merged.directions, cloneShots: merged.shots });
    // Each set the answer touched is written as it now is, so later keyframes and clips land in it.
    const rebuilt = merged.shots.filter((x) => !now.cloneShots.includes(x));
    const groups = new Set(rebuilt.map((x) => x.videoSetGroupId).filter((g): g is string => !!g));
    for (const group of groups)
      await syncVideoSetShots(
        rootOf(),
        group,
        merged.shots.filter((x) => x.videoSetGroupId === group),
        bumpGallery,
      );
    notify('success', '分镜优化完成，已仅应用到参与评审的方向；其它方向及其关键帧、视频、音频资产已保留');
  } catch (e) {
    notify('error', messageOf(e, '分镜优化失败'));
  } finally {
    setPv({ generatingStoryboard: false });
  }
}

// ---------- keyframes ----------

function activeSetShots(): PageShot[] {
  const s = pv();
  return shotsOfSet(s.cloneShots, activeSetKey(s.cloneShots, s.directions, s.activeSetId));
}

/** The previous keyframe as a scene anchor: its result address, else its saved file as a data URL. */
async function anchorOf(shot: PageShot | undefined): Promise<string> {
  if (!shot) return '';
  const remote = shot.previewRemoteUrl ?? '';
  // A loopback address names this machine, not the service: the saved file is sent instead.
  if (remote && !isLocalImageAddress(remote)) return remote;
  const local = shot.previewLocalPath ? await readLocalAsDataUrl(shot.previewLocalPath) : '';
  return local || remote;
}

async function submitKeyframe(shot: PageShot, anchor: string) {
  const s = pv();
  const prompt = buildKeyframePrompt(shot).trim();
  assertKeyframePrompt(prompt, shot.title);
  const req = buildKeyframeRequest(
    shot.personaPolicy,
    prompt,
    s.productImages,
    s.refImages,
    anchor || undefined,
  );
  const size = keyframeSizeFor(s.ratio, s.resolution);
  const taskId = await submitOwnTask(
    {
      taskType: 'drawing',
      prompt: req.prompt,
      model: s.selectedDrawingModel,
      images: req.images,
      width: size.width,
      height: size.height,
      count: 1,
      extra: {
        mode: 'video_clone_storyboard',
        aspectRatio: s.ratio,
        resolution: '1K',
        reference_images: req.roles,
        params: {
          phase: 'phase6b_storyboard_keyframe',
          shot_id: shot.id,
          shot_index: shot.index,
          shot_title: shot.title,
          personaPolicy: shot.personaPolicy,
          scene_anchor_url: anchor || null,
          imageRoles: req.roles.map((r) => ({ index: r.index, type: r.type, url: r.url })),
        },
      },
    },
    keyframeTarget(shot),
  );
  updateShot(shot.id, { storyboardTaskId: taskId });
  return taskId;
}

async function finishKeyframe(shot: PageShot, submittedId: string | number): Promise<void> {
  const taskId = await confirmedTaskId(submittedId);
  if (taskId !== submittedId) updateShot(shot.id, { storyboardTaskId: taskId });
  const r = await pollTask(taskId, WAITS.media);
  if (!r.success) throw new Error(r.error || `分镜 ${shot.index} 关键帧生成失败`);
  const image = firstResult(r);
  if (!image) throw new Error(`分镜 ${shot.index} 成功但没有返回图片`);
  const path = await saveAssetOnce(taskId, keyframeTarget(shot));
  updateShot(shot.id, { previewLocalPath: path, previewRemoteUrl: image, status: 'storyboard_done' });
  forgetDisplayUrls(shot.id);
}

async function keyframeFailed(shot: PageShot, e: unknown): Promise<void> {
  const msg = messageOf(e, '关键帧生成失败');
  updateShot(shot.id, { status: 'draft' });
  await recordStatus(rootOf(), shot.videoSetGroupId, shot.id, 'storyboardImage', 'failed', { error: msg });
  notify('error', `分镜 ${shot.index}：${msg}`);
}

function keyframeChecks(shots: PageShot[]): boolean {
  const s = pv();
  addWarnings(checkPersonaPolicy(shots[0]?.personaPolicy, shots).map((i) => i.message));
  if (s.productImages.length + s.refImages.length === 0) {
    notify('warning', '请先上传至少一张商品/参考图');
    return false;
  }
  if (!s.selectedDrawingModel) {
    notify('warning', '请选择绘图模型');
    return false;
  }
  return true;
}

export async function handleGenerateStoryboardImages(): Promise<void> {
  if (pv().keyframeProgress) return notify('warning', '关键帧正在按顺序绘制中，未重复提交');
  const shots = activeSetShots().filter((x) => x.selected && x.status !== 'storyboard_generating');
  if (shots.length === 0) return notify('warning', '请先在当前分镜表中勾选至少一个分镜');
  if (!keyframeChecks(shots)) return;
  const total = shots.length;
  let drawn = 0;
  const drawnNow = new Set<string>();
  setPv({ keyframeProgress: { done: 0, total } });
  for (let n = 0; n < shots.length; n++) {
    const shot = shotById(shots[n].id) ?? shots[n];
    const previous = n > 0 ? (shotById(shots[n - 1].id) ?? shots[n - 1]) : undefined;
    setBusy('submittingStoryboard', shot.id, true);
    updateShot(shot.id, { status: 'storyboard_generating' });
    try {
      let anchor = '';
      if (previous) {
        const ready =
          drawnNow.has(previous.id) ||
          (previous.status === 'storyboard_done' && (previous.previewLocalPath || previous.previewRemoteUrl));
        if (ready) anchor = await anchorOf(previous);
        else
          addWarnings([
            `分镜 ${shot.index}「${shot.title}」:上一分镜(${previous.index})关键帧未完成,本镜作为场景首帧独立绘制`,
          ]);
      }
      const taskId = await submitKeyframe(shot, anchor);
      notify('info', `正在绘制第 ${n + 1}/${total} 镜「${shot.title}」(约 1-3 分钟)...`);
      await finishKeyframe(shot, taskId);
      drawn++;
      drawnNow.add(shot.id);
      notify('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（${n + 1}/${total}）`);
    } catch (e) {
      await keyframeFailed(shot, e);
    } finally {
      setBusy('submittingStoryboard', shot.id, false);
      setPv({ keyframeProgress: { done: n + 1, total } });
    }
  }
  setPv({ keyframeProgress: null });
  if (drawn === 0) notify('error', '所有关键帧任务均失败');
  else notify('success', `已按顺序完成 ${drawn}/${total} 个关键帧`);
}

export async function handleGenerateSingleStoryboard(shotId: string): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return notify('error', '分镜不存在');
  if (shot.status === 'storyboard_generating')
    return notify('warning', `分镜 ${shot.index} 的关键帧正在生成中，未重复提交`);
  const set = shotsOfSet(pv().cloneShots, setKeyOf(shot));
  if (!keyframeChecks(set)) return;
  setBusy('submittingStoryboard', shot.id, true);
  updateShot(shot.id, { status: 'storyboard_generating' });
  let taskId: string | number;
  try {
    const previous = set.find((x) => x.index === shot.index - 1);
    let anchor = '';
    if (previous) {
      if (previous.status === 'storyboard_done' && (previous.previewLocalPath || previous.previewRemoteUrl))
        anchor = await anchorOf(previous);
      else
        addWarnings([`分镜 ${shot.index}:上一分镜(${previous.index})关键帧未完成,本镜作为场景首帧独立绘制`]);
    }
    taskId = await submitKeyframe(shot, anchor);
  } catch (e) {
    updateShot(shot.id, { status: 'draft' });
    notify('error', messageOf(e, '分镜关键帧图生成失败'));
    return;
  } finally {
    setBusy('submittingStoryboard', shot.id, false);
  }
  notify('info', `分镜 ${shot.index} 关键帧任务已提交，结果到达后自动保存`);
  void finishKeyframe(shot, taskId).then(
    () => notify('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（1/1）`),
    (e) => keyframeFailed(shot, e),
  );
}

function forgetDisplayUrls(shotId: string) {
  setPv((s) => {
    const next = { ...s.shotDisplayUrls };
    delete next[shotId];
    delete next[`${shotId}:video`];
    return { shotDisplayUrls: next };
  });
}

export async function handleDropStoryboardImage(shotId: string, file: Blob): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return;
  try {
    const dataUrl = await readFileAsDataUrl(file);
    const path = await saveKeyframeToMass(dataUrl, `${shot.index}-拖入`, shot.videoSetFiles?.storyboardImage);
    updateShot(shotId, { previewLocalPath: path, previewRemoteUrl: dataUrl, status: 'storyboard_done' });
    forgetDisplayUrls(shotId);
    await recordStatus(rootOf(), shot.videoSetGroupId, shotId, 'storyboardImage', 'success', {
      fileName: lastPart(path),
    });
  } catch (e) {
    notify('error', messageOf(e, '替换关键帧失败'));
  }
}

export async function handleDropStoryboardVideo(shotId: string, file: File): Promise<void> {
  const shot = shotById(shotId);
  if (!shot) return;
  if (!String(file.type).startsWith('video/')) return notify('warning', '请上传视频文件');
  try {
    const dataUrl = await readFileAsDataUrl(file);
    const saved = await saveClipToMass(dataUrl, `${shot.index}-手动视频`, shot.videoSetFiles?.shotVideo);
    updateShot(shotId, {
      videoLocalPath: saved.path,
      videoPreviewUrl: saved.url,
      videoRemoteUrl: dataUrl,
      previewMode: 'video',
      status: 'video_done',
    });
    forgetDisplayUrls(shotId);
    await recordStatus(rootOf(), shot.videoSetGroupId, shotId, 'shotVideo', 'success', {
      fileName: lastPart(saved.path),
    });
    notify('success', '已替换分镜视频');
  } catch (e) {
    notify('error', messageOf(e, '替换分镜视频失败'));
  }
}

export function handleDeleteStoryboardImage(shotId: string): void {
  updateShot(shotId, {
    previewLocalPath: undefined,
    previewRemoteUrl: undefined,
    previewImageUrl: undefined,
    storyboardTaskId: undefined,
    previewFrameDescription: '',
    status: 'draft',
  });
  forgetDisplayUrls(shotId);
  notify('success', '已移除关键帧图');
}

export function handleDeleteStoryboardVideo(shotId: string): void {
  updateShot(shotId, {
    videoLocalPath: undefined,
    videoPreviewUrl: undefined,
    videoRemoteUrl: undefined,
    videoTaskId: undefined,
    status: 'storyboard_done',
    previewMode: 'image',
  });
  forgetDisplayUrls(shotId);
  notify('success', '已移除分镜视频');
}

/** A gallery card dropped on a row: read from the shop folder itself (never through the service). */
export async function readGallerySnapshot(snapshot: { path?: string; name?: string; category?: string }) {
  const root = rootOf();
  if (!root || !snapshot.path) throw new Error('无法读取图库文件');
  const path = String(snapshot.path).replace(/\\/g, '/');
  const name = lastPart(path) || snapshot.name || 'gallery.png';
  const category = snapshot.category ? `gallery/${snapshot.category}` : path.slice(0, path.lastIndexOf('/'));
  const bytes = await readFile(root, category, name);
  return new File([bytes as BlobPart], snapshot.name || name || 'gallery.png', { type: 'image/png' });
}

// ---------- clips ----------

async function uploadKeyframe(dataUrl: string): Promise<string> {
  const { data } = await http.post('/materials/upload-base64', { data_url: dataUrl });
  return data?.url ?? data?.data?.url ?? '';
}

async function keyframeUrlFor(shot: PageShot): Promise<{ url: string; source: string }> {
  if (shot.previewRemoteUrl) {
    try {
      const remote = shot.previewRemoteUrl;
      const dataUrl = remote.startsWith('data:')
        ? remote
        : await readFileAsDataUrl(
            new Blob([(await mediaBytes(remote, '关键帧')) as BlobPart], { type: 'image/png' }),
          );
      const hosted = await uploadKeyframe(dataUrl);
      if (hosted) return { url: hosted, source: 'previewRemoteUrl' };
    } catch (e) {
      console.warn('[图生视频] 关键帧上传失败，改用本地关键帧:', e);
    }
  }
  const local = shot.previewLocalPath ? await readLocalAsDataUrl(shot.previewLocalPath) : '';
  if (local) return { url: local, source: 'previewLocalPath' };
  throw new Error(`分镜 ${shot.index}「${shot.title}」关键帧首图校验失败`);
}

/**
 * The roles of a clip's images. A model that takes one image gets the keyframe alone: no product
 * reference fits, and the roles of the keyframe are all there is to say.
 */
function videoReferenceRoles(keyframe: string, products: string[], styles: string[]) {
  if (products.length === 0) return [{ url: keyframe, type: 'keyframe' as const, weight: 1 }];
  return buildVideoReferenceRoles(keyframe, products, styles);
}

/** A shot whose clip is being submitted or waited for. */
function clipOnItsWay(shot: PageShot): boolean {
  if (pv().submitting[shot.id]) return true;
  return pv().tasks.some(
    (t) =>
      t.shotId === shot.id &&
      t.outputKind === 'internal' &&
      (t.kind ?? 'video') === 'video' &&
      ['已提交', '下载并保存', '生成中'].some((w) => t.status.includes(w)),
  );
}

/** A submission failure as the seller reads it: a connection lost before any reply is said in words. */
function submitFailureText(e: unknown, fallback = '提交失败'): string {
  const m = messageOf(e, fallback);
  return /^Network Error$|timeout of \d+ms exceeded|Failed to fetch|Load failed/i.test(m)
    ? '网络连接中断，提交未完成，请检查网络后重试'
    : m;
}

export async function handleSubmit(shotId?: string): Promise<void> {
  const s = pv();
  let shots: PageShot[];
  if (shotId) {
    const one = shotById(shotId);
    if (!one) return notify('error', '分镜不存在');
    shots = [one];
  } else {
    shots = activeSetShots().filter((x) => x.selected);
    if (shots.length === 0) return notify('warning', '请先在当前分镜表中勾选至少一个镜头');
  }
  if (allImages().length === 0) return notify('warning', '请先上传至少一张商品/参考图');
  // A clip already on its way is never paid for a second time by another press.
  const running = shots.filter((x) => clipOnItsWay(x));
  if (running.length > 0) {
    notify('warning', `${running.map((x) => `分镜 ${x.index}`).join('、')} 的视频正在生成中，未重复提交`);
    shots = shots.filter((x) => !running.includes(x));
    if (shots.length === 0) return;
  }
  const dirId = shots[0].id.split('-')[0];
  const direction = s.directions.find((d) => d.id === dirId) ?? s.cloneDirections.find((d) => d.id === dirId);
  if (direction) {
    addWarnings(
      validateDirectionContract(direction, shots, 'submit').map(
        (i) => `[${i.code}] 方向「${direction.label}」：${i.message}`,
      ),
    );
  }
  addWarnings(checkPersonaPolicy(shots[0].personaPolicy, shots).map((i) => i.message));
  const frameIssues = validateFrameContracts(shots);
  if (frameIssues.length > 0)
    notify(
      'warning',
      `分镜存在 ${frameIssues.length} 项提示，仍继续提交：${frameIssues.map((i) => i.message).join('；')}`,
    );
  for (const x of shots) setBusy('submitting', x.id, true);
  if (!shotId) setBusy('submitting', '__batch__', true);
  const models = catalogueModels();
  const { fixes, warning } = fitShotDurations(shots, s.selectedVideoModel, models);
  if (warning) notify('warning', warning);
  const groupId = `vclone-${Date.now()}`;
  const entries: VideoPageTask[] = [];
  try {
    for (let i = 0; i < fixes.length; i++) {
      const { shot: original, duration } = fixes[i];
      try {
        const keyframe = await keyframeUrlFor(original);
        const model = original.modelHint || s.selectedVideoModel;
        const cap = getCapForModel(model, models);
        const refs = pickShotReferenceImages(Math.max(0, cap.maxImages - 1), s.productImages, s.refImages);
        const products = refs.filter((r) => r.type === 'product').map((r) => r.url);
        const styles = refs.filter((r) => r.type === 'style').map((r) => r.url);
        const shot = withDuration(original, duration);
        const images = [keyframe.url, ...refs.map((r) => r.url)];
        const taskId = await submitOwnTask(
          {
            taskType: 'image_to_video',
            prompt: buildShotVideoPrompt(shot),
            model,
            images,
            extra: {
              mode: 'video_clone',
              direction_id: shot.id,
              direction_label: shot.title,
              duration,
              aspectRatio: s.ratio,
              resolution: s.resolution,
              group_id: groupId,
              shot_id: shot.id,
              shot_index: shot.index,
              shot_count: shots.length,
              reference_images: videoReferenceRoles(keyframe.url, products, styles),
              params: {
                shotType: shot.shotType,
                timelineRoles: shot.timelineRoles,
                personaPolicy: shot.personaPolicy,
                staticPrompt: shot.staticPrompt,
                motionPrompt: shot.motionPrompt,
                ttsText: shot.ttsText,
                backgroundAudio: shot.backgroundAudio,
                audioStrategy: shot.audioStrategy,
                globalAudioMaster: shot.globalAudioMaster,
                rhythmStrategy: shot.rhythmStrategy,
                cameraStrategy: shot.cameraStrategy,
                timelineStrategy: shot.timelineStrategy,
                timelineTransition: shot.timeline?.transition,
                directorModes: shot.directorModes,
                proofStrategy: shot.proofStrategy,
                frameContract: shot.frameContract,
                effectiveDuration: duration,
                previewFrameDescription: shot.previewFrameDescription,
                keyframeImageIndex: 0,
                referenceImageCount: images.length - 1,
                imageRoles: ['keyframe', ...refs.map((r) => `${r.type}_reference`)],
                keyframeSource: keyframe.source,
                phase: 'phase6a_storyboard_ready_for_video_shot',
              },
            },
          },
          clipTarget(shot),
        );
        entries.push({
          id: taskId,
          label: `${shot.index}. ${shot.title}`,
          status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : '已提交，等待 RunningHub 生成',
          shotId: shot.id,
          outputKind: 'internal',
          kind: 'video',
        });
        updateShot(shot.id, { videoTaskId: taskId, status: 'video_generating', videoError: undefined });
      } catch (e) {
        const rest = fixes.slice(i);
        for (const r of rest) updateShot(r.shot.id, { status: 'draft' });
        // The seller learns which shots went out and which did not (a session that expired mid-run too).
        notify(
          'error',
          `${submitFailureText(e)}（${rest.map((r) => `分镜 ${r.shot.index}`).join('、')} 未提交，已提交的镜头继续生成）`,
        );
        break;
      }
    }
  } finally {
    if (entries.length > 0) {
      setPv((st) => ({ tasks: [...[...entries].reverse(), ...st.tasks] }));
      for (const entry of entries) {
        watched.add(String(entry.id));
        void watchVideoTask(entry);
      }
      notify('success', '视频生成任务已进入全局任务中心');
    }
    for (const x of shots) setBusy('submitting', x.id, false);
    setBusy('submitting', '__batch__', false);
  }
}

export async function watchVideoTask(submitted: VideoPageTask): Promise<void> {
  let entry = submitted;
  try {
    entry = adoptEntryId(entry, await confirmedTaskId(entry.id));
    const r = await pollTask(entry.id, WAITS.media);
    if (!r.success) {
      const error = r.error || '生成失败';
      updateTask(entry.id, { status: '生成失败', error });
      clipFailed(entry, error);
      return;
    }
    const url = firstResult(r);
    if (!url) throw new Error('任务成功但没有返回视频 URL');
    updateTask(entry.id, { status: '下载并保存到本地图库...', remoteUrl: url });
    const path = await saveAssetOnce(
      entry.id,
      entry.shotId && shotById(entry.shotId)
        ? clipTarget(shotById(entry.shotId)!)
        : { asset: 'clip', label: entry.label },
    );
    const shot = entry.shotId ? shotById(entry.shotId) : undefined;
    removeTask(entry.id);
    if (shot) {
      updateShot(shot.id, {
        videoTaskId: entry.id,
        videoLocalPath: path,
        videoPreviewUrl: await displayUrlOfPath(path),
        videoRemoteUrl: url,
        status: 'video_done',
        videoError: undefined,
      });
      forgetDisplayUrls(shot.id);
    }
  } catch (e) {
    const error = messageOf(e, '轮询异常');
    updateTask(entry.id, { status: '轮询异常', error });
    clipFailed(entry, error);
  }
}

/** A clip that will not come: its row shows the failure and its reason, and may be generated again. */
function clipFailed(entry: VideoPageTask, error: string): void {
  const shot = entry.shotId ? shotById(entry.shotId) : undefined;
  if (!shot || String(shot.videoTaskId) !== String(entry.id)) return;
  updateShot(shot.id, { status: 'failed', videoError: error });
  notify('error', `分镜 ${shot.index}「${shot.title}」视频生成失败：${error}`);
}

// ---------- speech and music ----------

/**
 * The set a direction's narration or music belongs to: the active set when it is tied to a set file (its
 * audio is the active set's own), else the first set holding the direction's shots.
 */
function setGroupOf(directionId?: string): string | undefined {
  const active = activeSetShots().find((x) => x.videoSetGroupId);
  if (active) return active.videoSetGroupId;
  return pv().cloneShots.find(
    (x) => x.videoSetGroupId && (!directionId || x.id.startsWith(`${directionId}-`)),
  )?.videoSetGroupId;
}

export async function submitSpeechTask(text: string, label: string, extra: Record<string, unknown>) {
  const s = pv();
  const direction = activeDirectionOf(s);
  const sub = buildSpeechSubmission(text, label, direction, extra);
  if (!s.selectedSpeechModel) throw new Error('请先在后台配置并选择音频/TTS模型');
  const shot = typeof extra.shotId === 'string' ? shotById(extra.shotId) : undefined;
  const directionId = typeof extra.directionId === 'string' ? extra.directionId : undefined;
  const taskId = await submitOwnTask(
    { taskType: 'tts_speech', prompt: sub.prompt, model: s.selectedSpeechModel, extra: sub.extra },
    speechTarget(sub.label, shot, directionId),
  );
  const entry: VideoPageTask = {
    id: taskId,
    label: sub.label,
    status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : sub.status,
    outputKind: 'internal',
    kind: 'speech',
    ...(extra as Partial<VideoPageTask>),
  };
  setPv((st) => ({ tasks: [entry, ...st.tasks] }));
  watched.add(String(taskId));
  void watchSpeechTask(entry);
  return entry;
}

export async function watchSpeechTask(submitted: VideoPageTask): Promise<void> {
  let entry = submitted;
  try {
    entry = adoptEntryId(entry, await confirmedTaskId(entry.id));
    const r = await pollTask(entry.id, WAITS.audio);
    if (!r.success) {
      updateTask(entry.id, { status: 'TTS生成失败', error: r.error || 'TTS生成失败' });
      return;
    }
    const url = firstResult(r);
    if (!url) throw new Error('TTS任务成功但没有返回音频 URL');
    updateTask(entry.id, { status: '下载并保存口播音频...', audioRemoteUrl: url });
    const path = await saveAssetOnce(
      entry.id,
      speechTarget(entry.label, entry.shotId ? shotById(entry.shotId) : undefined, entry.directionId),
    );
    const saved = { path, url: await displayUrlOfPath(path) };
    const shot = entry.shotId ? shotById(entry.shotId) : undefined;
    removeTask(entry.id);
    if (shot) {
      updateShot(shot.id, { audioRemoteUrl: url, audioLocalPath: saved.path, audioUrl: saved.url });
    } else if (entry.directionId) {
      updateDirection(entry.directionId, {
        audioRemoteUrl: url,
        audioLocalPath: saved.path,
        audioUrl: saved.url,
        globalAudioUrl: saved.url,
      });
    }
  } catch (e) {
    updateTask(entry.id, { status: 'TTS轮询异常', error: messageOf(e, 'TTS轮询异常') });
  }
}

/** A speech or music entry of the direction that still waits. */
function audioOnItsWay(kind: TaskKind, directionId: string): boolean {
  return pv().tasks.some(
    (t) =>
      t.kind === kind &&
      t.directionId === directionId &&
      !t.shotId &&
      ['已提交', '下载并保存'].some((w) => t.status.includes(w)),
  );
}

export async function handleGenerateTtsForActiveDirection(): Promise<void> {
  const direction = activeDirectionOf(pv());
  if (pv().generatingTts || audioOnItsWay('speech', direction.id))
    return notify('warning', '当前方向的口播正在生成中，未重复提交');
  setPv({ generatingTts: true });
  try {
    await submitSpeechTask(direction.globalTtsScript || direction.adCopy || '', direction.label, {
      directionId: direction.id,
    });
    notify('success', '口播 TTS 已进入全局任务中心');
  } catch (e) {
    notify('error', submitFailureText(e, 'TTS提交失败'));
  } finally {
    setPv({ generatingTts: false });
  }
}

export function musicOptions(): MusicModelOption[] {
  return audioModelGroups().music;
}

export function audioModelGroups() {
  const list = catalogueModels() as Array<VideoModelRecord & Record<string, any>>;
  const audio = list.filter((m) => (m.model_type ?? m.modelType) === 'audio' && m.is_active !== false);
  const option = (m: (typeof audio)[number]): MusicModelOption => ({
    value: String(m.id),
    label: String(m.alias || m.display_name || m.model_name || m.id),
    _modelName: m.model_name,
  });
  const name = (m: (typeof audio)[number]) => String(m.model_name ?? '').toLowerCase();
  const icon = (m: (typeof audio)[number]) => String(m.icon_type ?? '');
  const clone = audio.filter((m) => icon(m) === 'voice_clone' || name(m).includes('clone'));
  const music = audio.filter(
    (m) =>
      !clone.includes(m) && (icon(m) === 'suno' || name(m).includes('music') || name(m).includes('suno')),
  );
  const speech = audio.filter((m) => !clone.includes(m) && !music.includes(m));
  return { clone: clone.map(option), music: music.map(option), speech: speech.map(option) };
}

export async function submitMusicTask(text: string, label: string, options: MusicOptions) {
  const s = pv();
  const model = musicModelFor(options.mode, musicOptions(), s.selectedMusicModel);
  const direction = activeDirectionOf(s);
  const sub = buildMusicSubmission(text, label, options, {
    musicTitle: direction.musicTitle,
    globalMusicLyrics: direction.globalMusicLyrics,
  });
  const taskId = await submitOwnTask(
    {
      taskType: 'tts_speech',
      prompt: sub.prompt,
      model,
      ...(sub.billing_task_id ? { billing_task_id: sub.billing_task_id } : {}),
      extra: sub.extra,
    },
    musicTarget(sub.label, options.directionId),
  );
  const entry: VideoPageTask = {
    id: taskId,
    label: sub.label,
    status: isPlaceholderId(taskId) ? LOST_REPLY_STATUS : sub.status,
    outputKind: 'internal',
    kind: 'music',
    directionId: options.directionId,
  };
  setPv((st) => ({ tasks: [entry, ...st.tasks] }));
  watched.add(String(taskId));
  void watchMusicTask(entry);
  return entry;
}

export async function watchMusicTask(submitted: VideoPageTask): Promise<void> {
  let entry = submitted;
  try {
    entry = adoptEntryId(entry, await confirmedTaskId(entry.id));
    const r = await pollTask(entry.id, WAITS.audio);
    if (!r.success) {
      updateTask(entry.id, { status: '音乐生成失败', error: r.error || '音乐生成失败' });
      return;
    }
    const url = firstResult(r);
    if (!url) throw new Error('音乐任务成功但没有返回音频 URL');
    updateTask(entry.id, { status: '下载并保存音乐...', audioRemoteUrl: url });
    const path = await saveAssetOnce(entry.id, musicTarget(entry.label, entry.directionId));
    const saved = { path, url: await displayUrlOfPath(path) };
    removeTask(entry.id);
    if (entry.directionId)
      updateDirection(entry.directionId, {
        musicRemoteUrl: url,
        musicLocalPath: saved.path,
        musicUrl: saved.url,
        globalMusicUrl: saved.url,
      });
  } catch (e) {
    updateTask(entry.id, { status: '音乐轮询异常', error: messageOf(e, '音乐轮询异常') });
  }
}

export async function handleGenerateMusicForActiveDirection(): Promise<void> {
  const s = pv();
  const d = activeDirectionOf(s);
  const target = activeSetShots().reduce((sum, x) => sum + (Number(x.duration) || 0), 0);
  if (s.generatingMusic || audioOnItsWay('music', d.id))
    return notify('warning', '当前方向的背景音乐正在生成中，未重复提交');
  setPv({ generatingMusic: true });
  try {
    if ((d.musicMode ?? 'inspiration') === 'lyrics') {
      if (!d.musicTitle?.trim()) return notify('warning', '歌词模式需要填写歌曲标题');
      if (!d.globalMusicDesc?.trim()) return notify('warning', '歌词模式请填写歌词正文（背景音乐描述框）');
      if (!d.musicStyleDesc?.trim())
        return notify('warning', '歌词模式需要填写风格情感描述（英文逗号分隔 tags）');
      await submitMusicTask(d.globalMusicDesc, d.label, {
        directionId: d.id,
        mode: 'lyrics',
        musicTitle: d.musicTitle,
        musicStyleDesc: d.musicStyleDesc,
        lyrics: d.globalMusicDesc,
        targetDuration: target,
      });
      notify('success', `歌词模式音乐已提交（目标时长 ${target} 秒）`);
    } else {
      const text = String(d.backgroundAudio || d.globalMusicDesc || '').trim();
      if (!text) return notify('warning', '请先填写背景音乐描述');
      const instrumental = d.musicInstrumental ?? true;
      await submitMusicTask(text, d.label, {
        directionId: d.id,
        mode: 'inspiration',
        musicTitle: d.musicTitle || `${d.label} BGM`,
        musicStyleDesc: d.musicStyleDesc,
        instrumental,
        targetDuration: target,
      });
      notify('success', `灵感模式音乐已提交（目标时长 ${target} 秒，${instrumental ? '纯音乐' : '带人声'}）`);
    }
  } catch (e) {
    notify('error', submitFailureText(e, '音乐提交失败'));
  } finally {
    setPv({ generatingMusic: false });
  }
}

/** Entries restored from page memory that still wait go back to the watcher of their own kind. */
export function reattachWaitingEntries(): void {
  const watchers: Record<TaskKind, (e: VideoPageTask) => Promise<void>> = {
    video: watchVideoTask,
    speech: watchSpeechTask,
    music: watchMusicTask,
  };
  for (const { entry, kind } of entriesToReattach(pv().tasks, watched)) {
    watched.add(String(entry.id));
    void watchers[kind](entry);
  }
}

// ---------- video sets ----------

async function loadSet(record: GalleryItem, quiet: boolean): Promise<number> {
  const root = rootOf();
  if (!root) throw new Error('请先选择店铺');
  const groupId = record.setGroupId ?? '';
  if (!groupId) throw new Error('视频套装 ID 为空');
  const manifest = await readVideoSet(root, groupId);
  if (!manifest) throw new Error('无法读取视频套装元数据');
  const storyboard = await readJsonFile(root, MASS_CATEGORY, manifest.storyboardFileName);
  const audio =
    (await readJsonFile(root, MASS_CATEGORY, manifest.audioParamsFileName)) ?? manifest.audio ?? {};
  const loaded = restoreVideoSet(manifest, storyboard, {
    root,
    modelIdOf: modelIdOfName,
    tableModelsOnly: !quiet,
    massPath,
  });
  const dirId = manifest.directionId || loaded.directionId;
  const fromFile = storyboard?.direction as Partial<PageDirection> | undefined;
  const pictures = await inputPicturesOf(storyboard?.inputImages ?? manifest.inputImages);
  setPv((s) => ({
    // The set's own product photos and references, so it can make new clips; a set without them (made
    // before sets kept their pictures) leaves the page's pictures as they are.
    ...(pictures.product.length > 0
      ? { productImages: pictures.product, refImages: pictures.reference }
      : {}),
    mode: (loaded.mode as typeof s.mode) || 'reference_image_video',
    ratio: loaded.ratio,
    resolution: loaded.resolution,
    totalDuration: loaded.totalDuration,
    selectedVideoModel: loaded.videoModel || (quiet ? s.selectedVideoModel : firstVideoOption()),
    activeDirectionId: dirId,
    enabledDirections: fromFile ? [dirId] : s.enabledDirections,
    directions: s.directions.map((d) =>
      d.id !== dirId
        ? d
        : {
            ...d,
            ...(fromFile ?? {}),
            id: dirId,
            label: manifest.directionLabel || fromFile?.label || d.label,
            globalTtsScript: audio.globalTtsScript ?? d.globalTtsScript,
            globalMusicDesc: audio.globalMusicDesc ?? d.globalMusicDesc,
            globalTtsStyle: audio.globalTtsStyle ?? d.globalTtsStyle,
            musicMode: audio.musicMode || 'inspiration',
            musicTitle: audio.musicTitle ?? d.musicTitle,
            musicStyleDesc: audio.musicStyleDesc ?? d.musicStyleDesc,
            globalMusicLyrics: audio.globalMusicLyrics ?? d.globalMusicLyrics,
            ...restoredDirectionAudio(manifest, massPath),
          },
    ),
    cloneShots: [...s.cloneShots.filter((x) => x.videoSetGroupId !== groupId), ...loaded.shots],
    activeSetId: loaded.shots[0] ? setKeyOf(loaded.shots[0]) : s.activeSetId,
  }));
  if (!quiet)
    notify('success', `已加载视频套装「${manifest.title}」到编辑区（${loaded.shots.length} 个分镜）`);
  return loaded.shots.length;
}

/** Display addresses of a set's input pictures that are still in the MASS folder. */
async function inputPicturesOf(inputs: unknown): Promise<{ product: string[]; reference: string[] }> {
  const names = (list: unknown) =>
    Array.isArray(list) ? list.filter((n): n is string => typeof n === 'string' && n !== '') : [];
  const record = (inputs ?? {}) as Record<string, unknown>;
  const urls = async (list: string[]) => {
    const out: string[] = [];
    for (const name of list) {
      if (!(await fileExists(rootOf(), MASS_CATEGORY, name).catch(() => false))) continue;
      const url = await displayUrlOfPath(massPath(name)).catch(() => '');
      if (url) out.push(url);
    }
    return out.slice(0, 7);
  };
  return { product: await urls(names(record.product)), reference: await urls(names(record.reference)) };
}

let firstVideoOptionOf: () => string = () => '';
export function setFirstVideoOption(fn: () => string) {
  firstVideoOptionOf = fn;
}
const firstVideoOption = () => firstVideoOptionOf();

export async function handleLoadVideoSet(record: GalleryItem): Promise<void> {
  try {
    await loadSet(record, false);
  } catch (e) {
    const m = messageOf(e, '');
    if (m === '请先选择店铺' || m === '视频套装 ID 为空' || m === '无法读取视频套装元数据')
      notify('error', m);
    else notify('error', `加载视频套装失败：${m}`);
  }
}

export async function handleGallerySendToVideoEditor(record: GalleryItem): Promise<void> {
  if (record.setKind !== 'video_set') return;
  try {
    await loadSet(record, true);
    const members = (record.setImages ?? []).filter(
      (m) => m.mediaType === 'video' || m.mediaType === 'audio',
    );
    const added: VideoPageTask[] = await Promise.all(
      members.map(async (m, i) => {
        const url = m.url || (await m.getUrl?.().catch(() => '')) || '';
        return {
          id: `${Date.now()}-${i}`,
          label: m.name.replace(/\.[^.]+$/, '') || '视频片段',
          status: '已导入（来自视频套装）',
          outputKind: 'manual_editor' as const,
          ...(m.mediaType === 'video'
            ? { videoUrl: url, localPath: m.path }
            : { audioUrl: url, audioLocalPath: m.path }),
        };
      }),
    );
    if (added.length > 0) {
      setPv((s) => ({ tasks: [...added, ...s.tasks] }));
      notify('success', `已从视频套装添加 ${added.length} 个文件`);
    }
  } catch {
    // a card that cannot be loaded is left alone
  }
}

// ---------- composition ----------

/** A native command inside the host; outside it only the final composition, posted to the service. */
export async function invokeVideoCommand(command: string, args: { req: any }): Promise<any> {
  if (isDesktopShell()) {
    if (command === 'compose_final_video') return composeFinalVideo(args);
    throw new Error(`未知的视频命令: ${command}`);
  }
  if (command !== 'compose_final_video')
    throw new Error('该操作需要桌面客户端；网页版仅提供完整视频合成的服务端兜底');
  try {
    const { data } = await http.post('/media/compose-final-video', args.req);
    return data;
  } catch (e) {
    const r = (e as { response?: { status?: number; data?: any } }).response;
    if (!r) throw e;
    throw new Error(r.data?.detail || r.data?.message || `网页端 ffmpeg 合成失败：HTTP ${r.status}`);
  }
}

export async function invokeDesktopCommand(command: 'get_ffmpeg_path' | 'set_ffmpeg_path', path = '') {
  if (!isDesktopShell()) throw new Error('该操作需要桌面客户端；浏览器预览无法设置 ffmpeg');
  return command === 'get_ffmpeg_path' ? getFfmpegPath() : setFfmpegPath({ path });
}

const physical = (path: string) => (isDesktopShell() ? path : toPhysicalPath(path));

/** A composition failure in words: a system error number left in a message is not shown raw. */
function composeFailureText(e: unknown): string {
  const m = messageOf(e, '完整视频合成失败');
  const os = /\(os error (\d+)\)/.exec(m);
  return os ? `完整视频合成失败：系统错误（错误码 ${os[1]}），请检查磁盘空间与文件夹权限后重试` : m;
}

export async function handleAssemble(): Promise<void> {
  if (pv().assembling) return notify('warning', '完整视频正在合成中，请等待当前合成完成后再试');
  const root = rootOf();
  if (!root) return notify('error', '当前项目未选择本地目录，无法合成完整视频');
  const shots = composableShots(activeSetShots());
  if (shots.length === 0) return notify('warning', '请先勾选当前分镜表中至少一个已生成视频的分镜');
  // Claimed before anything is awaited: a press that comes meanwhile finds the composition running.
  setPv({ assembling: true, assembleProgress: { done: 0, total: shots.length } });
  let stop: (() => Promise<void>) | null = null;
  try {
    const s = pv();
    const direction = activeDirectionOf(s);
    const manifest = shots[0].videoSetGroupId ? await readVideoSet(root, shots[0].videoSetGroupId) : null;
    const name = filmRequestName(
      manifest,
      direction?.label || activeSetKey(s.cloneShots, s.directions, s.activeSetId),
    );
    const req: any = buildComposeRequest(
      root,
      shots,
      direction,
      name,
      setAudioFiles(manifest, (file) => massPath(file)),
    );
    if (!isDesktopShell()) {
      req.shots = req.shots.map((x: any) => ({
        ...x,
        video_path: physical(x.video_path),
        ...(x.narration_path ? { narration_path: physical(x.narration_path) } : {}),
      }));
      if (req.global_narration_path) req.global_narration_path = physical(req.global_narration_path);
      if (req.background_music_path) req.background_music_path = physical(req.background_music_path);
      req.output_category = toPhysicalPath(FILM_CATEGORY);
    }
    if (isDesktopShell()) {
      stop = await listen<{ done?: number; total?: number }>(COMPOSE_PROGRESS_EVENT, (e) => {
        const done = Number(e.payload?.done);
        if (Number.isFinite(done))
          setPv({ assembleProgress: { done, total: Number(e.payload?.total) || shots.length } });
      }).catch(() => null);
    }
    const result = await invokeVideoCommand('compose_final_video', { req });
    const written = lastPart(result.output_path);
    const url = isDesktopShell()
      ? await getLocalFileUrl(result.output_path)
      : await getDisplayUrl({
          rootPath: root,
          tab: 'gallery',
          category: VIDEO_GALLERY_DIR,
          fileName: written,
        });
    const label = audioLabelOf(result);
    if (manifest)
      await recordStatus(root, manifest.groupId, undefined, 'finalVideo', 'success', {
        fileName: written,
        category: VIDEO_GALLERY_DIR,
      });
    const entry: VideoPageTask = {
      id: Date.now(),
      label: `完整成片（${result.input_count}镜头｜${label}）`,
      status: `合成完成（${result.mode}，已保存本地）`,
      videoUrl: url,
      localPath: result.output_path,
      directionId: direction?.id,
      outputKind: 'final_work',
    };
    setPv((st) => ({ tasks: [entry, ...st.tasks] }));
    bumpGallery();
    notify('success', `完整视频合成完成：${label}`);
  } catch (e) {
    notify('error', composeFailureText(e));
  } finally {
    await stop?.().catch(() => undefined);
    setPv({ assembling: false, assembleProgress: null });
  }
}

// ---------- reset ----------

export function handleReset(reload: () => void = () => window.location.reload()): void {
  for (const k of [PRODUCT_IMAGES_KEY, REF_IMAGES_KEY, REFERENCE_VIDEOS_KEY]) sessionStore.remove(k);
  // The global reset keeps the persisted running tasks, so every page's waiting resumes after the reload.
  pageReset({ global: true, pageKeys: [PAGE_KEY] });
  // The reload that follows restores nothing of this page, whatever the page still writes until it unloads.
  sessionStore.set(RESET_MARK_KEY, '1');
  reload();
}

export { HINT_KEY };
