// The drawing engine's task list: every unfinished entry (or batch child) is waited for once, its
// pictures saved into the page's gallery folder; a successful entry is copied into the works once. A page
// that comes back lists again, from the task ledger, its runs that are still going and those that finished
// while it was away without being shown.
import { useEffect } from 'react';
import type { App as AntApp } from 'antd';
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import {
  findLedgerTask,
  isTaskActive,
  listPageTasks,
  markTaskShown,
  serviceIdOf,
} from '@core/tasks/taskLedger';
import { saveToWork } from '@media/fileSystem';
import {
  ROUTE,
  mergedStatus,
  prependEntries,
  restoredEntry,
  type DrawingEngineTask,
  type EntryStatus,
} from './engineModel';
import { saveTaskImages, waitForTask } from './engineRun';
import type { EngineState } from './useEngineState';

const WORKS_KEY = 'amq_works_library';

export function useEngineTasks(
  st: EngineState,
  root: string,
  message: ReturnType<typeof AntApp.useApp>['message'],
): void {
  const { gallery, setGallery, setGalleryKey, waits, copied } = st;
  const aliveRef = st.alive;
  const counterRef = st.counter;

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
        const serviceId = await serviceIdOf(taskId);
        const out =
          serviceId === undefined
            ? {
                success: false,
                images: [],
                bytes: [],
                error: findLedgerTask(taskId)?.errorMessage || '生成失败',
              }
            : await waitForTask(serviceId, meta.model);
        if (!out.success) {
          patchEntry(entryIdValue, (e) => {
            if (!child) return { ...e, status: 'failed', error: out.error };
            const taskStatuses = { ...(e.taskStatuses ?? {}), [String(taskId)]: 'failed' as EntryStatus };
            return { ...e, taskStatuses, status: 'failed', error: out.error };
          });
          return;
        }
        const id = serviceId ?? taskId;
        if (!child) useStore.getState().updateRunningTask(id, { status: 'success' });
        patchEntry(entryIdValue, (e) => {
          if (!child) return { ...e, taskId: id, status: 'success', images: out.images };
          const taskStatuses = { ...(e.taskStatuses ?? {}), [String(taskId)]: 'success' as EntryStatus };
          const statuses = Object.values(taskStatuses);
          const status = mergedStatus(statuses, e.taskIds?.length ?? 0);
          return { ...e, taskStatuses, status, images: [...e.images, ...out.images] };
        });
        if (aliveRef.current) markTaskShown(id);
        if (out.error) message.warning(out.error);
        if (out.bytes.length === 0) return;
        try {
          const paths = await saveTaskImages(id, root, out.bytes, {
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

  // Coming back: the page's tasks in the ledger that are still going, or finished unseen, and not listed
  // are listed again (each as an entry of its own); the waits below follow them.
  useEffect(() => {
    aliveRef.current = true;
    const listed = (list: readonly DrawingEngineTask[]) =>
      new Set(
        list
          .flatMap((e) => [e.taskId, ...(e.taskIds ?? [])])
          .filter((id) => id !== undefined)
          .map((id) => findLedgerTask(id!)),
      );
    const known = listed(gallery);
    const back = listPageTasks(ROUTE).filter(
      (t) => !t.pageShown && (isTaskActive(t) || t.status === 'success') && !known.has(t),
    );
    if (back.length > 0) {
      const entries = back.map((t) => restoredEntry(t, (counterRef.current += 1))).reverse();
      setGallery((list) => {
        const now = listed(list);
        return prependEntries(
          list,
          entries.filter((e) => !now.has(findLedgerTask(e.taskId!))),
        );
      });
    }
    return () => {
      aliveRef.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per page life
  }, []);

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
}
