// The tasks whose results the page saves into its video set: their save plans in the task ledger, the saver
// the runtime shares, lost replies (placeholder ids) and the page's save claims.
import { useStore } from '@core/session/store';
import { videoAssetFileName } from '@core/shop/fileNames';
import { saveFile } from '@core/shop/projectFs';
import { errorMessageText } from '@core/service/errors';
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
import { submitTask, type SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { MASS_GALLERY_DIR, audioExtensionOf, imageExtensionOf, videoExtensionOf } from '../../storyboard';
import type { PageShot, VideoPageTask } from '../pageTypes';
import { bumpGallery, pv, setPv, shotById, updateShot, updateTask } from '../productVideoStore';
import { MASS_CATEGORY, readVideoSet, updateVideoSetStatus, type ShotRole } from '../videoSet';
import { WAITS, activeSetShots, lastPart, notify, rootOf, stamp } from './pageContext';
import { mediaBytes } from './mediaFiles';

const PLACEHOLDER_PREFIX = 'pending-';
/** Ids of the entries a watcher of this page follows. */
export const watched = new Set<string>();
export const LOST_REPLY_TEXT = '提交回执未收到，正在与后端核对，完成后会自动保存';
/** The status of an entry submitted under a placeholder (it holds "已提交", so a restored one is watched). */
export const LOST_REPLY_STATUS = '已提交，回执未收到，正在与后端核对';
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
export async function submitOwnTask(
  input: SubmitTaskInput,
  target: VideoAssetTarget,
): Promise<string | number> {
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
        ? videoAssetFileName('keyframe', stamp(), label, imageExtensionOf(source))
        : asset === 'clip'
          ? videoAssetFileName('clip', stamp(), label, videoExtensionOf(source))
          : videoAssetFileName('narration', stamp(), label, audioExtensionOf(source));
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

export const keyframeTarget = (shot: PageShot): VideoAssetTarget => ({
  asset: 'keyframe',
  label: `${shot.index}-${shot.title}`,
  groupId: shot.videoSetGroupId,
  slot: 'storyboardImage',
  shotId: shot.id,
  fileName: shot.videoSetFiles?.storyboardImage,
});

export const clipTarget = (shot: PageShot): VideoAssetTarget => ({
  asset: 'clip',
  label: `${shot.index}. ${shot.title}`,
  groupId: shot.videoSetGroupId,
  slot: 'shotVideo',
  shotId: shot.id,
  fileName: shot.videoSetFiles?.shotVideo,
});

export function speechTarget(
  label: string,
  shot: PageShot | undefined,
  directionId?: string,
): VideoAssetTarget {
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

export const musicTarget = (label: string, directionId?: string): VideoAssetTarget => ({
  asset: 'music',
  label,
  groupId: setGroupOf(directionId),
  slot: 'globalMusic',
  directionId,
});

/** The runtime's saver of the page's assets (registered by the page's manifest). */
export const videoAssetSaver: TaskSaver = { save: saveVideoAsset };

/** Saves a finished task through the ledger's gate (once, whoever comes first) and answers its file. */
export async function saveAssetOnce(taskId: string | number, target: VideoAssetTarget): Promise<string> {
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
export function adoptEntryId(entry: VideoPageTask, id: string | number): VideoPageTask {
  if (String(entry.id) === String(id)) return entry;
  watched.add(String(id));
  updateTask(entry.id, { id });
  if (entry.shotId && String(shotById(entry.shotId)?.videoTaskId) === String(entry.id))
    updateShot(entry.shotId, { videoTaskId: id });
  return { ...entry, id };
}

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

export const firstResult = (r: PollResult) => {
  const url = r.imageUrls?.[0];
  if (url) return url;
  const b64 = r.base64Data?.[0];
  if (!b64) return '';
  return b64.startsWith('data:') ? b64 : `data:image/png;base64,${b64}`;
};

/** Lists a submitted entry first and starts its watcher. */
export function listAndWatch(entry: VideoPageTask, watch: (entry: VideoPageTask) => Promise<void>): void {
  setPv((st) => ({ tasks: [entry, ...st.tasks] }));
  watched.add(String(entry.id));
  void watch(entry);
}

/** How one kind of asset task is watched: its wait, its row's texts and what its saved file changes. */
export interface AssetWatch {
  wait: { timeoutMs: number; intervalMs: number; preferWebSocket: boolean };
  /** The row's status (and error, when the service gives none) of a failed task. */
  failedText: string;
  /** The error of a task that succeeded without a result address. */
  noResultText: string;
  /** The row while its result is downloaded and saved. */
  saving: (url: string) => Partial<VideoPageTask>;
  target: (entry: VideoPageTask) => VideoAssetTarget;
  /** The row's status (and error, when it has no text) of a watch that broke off. */
  brokenText: string;
  /** Takes the saved file in (the row's removal is its part). */
  saved: (entry: VideoPageTask, url: string, path: string) => void | Promise<void>;
  /** What else a failure changes (the row already shows it). */
  failed?: (entry: VideoPageTask, error: string) => void;
}

/**
 * Follows an entry to its end: a placeholder id is first exchanged for the service's, the task is polled,
 * its result saved once into its target and handed to `saved`; a failure, or a watch that breaks off, is
 * shown on the row.
 */
export async function watchAsset(submitted: VideoPageTask, how: AssetWatch): Promise<void> {
  let entry = submitted;
  try {
    entry = adoptEntryId(entry, await confirmedTaskId(entry.id));
    const r = await pollTask(entry.id, how.wait);
    if (!r.success) {
      const error = r.error || how.failedText;
      updateTask(entry.id, { status: how.failedText, error });
      how.failed?.(entry, error);
      return;
    }
    const url = firstResult(r);
    if (!url) throw new Error(how.noResultText);
    updateTask(entry.id, how.saving(url));
    const path = await saveAssetOnce(entry.id, how.target(entry));
    await how.saved(entry, url, path);
  } catch (e) {
    const error = errorMessageText(e, how.brokenText);
    updateTask(entry.id, { status: how.brokenText, error });
    how.failed?.(entry, error);
  }
}
