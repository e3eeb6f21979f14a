// The results of the fusion page: each finished task saved once, added as its position's current version
// and registered in its set manifest; the runs whose positions are no longer listed are finished as well.
import type { useFusionState } from './useFusionState';
import { useCallback, useEffect, useMemo } from 'react';
import type { RunningTask } from '@core/tasks/runningTask';
import { findLedgerTask, saveTaskOnce, savedPathsOf } from '@core/tasks/taskLedger';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { createSaveOnce, resultImageOf, useTaskListSync } from '@kit/taskList';
import { fileNameOf, savedResultUrl } from '@kit/taskList/resultMenu';
import {
  FALLBACK_ROOT,
  FUSION_FOLDER,
  type ResultPicture,
  FUSION_TASK_TYPE,
  currentVersionOf,
  endRunPosition,
  findRun,
  readResultPicture,
  readRuns,
  registerSlot,
  saveFusionPicture,
  useFusionStore,
  type FusionTask,
} from './fusionState';

const saveOnce = createSaveOnce();

export function useFusionResults(p: ReturnType<typeof useFusionState>) {
  const { tasks, latest, bind } = p;
  // Results.
  const display = useTaskResultDisplay({
    tasks: useMemo(
      () =>
        tasks.map((t) => ({
          id: `${t.positionId}-${t.currentVersion}`,
          status: t.versions.length > 0 ? 'success' : t.status,
          path: currentVersionOf(t)?.localPath ?? '',
          url: currentVersionOf(t)?.url ?? '',
        })),
      [tasks],
    ),
    namespace: 'ecommerce-fusion',
    hasResult: (t) => !!t.path || !!t.url,
    getLocalPath: (t) => t.path,
    resolveLocalUrl: (path) => savedResultUrl(latest.current.root, 'gallery', FUSION_FOLDER, path),
  });
  const shownUrl = (t: FusionTask) => {
    const v = currentVersionOf(t);
    const shown = display.getTaskDisplayUrl({
      id: `${t.positionId}-${t.currentVersion}`,
      status: t.status,
      path: v?.localPath ?? '',
      url: v?.url ?? '',
    });
    return shown || (v?.localPath ? '' : v?.url) || '';
  };

  /** Saves one finished result, adds it as the position's current version and registers it in its set. */
  const finishResult = useCallback(
    async (positionId: string, groupId: string | undefined, running: RunningTask, inList: boolean) => {
      const store = useFusionStore.getState();
      const task = store.tasks.find((t) => t.positionId === positionId);
      if (
        inList &&
        task &&
        task.status === 'success' &&
        currentVersionOf(task)?.localPath &&
        task.taskId === running.id
      )
        return;
      const run = findRun(groupId);
      const position = run?.positions.find((p) => p.positionId === positionId);
      const url = resultImageOf(running);
      if (!url) {
        if (inList) store.updateTask(positionId, { status: 'failed', error: '无结果', versions: [] });
        endRunPosition(groupId, positionId);
        return;
      }
      // Saved already (by the runtime while the page was away): shown from its file, nothing fetched.
      const earlier = savedPathsOf(findLedgerTask(running.id))[0];
      const picture: ResultPicture = earlier ? { displayUrl: url, url } : await readResultPicture(url);
      const now = latest.current;
      const taskPrompt = task?.prompt ?? position?.prompt ?? '';
      // Once per task: a save the runtime began is joined, one already made answers its path.
      const localPath =
        earlier ??
        (
          await saveTaskOnce(running.id, async (save) => {
            const path = await saveFusionPicture({
              rootPath: run?.saveRoot || now.root,
              picture,
              storeName: run?.storeName ?? now.storeName,
              prompt: taskPrompt,
              model: run?.model ?? now.drawingModel,
              mode: run?.mode ?? now.mode,
              aspectRatio: run?.aspectRatio ?? now.aspectRatio,
              resolution: run?.resolution ?? now.resolution,
              onTarget: save.noteTarget,
            });
            if (!path) throw new Error('保存失败');
            return [path];
          })
        )?.[0] ??
        '';
      if (inList) {
        useFusionStore.getState().updateTask(positionId, (t) => ({
          ...t,
          status: 'success',
          error: undefined,
          versions: [
            ...t.versions,
            { url: picture.url, localPath: localPath || undefined, prompt: t.prompt },
          ],
          currentVersion: t.versions.length,
        }));
        // The new version is shown from memory until (or unless) its saved file takes over; registered only
        // now, as the display releases the addresses of versions that are not finished yet.
        const added = useFusionStore.getState().tasks.find((t) => t.positionId === positionId);
        if (added && picture.bytes)
          display.setBlobUrl(`${positionId}-${added.currentVersion}`, picture.bytes as BlobPart);
      }
      if (picture.displayUrl.startsWith('blob:')) URL.revokeObjectURL(picture.displayUrl);
      if (groupId && localPath) {
        const label = task?.positionLabel ?? position?.positionLabel ?? positionId;
        await registerSlot(run?.saveRoot || now.root || FALLBACK_ROOT, groupId, run?.header, {
          positionId,
          positionLabel: label,
          imageSeq: position?.imageSeq,
          setTitle: task?.setTitle ?? run?.setTitle,
          taskId: running.id,
          status: 'success',
          fileName: fileNameOf(localPath),
          localPath,
        }).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
      }
      endRunPosition(groupId, positionId);
    },
    // `latest` is the state hook's ref: the same on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [display],
  );

  useTaskListSync({
    tasks,
    idOf: (t) => t.positionId,
    taskNo: (id) => 'FUS-' + id,
    taskType: FUSION_TASK_TYPE,
    onSuccess: (task, running) =>
      saveOnce(task.positionId + ':' + String(running.id), () =>
        finishResult(task.positionId, task.groupId, running, true),
      ),
    onFail: (task, running) => {
      useFusionStore.getState().updateTask(task.positionId, {
        status: 'failed',
        error: running.errorMessage || '生成失败',
        versions: [],
      });
      endRunPosition(task.groupId, task.positionId);
    },
  });

  // Runs whose positions are no longer listed (a reload cleared the list, a newer batch replaced it) are
  // still finished: their results are saved and registered in their set manifests.
  useEffect(() => {
    const listed = new Set(useFusionStore.getState().tasks.map((t) => String(t.taskId)));
    for (const run of readRuns()) {
      for (const p of run.positions) {
        if (p.taskId === undefined || p.taskId === null || listed.has(String(p.taskId))) continue;
        const { groupId } = run;
        const { positionId } = p;
        bind(p.taskId, {
          taskNo: 'FUS-' + p.taskId,
          taskType: FUSION_TASK_TYPE,
          prompt: p.prompt,
          onSuccess: (running) =>
            void saveOnce(positionId + ':' + String(running.id), () =>
              finishResult(positionId, groupId, running, false),
            ),
          onFail: () => endRunPosition(groupId, positionId),
        });
      }
    }
    // Once per mount: the runs of this page life are bound through the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return { display, shownUrl, finishResult };
}
