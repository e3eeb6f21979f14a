// The state of the batch white-background page: its source pictures and instruction (session), its
// templates, the list of its tasks (bound to the task sync, each result saved once into the materials
// folder) and the actions of its cards and gallery panel.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { pageReset } from '@core/shop/usePageMemory';
import type { RunningTask } from '@core/tasks/runningTask';
import { downloadImageWithDisplayUrl, saveToMaterial } from '@media/fileSystem';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import { getAllTemplates, getDefaultTemplateContent, type FeatureTemplate } from '@kit/drawing';
import { createSaveOnce, useLaterSaves, useTaskListSync } from '@kit/taskList';
import { pageMessage as message } from '@kit/taskList/pageMessage';
import { finishArrival, intakePicture, readSessionList, sendIntoList } from '@kit/taskList/resultActions';
import { importIntoList, savedResultCard } from '@kit/taskList/savedResults';
import { savedResultUrl } from '@kit/taskList/resultMenu';
import { useResultDialogs } from '@kit/taskList/useResultDialogs';
import {
  WHITE_BG_MATERIAL,
  WHITE_BG_TASK_TYPE,
  WHITE_BG_TEMPLATE_KEY,
} from '@kit/tools/whiteBg/whiteBgModel';
import { submitSource } from './api';
import {
  MAX_SOURCES,
  PROMPT_KEY,
  SOURCES_KEY,
  WHITE_BG_FOLDER,
  WHITE_BG_PAGE_KEY,
  WHITE_BG_TASKS_KEY,
  WHITE_BG_TASK_NO,
  buildWhiteBgPrompt,
  sourceNameOf,
  useWhiteBgStore,
  whiteBgTaskId,
  type WhiteBgTask,
} from './whiteBgTasks';
import { errorMessageText } from '@core/service/errors';

const saveOnce = createSaveOnce();
const update = (id: string, patch: Partial<WhiteBgTask>) => useWhiteBgStore.getState().updateTask(id, patch);

