// The product fusion page's state without its view: the result list (kept under
// "amq_product_fusion_tasks"), the runs whose tasks are still out (kept apart, so a reload's reset never
// drops paid work: their results are finished into their set manifests), the set manifest of a batch, the
// saving of one result and the reading back of a saved set.
import { downloadImageWithDisplayUrl, resolveProjectFileLocation, saveImage } from '@media/fileSystem';
import {
  createKeyedSerialQueue,
  isSetManifestName,
  readManifestFile,
  setManifestFileName,
  upsertSetManifest,
  type SetManifest,
  type SetSlot,
} from '@media/galleryNaming';
import { localStore } from '@core/session/storage';
import { listGalleryFiles } from '@core/shop/projectFs';
import { createTaskListStore, galleryEntryId } from '@kit/taskList';
import { defaultControlsForMode, mergeControls, type FusionControls } from './fusionPrompts';
import { setGroupId } from '@core/shop/fileNames';

export const FUSION_TASKS_KEY = 'amq_product_fusion_tasks';
/** The unfinished runs; outside the page reset's keys on purpose. */
export const FUSION_RUNS_KEY = 'amq_product_fusion_runs';
export const FUSION_FOLDER = 'rongru-beijing';
export const FUSION_CATEGORY = 'gallery/' + FUSION_FOLDER;
export const FUSION_ROUTE = '/ecommerce/change-bg';
export const FUSION_TASK_TYPE = 'product_fusion';
export const SUBMIT_TASK_TYPE = 'main_poster';
export const FALLBACK_ROOT = '~/AmbermoorTower/assets/works';
export const STAGING_KEY = 'ecommerce-fusion';
export const SESSION_TASKS_KEY = 'productFusion:tasks';
export const SESSION_PARAMS_KEY = 'productFusion:params';
export const SESSION_PRODUCTS_KEY = 'productFusion:productImages';
export const SESSION_BACKGROUNDS_KEY = 'productFusion:backgroundImages';
export const LEGACY_MEMORY_KEY = 'pm_change-bg';

export interface FusionVersion {
  url: string;
  localPath?: string;
  prompt?: string;
}

export type FusionTask = {
  positionId: string;
  positionLabel: string;
  taskId?: string | number;
  status: 'queued' | 'running' | 'success' | 'failed';
  versions: FusionVersion[];
  currentVersion: number;
  prompt: string;
  error?: string;
  groupId?: string;
  setTitle?: string;
};

const isBlob = (u: unknown) => typeof u === 'string' && u.startsWith('blob:');

/** The stored form: a version's address is emptied when it has a saved file or lives only in memory. */
export function storedFusionTasks(tasks: FusionTask[]): FusionTask[] {
  return tasks.map((t) => ({
    ...t,
    versions: (t.versions ?? []).map((v) => (v.localPath || isBlob(v.url) ? { ...v, url: '' } : v)),
  }));
}

export const useFusionStore = createTaskListStore<FusionTask>({
  storageKey: FUSION_TASKS_KEY,
  idOf: (t) => t.positionId,
  stored: storedFusionTasks,
});

export const fusionGroupId = (now = Date.now()) => setGroupId('fusion', now);
export const galleryPositionId = galleryEntryId;

export const currentVersionOf = (t: FusionTask): FusionVersion | undefined =>
  t.versions[Math.min(Math.max(t.currentVersion, 0), t.versions.length - 1)];

// Runs.
export interface RunPosition {
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  taskId?: string | number;
  prompt: string;
}

/** What a generation needs to finish its results and its manifest, kept until every position has ended. */
export interface FusionRun {
  groupId: string;
  setTitle: string;
  saveRoot: string;
  storeName: string;
  header: Partial<SetManifest>;
  aspectRatio: string;
  resolution: string;
  model: string;
  mode: string;
  positions: RunPosition[];
}

export function readRuns(): FusionRun[] {
  const v = localStore.getJson(FUSION_RUNS_KEY);
  return Array.isArray(v) ? (v.filter((r) => r && typeof r === 'object' && r.groupId) as FusionRun[]) : [];
}

function writeRuns(runs: FusionRun[]): void {
  if (runs.length === 0) localStore.remove(FUSION_RUNS_KEY);
  else localStore.set(FUSION_RUNS_KEY, JSON.stringify(runs));
}

export function saveRun(run: FusionRun): void {
  writeRuns([...readRuns().filter((r) => r.groupId !== run.groupId), run]);
}

