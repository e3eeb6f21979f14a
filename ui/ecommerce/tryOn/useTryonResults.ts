// The try-on page's result cards: each waiting card bound to the task sync (its result saved once into the
// gallery folder and shown from its file), a task stopped elsewhere failing its card, the ids the poller
// adopted for lost replies, and what a card and the gallery panel do with them.
import { labelledResultName } from '@core/shop/fileNames';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import type { RunningTask } from '@core/tasks/runningTask';
import { useTaskCancelledListener } from '@core/tasks/pollTask';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { createSaveOnce, useLaterSaves, useTaskListSync } from '@kit/taskList';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { importedResult } from '@kit/taskList/resultActions';
import { savedResultUrl } from '@kit/taskList/resultMenu';
import type { ResultDialogState } from '@kit/taskList/useResultDialogs';
import { saveTryonResult, useAdoptedTaskIds } from './tryonFlow';
import { TRYON_GALLERY_DIR, TRYON_PAGE_KEY, TRYON_TASK_TYPE, placeholderModel } from './tryonPlan';
import { hasTaskId, useTryonStore, type TryonTask } from './tryonState';
import type { SaveSettings } from './useTryonSettings';

const saveOnce = createSaveOnce();

export function useTryonResults(
  root: string,
  save: SaveSettings,
  dialogs: ResultDialogState<TryonTask>,
  mode: string,
) {
  const tasks = useTryonStore((s) => s.tasks);
  const [galleryKey, setGalleryKey] = useState(0);
  const refreshGallery = () => setGalleryKey((k) => k + 1);

  const display = useTaskResultDisplay({
    tasks: tasks,
    namespace: TRYON_PAGE_KEY,
    hasResult: (t) => !!t.savedPath || !!t.resultUrl,
    getLocalPath: (t) => t.savedPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'gallery', TRYON_GALLERY_DIR, path),
  });
  const shownUrl = (t: TryonTask) => display.getTaskDisplayUrl(t) || t.resultUrl || '';

  const onResult = (task: TryonTask, running: RunningTask) => {
    const s = save.latest.current;
    return saveTryonResult(useTryonStore, task, running, {
      rootPath: s.root,
      storeName: s.storeName,
      drawingModel: s.drawingModel,
      state: useTryonStore.getState(),
      size: s.pixels,
      productUrls: s.products.map((p) => p.url),
      warn: (text) => message.warning(text),
      onSaved: refreshGallery,
    });
  };
  useAdoptedTaskIds(useTryonStore);
  useTaskListSync({
    tasks: tasks,
    idOf: (t) => t.id,
    taskNo: (id) => 'TRY-' + id,
    taskType: TRYON_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      useTryonStore
        .getState()
        .updateTryonTask(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });
  useLaterSaves(
    tasks,
    (t) => !t.savedPath,
    (t, path) => {
      useTryonStore.getState().updateTryonTask(t.id, { savedPath: path, error: undefined });
      refreshGallery();
    },
  );
  const waitingIds = useRef<Array<number | string>>([]);
  useEffect(() => {
    waitingIds.current = tasks
      .filter((t) => (t.status === 'queued' || t.status === 'running') && hasTaskId(t))
      .map((t) => t.taskId!);
  }, [tasks]);
  useTaskCancelledListener(waitingIds, (taskId) => {
    const task = useTryonStore.getState().tasks.find((t) => String(t.taskId) === String(taskId));
    if (task)
      useTryonStore.getState().updateTryonTask(task.id, { status: 'failed', error: '任务已停止或删除' });
  });

  const copyPrompt = (task: TryonTask) =>
    void (navigator.clipboard?.writeText(task.prompt) ?? Promise.reject(new Error('no clipboard'))).then(
      () => message.success('提示词已复制'),
      () => message.error('复制失败，请手动复制'),
    );
  const openMenu = (e: MouseEvent, task: TryonTask) =>
    dialogs.openCardMenu(e, task, {
      record: {
        id: task.id,
        savedPath: task.savedPath,
        folder: TRYON_GALLERY_DIR,
        fallbackName: labelledResultName(task.title || 'tryon', task.id),
        url: task.resultUrl,
      },
      rootPath: root,
      shownUrl: shownUrl(task),
      prompt: task.prompt,
      remove: () => useTryonStore.getState().setTryonTasks((l) => l.filter((t) => t.id !== task.id)),
    });

  /** A gallery picture taken in as a finished card. */
  const importResult = (url: string, path?: string) => {
    const { imageUrl, localPath } = importedResult(root, url, path);
    const card: TryonTask = {
      id: 'gallery-' + Date.now() + '-' + Math.random().toString(36).slice(2, 6),
      title: '图库导入',
      modelImage: placeholderModel(),
      mode,
      status: 'success',
      prompt: '',
      modelIndex: 0,
      productIndex: -1,
      sceneIndex: 0,
      sceneCount: 1,
      sceneVariantLabel: '',
      resultUrl: imageUrl,
      savedPath: localPath,
    };
    useTryonStore.getState().setTryonTasks((l) => [...l, card]);
    message.success('已添加到生成结果区');
  };

  return { tasks, shownUrl, copyPrompt, openMenu, importResult, galleryKey, refreshGallery };
}

export type TryonResults = ReturnType<typeof useTryonResults>;