export function useWhiteBgPage() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const tasks = useWhiteBgStore((s) => s.tasks);
  const [sources, setSources] = useState<string[]>(() => readSessionList(SOURCES_KEY));
  const [instruction, setInstruction] = useState(() => sessionStore.get(PROMPT_KEY) ?? '');
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | null>(null);
  const [templateContent, setTemplateContent] = useState('');
  const [systemPrompt, setSystemPrompt] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const dialogs = useResultDialogs<WhiteBgTask>();
  const [galleryKey, setGalleryKey] = useState(0);

  useEffect(() => void sessionStore.setJson(SOURCES_KEY, sources), [sources]);
  useEffect(() => void sessionStore.set(PROMPT_KEY, instruction), [instruction]);

  const loadTemplates = useCallback(async (keepSelection: boolean) => {
    const list = await getAllTemplates(WHITE_BG_TEMPLATE_KEY, WHITE_BG_TEMPLATE_KEY);
    setTemplates(list);
    if (keepSelection) return;
    const stored = getDefaultTemplateContent(
      WHITE_BG_TEMPLATE_KEY,
      list.filter((t) => t.source === 'system'),
    );
    const chosen =
      (stored !== null ? list.find((t) => t.content === stored) : undefined) ??
      list.find((t) => t.isDefault) ??
      list[0];
    if (chosen) {
      setTemplateId(chosen.id);
      setTemplateContent(chosen.content);
      setSystemPrompt(chosen.systemPrompt ?? '');
    }
  }, []);
  // The templates arrive once on mount.
  // eslint-disable-next-line react-hooks/set-state-in-effect
  useEffect(() => void loadTemplates(false), [loadTemplates]);
  const chooseTemplate = (id: string | null) => {
    const t = templates.find((x) => x.id === id);
    setTemplateId(id);
    if (t) {
      setTemplateContent(t.content);
      setSystemPrompt(t.systemPrompt ?? '');
    }
  };

  const one = useCostEstimate(WHITE_BG_TASK_TYPE, { count: 1, width: 1024, height: 1024 });
  const total = one.total * sources.length;

  // Results.
  const display = useTaskResultDisplay({
    tasks,
    namespace: 'white-bg',
    hasResult: (t) => !!t.localPath || !!t.imageUrl,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: (path) => savedResultUrl(root, 'materials', WHITE_BG_MATERIAL, path),
  });
  const shownUrl = (t: WhiteBgTask) =>
    display.getTaskDisplayUrl(t) || (t.imageUrl && t.imageUrl !== t.localPath ? t.imageUrl : '') || '';

  const onResult = async (task: WhiteBgTask, running: RunningTask) => {
    if (task.status === 'success' && task.localPath) return;
    await finishArrival({
      running,
      root: useStore.getState().currentProject?.rootPath ?? '',
      noShopText: '已生成，但未选择店铺目录，未自动保存到素材库',
      fetch: async (url) => {
        if (!/^https?:\/\//i.test(url)) return {};
        try {
          const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
          return { source: displayUrl, bytes: imageData };
        } catch (e) {
          console.warn('[白底图] 结果图预下载失败，回退原始URL:', e);
          return {};
        }
      },
      write: (source, _bytes, _save) =>
        saveToMaterial(useStore.getState().currentProject?.rootPath ?? '', source, WHITE_BG_MATERIAL),
      update: (fields) => update(task.id, fields),
      onSaved: () => setGalleryKey((k) => k + 1),
      show: (bytes, source) => {
        display.setBlobUrl(task.id, bytes as BlobPart);
        URL.revokeObjectURL(source);
      },
    });
  };

  useTaskListSync({
    tasks,
    idOf: (t) => t.id,
    taskNo: (id) => WHITE_BG_TASK_NO + id,
    taskType: WHITE_BG_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      update(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });
  useLaterSaves(
    tasks,
    (t) => !t.localPath,
    (t, path) => {
      update(t.id, { localPath: path, error: undefined });
      setGalleryKey((k) => k + 1);
    },
  );

  // Submission.
  const promptNow = () => buildWhiteBgPrompt(instruction, { systemPrompt, content: templateContent });

  const submitOne = async (task: WhiteBgTask, text: string) => {
    update(task.id, { status: 'queued', prompt: text, error: undefined, taskId: undefined });
    try {
      const taskId = await submitSource(task, text);
      if (taskId === undefined || taskId === null || taskId === '') {
        update(task.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return;
      }
      update(task.id, { status: 'running', taskId });
    } catch (e) {
      const text2 = errorMessageText(e, '提交失败');
      console.warn('[白底图] 提交/生成失败:', e);
      message.error(text2);
      update(task.id, { status: 'failed', error: text2 });
    }
  };

  const generate = async () => {
    if (sources.length === 0) return void message.warning('请至少添加一张待处理商品图');
    const text = promptNow();
    const now = Date.now();
    const batch: WhiteBgTask[] = sources.map((url, i) => ({
      id: whiteBgTaskId(i, now),
      sourceUrl: url,
      sourceName: sourceNames.current.get(url) ?? sourceNameOf(url, i),
      prompt: text,
      status: 'queued',
    }));
    useWhiteBgStore.getState().setTasks(batch);
    setSubmitting(true);
    try {
      await Promise.allSettled(batch.map((t) => submitOne(t, text)));
    } finally {
      setSubmitting(false);
    }
    message.success('已提交 ' + batch.length + ' 个任务，结果生成后自动显示');
  };

  // Images.
  const sourceNames = useRef(new Map<string, string>());
  const prepareSource = async (file: File) => {
    const url = await intakePicture(file, {
      role: 'product',
      root,
      pageKey: WHITE_BG_PAGE_KEY,
      tag: '白底图',
    });
    if (url === null) return null;
    // The card of its result is titled with the seller's own file name, not the staged copy's.
    if (file.name) sourceNames.current.set(url, file.name);
    return url;
  };

  // Cards and gallery.
  const openMenu = (e: MouseEvent, task: WhiteBgTask) =>
    dialogs.openCardMenu(
      e,
      task,
      savedResultCard(task, {
        folder: WHITE_BG_FOLDER,
        name: task.sourceName || 'baidi',
        root,
        shownUrl: shownUrl(task),
        remove: () => useWhiteBgStore.getState().removeTask(task.id),
      }),
    );
  const sendToSources = (url: string) =>
    sendIntoList({
      count: sources.length,
      max: MAX_SOURCES,
      fullText: '最多 ' + MAX_SOURCES + ' 张待处理图',
      addedText: '已添加到待处理图',
      add: () => setSources((l) => (l.length >= MAX_SOURCES ? l : [...l, url])),
    });
  const importResult = (url: string, path: string | undefined) =>
    importIntoList(
      useWhiteBgStore.getState(),
      { sourceUrl: url, sourceName: '图库导入', prompt: '' },
      { root, url, path },
    );

  const reset = () => {
    sessionStore.remove(SOURCES_KEY);
    sessionStore.remove(PROMPT_KEY);
    setSources([]);
    setInstruction('');
    setTemplateContent('');
    dialogs.clear();
    setSubmitting(false);
    useWhiteBgStore.getState().clearTasks();
    setGalleryKey((k) => k + 1);
    pageReset({
      pageKeys: [WHITE_BG_PAGE_KEY],
      sessionKeys: [SOURCES_KEY, PROMPT_KEY],
      localKeys: [WHITE_BG_TASKS_KEY],
    });
  };

  return {
    tasks,
    sources,
    setSources,
    prepareSource,
    instruction,
    setInstruction,
    templates,
    templateId,
    templateContent,
    setTemplateContent,
    chooseTemplate,
    reloadTemplates: () => void loadTemplates(true),
    one,
    total,
    submitting,
    generate,
    submitOne,
    promptNow,
    shownUrl,
    openMenu,
    dialogs,
    galleryKey,
    sendToSources,
    importResult,
    reset,
  };
}