export function findRun(groupId: string | undefined): FusionRun | undefined {
  return groupId ? readRuns().find((r) => r.groupId === groupId) : undefined;
}

/** Changes a position of a run (a new task id when it is generated again). */
export function updateRunPosition(groupId: string, positionId: string, patch: Partial<RunPosition>): void {
  const runs = readRuns();
  const run = runs.find((r) => r.groupId === groupId);
  if (!run) return;
  const at = run.positions.findIndex((p) => p.positionId === positionId);
  if (at < 0)
    run.positions.push({ positionId, positionLabel: positionId, imageSeq: 0, prompt: '', ...patch });
  else run.positions[at] = { ...run.positions[at], ...patch };
  writeRuns(runs);
}

/** A position whose task has ended leaves its run; a run without positions is forgotten. */
export function endRunPosition(groupId: string | undefined, positionId: string): void {
  if (!groupId) return;
  const runs = readRuns()
    .map((r) =>
      r.groupId === groupId ? { ...r, positions: r.positions.filter((p) => p.positionId !== positionId) } : r,
    )
    .filter((r) => r.positions.length > 0);
  writeRuns(runs);
}

// Manifest.
export interface HeaderInput {
  groupId: string;
  title: string;
  storeName: string;
  mode: string;
  sceneTheme: string;
  quantity: string;
  aspectRatio: string;
  resolution: string;
  model: string;
  productImageCount: number;
  backgroundImageCount: number;
  fusionControls: FusionControls;
  slots: SetSlot[];
  now?: Date;
}

export function buildManifestHeader(h: HeaderInput): Partial<SetManifest> {
  return {
    groupId: h.groupId,
    createdAt: (h.now ?? new Date()).toISOString(),
    title: h.title,
    storeName: h.storeName,
    mode: h.mode,
    ...(h.mode === 'pure_ai' ? { sceneTheme: h.sceneTheme, quantity: h.quantity } : {}),
    aspectRatio: h.aspectRatio,
    resolution: h.resolution,
    selectedDrawingModel: h.model,
    taskType: FUSION_TASK_TYPE,
    productImageCount: h.productImageCount,
    backgroundImageCount: h.backgroundImageCount,
    fusionControls: h.fusionControls,
    images: h.slots,
  };
}

/** Manifest writes of this page: one queue per manifest, in the order the results arrive. */
const manifestQueue = createKeyedSerialQueue();

