// The set engine behind every set page: one drawing task per position, all submitted together and waited
// for together, each result saved into the page's gallery folder as it arrives and registered in the set's
// manifest; resuming after a remount or a reload, regenerating one position in place, registering an
// inpainted picture, saving a set again and removing a slot. A page gives its differences as a profile
// (constants, the submission of one position, naming, metadata, policies); the engine holds the current
// set ("board") that the page shows.
//
// Rules that hold for every page:
// - every write of a set file goes through the one set-file writer of the media library (one queue per
//   file, merged onto the file's header); a result's picture is saved and its slot marked "success" with
//   its file name in one step of that queue;
// - task ids are held and compared as decimal text;
// - every submission records its save plan in the task ledger (kind "set-slot": set, slot, folder, naming,
//   metadata) and the engine claims its save for the life of the document, so the runtime never saves it
//   elsewhere while the engine can; each result is saved through the ledger's gate, exactly once, by the
//   engine or, once the claims are gone (a reload), by the runtime's "set-slot" saver into the same slot;
//   the unfinished positions of every run are kept under a local key that the reload reset leaves alone,
//   and are finished (or found saved) into their set after a reload;
// - a run started later makes an earlier one stop changing the list, but the earlier run still saves what
//   it was paid for into its own set;
// - Base64 results are saved and shown from a blob address; no data address is kept in the list.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { pollTask, type PollOptions, type PollResult } from '@core/tasks/pollTask';
import {
  createSaveClaims,
  findLedgerTask,
  markTaskSaved,
  saveTaskOnce,
  type SavePlan,
} from '@core/tasks/taskLedger';
import { showToast } from '@core/tasks/taskToast';
import { useStore } from '@core/session/store';
import { localStore } from '@core/session/storage';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { deleteFile, fileExists, listGalleryFiles, readFile } from '@core/shop/projectFs';
import { downloadFile, emitGalleryUpdated, saveImage, type PngMetadata } from '@media/fileSystem';
import {
  buildSetImageFileName,
  buildSetTitleBase,
  compareSlots,
  detectImageExt,
  formatSeqNo,
  nextSetSequence,
  readManifestFile,
  setManifestFileName,
  updateSetFile,
  upsertInStep,
  upsertSetManifest,
  withSetFile,
  type SetFileStep,
  type SetFileTarget,
  type SetManifest,
  type SetSlot,
  type SetTitleParts,
} from '@media/galleryNaming';
import type { LayoutAssignment } from './setLayoutPlan';

// ---------- records ----------

export type PositionStatus = 'idle' | 'queued' | 'running' | 'success' | 'failed' | 'unconfirmed';

export interface ResultVersion {
  /** Display address; empty once the file is saved locally (it is rebuilt from `localPath`). */
  url: string;
  localPath?: string;
  /** The service's result address when the file was not saved. */
  originUrl?: string;
  createdAt: string;
  prompt: string;
  fileName?: string;
}

export interface SetPositionTask {
  positionId: string;
  positionLabel: string;
  /** Decimal text; empty when the submission failed. */
  taskId: string;
  status: PositionStatus;
  versions: ResultVersion[];
  currentVersion: number;
  prompt: string;
  layout?: LayoutAssignment;
  error?: string;
  regenerating?: boolean;
  /** Placeholder id of a submission whose reply was lost (status "unconfirmed"). */
  tempId?: string;
}

/** One position of a run, in set order (its sequence number is its place, from 1). */
export interface SetPosition {
  positionId: string;
  positionLabel: string;
  layout?: LayoutAssignment;
}

export interface PositionContext {
  groupId: string;
  seq: number;
  title: string;
}

/** The slice of a position's saved-image metadata that the engine fills in. */
export interface MetadataContext extends PositionContext {
  prompt: string;
  layout?: LayoutAssignment;
  regenerated: boolean;
}

export type DownloadFallback = 'remote-url' | 'base64-or-fail';
/**
 * What an inpainted picture's registration does: "delete-unregistered" deletes a new file that cannot be
 * registered; "check-folder" refuses a file saved outside the set's folder, looks for the set when none is
 * open, and never deletes.
 */
export type InpaintPolicy = 'delete-unregistered' | 'check-folder';
/**
 * "保存到作品库" of a set without slots: "register-each" registers each image as it is saved;
 * "resave-all" saves every successful image anew, then writes all slots in one cycle.
 */
export type SaveAgainPolicy = 'register-each' | 'resave-all';
/** "never": the set file never announces itself (each saved image still does). */
export type AnnouncePolicy = 'every-write' | 'run-slots' | 'never';
/**
 * Names of saved images: "set-title" names them after the set's title, label and place; "store-name" as a
 * plain save of the shop (feature label, a running number and the shop name).
 */
export type NamingPolicy = 'set-title' | 'store-name';

/**
 * A regeneration where the set file is missing: "refuse" fails it (a set's pictures are only ever
 * replaced in place); "save-only" saves the picture as a run does and writes no set file; "new-set" saves
 * it under the shown set's group id (a new one when there is none) and writes that set file with the
 * request's header. The last two save where the page's runs save and show an unsaved result.
 */
export type RegeneratePolicy = 'refuse' | 'save-only' | 'new-set';

export interface SetEngineProfile {
  /** Key of the page's unfinished sets ("amq_open_sets:" + it). */
  pageKey: string;
  route: string;
  galleryDir: string;
  /** Task-type stamp of the manifest. */
  taskType: string;
  finalizedEvent: string;
  fallbackRoot: string;
  groupPrefix: string;
  /** Log tags: general, run, save and inpaint. */
  logTag: string;
  runLogTag?: string;
  saveLogTag?: string;
  inpaintLogTag?: string;
  /** When the manifest announces itself to the gallery panels. */
  announce?: AnnouncePolicy;
  /** What a run does when the download of an http(s) result fails. */
  downloadFallback?: DownloadFallback;
  inpaintPolicy?: InpaintPolicy;
  saveAgainPolicy?: SaveAgainPolicy;
  /** Slot order of the manifest. */
  compareSlots?: (a: SetSlot, b: SetSlot) => number;
  /** A set image's file name. */
  fileName?: (title: string, label: string, seq: number, ext: string) => string;
  naming?: NamingPolicy;
  /** Waits of runs and resumes. */
  pollOptions?: PollOptions;
  /** Waits of regenerations. */
  regeneratePollOptions?: PollOptions;
  /** Pause between two looks for a lost receipt, and how long to look. */
  reconcileIntervalMs?: number;
  reconcileLimitMs?: number;
  /** Writes the board wherever the page keeps it (session storage), at every change. */
  persist?: (state: BoardState) => void;
  /** Errors of the service (the insufficient-points dialog). */
  onServiceError?: (message: string) => void;
  /**
   * The saved-image metadata of a position that a loaded set still waits for, when this document did not
   * start its run (default: prompt, position, set and sequence fields with the task-type stamp).
   */
  slotMetadata?: (manifest: SetManifest, slot: SetSlot) => PngMetadata;
  /** A refused submission shows the service's text (default: "提交失败"). */
  submitErrorMessage?: boolean;
  /** The notice after a run's submissions, by the number accepted. */
  submittedText?: (accepted: number) => string;
  /** The error of a result whose download failed without Base64 data ("base64-or-fail"). */
  downloadFailedText?: string;
  /** What a regeneration does where the shown set has no set file, or no slot for the position. */
  regenerateWithoutSet?: RegeneratePolicy;
}

export interface SetRunRequest {
  rootPath?: string;
  storeName?: string;
  positions: SetPosition[];
  titleParts: SetTitleParts;
  /** Manifest header fields of the page (`groupId`, `createdAt`, `title` are the engine's). */
  header: Record<string, unknown>;
  /** The submission of one position (prompt, images, size, extra); may throw to refuse it. */
  submission: (position: SetPosition, ctx: PositionContext) => Promise<SubmitTaskInput> | SubmitTaskInput;
  /** A guard over every submission before any goes out: a text refuses the whole run. */
  guard?: (inputs: SubmitTaskInput[]) => string | undefined;
  metadata: (position: SetPosition, ctx: MetadataContext) => PngMetadata;
}

// ---------- the board: the set the page shows ----------

export interface BoardState {
  tasks: SetPositionTask[];
  groupId: string | null;
  /** The set title of the shown set, when the engine knows it (a run's, a loaded set's). */
  title?: string;
  generating: boolean;
  saving: boolean;
}

export interface SetBoard {
  get(): BoardState;
  set(patch: Partial<BoardState>): void;
  update(fn: (tasks: SetPositionTask[]) => SetPositionTask[]): void;
  subscribe(listener: () => void): () => void;
}

