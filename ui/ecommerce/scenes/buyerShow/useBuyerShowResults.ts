// The buyer-show page's results: the address each card shows, the metadata a saved picture carries, and
// each arriving result saved once into the gallery folder (the list bound to the task sync).
import { useEffect, useRef, useState } from 'react';
import type { RunningTask } from '@core/tasks/runningTask';
import { findLedgerTask, savedPathsOf } from '@core/tasks/taskLedger';
import { downloadImageWithDisplayUrl, saveImage } from '@media/fileSystem';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import type { ProductFidelityOptions } from '@kit/controls';
import { createSaveOnce, useLaterSaves, useTaskListSync } from '@kit/taskList';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { finishArrival } from '@kit/taskList/resultActions';
import { savedResultUrl } from '@kit/taskList/resultMenu';
import { buyerShowNegativePrompt, type BuyerShowChoices } from './buyerShowPrompts';
import {
  BUYER_SHOW_FOLDER,
  BUYER_SHOW_ROUTE,
  BUYER_SHOW_TASK_TYPE,
  buyerShowMetadata,
  useBuyerShowStore,
  type BuyerShowTask,
} from './buyerShowTasks';

const saveOnce = createSaveOnce();

/** The settings of now that a saved picture's metadata and its saving read. */
export interface BuyerShowSettings {
  choices: BuyerShowChoices;
  aspectRatio: string;
  size: string;
  drawingModel: string;
  productImages: string[];
  referenceImages: string[];
  advancedOptions: ProductFidelityOptions;
  root: string;
  storeName: string;
}

export function useBuyerShowResults(tasks: BuyerShowTask[], settings: BuyerShowSettings) {
  const { root } = settings;
  const [galleryKey, setGalleryKey] = useState(0);
  const display = useTaskResultDisplay({
    tasks,
    namespace: 'buyer-show',
    hasResult: (t) => !!t.localPath || !!t.imageUrl,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'gallery', BUYER_SHOW_FOLDER, path),
  });
  const shownUrl = (t: BuyerShowTask) => display.getTaskDisplayUrl(t) || t.imageUrl || '';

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
  useLaterSaves(
    tasks,
    (t) => !t.localPath,
    (t, path) => {
      useBuyerShowStore.getState().updateTask(t.id, { localPath: path, error: undefined });
      setGalleryKey((k) => k + 1);
    },
  );

  return { shownUrl, metadataOf, galleryKey, setGalleryKey };
}
