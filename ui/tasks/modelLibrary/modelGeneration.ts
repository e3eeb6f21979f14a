// The model-person generator's work on its result list: submitting entries (all at once), binding each
// running entry to the task sync, and completing an entry when its task succeeds: download, save into the
// shop's gallery folder with the person's metadata, mark it done. A cancelled task fails its entry. Every
// change goes through the list slice, mapped by entry id, so concurrent updates never overwrite each other.
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '@core/session/store';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import type { RunningTask } from '@core/tasks/runningTask';
import { saveTaskOnce, useSaveClaims, type SaveClaims } from '@core/tasks/taskLedger';
import { showToast } from '@core/tasks/taskToast';
import { useGlobalTaskSync } from '@core/tasks/useGlobalTaskSync';
import { downloadImageWithDisplayUrl, saveImage } from '@media/fileSystem';
import { submitDrawing } from '@kit/drawing';
import {
  GALLERY_DIR,
  ROUTE,
  TASK_TYPE,
  buildEntries,
  negativePrompt,
  resultAddress,
  savedMetadata,
  type ModelPersonForm,
  type ModelPersonTask,
} from './modelPerson';
import { updateModelTask, useModelSystemStore } from './modelSystemStore';
import { errorMessageText } from '@core/service/errors';

export const TAG = '[模特系统]';
export const CANCELLED_TEXT = '任务已被中止';
export const NOT_SAVED_NOTE = '生成成功，未自动保存';

/** What a submission and a completion read: the form, model and references as they are at that moment. */
export interface GenerationContext {
  form: ModelPersonForm;
  model: string;
  references: readonly string[];
}

const findEntry = (id: string) => useModelSystemStore.getState().tasks.find((t) => t.id === id);