export const fileNameOf = (path: string) =>
  String(path ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .pop() ?? '';

/**
 * Puts a position into its set's manifest: over the run's header and starting slots, or, for a set that
 * no run of this page life knows (one loaded from the history), over the manifest's own header.
 */
export function registerSlot(
  rootPath: string,
  groupId: string,
  header: Partial<SetManifest> | undefined,
  slot?: SetSlot,
): Promise<SetManifest> {
  return manifestQueue(groupId, async () => {
    const own = header ??
      ((await readManifestFile(
        rootPath,
        FUSION_CATEGORY,
        setManifestFileName(groupId),
      )) as Partial<SetManifest> | null) ?? { groupId };
    return upsertSetManifest({
      rootPath,
      galleryDir: FUSION_FOLDER,
      groupId,
      header: own,
      slot,
      taskType: FUSION_TASK_TYPE,
    });
  });
}

// One result.
export interface ResultPicture {
  /** The address shown until the saved file takes over (a blob address when the bytes were read). */
  displayUrl: string;
  /** The result's own address (never a blob address). */
  url: string;
  bytes?: Uint8Array;
}

function dataUrlBytes(dataUrl: string): Uint8Array {
  const bin = atob(dataUrl.slice(dataUrl.indexOf(',') + 1));
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/** The bytes of a result: an http(s) address downloaded, a data URL decoded; a failed download keeps the address. */
export async function readResultPicture(url: string): Promise<ResultPicture> {
  if (url.startsWith('data:')) return { displayUrl: url, url, bytes: dataUrlBytes(url) };
  if (/^https?:\/\//i.test(url)) {
    try {
      const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
      return { displayUrl, url, bytes: imageData };
    } catch (e) {
      console.warn('[融合] 结果图下载失败:', e);
    }
  }
  return { displayUrl: url, url };
}

export interface SaveFusionInput {
  rootPath: string;
  picture: ResultPicture;
  storeName?: string;
  prompt: string;
  model: string;
  mode: string;
  aspectRatio: string;
  resolution: string;
  /** Told the shop path just before the bytes are written (the task ledger's check after a reload). */
  onTarget?: (path: string) => void;
}

/** Saves one result with its metadata; the saved path, or '' when it could not be saved. */
export async function saveFusionPicture(input: SaveFusionInput): Promise<string> {
  try {
    return await saveImage({
      rootPath: input.rootPath || FALLBACK_ROOT,
      route: FUSION_ROUTE,
      ...(input.picture.bytes ? { imageData: input.picture.bytes } : { imageUrl: input.picture.url }),
      storeName: input.storeName,
      metadata: {
        prompt: input.prompt,
        model: input.model,
        mode: input.mode,
        aspect_ratio: input.aspectRatio,
        resolution: input.resolution,
        taskType: FUSION_TASK_TYPE,
      },
      ...(input.onTarget ? { onTarget: input.onTarget } : {}),
    });
  } catch (e) {
    console.warn('[融合] 自动保存失败:', e);
    return '';
  }
}

// History.
export interface HistoryEntry {
  fileName: string;
  groupId: string;
  title: string;
  createdAt: string;
  count: number;
}

/** The folder's set manifests, newest first. */
export async function listHistory(rootPath: string): Promise<HistoryEntry[]> {
  const entries = await listGalleryFiles(rootPath, FUSION_FOLDER);
  const out: HistoryEntry[] = [];
  for (const entry of entries) {
    if (entry.is_dir || !isSetManifestName(entry.name)) continue;
    const m = await readManifestFile(rootPath, FUSION_CATEGORY, entry.name);
    if (!m) continue;
    const images = Array.isArray(m.images) ? (m.images as SetSlot[]) : [];
    out.push({
      fileName: entry.name,
      groupId: String(m.groupId ?? ''),
      title: typeof m.title === 'string' && m.title ? m.title : '(无标题)',
      createdAt: String(m.createdAt ?? ''),
      count: images.filter((s) => s && s.fileName).length,
    });
  }
  return out.sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

const slashes = (p: string) => p.replace(/\\/g, '/');

/**
 * The saved file of a slot: its `fileName` taken as a base name inside the page's gallery folder; a
 * `localPath` read from the manifest only when it names that very file. A manifest is a file on disk and
 * may say anything, so no other path it names is shown or sent.
 */
export function slotFilePath(rootPath: string, slot: SetSlot): string | undefined {
  const base = fileNameOf(String(slot.fileName ?? ''));
  if (!base || base === '.' || base === '..') return undefined;
  const expected = resolveProjectFileLocation(rootPath, { path: `${FUSION_CATEGORY}/${base}` });
  const given = typeof slot.localPath === 'string' ? slashes(slot.localPath) : '';
  return given && given === expected ? given : expected;
}

export interface LoadedSet {
  tasks: FusionTask[];
  mode?: string;
  sceneTheme?: string;
  quantity?: string;
  aspectRatio?: string;
  resolution?: string;
  controls: FusionControls;
}

/** A saved set read back into the result list and the page's settings. */
export async function loadHistorySet(rootPath: string, fileName: string): Promise<LoadedSet> {
  const m = await readManifestFile(rootPath, FUSION_CATEGORY, fileNameOf(fileName));
  if (!m) throw new Error('套图文件无法读取');
  const groupId = String(m.groupId ?? '');
  const slots = Array.isArray(m.images) ? (m.images as SetSlot[]) : [];
  const tasks: FusionTask[] = slots
    .filter((s) => s && s.positionId)
    .map((s) => {
      const path = slotFilePath(rootPath, s);
      const status = s.status === 'success' ? 'success' : s.status === 'failed' ? 'failed' : 'queued';
      return {
        positionId: String(s.positionId),
        positionLabel: String(s.positionLabel || s.positionId),
        taskId: s.taskId,
        status,
        versions: path ? [{ url: '', localPath: path, prompt: s.prompt }] : [],
        currentVersion: 0,
        prompt: String(s.prompt ?? ''),
        error: s.error,
        groupId,
        setTitle: typeof m.title === 'string' ? m.title : undefined,
      };
    });
  const mode = typeof m.mode === 'string' ? m.mode : undefined;
  return {
    tasks,
    mode,
    sceneTheme: typeof m.sceneTheme === 'string' ? m.sceneTheme : undefined,
    quantity: typeof m.quantity === 'string' ? m.quantity : undefined,
    aspectRatio: typeof m.aspectRatio === 'string' ? m.aspectRatio : undefined,
    resolution: typeof m.resolution === 'string' ? m.resolution : undefined,
    controls: mergeControls(defaultControlsForMode(mode ?? 'reuse'), m.fusionControls),
  };
}

export { setManifestFileName };
