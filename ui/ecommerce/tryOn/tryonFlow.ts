// The try-on page's work outside the view: submitting one picture (the id kept on its card, the running task
// in the store numbered "TRY-"), saving a finished picture into the shop once with its generation settings
// (the kit's result arrival), and the ids the poller adopted for lost replies. They take the slice's store,
// so a run started before the page was left (or before the store was made again) writes where the page reads.
import { useEffect } from 'react';
import type { StoreApi, UseBoundStore } from 'zustand';
import { dataUrlToBytes } from '@core/image/imageExif';
import { useStore } from '@core/session/store';
import type { RunningTask } from '@core/tasks/runningTask';
import type { SavePlan } from '@core/tasks/runningTask';
import { findLedgerTask, savedPathsOf } from '@core/tasks/taskLedger';
import { downloadImageWithDisplayUrl, saveImage } from '@media/fileSystem';
import type { DrawingAsset } from '@kit/drawing';
import { finishArrival } from '@kit/taskList/resultActions';
import { submitTryonDrawing, type DrawingChoice } from './api';
import type { SubmitAnswer } from './folderBatch';
import { TRYON_GALLERY_DIR, TRYON_ROUTE, TRYON_TASK_TYPE, tryonMetadata } from './tryonPlan';
import type { TryonState, TryonStore, TryonTask } from './tryonState';

export type TryonStoreApi = UseBoundStore<StoreApi<TryonStore>>;

/** Submits one picture; the task is running with its id, or the answer carries the rejection's text. */
export async function submitTryonPicture(
  store: TryonStoreApi,
  task: Pick<TryonTask, 'id'>,
  prompt: string,
  assets: DrawingAsset[],
  choice: DrawingChoice,
  savePlan?: SavePlan,
): Promise<SubmitAnswer> {
  store
    .getState()
    .updateTryonTask(task.id, { status: 'running', prompt, error: undefined, taskId: undefined });
  const outcome = await submitTryonDrawing(prompt, assets, choice, savePlan);
  const { ids, errors, unconfirmed } = outcome;
  if (ids[0] === undefined && unconfirmed[0] !== undefined) {
    // The reply was lost: the card waits on the placeholder until the poller adopts the service's task.
    store.getState().updateTryonTask(task.id, { taskId: unconfirmed[0] });
    return { taskId: unconfirmed[0] };
  }
  const taskId = ids[0];
  if (taskId === undefined) return { error: errors[0] };
  const app = useStore.getState();
  const running: RunningTask = {
    id: taskId,
    taskNo: 'TRY-' + taskId,
    taskType: TRYON_TASK_TYPE,
    prompt: prompt.slice(0, 100),
    status: 'queued',
    submittedAt: Date.now(),
  };
  if (app.runningTasks.some((t) => String(t.id) === String(taskId)))
    app.updateRunningTask(taskId, { taskNo: running.taskNo, taskType: TRYON_TASK_TYPE });
  else app.addRunningTask(running);
  store.getState().updateTryonTask(task.id, { taskId });
  return { taskId };
}

export interface SaveContext {
  rootPath: string;
  storeName: string;
  drawingModel: string;
  state: Pick<TryonState, 'productType' | 'mode' | 'pairingMode' | 'aspectRatio' | 'resolution'>;
  size: { width: number; height: number };
  productUrls: string[];
  warn: (text: string) => void;
  /** Called with the saved path (the gallery panel refreshes). */
  onSaved?: (path: string) => void;
}

/** The picture's bytes: a data address decoded, any other downloaded; none when that fails. */
async function fetchResult(url: string): Promise<{ bytes?: Uint8Array }> {
  try {
    if (url.startsWith('data:')) return { bytes: dataUrlToBytes(url) };
    const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
    URL.revokeObjectURL(displayUrl);
    return { bytes: imageData };
  } catch (e) {
    console.warn(url.startsWith('data:') ? '[换装展示] 结果图解码失败:' : '[换装展示] 结果图下载失败:', e);
    return {};
  }
}

/** Saves a finished picture once; the card turns success with its saved file, or is tagged unsaved. */
export async function saveTryonResult(
  store: TryonStoreApi,
  task: TryonTask,
  running: RunningTask,
  ctx: SaveContext,
): Promise<void> {
  const current = store.getState().tasks.find((t) => t.id === task.id) ?? task;
  if (current.status === 'success' && current.savedPath) return;
  await finishArrival({
    running,
    root: ctx.rootPath,
    missingText: '生成成功但没有返回图片',
    noShopText: current.title + ' 生成成功，但未选择店铺目录，无法自动保存',
    noBytesText: current.title + ' 生成成功，但图片下载失败，无法自动保存',
    saveFailedText: () => current.title + ' 生成成功，但自动保存失败',
    warn: ctx.warn,
    // Saved already (by the runtime while the page was away, or before a reload): shown from its file.
    earlier: savedPathsOf(findLedgerTask(running.id))[0],
    fetch: fetchResult,
    write: (_url, bytes, save) =>
      saveImage({
        rootPath: ctx.rootPath,
        imageData: bytes,
        subDir: TRYON_GALLERY_DIR,
        route: TRYON_ROUTE,
        storeName: ctx.storeName,
        metadata: tryonMetadata({
          task: current,
          state: ctx.state,
          model: ctx.drawingModel,
          size: ctx.size,
          productUrls: ctx.productUrls,
        }),
        onTarget: save.noteTarget,
      }),
    // A remote address whose download failed is not shown; the saved file is.
    keptUrl: (url, bytes) => (bytes ? url : undefined),
    update: ({ status, imageUrl, localPath, error }) => {
      store
        .getState()
        .updateTryonTask(
          task.id,
          status === 'failed'
            ? { status, error }
            : { status, taskId: running.id, resultUrl: imageUrl, savedPath: localPath, error },
        );
      if (localPath) ctx.onSaved?.(localPath);
    },
  });
}

const isPlaceholder = (id: unknown): id is string => typeof id === 'string' && id.startsWith('pending-');

/** Gives cards waiting on a placeholder the id of the service task the poller adopted for it. */
export function adoptReconciledIds(store: TryonStoreApi, running: readonly RunningTask[]): void {
  for (const t of store.getState().tasks) {
    if (!isPlaceholder(t.taskId)) continue;
    const adopted = running.find((r) => r.reconciledFrom === t.taskId);
    if (adopted) store.getState().updateTryonTask(t.id, { taskId: adopted.id });
  }
}

/** `adoptReconciledIds` whenever the store's running tasks change, while the page is shown. */
export function useAdoptedTaskIds(store: TryonStoreApi): void {
  useEffect(() => {
    adoptReconciledIds(store, useStore.getState().runningTasks);
    return useStore.subscribe((s, prev) => {
      if (s.runningTasks !== prev.runningTasks) adoptReconciledIds(store, s.runningTasks);
    });
  }, [store]);
}