/** Submits one entry with its own prompt; the entry ends `running` with its task id, or `failed`. */
export async function submitModelEntry(
  entry: Pick<ModelPersonTask, 'id' | 'prompt'>,
  ctx: GenerationContext,
): Promise<void> {
  updateModelTask(entry.id, { status: 'queued', error: undefined });
  const assets = ctx.references.map((url, i) => ({
    id: 'model-ref-' + i,
    url,
    name: '参考图' + (i + 1),
    type: 'style' as const,
  }));
  const shop = useStore.getState().currentProject;
  const full = findEntry(entry.id);
  try {
    const [taskId] = await submitDrawing(
      entry.prompt,
      {
        modelId: ctx.model,
        sizeValue: { ratio: ctx.form.aspectRatio, resolution: ctx.form.size },
        assets,
        negativePrompt: negativePrompt(ctx.form.referenceMode),
        taskType: TASK_TYPE,
        // Saved by the runtime into the page's folder, named and labelled as the page saves it, when the
        // page is not there to save it (left, or the window reloaded).
        savePlan: {
          kind: 'gallery',
          page: ROUTE,
          folder: GALLERY_DIR,
          route: ROUTE,
          // The entry's mark: a reload that cuts the reply finds the entry's task by it.
          data: { entry: entry.id },
          naming: { storeName: shop?.name },
          metadata: savedMetadata(
            ctx.form,
            { ...(full ?? { ageKey: '', ageLabel: '' }), prompt: entry.prompt } as ModelPersonTask,
            ctx.model,
            ctx.references.length,
          ),
        },
      },
      1,
    );
    if (taskId === undefined || taskId === null || taskId === '') {
      updateModelTask(entry.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
      return;
    }
    updateModelTask(entry.id, { taskId, status: 'running' });
  } catch (e) {
    const text = errorMessageText(e, '提交失败');
    updateModelTask(entry.id, { status: 'failed', error: text });
    showToast('error', text);
    console.error(TAG + ' 提交/生成失败:', e);
  }
}

/** Whether a generation is being submitted: a second press meanwhile submits nothing. */
let generatingNow = false;

/**
 * A new generation: the entries replace the list and are all submitted at the same time. A press while
 * one is still submitting answers null (pressing twice pays once).
 */
export async function generateModelPersons(ctx: GenerationContext): Promise<ModelPersonTask[] | null> {
  if (generatingNow) return null;
  generatingNow = true;
  try {
    return await generateNow(ctx);
  } finally {
    generatingNow = false;
  }
}

async function generateNow(ctx: GenerationContext): Promise<ModelPersonTask[]> {
  const entries = buildEntries(ctx.form, ctx.references.length);
  useModelSystemStore.getState().setModelSystemTasks(entries);
  await Promise.all(entries.map((e) => submitModelEntry(e, ctx)));
  return entries;
}

/** Entries whose completion is under way (a page mounted again binds them anew). */
const completing = new Set<string>();

export interface CompletionHooks {
  /** Caches the entry's display address (an in-memory address of the downloaded bytes). */
  cacheDisplay?: (entryId: string, url: string) => void;
  /** Called after a file was saved (the page builds its gallery panel anew). */
  onSaved?: (path: string) => void;
}

/**
 * Completes one entry from its finished task: saves the result once into the shop's gallery folder and marks
 * the entry `success`. `entry` is the entry as bound; an entry replaced or removed meanwhile is still saved.
 */
export async function completeModelEntry(
  entry: ModelPersonTask,
  task: Pick<RunningTask, 'id' | 'resultData'>,
  ctx: GenerationContext,
  hooks: CompletionHooks = {},
): Promise<void> {
  const current = findEntry(entry.id);
  if ((current?.status === 'success' && current.localPath) || completing.has(entry.id)) return;
  const address = resultAddress(task.resultData);
  if (!address) {
    updateModelTask(entry.id, { status: 'failed', error: '任务成功但未返回图片' });
    return;
  }
  completing.add(entry.id);
  try {
    let bytes: Uint8Array | null = null;
    if (/^https?:\/\//i.test(address)) {
      try {
        const got = await downloadImageWithDisplayUrl(address);
        bytes = got.imageData;
        hooks.cacheDisplay?.(entry.id, got.displayUrl);
      } catch (e) {
        console.warn(TAG + ' 结果图预下载失败，回退原始URL:', e);
      }
    }
    const shop = useStore.getState().currentProject;
    let localPath: string | undefined;
    if (shop?.rootPath) {
      try {
        // Once per task: a result the runtime (or this page before a reload) saved answers its path.
        const paths = await saveTaskOnce(task.id, async (save) => {
          const path = await saveImage({
            rootPath: shop.rootPath,
            ...(bytes ? { imageData: bytes } : { imageUrl: address }),
            subDir: GALLERY_DIR,
            route: ROUTE,
            storeName: shop.name,
            metadata: savedMetadata(ctx.form, current ?? entry, ctx.model, ctx.references.length),
            onTarget: save.noteTarget,
          });
          if (!path) throw new Error('保存函数未返回本地路径');
          return [path];
        });
        if (!paths || !paths[0]) throw new Error('保存函数未返回本地路径');
        localPath = paths[0];
        hooks.onSaved?.(localPath);
      } catch (e) {
        console.warn(TAG + ' 自动保存失败:', e);
        showToast('warning', '已生成，但自动保存失败：' + errorMessageText(e, String(e ?? '') || '未知错误'));
      }
    } else {
      showToast('warning', '已生成，但未选择店铺目录，未自动保存到图库');
    }
    updateModelTask(entry.id, {
      status: 'success',
      imageUrl: address.startsWith('blob:') ? '' : address,
      ...(localPath ? { localPath, savedAt: new Date().toISOString(), error: undefined } : {}),
      ...(localPath ? {} : { error: NOT_SAVED_NOTE }),
    });
  } finally {
    completing.delete(entry.id);
  }
}

const waiting = (t: ModelPersonTask) =>
  (t.status === 'queued' || t.status === 'running') && t.taskId !== undefined && t.taskId !== '';

/**
 * Binds every waiting entry of the list to the task sync whenever the list changes, and fails an entry
 * whose task was cancelled (the cancel event, or a task the store already holds as cancelled).
 */
export function useModelTaskBinding(getContext: () => GenerationContext, hooks: CompletionHooks): void {
  const tasks = useModelSystemStore((s) => s.tasks);
  const { bind, unbind } = useGlobalTaskSync();
  // The page saves its results while it is shown; when it goes, the runtime saves what is left.
  const claims: SaveClaims = useSaveClaims();
  const latest = useRef({ getContext, hooks });
  useEffect(() => {
    latest.current = { getContext, hooks };
  });

  const cancel = useCallback(
    (taskId: number | string) => {
      unbind(taskId);
      useModelSystemStore
        .getState()
        .setModelSystemTasks((list) =>
          list.map((t) =>
            waiting(t) && String(t.taskId) === String(taskId)
              ? { ...t, status: 'failed', error: CANCELLED_TEXT }
              : t,
          ),
        );
    },
    [unbind],
  );

  useEffect(() => {
    for (const entry of tasks) {
      if (!waiting(entry)) continue;
      const known = useStore.getState().runningTasks.find((r) => String(r.id) === String(entry.taskId));
      if (known?.status === 'cancelled') {
        cancel(entry.taskId!);
        continue;
      }
      claims.claim(entry.taskId!);
      bind(String(entry.taskId), {
        taskNo: 'MODEL-' + entry.taskId,
        taskType: TASK_TYPE,
        prompt: entry.prompt,
        onSuccess: (task) =>
          void completeModelEntry(entry, task, latest.current.getContext(), latest.current.hooks).catch((e) =>
            console.warn(TAG + ' 完成处理失败:', e),
          ),
        onFail: (task) =>
          updateModelTask(entry.id, { status: 'failed', error: task.errorMessage || '生成失败' }),
      });
    }
  }, [tasks, bind, cancel, claims]);

  useEffect(() => {
    const onCancelled = (e: Event) => {
      const id = (e as CustomEvent<{ taskId?: number | string }>).detail?.taskId;
      if (id !== undefined) cancel(id);
    };
    window.addEventListener(TASK_CANCELLED_EVENT, onCancelled);
    return () => window.removeEventListener(TASK_CANCELLED_EVENT, onCancelled);
  }, [cancel]);
}