function createBoard(persist?: (state: BoardState) => void): SetBoard {
  let state: BoardState = { tasks: [], groupId: null, generating: false, saving: false };
  const listeners = new Set<() => void>();
  const emit = (tasksChanged: boolean) => {
    if (tasksChanged && persist) {
      try {
        persist(state);
      } catch {
        // storage errors are ignored
      }
    }
    for (const l of [...listeners]) l();
  };
  return {
    get: () => state,
    set(patch) {
      state = { ...state, ...patch };
      emit('tasks' in patch || 'groupId' in patch || 'title' in patch);
    },
    update(fn) {
      state = { ...state, tasks: fn(state.tasks) };
      emit(true);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

// ---------- helpers ----------

const idText = (id: unknown): string =>
  id === undefined || id === null ? '' : typeof id === 'number' ? String(id) : String(id).trim();

const base36 = (n: number) =>
  Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('');

export function makeGroupId(prefix: string, now = Date.now()): string {
  return `${prefix}-${now}-${base36(6)}`;
}

/** Group ids as they reach the page from outside (an address): letters, digits, "-" and "_" only. */
export const isSafeGroupId = (id: unknown): id is string =>
  typeof id === 'string' && /^[A-Za-z0-9_-]{1,120}$/.test(id);

/** The part of a file name after its last slash or backslash. */
export const baseName = (name: unknown): string =>
  String(name ?? '')
    .split(/[\\/]/)
    .pop() ?? '';

const isHttp = (url: string) => /^https?:\/\//i.test(url);

const errorText = (e: unknown, fallback: string): string => {
  const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
  if (typeof detail === 'string' && detail) return detail;
  if (e instanceof Error && e.message) return e.message;
  if (typeof e === 'string' && e) return e;
  return fallback;
};

function base64Bytes(text: string): Uint8Array {
  const b64 = text.startsWith('data:') ? text.slice(text.indexOf(',') + 1) : text;
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

const blobUrlOf = (bytes: Uint8Array) => {
  try {
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
  } catch {
    return '';
  }
};

/** The first result of a wait: an image address, else the first Base64 text as a PNG data address. */
export function firstResult(result: PollResult): { url?: string; base64?: string } {
  const url = result.imageUrls?.find((u) => typeof u === 'string' && u !== '');
  const b64 = result.base64Data?.find((b) => typeof b === 'string' && b !== '');
  const base64 = b64 ? (b64.startsWith('data:') ? b64 : `data:image/png;base64,${b64}`) : undefined;
  return { url, base64 };
}

/** What a finished result is saved from and shown as. */
interface Fetched {
  bytes?: Uint8Array;
  /** Passed to saveImage when there are no bytes. */
  url?: string;
  display: string;
  remote?: string;
}

// ---------- unfinished sets, kept across reloads ----------

export interface OpenPosition {
  positionId: string;
  positionLabel: string;
  taskId: string;
  seq: number;
  prompt: string;
  layout?: LayoutAssignment;
  metadata: PngMetadata;
  /** The file already saved for it (its slot may still be unregistered). */
  savedFile?: string;
}

export interface OpenSet {
  groupId: string;
  rootPath: string;
  storeName: string;
  title: string;
  header: Record<string, unknown>;
  startedAt: string;
  positions: OpenPosition[];
}

export const OPEN_SETS_PREFIX = 'amq_open_sets:';

/** An unfinished set of an earlier document that this engine finishes in the background. */
export interface BackgroundSet {
  groupId: string;
  title: string;
  /** Positions still waited for when the set was taken up. */
  total: number;
  /** Of those, the ones whose outcome is in the set file now. */
  done: number;
}

export interface BackgroundSets {
  get(): BackgroundSet[];
  subscribe(listener: () => void): () => void;
}

// ---------- the engine ----------

export interface RegenerateRequest {
  rootPath?: string;
  storeName?: string;
  positionId: string;
  /** The position in set order, with its layout (planned by the page when the task has none). */
  position: SetPosition;
  titleParts: SetTitleParts;
  submission: (position: SetPosition, ctx: PositionContext) => Promise<SubmitTaskInput> | SubmitTaskInput;
  metadata: (position: SetPosition, ctx: MetadataContext) => PngMetadata;
  /** The group id of the run the position came from, when it is still known. */
  runGroupId?: string | null;
  /** Header fields of a set file that the regeneration starts ("new-set"). */
  header?: Record<string, unknown>;
}

export interface InpaintSaved {
  savedPath: string;
  fileName: string;
  /** The category path the dialog saved into (for the deletion). */
  saveFolder?: string;
  sourcePath?: string;
  auto?: boolean;
}

export interface SaveAgainRequest {
  rootPath?: string;
  storeName?: string;
  titleParts: SetTitleParts;
  header: Record<string, unknown>;
  metadata: (task: SetPositionTask, ctx: MetadataContext) => PngMetadata;
}

export interface SetEngine {
  readonly profile: SetEngineProfile;
  readonly board: SetBoard;
  /** The unfinished sets of earlier documents being finished (after a reload), for the page's notice. */
  readonly background: BackgroundSets;
  readonly categoryPath: string;
  newGroupId(): string;
  generate(run: SetRunRequest): Promise<void>;
  regenerate(req: RegenerateRequest): Promise<void>;
  registerInpaint(positionId: string, saved: InpaintSaved, rootPath?: string): Promise<void>;
  saveToWorks(req: SaveAgainRequest): Promise<void>;
  removeSlot(rootPath: string, groupId: string, positionId: string): Promise<void>;
  /** Waits once for each queued or running task of the list that nobody waits for yet. */
  resume(tasks: readonly SetPositionTask[], rootPath?: string): void;
  /** Finishes the unfinished sets of earlier documents (after a reload) into their manifests. */
  resumeOpenSets(): void;
  updateManifest(
    rootPath: string,
    groupId: string,
    header: Partial<SetManifest>,
    slot?: SetSlot,
  ): Promise<SetManifest>;
  readManifest(rootPath: string, groupId: string): Promise<SetManifest | null>;
  isHandled(taskId: unknown): boolean;
  /** Ends this engine's work: no further saves, writes or board changes (a document being left). */
  dispose(): void;
}

export function createSetEngine(profile: SetEngineProfile): SetEngine {
  const board = createBoard(profile.persist);
  const categoryPath = `gallery/${profile.galleryDir}`;
  const handled = new Set<string>();
  /** The results a wait of this engine finished, by task id (for a board that shows them later). */
  const finished = new Map<string, { groupId: string; apply: (t: SetPositionTask) => SetPositionTask }>();
  const resumed = new Set<string>();
  /** Placeholder ids of lost receipts that a run of this document is looking up. */
  const reconciling = new Set<string>();
  /** Placeholder ids of restored positions already being looked up. */
  const restoredTemp = new Set<string>();
  const tag = profile.logTag;
  const runTag = profile.runLogTag ?? tag;
  const saveTag = profile.saveLogTag ?? tag;
  const inpaintTag = profile.inpaintLogTag ?? tag;
  const pollOptions: PollOptions = profile.pollOptions ?? {
    timeoutMs: 300000,
    intervalMs: 2500,
    preferWebSocket: false,
  };
  const regenPoll: PollOptions = profile.regeneratePollOptions ?? {
    timeoutMs: 300000,
    intervalMs: 2500,
    preferWebSocket: true,
  };
  const fileNameOf = profile.fileName ?? buildSetImageFileName;
  const compare = profile.compareSlots ?? compareSlots;
  const announceEvery = (profile.announce ?? 'every-write') === 'every-write';
  const announceRunSlots = profile.announce === 'run-slots';
  /** The name fields of a save: the set's naming, or none for a plain save under the shop's name. */
  const nameFields = (o: { groupId: string; seq: number; label: string; fileName: string }) =>
    profile.naming === 'store-name'
      ? {}
      : { uniqueGroupPrefix: o.groupId, pageIndex: o.seq, pageLabel: o.label, fileName: o.fileName };
  const openKey = OPEN_SETS_PREFIX + profile.pageKey;
  let runCounter = 0;
  let lastRunGroupId: string | null = null;
  let disposed = false;
  let openSetsResumed = false;
  let submitting = false;
  /** The engine's claims on its tasks' saves (they end with the document, or with `dispose`). */
  const claims = createSaveClaims();

  let backgroundList: BackgroundSet[] = [];
  const backgroundListeners = new Set<() => void>();
  const setBackground = (fn: (list: BackgroundSet[]) => BackgroundSet[]) => {
    backgroundList = fn(backgroundList).filter((b) => b.done < b.total);
    for (const l of [...backgroundListeners]) l();
  };
  const background: BackgroundSets = {
    get: () => backgroundList,
    subscribe(listener) {
      backgroundListeners.add(listener);
      return () => backgroundListeners.delete(listener);
    },
  };

  const rootOf = (root?: string) => (root && root.trim() ? root : profile.fallbackRoot);

  // --- manifest ---
  const target = (rootPath: string, groupId: string, announce = announceEvery): SetFileTarget => ({
    rootPath,
    galleryDir: profile.galleryDir,
    groupId,
    taskType: profile.taskType,
    announce,
  });
  /** One slot upsert over the set file's header (a slot update passes only the fields it changes). */
  const updateManifest = (
    rootPath: string,
    groupId: string,
    header: Partial<SetManifest>,
    slot?: SetSlot,
    step?: SetFileStep,
  ) => {
    if (disposed) return Promise.reject(new Error('engine disposed'));
    const update = { ...target(rootPath, groupId), header, slot, compare };
    return step ? upsertInStep(step, update) : upsertSetManifest(update);
  };

  const readManifest = async (rootPath: string, groupId: string): Promise<SetManifest | null> => {
    const m = await readManifestFile(rootPath, categoryPath, setManifestFileName(groupId));
    return m ? ({ ...m, images: Array.isArray(m.images) ? m.images : [] } as unknown as SetManifest) : null;
  };

  const slotUpdate = async (rootPath: string, groupId: string, slot: SetSlot, step?: SetFileStep) => {
    try {
      await updateManifest(rootPath, groupId, { groupId }, slot, step);
      if (announceRunSlots) {
        // The set's own announcement: the manifest's name, after a run's slot update that succeeded.
        emitGalleryUpdated({
          rootPath,
          tab: 'gallery',
          category: profile.galleryDir,
          path: setManifestFileName(groupId),
        });
      }
      return true;
    } catch (e) {
      console.warn(`${tag} 更新套图槽位失败:`, slot.positionId, groupId, e);
      return false;
    }
  };

  // --- board ---
  /** Applies a change to a position of the board while the board shows that set. */
  const patchBoard = (groupId: string, positionId: string, fn: (t: SetPositionTask) => SetPositionTask) => {
    if (disposed || board.get().groupId !== groupId) return;
    board.update((tasks) => tasks.map((t) => (t.positionId === positionId ? fn(t) : t)));
  };

  // --- unfinished sets ---
  const readOpenSets = (): OpenSet[] => {
    const v = localStore.getJson(openKey);
    return Array.isArray(v) ? (v as OpenSet[]).filter((s) => s && isSafeGroupId(s.groupId)) : [];
  };
  const writeOpenSets = (sets: OpenSet[]) => {
    const left = sets.filter((s) => s.positions.length > 0);
    if (left.length === 0) localStore.remove(openKey);
    else localStore.setJson(openKey, left);
  };
  const addOpenSet = (set: OpenSet) => {
    if (set.positions.length === 0) return;
    writeOpenSets([...readOpenSets().filter((s) => s.groupId !== set.groupId), set]);
  };
  /** Notes the saved file of an open position at once, so a reload registers it instead of saving again. */
  const markOpenSaved = (groupId: string, taskId: string, savedFile: string) => {
    const sets = readOpenSets();
    const pos = sets.find((s) => s.groupId === groupId)?.positions.find((p) => idText(p.taskId) === taskId);
    if (!pos) return;
    pos.savedFile = savedFile;
    writeOpenSets(sets);
  };
  const addOpenPosition = (set: Omit<OpenSet, 'positions' | 'header'>, pos: OpenPosition) => {
    const sets = readOpenSets();
    const known = sets.find((s) => s.groupId === set.groupId);
    if (known) known.positions.push(pos);
    else sets.push({ ...set, header: {}, positions: [pos] });
    writeOpenSets(sets);
  };
  const closeOpenPosition = (groupId: string, taskId: string) => {
    const sets = readOpenSets();
    const set = sets.find((s) => s.groupId === groupId);
    if (!set) return;
    set.positions = set.positions.filter((p) => idText(p.taskId) !== taskId);
    writeOpenSets(sets);
  };

  // --- results ---
  /** The bytes and display address of a result, by the page's download policy. */
  async function fetchResult(result: { url?: string; base64?: string }, logText: string): Promise<Fetched> {
    const { url, base64 } = result;
    if (url && isHttp(url)) {
      try {
        const bytes = await downloadFile(url);
        return { bytes, display: blobUrlOf(bytes), remote: url };
      } catch (e) {
        if (profile.downloadFallback === 'base64-or-fail') {
          if (base64) {
            const bytes = base64Bytes(base64);
            return { bytes, display: blobUrlOf(bytes), remote: url };
          }
          throw new Error(profile.downloadFailedText ?? '图片下载失败，绘图结果代理不可达');
        }
        console.warn(logText, e);
        return { url, display: url, remote: url };
      }
    }
    const data = url ?? base64 ?? '';
    if (data.startsWith('data:')) {
      const bytes = base64Bytes(data);
      return { bytes, display: blobUrlOf(bytes) };
    }
    return { url: data, display: data, remote: data };
  }

  async function saveResult(
    rootPath: string,
    storeName: string,
    fetched: Fetched,
    fileName: string,
    ctx: PositionContext & { label: string },
    metadata: PngMetadata,
    onTarget?: (path: string) => void,
  ): Promise<string> {
    return saveImage({
      rootPath,
      ...(fetched.bytes ? { imageData: fetched.bytes } : { imageUrl: fetched.url }),
      route: profile.route,
      subDir: profile.galleryDir,
      storeName,
      ...nameFields({ groupId: ctx.groupId, seq: ctx.seq, label: ctx.label, fileName }),
      metadata,
      ...(onTarget ? { onTarget } : {}),
    });
  }

  const claim = (taskId: string) => {
    handled.add(taskId);
    resumed.add(taskId);
    // The engine saves this result itself: the runtime leaves it alone while this document lives.
    claims.claim(taskId);
  };

  /** Waits for one position of a set and saves its result; answers the page-task change. */
  async function finishPosition(
    set: { groupId: string; rootPath: string; storeName: string; title: string; startedAt: string },
    pos: OpenPosition,
    isLatest: () => boolean,
    resuming = false,
  ): Promise<void> {
    const { groupId, rootPath } = set;
    const taskId = idText(pos.taskId);
    const label = pos.positionLabel;
    // The position stays open until its outcome is in the manifest: a write cut short (a reload aborts the
    // page's host calls) is finished after the reload instead of leaving the slot queued for good.
    let recorded = false;
    const fail = async (message: string) => {
      patchBoard(groupId, pos.positionId, (t) => ({ ...t, status: 'failed', error: message }));
      recorded = await slotUpdate(rootPath, groupId, {
        positionId: pos.positionId,
        positionLabel: label,
        status: 'failed',
        error: message,
        taskId,
      });
    };
    try {
      const result = await pollTask(taskId, pollOptions);
      if (disposed) return;
      if (!result.success) {
        const message = result.error || '生成失败';
        if (/积分不足|Insufficient points/i.test(message)) profile.onServiceError?.(message);
        await fail(message);
        return;
      }
      const first = firstResult(result);
      if (!first.url && !first.base64) {
        await fail('无结果');
        return;
      }
      const fetched = await fetchResult(
        first,
        `${tag} 结果图预下载失败，不把 provider 成功任务判为生成失败:`,
      );
      if (disposed) return;
      const ext = detectImageExt(first.url ?? first.base64, fetched.bytes);
      const fileName = fileNameOf(set.title, label, pos.seq, ext);
      let savedPath = '';
      let registered = false;
      let wrote = false;
      // The picture is saved and its slot registered in one step of the set file's queue.
      const write = (onTarget?: (path: string) => void) =>
        withSetFile(target(rootPath, groupId), async (step) => {
          wrote = true;
          if (disposed) return [];
          // A resumed position whose picture reached the disk just before a reload (the set's own name, which
          // no other set uses) is registered as it is, never saved a second time.
          if (
            resuming &&
            profile.naming !== 'store-name' &&
            (await fileExists(rootPath, categoryPath, fileName).catch(() => false))
          ) {
            savedPath = `${rootPath}/${toPhysicalPath(categoryPath)}/${fileName}`;
          } else {
            try {
              savedPath = await saveResult(
                rootPath,
                set.storeName,
                fetched,
                fileName,
                { groupId, seq: pos.seq, title: set.title, label },
                pos.metadata,
                onTarget,
              );
            } catch (e) {
              console.warn(`${runTag} saveImage failed:`, e);
            }
          }
          if (disposed) return [];
          const savedName = baseName(savedPath);
          if (savedName) markOpenSaved(groupId, taskId, savedName);
          registered = await slotUpdate(
            rootPath,
            groupId,
            {
              positionId: pos.positionId,
              positionLabel: label,
              fileName: savedName,
              prompt: pos.prompt,
              taskId,
              imageSeq: pos.seq,
              setTitle: set.title,
              status: savedName ? 'success' : 'save_failed',
              error: savedName ? undefined : '图片生成成功，但保存到本地失败',
              ...(pos.layout ? { layout: pos.layout } : {}),
            },
            step,
          );
          return savedPath ? [savedPath] : [];
        });
      if (findLedgerTask(taskId)) {
        // Through the ledger's gate: a result the runtime saved already (after a reload) is taken as it is.
        const paths = await saveTaskOnce(taskId, (ctx) => write(ctx.noteTarget));
        // Marked saved without a file (only to keep other savers away): the set's picture is still owed.
        if (!wrote && paths && paths.length === 0 && !disposed) await write();
        if (!wrote && paths && paths[0] && !disposed) {
          savedPath = paths[0];
          registered = await slotUpdate(rootPath, groupId, {
            positionId: pos.positionId,
            positionLabel: label,
            fileName: baseName(savedPath),
            prompt: pos.prompt,
            taskId,
            imageSeq: pos.seq,
            setTitle: set.title,
            status: 'success',
            error: undefined,
          });
        }
      } else {
        await write();
      }
      if (disposed) return;
      const savedName = baseName(savedPath);
      // A manifest that could not take the slot leaves the saved image as a single file of the gallery;
      // the position itself succeeded.
      if (!registered) console.warn(`${tag} 图片已保存但未登记进套图:`, pos.positionId, savedPath);
      recorded = registered;
      resumed.add(taskId);
      const version: ResultVersion = {
        // A saved file is shown from its path; an unsaved Base64 result from its blob address only.
        url: savedPath ? '' : fetched.display,
        localPath: savedPath || undefined,
        originUrl: savedPath ? undefined : fetched.remote,
        createdAt: set.startedAt,
        prompt: pos.prompt,
        ...(savedName ? { fileName: savedName } : {}),
      };
      const apply = (t: SetPositionTask): SetPositionTask => ({
        ...t,
        status: 'success',
        taskId,
        versions: [version],
        currentVersion: 0,
        prompt: pos.prompt,
        error: savedPath ? undefined : '生成成功，但自动保存失败；远程链接可能不可达',
      });
      // A set loaded from a set file read before this registration still shows the position waiting.
      finished.set(taskId, { groupId, apply });
      if (!isLatest()) return;
      patchBoard(groupId, pos.positionId, apply);
    } catch (e) {
      if (disposed) return;
      const message = errorText(e, '生成失败');
      if (/积分不足|Insufficient points/i.test(message)) profile.onServiceError?.(message);
      await fail(message);
    } finally {
      if (!disposed && recorded) closeOpenPosition(groupId, taskId);
    }
  }

  /** Looks for the fate of lost receipts in the running-task store until each is known or time is up. */
  async function reconcile(
    set: { groupId: string; rootPath: string; storeName: string; title: string; startedAt: string },
    waiting: Array<{ tempId: string; pos: Omit<OpenPosition, 'taskId'> }>,
    isLatest: () => boolean,
  ): Promise<void> {
    const interval = profile.reconcileIntervalMs ?? 4000;
    const limit = profile.reconcileLimitMs ?? 360000;
    const start = Date.now();
    showToast('info', `有 ${waiting.length} 张的提交回执未收到，正在与后端核对，完成后会自动显示`);
    const open = new Map(waiting.map((w) => [w.tempId, w]));
    for (const w of waiting) reconciling.add(w.tempId);
    const finishing: Promise<void>[] = [];
    while (open.size > 0 && !disposed && Date.now() - start < limit) {
      await new Promise((r) => setTimeout(r, interval));
      const running = useStore.getState().runningTasks;
      for (const [tempId, w] of [...open]) {
        const adopted = running.find(
          (t) => t.reconciledFrom === tempId && typeof t.id === 'number' && Number.isFinite(t.id),
        );
        const lost = running.find((t) => String(t.id) === tempId && t.status === 'failed');
        if (adopted) {
          open.delete(tempId);
          const taskId = idText(adopted.id);
          claim(taskId);
          patchBoard(set.groupId, w.pos.positionId, (t) => ({
            ...t,
            status: 'running',
            taskId,
            tempId: undefined,
            error: undefined,
          }));
          const pos: OpenPosition = { ...w.pos, taskId };
          addOpenPosition(set, pos);
          finishing.push(finishPosition(set, pos, isLatest).finally(() => handled.delete(taskId)));
        } else if (lost || !running.some((t) => String(t.id) === tempId || t.reconciledFrom === tempId)) {
          open.delete(tempId);
          const message = (lost?.errorMessage as string) || '提交未成功';
          patchBoard(set.groupId, w.pos.positionId, (t) => ({
            ...t,
            status: 'failed',
            tempId: undefined,
            error: message,
          }));
          await slotUpdate(set.rootPath, set.groupId, {
            positionId: w.pos.positionId,
            status: 'failed',
            error: message,
          });
        }
      }
    }
    for (const w of waiting) reconciling.delete(w.tempId);
    await Promise.all(finishing);
  }

  /**
   * A restored position whose receipt was lost and that no loop of this document watches (its run's six
   * minutes are over, or its run is gone): looked up in the running-task store like a run does. Accepted, it
   * gets its task id in the set and on the board, and the resume of queued positions finishes it; refused,
   * unknown to the store, or still open when the look-up time is over, it fails so that it can be retried.
   */
  function reconcileRestored(task: SetPositionTask, rootPath?: string): void {
    const tempId = task.tempId ?? '';
    if (!tempId || reconciling.has(tempId) || restoredTemp.has(tempId)) return;
    restoredTemp.add(tempId);
    const groupId = board.get().groupId;
    const interval = profile.reconcileIntervalMs ?? 4000;
    const limit = profile.reconcileLimitMs ?? 360000;
    const start = Date.now();
    const patch = (fn: (t: SetPositionTask) => SetPositionTask) => {
      if (disposed || board.get().groupId !== groupId) return;
      board.update((list) =>
        list.map((t) => (t.positionId === task.positionId && t.tempId === tempId ? fn(t) : t)),
      );
    };
    const fail = async (message: string) => {
      patch((t) => ({ ...t, status: 'failed', tempId: undefined, error: message }));
      if (rootPath && groupId)
        await slotUpdate(rootPath, groupId, {
          positionId: task.positionId,
          status: 'failed',
          error: message,
        });
    };
    void (async () => {
      for (let first = true; !disposed; first = false) {
        if (!first) await new Promise((r) => setTimeout(r, interval));
        if (disposed) return;
        const running = useStore.getState().runningTasks;
        const adopted = running.find(
          (t) => t.reconciledFrom === tempId && typeof t.id === 'number' && Number.isFinite(t.id),
        );
        const own = running.find((t) => String(t.id) === tempId);
        if (adopted) {
          const taskId = idText(adopted.id);
          claims.claim(taskId);
          if (rootPath && groupId)
            await slotUpdate(rootPath, groupId, {
              positionId: task.positionId,
              taskId,
              status: 'queued',
              error: undefined,
            });
          patch((t) => ({ ...t, status: 'running', taskId, tempId: undefined, error: undefined }));
          return;
        }
        if (!own || own.status === 'failed') {
          await fail((own?.errorMessage as string) || '提交未成功');
          return;
        }
        if (Date.now() - start >= limit) {
          await fail('提交未确认，请重试');
          return;
        }
      }
    })();
  }

  // --- a generation run ---
  async function generate(run: SetRunRequest): Promise<void> {
    // A second press while a run's submissions go out starts nothing (it would pay for the set twice).
    if (submitting) {
      showToast('warning', '正在提交本组任务，请勿重复点击');
      return;
    }
    submitting = true;
    const submissionsDone = () => {
      submitting = false;
    };
    try {
      await generateRun(run, submissionsDone);
    } finally {
      submissionsDone();
    }
  }

  /** A run: its submissions (then `submissionsDone`), then its waits. */
  async function generateRun(run: SetRunRequest, submissionsDone: () => void): Promise<void> {
    // A run refused by its guard leaves the shown set and the running runs as they were.
    let myRun = -1;
    const isLatest = () => myRun === runCounter && !disposed;
    const groupId = makeGroupId(profile.groupPrefix);
    const rootPath = rootOf(run.rootPath);
    const storeName = run.storeName ?? '';
    const startedAt = new Date().toISOString();
    const startRun = () => {
      myRun = ++runCounter;
      lastRunGroupId = groupId;
      board.set({ groupId, tasks: [], title: undefined });
    };
    // A guarded run takes the list only once its guard lets it go.
    if (run.guard) board.set({ generating: true });
    else {
      startRun();
      board.set({ generating: true });
    }

    let title: string;
    try {
      const base = buildSetTitleBase(run.titleParts);
      title = `${base}-${formatSeqNo(await nextSetSequence(rootPath, profile.galleryDir, categoryPath, base))}`;
    } catch {
      title = buildSetTitleBase(run.titleParts) + '-001';
    }
    if (isLatest()) board.set({ title });
    const positions = run.positions.map((p, i) => ({ ...p, seq: i + 1 }));

    type Prepared = { input?: SubmitTaskInput; error?: string };
    const prepareOne = async (p: (typeof positions)[number]): Promise<Prepared> => {
      try {
        return { input: await run.submission(p, { groupId, seq: p.seq, title }) };
      } catch (e) {
        return { error: errorText(e, '提交失败') };
      }
    };
    const planOf = (i: number, input: SubmitTaskInput): SavePlan => {
      const p = positions[i];
      const metadata = run.metadata(p, {
        groupId,
        seq: p.seq,
        title,
        prompt: input.prompt ?? '',
        layout: p.layout,
        regenerated: false,
      });
      return {
        kind: 'set-slot',
        page: profile.route,
        rootPath,
        folder: profile.galleryDir,
        setId: groupId,
        slot: p.positionId,
        naming: {
          title,
          label: p.positionLabel,
          seq: p.seq,
          storeName,
          naming: profile.naming ?? 'set-title',
        },
        metadata: metadata as SavePlan['metadata'],
        owner: 'page',
        data: {
          taskType: profile.taskType,
          prompt: input.prompt ?? '',
          ...(p.layout ? { layout: p.layout } : {}),
        },
      };
    };
    const submitOne = async (
      p: Prepared,
      i: number,
    ): Promise<{ taskId: string; tempId?: string; error?: string }> => {
      if (!p.input) return { taskId: '', error: profile.submitErrorMessage ? p.error : undefined };
      try {
        const reply = await submitTask({ ...p.input, savePlan: planOf(i, p.input), claims });
        const taskId = idText(reply.taskId);
        if (taskId) claim(taskId);
        return { taskId };
      } catch (e) {
        const tempId = (e as { __amqkTempId?: unknown })?.__amqkTempId;
        if (typeof tempId === 'string' && tempId) {
          // This run looks it up: a page resuming the shown list meanwhile must not look it up a second time.
          reconciling.add(tempId);
          return { taskId: '', tempId };
        }
        const message = errorText(e, '提交失败');
        if (/积分不足|Insufficient points/i.test(message)) profile.onServiceError?.(message);
        return { taskId: '', error: profile.submitErrorMessage ? message : '提交失败' };
      }
    };
    let prepared: Prepared[];
    let submitted: Array<{ taskId: string; tempId?: string; error?: string }>;
    if (run.guard) {
      // Every submission is built first, so a guard can refuse the whole run before anything goes out.
      prepared = await Promise.all(positions.map(prepareOne));
      const refusal = run.guard(prepared.flatMap((p) => (p.input ? [p.input] : [])));
      if (refusal) {
        board.set({ generating: false });
        showToast('error', refusal);
        return;
      }
      startRun();
      board.set({ title });
      submitted = await Promise.all(prepared.map((p, i) => submitOne(p, i)));
    } else {
      // Without a guard each position goes out as soon as its own submission is built.
      const both = await Promise.all(
        positions.map(async (p, i) => {
          const prep = await prepareOne(p);
          return { prep, sub: await submitOne(prep, i) };
        }),
      );
      prepared = both.map((b) => b.prep);
      submitted = both.map((b) => b.sub);
    }
    const prompts = prepared.map((p) => p.input?.prompt ?? '');
    const metadataOf = (i: number) =>
      run.metadata(positions[i], {
        groupId,
        seq: positions[i].seq,
        title,
        prompt: prompts[i],
        layout: positions[i].layout,
        regenerated: false,
      });

    const tasks: SetPositionTask[] = positions.map((p, i) => {
      const s = submitted[i];
      return {
        positionId: p.positionId,
        positionLabel: p.positionLabel,
        taskId: s.taskId,
        status: s.taskId ? 'queued' : s.tempId ? 'unconfirmed' : 'failed',
        versions: [],
        currentVersion: 0,
        prompt: prompts[i],
        ...(p.layout ? { layout: p.layout } : {}),
        ...(s.taskId || s.tempId ? {} : { error: s.error || '提交失败' }),
        ...(s.tempId ? { tempId: s.tempId } : {}),
      };
    });
    if (isLatest()) board.set({ tasks, generating: false });
    submissionsDone();
    const accepted = submitted.filter((s) => s.taskId).length;
    showToast('info', profile.submittedText?.(accepted) ?? `已提交 ${accepted} 个位置，结果到达后自动显示`);

    const set = { groupId, rootPath, storeName, title, startedAt };
    const open: OpenPosition[] = positions.flatMap((p, i) =>
      submitted[i].taskId
        ? [
            {
              positionId: p.positionId,
              positionLabel: p.positionLabel,
              taskId: submitted[i].taskId,
              seq: p.seq,
              prompt: prompts[i],
              ...(p.layout ? { layout: p.layout } : {}),
              metadata: metadataOf(i),
            },
          ]
        : [],
    );
    addOpenSet({ ...set, header: run.header, positions: open });

    try {
      await updateManifest(rootPath, groupId, {
        ...run.header,
        groupId,
        createdAt: startedAt,
        title,
        images: positions.map((p, i) => ({
          positionId: p.positionId,
          positionLabel: p.positionLabel,
          fileName: '',
          prompt: prompts[i],
          ...(p.layout ? { layout: p.layout } : {}),
          imageSeq: p.seq,
          setTitle: title,
          taskId: submitted[i].taskId,
          status: submitted[i].taskId || submitted[i].tempId ? 'queued' : 'failed',
          ...(submitted[i].taskId || submitted[i].tempId ? {} : { error: submitted[i].error || '提交失败' }),
        })),
      });
    } catch (e) {
      console.warn(`${runTag} 初始化套图 JSON 失败:`, e);
    }

    const waits: Promise<void>[] = open.map((pos) => finishPosition(set, pos, isLatest));
    const lost = positions.flatMap((p, i) => {
      const tempId = submitted[i].tempId;
      if (!tempId) return [];
      return [
        {
          tempId,
          pos: {
            positionId: p.positionId,
            positionLabel: p.positionLabel,
            seq: p.seq,
            prompt: prompts[i],
            ...(p.layout ? { layout: p.layout } : {}),
            metadata: metadataOf(i),
          },
        },
      ];
    });
    if (lost.length > 0) waits.push(reconcile(set, lost, isLatest));
    await Promise.all(waits);
    for (const s of submitted) if (s.taskId) handled.delete(s.taskId);
    if (!disposed) window.dispatchEvent(new CustomEvent(profile.finalizedEvent, { detail: { groupId } }));
  }

  // --- regeneration of one position ---
  async function regenerate(req: RegenerateRequest): Promise<void> {
    const { positionId } = req;
    const start = new Date().toISOString();
    const policy = profile.regenerateWithoutSet ?? 'refuse';
    const inPlace = policy === 'refuse';
    const groupOfBoard = board.get().groupId;
    const setBoardTask = (fn: (t: SetPositionTask) => SetPositionTask) =>
      board.update((tasks) => tasks.map((t) => (t.positionId === positionId ? fn(t) : t)));
    setBoardTask((t) => ({ ...t, regenerating: true, status: 'running' }));
    try {
      // A page that keeps no set of its own for the position saves where its runs save (the fallback
      // root without a shop), and a position of no set at all starts one.
      const rootPath = inPlace ? (req.rootPath ?? '') : rootOf(req.rootPath);
      let groupId = req.runGroupId || groupOfBoard || '';
      if (!groupId && policy === 'new-set') {
        groupId = makeGroupId(profile.groupPrefix);
        board.set({ groupId });
      }
      const place = board.get().tasks.findIndex((t) => t.positionId === positionId) + 1 || 1;
      const provisional = { groupId, seq: place, title: '' };
      const input = await req.submission(req.position, provisional);
      const prompt = input.prompt ?? '';
      // The slot it fills, when the set file names it: the runtime saves it there should the window reload.
      const known = rootPath && groupId ? await readManifest(rootPath, groupId).catch(() => null) : null;
      const knownSlot = known?.images.find((x) => x && x.positionId === positionId);
      const knownTitle = typeof known?.title === 'string' ? known.title : '';
      const knownSeq = Number(knownSlot?.imageSeq) || 1;
      const savePlan: SavePlan | undefined =
        rootPath && knownSlot && knownTitle
          ? {
              kind: 'set-slot',
              page: profile.route,
              rootPath,
              folder: profile.galleryDir,
              setId: groupId,
              slot: positionId,
              naming: {
                title: knownTitle,
                label: req.position.positionLabel,
                seq: knownSeq,
                storeName: req.storeName ?? '',
                naming: profile.naming ?? 'set-title',
              },
              metadata: req.metadata(req.position, {
                groupId,
                seq: knownSeq,
                title: knownTitle,
                prompt,
                layout: req.position.layout,
                regenerated: true,
              }) as SavePlan['metadata'],
              owner: 'page',
              // A new picture of a filled slot: the slot's old file is no sign of it being saved.
              data: { taskType: profile.taskType, prompt, regenerated: true },
            }
          : undefined;
      const reply = await submitTask({ ...input, claims, ...(savePlan ? { savePlan } : {}) });
      const taskId = idText(reply.taskId);
      if (taskId) claim(taskId);
      const result = await pollTask(taskId, regenPoll);
      if (!result.success) throw new Error(result.error || '生成失败');
      const first = firstResult(result);
      if (!first.url && !first.base64) throw new Error('空结果');
      const fetched = await fetchResult(
        first,
        `${tag} 重绘结果图预下载失败，不把 provider 成功任务判为生成失败:`,
      );
      if (inPlace && !rootPath) throw new Error('项目目录不存在，无法原位重试');
      const manifest = rootPath && groupId ? await readManifest(rootPath, groupId).catch(() => null) : null;
      const hasSet = !!manifest && Array.isArray(manifest.images) && manifest.images.length > 0;
      if (inPlace && !hasSet) throw new Error('套图元数据不存在，无法原位重试');
      const slot = hasSet ? manifest!.images.find((s) => s && s.positionId === positionId) : undefined;
      if (inPlace && !slot) throw new Error('套图槽位不存在：' + positionId);
      const seq = Number(slot?.imageSeq) || place;
      let title =
        typeof manifest?.title === 'string' && manifest.title ? manifest.title : (board.get().title ?? '');
      if (!title) {
        const base = buildSetTitleBase(req.titleParts);
        title = `${base}-${formatSeqNo(
          await nextSetSequence(rootPath, profile.galleryDir, categoryPath, base).catch(() => 1),
        )}`;
      }
      const label = req.position.positionLabel;
      const ext = detectImageExt(first.url ?? first.base64, fetched.bytes);
      const metadata = req.metadata(req.position, {
        groupId,
        seq,
        title,
        prompt,
        layout: req.position.layout,
        regenerated: true,
      });
      let savedPath = '';
      try {
        savedPath = await saveResult(
          rootPath,
          req.storeName ?? '',
          fetched,
          fileNameOf(title, label, seq, ext),
          { groupId, seq, title, label },
          metadata,
        );
      } catch (e) {
        // A page without a set of its own keeps the result shown when it cannot be saved.
        if (inPlace) throw e;
        console.warn(`${saveTag} saveImage failed:`, e);
      }
      const savedName = baseName(savedPath);
      if (inPlace && !savedName) throw new Error('重试结果未得到实际文件名');
      // Saved: neither the runtime nor a later page life saves it again.
      if (savedName && findLedgerTask(taskId)) markTaskSaved(taskId, [savedPath]);
      const slotFields: SetSlot = {
        positionId,
        positionLabel: label,
        fileName: savedName,
        prompt,
        imageSeq: seq,
        ...(req.position.layout ? { layout: req.position.layout } : {}),
        setTitle: title,
        taskId,
        status: 'success',
        error: '',
      };
      if (savedName && hasSet) {
        const write = updateManifest(rootPath, groupId, { groupId }, slotFields);
        if (inPlace) await write;
        else await write.catch((e) => console.warn(`${tag} 更新套图槽位失败:`, positionId, groupId, e));
      } else if (savedName && policy === 'new-set') {
        // The set this page shows has no set file yet (none was written, or it was lost): it starts here.
        await updateManifest(
          rootPath,
          groupId,
          { ...(req.header ?? {}), groupId, createdAt: new Date().toISOString(), title },
          slotFields,
        ).catch((e) => console.warn(`${tag} 初始化套图槽位失败:`, positionId, groupId, e));
        if (board.get().groupId === groupId && !board.get().title) board.set({ title });
      }
      resumed.add(taskId);
      handled.delete(taskId);
      setBoardTask((t) => {
        const version: ResultVersion = savedName
          ? { url: '', localPath: savedPath, createdAt: start, prompt, fileName: savedName }
          : { url: fetched.display, originUrl: fetched.remote, createdAt: start, prompt };
        const versions = [...t.versions, version];
        return {
          ...t,
          taskId,
          status: 'success',
          regenerating: false,
          error: undefined,
          versions,
          currentVersion: versions.length - 1,
          prompt,
        };
      });
      showToast('success', '重新生成完成');
    } catch (e) {
      const message = errorText(e, inPlace ? '生成失败' : '重新生成失败');
      if (/积分不足|Insufficient points/i.test(message)) profile.onServiceError?.(message);
      setBoardTask((t) => ({ ...t, status: 'failed', regenerating: false, error: message }));
      showToast('error', message);
    }
  }

  const replaceCurrentVersion = (positionId: string, version: ResultVersion, prompt?: string) =>
    board.update((tasks) =>
      tasks.map((t) => {
        if (t.positionId !== positionId) return t;
        const versions = [...t.versions];
        if (versions.length === 0) versions.push(version);
        else versions[t.currentVersion] = version;
        return { ...t, versions, status: 'success', error: undefined, ...(prompt ? { prompt } : {}) };
      }),
    );

  /** The folder part of a path below the shop root ("" when it is not below it). */
  const folderBelowRoot = (path: string | undefined, root: string) => {
    const dir = String(path ?? '').replace(/\\/g, '/');
    const r = root.replace(/\\/g, '/').replace(/\/+$/, '');
    if (!r || !dir.startsWith(r + '/')) return '';
    const rel = dir.slice(r.length + 1);
    return rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/')) : '';
  };

  /** The inpaint registration that refuses a file saved outside the set's folder and never deletes. */
  async function registerInpaintChecked(
    task: SetPositionTask,
    version: ResultVersion,
    saved: InpaintSaved,
    rootPath?: string,
  ): Promise<void> {
    const root = rootPath ?? '';
    const folder =
      String(saved.saveFolder ?? '')
        .replace(/\\/g, '/')
        .replace(/^\/+|\/+$/g, '') ||
      folderBelowRoot(saved.sourcePath, root) ||
      folderBelowRoot(saved.savedPath, root);
    if (folder && toPhysicalPath(folder) !== toPhysicalPath(categoryPath)) {
      console.warn(`${inpaintTag} 图片落盘目录与 _set_ 目录不一致，拒绝登记（不产生散图）`);
      showToast(
        'error',
        `局部重绘图片已保存到 ${folder}，与当前套图目录 ${categoryPath} 不一致，未登记到套图（避免产生散图）`,
      );
      return;
    }
    const prompt = task.prompt || version.prompt;
    replaceCurrentVersion(
      task.positionId,
      {
        ...version,
        url: saved.savedPath.startsWith('http') ? saved.savedPath : 'file://' + saved.savedPath,
        prompt,
      },
      prompt,
    );
    if (!root) {
      showToast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
      return;
    }
    let groupId = board.get().groupId;
    if (!groupId) {
      console.warn(`${inpaintTag} 缺少 rootPath/groupId，尝试恢复...`);
      groupId = lastRunGroupId;
      // Else the set whose slot for this position names the picture that was repainted (every set has
      // the same positions, so a slot alone names no set).
      const source =
        baseName(saved.sourcePath) || baseName(task.versions[task.currentVersion]?.localPath) || '';
      if (!groupId && source) {
        try {
          for (const e of await listGalleryFiles(root, profile.galleryDir)) {
            if (e.is_dir || !e.name.startsWith('_set_') || !e.name.endsWith('.json')) continue;
            const id = e.name.slice('_set_'.length, -'.json'.length);
            const m = await readManifest(root, id);
            if (m?.images.some((x) => x.positionId === task.positionId && baseName(x.fileName) === source)) {
              groupId = id;
              break;
            }
          }
        } catch {
          groupId = null;
        }
      }
      if (!groupId) {
        showToast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
        return;
      }
      console.warn(`${inpaintTag} 已恢复 groupId 并写回套图:`, groupId);
    }
    const m = await readManifest(root, groupId);
    const old = m?.images.find((x) => x.positionId === task.positionId);
    try {
      await updateManifest(root, groupId, m ? { ...m } : { groupId, taskType: profile.taskType }, {
        positionId: task.positionId,
        positionLabel: task.positionLabel,
        fileName: baseName(saved.fileName),
        prompt,
        imageSeq: old?.imageSeq,
        setTitle: typeof m?.title === 'string' ? m.title : undefined,
        status: 'success',
        error: '',
      });
    } catch (e) {
      console.warn(`${inpaintTag} 写回套图失败:`, e);
    }
  }

  // --- an inpainted picture of a position ---
  async function registerInpaint(positionId: string, saved: InpaintSaved, rootPath?: string): Promise<void> {
    const { savedPath, fileName } = saved;
    const state = board.get();
    const task = state.tasks.find((t) => t.positionId === positionId);
    if (!savedPath || !fileName || !task) return;
    const old = task.versions[task.currentVersion];
    const version: ResultVersion = {
      url: '',
      localPath: savedPath,
      originUrl: old?.originUrl || old?.url || undefined,
      createdAt: new Date().toISOString(),
      prompt: old?.prompt || task.prompt,
      fileName: baseName(fileName),
    };
    if (profile.inpaintPolicy === 'check-folder') {
      await registerInpaintChecked(task, version, saved, rootPath);
      return;
    }
    replaceCurrentVersion(positionId, version);
    const groupId = state.groupId;
    const removeNewFile = async () => {
      if (!rootPath) return;
      try {
        await deleteFile(rootPath, saved.saveFolder || categoryPath, baseName(fileName));
        console.warn(`${inpaintTag} 已回删未登记的重绘图文件:`, savedPath);
      } catch (e) {
        console.warn(`${inpaintTag} 回删重绘图文件失败:`, e);
      }
    };
    if (!rootPath || !groupId) {
      console.warn(`${inpaintTag} 缺少 rootPath/groupId，无法写回套图，回删重绘图文件`, {
        rootPath,
        groupId,
        positionId,
        fileName,
        savedPath,
      });
      await removeNewFile();
      showToast('error', '局部重绘缺少套图上下文，已删除未登记的新图，请联系管理员');
      return;
    }
    try {
      await updateManifest(
        rootPath,
        groupId,
        { groupId },
        {
          positionId,
          positionLabel: task.positionLabel,
          fileName: baseName(fileName),
          status: 'success',
          localPath: savedPath,
          updatedAt: new Date().toISOString(),
          inpaintFrom: old?.localPath || saved.sourcePath || '',
        },
      );
      setTimeout(
        () =>
          showToast(
            'success',
            saved.auto ? '局部重绘结果已自动保存并替换当前图位' : '局部重绘结果已替换当前图位',
          ),
        0,
      );
    } catch (e) {
      console.warn(`${inpaintTag} 写回套图失败，回删重绘图文件（避免散图）:`, {
        positionId,
        fileName,
        error: errorText(e, ''),
      });
      await removeNewFile();
      showToast('error', '局部重绘结果登记到套图失败，已删除未登记的新图，请重试');
    }
  }

  /** Every successful image saved anew, then all slots written in one cycle. */
  async function resaveAll(
    req: SaveAgainRequest,
    rootPath: string,
    groupId: string,
    title: string,
    header: Record<string, unknown>,
    successful: SetPositionTask[],
  ): Promise<void> {
    const savedSlots: SetSlot[] = [];
    const ownFolder = `/${toPhysicalPath(categoryPath)}/`;
    for (let i = 0; i < successful.length; i++) {
      const t = successful[i];
      const v = t.versions[t.currentVersion] ?? t.versions[0];
      // A picture already saved in this page's folder is registered as it is, never saved again.
      if (v?.localPath && v.localPath.replace(/\\/g, '/').includes(ownFolder)) {
        savedSlots.push({
          positionId: t.positionId,
          positionLabel: t.positionLabel,
          fileName: baseName(v.localPath),
          prompt: v.prompt || t.prompt,
          imageSeq: i + 1,
          setTitle: title,
          status: 'success',
          error: '',
        });
        continue;
      }
      const source = v?.url || v?.originUrl || '';
      if (!source) continue;
      let bytes: Uint8Array | undefined;
      if (isHttp(source) || source.startsWith('blob:') || source.startsWith('data:')) {
        try {
          bytes = await downloadFile(source);
        } catch (e) {
          console.warn(`${tag} 保存到作品库下载失败:`, e);
        }
      }
      const prompt = v?.prompt || t.prompt;
      try {
        const savedPath = await saveImage({
          rootPath,
          ...(bytes ? { imageData: bytes } : { imageUrl: source }),
          route: profile.route,
          subDir: profile.galleryDir,
          storeName: req.storeName ?? '',
          ...nameFields({
            groupId,
            seq: i + 1,
            label: t.positionLabel,
            fileName: fileNameOf(title, t.positionLabel, i + 1, detectImageExt(source, bytes)),
          }),
          metadata: req.metadata(t, {
            groupId,
            seq: i + 1,
            title,
            prompt,
            layout: t.layout,
            regenerated: false,
          }),
        });
        savedSlots.push({
          positionId: t.positionId,
          positionLabel: t.positionLabel,
          fileName: baseName(savedPath),
          prompt,
          imageSeq: i + 1,
          setTitle: title,
          status: 'success',
          error: '',
        });
      } catch (e) {
        console.warn(`${saveTag} 保存失败:`, e);
      }
    }
    if (savedSlots.length === 0) {
      showToast('error', '保存失败');
      return;
    }
    const tasks = board.get().tasks;
    try {
      await updateSetFile(target(rootPath, groupId, false), (m) => {
        let slots: SetSlot[] =
          m && m.images.length > 0
            ? [...m.images]
            : tasks.map((t, i) => ({
                positionId: t.positionId,
                positionLabel: t.positionLabel,
                fileName: '',
                prompt: t.prompt,
                imageSeq: i + 1,
                setTitle: title,
                status: t.status,
                ...(t.error ? { error: t.error } : {}),
              }));
        for (const given of savedSlots) {
          const at = slots.findIndex((x) => x.positionId === given.positionId);
          if (at >= 0) slots[at] = { ...slots[at], ...given };
          else slots.push(given);
        }
        slots = slots.sort((a, b) => (Number(a.imageSeq) || 0) - (Number(b.imageSeq) || 0));
        return { ...header, groupId, images: slots } as SetManifest;
      });
      showToast('success', `已保存 ${savedSlots.length} 张到作品库`);
    } catch (e) {
      console.warn(`${tag} 保存到作品库 _set_ 套图登记文件写盘失败（图片文件已保存但未登记进套图）:`, e);
      showToast(
        'warning',
        `图片文件已保存 ${savedSlots.length} 张，但 _set_ 套图登记文件写盘失败，未登记到作品库（标记失败，不误报成功）`,
      );
    }
  }

  // --- "保存到作品库" ---
  async function saveToWorks(req: SaveAgainRequest): Promise<void> {
    const state = board.get();
    if (!req.rootPath) {
      showToast('warning', '请先选择项目目录');
      return;
    }
    const rootPath = req.rootPath;
    const successful = state.tasks.filter((t) => t.status === 'success' && t.versions.length > 0);
    if (successful.length === 0) {
      showToast('warning', '没有可保存的生成结果');
      return;
    }
    board.set({ saving: true });
    try {
      const groupId = state.groupId || makeGroupId(profile.groupPrefix);
      if (!state.groupId) board.set({ groupId });
      const existing = await readManifest(rootPath, groupId);
      let title = typeof existing?.title === 'string' && existing.title ? existing.title : '';
      if (!title) {
        const base = buildSetTitleBase(req.titleParts);
        title = `${base}-${formatSeqNo(await nextSetSequence(rootPath, profile.galleryDir, categoryPath, base))}`;
      }
      const createdAt =
        typeof existing?.createdAt === 'string' ? existing.createdAt : new Date().toISOString();
      const { images: _old, ...existingHeader } = existing ?? { groupId, images: [] };
      const header = { ...existingHeader, ...req.header, groupId, createdAt, title };
      const slots = existing?.images ?? [];
      const slotOf = (id: string) => slots.find((s) => s.positionId === id);
      const isSavedSlot = (s: SetSlot | undefined) => !!s && s.status === 'success' && !!baseName(s.fileName);
      if (profile.saveAgainPolicy === 'resave-all' && (!state.groupId || slots.length === 0)) {
        await resaveAll(req, rootPath, groupId, title, header, successful);
        return;
      }

      // The set's slots, written first: a run's set keeps its slots; a set without slots gets one per
      // successful position, in order.
      try {
        await updateManifest(rootPath, groupId, {
          ...header,
          images:
            slots.length > 0
              ? slots
              : successful.map((t, i) => {
                  const v = t.versions[t.currentVersion];
                  const name = baseName(v?.localPath);
                  return {
                    positionId: t.positionId,
                    positionLabel: t.positionLabel,
                    fileName: name,
                    prompt: v?.prompt || t.prompt,
                    imageSeq: i + 1,
                    setTitle: title,
                    status: name ? 'success' : 'saving',
                  };
                }),
        });
      } catch (e) {
        console.warn(`${saveTag} 初始化 manifest 失败:`, e);
      }

      let count = 0;
      for (let i = 0; i < successful.length; i++) {
        const t = successful[i];
        const v = t.versions[t.currentVersion] ?? t.versions[0];
        const slot = slotOf(t.positionId);
        if (v?.localPath && (slots.length === 0 || isSavedSlot(slot))) {
          count++;
          continue;
        }
        const source = v?.originUrl || v?.url || '';
        if (!source) continue;
        let bytes: Uint8Array | undefined;
        try {
          bytes = await downloadFile(source);
        } catch {
          bytes = undefined;
        }
        const seq = Number(slot?.imageSeq) || i + 1;
        const prompt = v?.prompt || t.prompt;
        try {
          const savedPath = await saveImage({
            rootPath,
            ...(bytes ? { imageData: bytes } : { imageUrl: source }),
            route: profile.route,
            subDir: profile.galleryDir,
            storeName: req.storeName ?? '',
            ...nameFields({
              groupId,
              seq,
              label: t.positionLabel,
              fileName: fileNameOf(title, t.positionLabel, seq, detectImageExt(source, bytes)),
            }),
            metadata: req.metadata(t, { groupId, seq, title, prompt, layout: t.layout, regenerated: false }),
          });
          const name = baseName(savedPath);
          try {
            await updateManifest(rootPath, groupId, header, {
              positionId: t.positionId,
              positionLabel: t.positionLabel,
              fileName: name,
              prompt,
              imageSeq: seq,
              setTitle: title,
              status: 'success',
              error: '',
            });
            count++;
            board.update((tasks) =>
              tasks.map((x) =>
                x.positionId === t.positionId
                  ? {
                      ...x,
                      error: undefined,
                      versions: x.versions.map((y, j) =>
                        j === x.currentVersion ? { ...y, url: '', localPath: savedPath, fileName: name } : y,
                      ),
                    }
                  : x,
              ),
            );
          } catch (e) {
            console.warn(`${saveTag} 登记槽位失败（图片已落盘但未登记，可能成散图，请重试保存）:`, e);
          }
        } catch (e) {
          console.warn(`${saveTag} 保存失败:`, e);
        }
      }
      if (count === 0) showToast('error', '保存失败');
      else showToast('success', `已保存 ${count} 张到作品库`);
    } finally {
      board.set({ saving: false });
    }
  }

  // --- removal of a slot ---
  async function removeSlot(rootPath: string, groupId: string, positionId: string): Promise<void> {
    // The last slot removed deletes the set file.
    await updateSetFile(target(rootPath, groupId, false), (m) => {
      const images = m ? m.images.filter((s) => s.positionId !== positionId) : [];
      return m && images.length > 0 ? { ...m, images } : null;
    });
  }

  // --- resume ---
  const defaultSlotMetadata = (m: SetManifest, slot: SetSlot): PngMetadata =>
    ({
      prompt: typeof slot.prompt === 'string' ? slot.prompt : '',
      position_id: slot.positionId,
      position_label: slot.positionLabel ?? '',
      group_id: m.groupId,
      set_title: typeof m.title === 'string' ? m.title : '',
      image_seq: String(Number(slot.imageSeq) || ''),
      taskType: profile.taskType,
    }) as PngMetadata;

  /**
   * The waiting position of a loaded set for one of its tasks: the unfinished set's own entry when this
   * browser started the run, else one made from the set file's slot when that slot still waits for exactly
   * this task (no file yet).
   */
  async function waitingPosition(
    rootPath: string,
    groupId: string,
    positionId: string,
    taskId: string,
  ): Promise<{ set: OpenSet; pos: OpenPosition; known: boolean } | null> {
    const known = readOpenSets().find((s) => s.groupId === groupId);
    const pos = known?.positions.find((p) => idText(p.taskId) === taskId && p.positionId === positionId);
    if (known && pos) return { set: known, pos, known: true };
    const m = await readManifest(rootPath, groupId).catch(() => null);
    const at = m ? m.images.findIndex((s) => s?.positionId === positionId) : -1;
    const slot = m && at >= 0 ? m.images[at] : undefined;
    if (!m || !slot || idText(slot.taskId) !== taskId || baseName(slot.fileName)) return null;
    if (slot.status !== 'queued' && slot.status !== 'running') return null;
    const set: OpenSet = {
      groupId,
      rootPath,
      storeName: typeof m.storeName === 'string' ? m.storeName : '',
      title: typeof m.title === 'string' ? m.title : '',
      header: {},
      startedAt: typeof m.createdAt === 'string' ? m.createdAt : new Date().toISOString(),
      positions: [],
    };
    return {
      set,
      known: false,
      pos: {
        positionId,
        positionLabel: slot.positionLabel || positionId,
        taskId,
        seq: Number(slot.imageSeq) || at + 1,
        prompt: typeof slot.prompt === 'string' ? slot.prompt : '',
        ...(slot.layout ? { layout: slot.layout as LayoutAssignment } : {}),
        metadata: (profile.slotMetadata ?? defaultSlotMetadata)(m, slot),
      },
    };
  }

  /**
   * Waits once for each queued or running task of the list. A task that the shown set still waits for
   * (a set loaded after a reload) is finished into that set as its run would have: saved, registered,
   * shown. Any other is looked up in the set after its wait.
   */
  function resume(tasks: readonly SetPositionTask[], rootPath?: string): void {
    for (const task of tasks) {
      if (task.status === 'unconfirmed') reconcileRestored(task, rootPath);
      if (task.status !== 'queued' && task.status !== 'running') continue;
      const id = idText(task.taskId);
      const done = id ? finished.get(id) : undefined;
      if (done) {
        patchBoard(done.groupId, task.positionId, done.apply);
        continue;
      }
      if (!id || resumed.has(id) || handled.has(id)) continue;
      resumed.add(id);
      const groupAtStart = board.get().groupId;
      void (async () => {
        if (rootPath && groupAtStart) {
          const waiting = await waitingPosition(rootPath, groupAtStart, task.positionId, id);
          // Taken meanwhile by a run or by the unfinished sets of this document: their owner shows it.
          if (disposed || handled.has(id)) return;
          if (waiting) {
            handled.add(id);
            // The page saves it: never the global poller, and a further reload still finishes it.
            claims.claim(id);
            if (!waiting.known) addOpenPosition(waiting.set, waiting.pos);
            const finish = waiting.pos.savedFile
              ? registerSaved(waiting.set, waiting.pos)
              : finishPosition(waiting.set, waiting.pos, () => !disposed, true);
            await finish.finally(() => handled.delete(id));
            return;
          }
        }
        const result = await pollTask(id, pollOptions);
        if (disposed) return;
        if (!result.success) {
          board.update((list) =>
            list.map((t) =>
              t.positionId === task.positionId && t.status !== 'success'
                ? { ...t, status: 'failed', error: result.error || '生成失败' }
                : t,
            ),
          );
          return;
        }
        if (handled.has(id)) return; // its run saves it
        handled.add(id);
        const root = rootPath;
        const groupId = groupAtStart ?? board.get().groupId;
        if (!root || !groupId) return;
        const m = await readManifest(root, groupId);
        const slot = m?.images.find((s) => s.positionId === task.positionId);
        const name = baseName(slot?.fileName);
        if (!name) return;
        try {
          await readFile(root, categoryPath, name);
        } catch {
          return;
        }
        const localPath = `${root}/${toPhysicalPath(categoryPath)}/${name}`;
        patchBoard(groupId, task.positionId, (t) => {
          const versions = [
            ...t.versions,
            { url: '', localPath, createdAt: new Date().toISOString(), prompt: t.prompt, fileName: name },
          ];
          return { ...t, status: 'success', error: undefined, versions, currentVersion: versions.length - 1 };
        });
      })();
    }
  }

  /** The slot of a position whose file was saved before the reload but not registered. */
  async function registerSaved(set: OpenSet, p: OpenPosition): Promise<void> {
    const name = baseName(p.savedFile);
    const registered = await slotUpdate(set.rootPath, set.groupId, {
      positionId: p.positionId,
      positionLabel: p.positionLabel,
      fileName: name,
      prompt: p.prompt,
      taskId: idText(p.taskId),
      imageSeq: p.seq,
      setTitle: set.title,
      status: 'success',
      error: undefined,
      ...(p.layout ? { layout: p.layout } : {}),
    });
    if (registered) closeOpenPosition(set.groupId, idText(p.taskId));
    const localPath = `${set.rootPath}/${toPhysicalPath(categoryPath)}/${name}`;
    patchBoard(set.groupId, p.positionId, (t) => ({
      ...t,
      status: 'success',
      error: undefined,
      versions: [{ url: '', localPath, createdAt: set.startedAt, prompt: p.prompt, fileName: name }],
      currentVersion: 0,
    }));
  }

  function resumeOpenSets(): void {
    if (openSetsResumed) return;
    openSetsResumed = true;
    const sets = readOpenSets();
    for (const set of sets) {
      const positions = set.positions.filter((p) => !handled.has(idText(p.taskId)));
      for (const p of positions) {
        const id = idText(p.taskId);
        handled.add(id);
        resumed.add(id);
      }
      if (positions.length === 0) continue;
      setBackground((list) => [
        ...list.filter((b) => b.groupId !== set.groupId),
        { groupId: set.groupId, title: set.title, total: positions.length, done: 0 },
      ]);
      const oneDone = () =>
        setBackground((list) =>
          list.map((b) => (b.groupId === set.groupId ? { ...b, done: b.done + 1 } : b)),
        );
      const finishOpen = (m: SetManifest | null, p: OpenPosition): Promise<void> => {
        // A position whose file is already registered was saved before the reload.
        const slot = m?.images.find((s) => s.positionId === p.positionId);
        if (
          slot &&
          slot.status === 'success' &&
          baseName(slot.fileName) &&
          idText(slot.taskId) === idText(p.taskId)
        ) {
          closeOpenPosition(set.groupId, idText(p.taskId));
          return Promise.resolve();
        }
        if (p.savedFile) return registerSaved(set, p);
        return finishPosition(set, p, () => !disposed, true);
      };
      void (async () => {
        const m = await readManifest(set.rootPath, set.groupId).catch(() => null);
        await Promise.all(
          positions.map(async (p) => {
            try {
              await finishOpen(m, p);
            } finally {
              oneDone();
            }
          }),
        );
        for (const p of positions) handled.delete(idText(p.taskId));
      })();
    }
  }

  return {
    profile,
    board,
    background,
    categoryPath,
    newGroupId: () => makeGroupId(profile.groupPrefix),
    generate,
    regenerate,
    registerInpaint,
    saveToWorks,
    removeSlot,
    resume,
    resumeOpenSets,
    updateManifest: (rootPath, groupId, header, slot) => updateManifest(rootPath, groupId, header, slot),
    readManifest,
    isHandled: (id) => handled.has(idText(id)),
    dispose() {
      disposed = true;
      claims.releaseAll();
    },
  };
}
