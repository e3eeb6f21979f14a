// The image-analysis page's state and its calls: the picture (picked, dropped, pasted or sent from the
// gallery, large photos re-encoded), the model and template choice, the submitted task followed through the
// store's running tasks, and the conversations kept in the session and in one log file of the shop.
import { useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { App as AntApp } from 'antd';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions } from '@core/catalogue/models-config';
import { fileToPngDataUrl, normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { keepableFileUrl, trackIntake } from '@kit/intake';
import { getMe } from '@core/service/api/auth';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { deleteFile, saveFile } from '@core/shop/projectFs';
import { usePageMemory } from '@core/shop/usePageMemory';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { markTaskSaved, savedPathsOf, useSaveClaims } from '@core/tasks/taskLedger';
import { getAllTemplates, setDefaultTemplate, type FeatureTemplate } from '@kit/drawing';
import {
  FALLBACK_TEMPLATE,
  LOG_FOLDER,
  PROMPT_LIMIT,
  composeAnalysisRequest,
  compressedSize,
  conversationOf,
  deleteConversation,
  deleteConversations,
  jpegName,
  saveConversationLog,
  splitReportSections,
  type AnalysisConversation,
} from './analysisModel';

export const ANALYSIS_FOLDER = 'image-analysis';
const K = {
  image: 'pm_image-analysis_image',
  taskId: 'pm_image-analysis_taskId',
  result: 'pm_image-analysis_result',
  conversations: 'pm_image-analysis_conversations',
  activeIdx: 'pm_image-analysis_activeIdx',
  logFile: 'pm_image-analysis_logFile',
  oldBlobId: 'pm_image-analysis_imageBlobId',
  templateId: 'image_analysis_template_id',
};
export const FEATURE_KEY = 'image-analysis';
const FUNCTION_KEY = 'image_analysis';
const TAG = '[ImageAnalysis]';
const MAX_FILE = 20 * 1024 * 1024;
const COMPRESS_ABOVE = 1.5 * 1024 * 1024;

const fallbackTemplate = (): FeatureTemplate => ({
  ...FALLBACK_TEMPLATE,
  featureKey: FEATURE_KEY,
  createdAt: '',
  updatedAt: '',
});

function readConversations(): AnalysisConversation[] {
  const v = sessionStore.getJson(K.conversations);
  return Array.isArray(v)
    ? v.filter((c) => c && typeof c.prompt === 'string' && typeof c.response === 'string')
    : [];
}

/** A photo above 1.5 MiB re-encoded as JPEG at quality 0.85 with its longest edge at most 2048. */
async function compressImageToJpeg(file: File): Promise<File> {
  const bitmap = await createImageBitmap(file);
  try {
    const { width, height } = compressedSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('Canvas 2D 不可用');
    ctx.drawImage(bitmap, 0, 0, width, height);
    const blob = await new Promise<Blob | null>((r) => canvas.toBlob(r, 'image/jpeg', 0.85));
    if (!blob) throw new Error('压缩失败');
    return new File([blob], jpegName(file.name), { type: 'image/jpeg' });
  } finally {
    bitmap.close();
  }
}

export function useImageAnalysisPage() {
  const { message } = AntApp.useApp();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const outputLanguage = useStore((s) => s.outputLanguage);
  const selectedModel = useStore((s) => s.selectedLanguageModel);
  const setSelectedModel = useStore((s) => s.setSelectedLanguageModel);
  const catalogueVersion = useStore((s) => s.modelConfigVersion);
  const taskTypes = useStore((s) => s.taskTypeConfigs);
  const runningTasks = useStore((s) => s.runningTasks);

  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(() => sessionStore.get(K.image));
  const [prompt, setPrompt] = useState('');
  const [analysis, setAnalysis] = useState('');
  const [loading, setLoading] = useState(false);
  const [taskId, setTaskId] = useState<number | string | null>(() => {
    const v = sessionStore.get(K.taskId);
    return v ? (Number.isFinite(Number(v)) ? Number(v) : v) : null;
  });
  const remembered = useRef({ prompt: '', preview: null as string | null, model: '' });
  const claims = useSaveClaims();
  const [conversations, setConversations] = useState<AnalysisConversation[]>(readConversations);
  const [activeIdx, setActiveIdx] = useState<number>(() => Number(sessionStore.get(K.activeIdx) ?? -1));
  const [batch, setBatch] = useState(false);
  const [checked, setChecked] = useState<Set<number>>(new Set());
  const [renaming, setRenaming] = useState<{ index: number; text: string } | null>(null);
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | null>(() => localStore.get(K.templateId));
  const [cost, setCost] = useState<number | null>(null);
  const [markdownView, setMarkdownView] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [manageOpen, setManageOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const blobs = useRef(new Set<string>());

  usePageMemory('image-analysis', {
    prompt: [prompt, setPrompt],
    analysis: [analysis, setAnalysis],
    selectedModel: [selectedModel, setSelectedModel],
    loading: [loading, setLoading],
  });

  const options = useMemo(
    () => getModelOptions('language'),
    // The catalogue's version says when the options change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [catalogueVersion],
  );
  const estimate = useCostEstimate('image_analysis', {
    llmModelIdOverride: selectedModel || undefined,
    count: 1,
    width: 1024,
    height: 1024,
  });
  const costFigure = cost ?? estimate.total;
  const imageMode = !!file || !!preview;
  const template = templates.find((t) => t.id === templateId) ?? null;

  // The default model: the analysis task type's own when offered, else the first option.
  useEffect(() => {
    if (options.length === 0 || options.some((o) => o.value === selectedModel)) return;
    const config = taskTypes.find((t) => (t.task_id ?? t.taskId) === 'image_analysis');
    const own = String(config?.llm_model_id ?? config?.llmModelId ?? '');
    setSelectedModel(options.some((o) => o.value === own) ? own : options[0].value);
  }, [options, selectedModel, taskTypes, setSelectedModel]);

  const loadTemplates = async (keep?: string | null) => {
    const list = await getAllTemplates(FEATURE_KEY, FUNCTION_KEY);
    if (list.length === 0) {
      setTemplates([fallbackTemplate()]);
      setTemplateId(FALLBACK_TEMPLATE.id);
      return;
    }
    setTemplates(list);
    const wanted = keep ?? localStore.get(K.templateId);
    if (wanted && list.some((t) => t.id === wanted)) setTemplateId(wanted);
    else {
      const chosen = (list.find((t) => t.isDefault) ?? list[0]).id;
      setTemplateId(chosen);
      localStore.set(K.templateId, chosen);
    }
  };

  // Opening: the older blob key goes, drops outside the card do nothing, templates load.
  useEffect(() => {
    sessionStore.remove(K.oldBlobId);
    const stop = (e: Event) => e.preventDefault();
    window.addEventListener('dragover', stop);
    window.addEventListener('drop', stop);
    // The template list arrives from the service; its state is set when it has come.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void loadTemplates();
    const own = blobs.current;
    return () => {
      window.removeEventListener('dragover', stop);
      window.removeEventListener('drop', stop);
      for (const u of own) URL.revokeObjectURL(u);
    };
  }, []);

  // A restored visit shows the stored result when no analysis came back.
  const [restoredResult] = useState(() => sessionStore.get(K.result) ?? '');
  const shown = analysis || (loading ? '' : restoredResult);

  const writeConversations = (list: AnalysisConversation[], active: number) => {
    setConversations(list);
    setActiveIdx(active);
    sessionStore.setJson(K.conversations, list);
    sessionStore.set(K.activeIdx, String(active));
    void saveConversationLog(list, {
      rootPath: root,
      readName: () => sessionStore.get(K.logFile),
      writeName: (n) => (n ? sessionStore.set(K.logFile, n) : sessionStore.remove(K.logFile)),
      saveFile: (folder, name, bytes) => saveFile(root, folder, name, bytes),
      deleteFile: (folder, name) => deleteFile(root, folder, name),
    });
  };

  // Following the task through the store's running tasks (the poller keeps them current).
  const task = taskId !== null ? runningTasks.find((t) => String(t.id) === String(taskId)) : undefined;
  const status = task?.status;
  useEffect(() => {
    if (taskId === null || !task) return;
    // The store's task is the outside state this page follows: its status changes set the page's state.
    /* eslint-disable react-hooks/set-state-in-effect */
    if (status === 'success') {
      const text = String(task.resultData?.analysis ?? '');
      setTaskId(null);
      sessionStore.remove(K.taskId);
      if (!text) {
        console.log(TAG + ' task success but no analysis text');
        setLoading(false);
        return;
      }
      setAnalysis(text);
      setLoading(false);
      sessionStore.set(K.result, text);
      // Saved by the runtime while the page was away: its log file becomes the page's log (one record).
      const runtimeLog = savedPathsOf(task)[0]?.split('/').pop();
      if (runtimeLog) {
        if (!sessionStore.get(K.logFile)) sessionStore.set(K.logFile, runtimeLog);
        else void deleteFile(root, LOG_FOLDER, runtimeLog).catch(() => undefined);
      }
      const next = [...conversations, conversationOf(remembered.current.prompt, text)];
      writeConversations(next, next.length - 1);
      markTaskSaved(task.id, [LOG_FOLDER]);
      void getMe()
        .then((me) =>
          useStore
            .getState()
            .setPointsDetail(
              typeof me.points === 'object' && me.points
                ? (me.points as never)
                : ({ balance: 0, resourcePack: 0 } as never),
            ),
        )
        .catch(() => undefined);
    } else if (status === 'failed') {
      setLoading(false);
      setTaskId(null);
      sessionStore.remove(K.taskId);
      message.error(task.errorMessage || '分析失败');
    } else if (status === 'cancelled') {
      setLoading(false);
      setTaskId(null);
      sessionStore.remove(K.taskId);
    } else if (status === 'queued' || status === 'running') {
      setLoading(true);
    }
    /* eslint-enable react-hooks/set-state-in-effect */
    // Acts on a change of the task's status only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [taskId, status]);

  useEffect(() => {
    const onCancel = (e: Event) => {
      const id = (e as CustomEvent<{ taskId: number | string }>).detail?.taskId;
      if (taskId !== null && String(id) === String(taskId)) setLoading(false);
    };
    window.addEventListener(TASK_CANCELLED_EVENT, onCancel);
    return () => window.removeEventListener(TASK_CANCELLED_EVENT, onCancel);
  }, [taskId]);

  const setPreviewUrl = (url: string | null) => {
    setPreview(url);
    if (url && !url.startsWith('blob:')) sessionStore.set(K.image, url);
    else sessionStore.remove(K.image);
  };

  const takeFile = (input: File | undefined | null) => trackIntake(() => takeFileNow(input));
  const takeFileNow = async (input: File | undefined | null) => {
    if (!input) return;
    if (input.size > MAX_FILE) {
      message.warning('图片不能超过20MB');
      return;
    }
    let f = input;
    if (f.size > COMPRESS_ABOVE) {
      try {
        const small = await compressImageToJpeg(f);
        if (small.size < f.size) f = small;
      } catch (e) {
        console.warn(TAG + ' 压缩失败:', e);
      }
    }
    const blobUrl = URL.createObjectURL(f);
    blobs.current.add(blobUrl);
    const url = await keepableFileUrl(f, blobUrl, root, FEATURE_KEY, {
      staging: TAG + ' 暂存失败:',
      converting: TAG + ' 转换失败:',
    });
    setFile(f);
    setPreviewUrl(url);
  };

  const removeImage = () => {
    if (preview?.startsWith('blob:')) URL.revokeObjectURL(preview);
    setFile(null);
    setPreview(null);
    sessionStore.remove(K.image);
    sessionStore.remove(K.oldBlobId);
  };

  const fromGallery = async (url: string) => {
    if (url.startsWith('blob:')) {
      try {
        const blob = await (await fetch(url)).blob();
        await takeFile(new File([blob], 'gallery-image.png', { type: blob.type || 'image/png' }));
      } catch {
        message.warning('图片读取失败，请重新选择');
        return;
      }
    } else {
      setFile(null);
      setPreview(url);
      if (/^(http|asset:)/.test(url)) sessionStore.set(K.image, url);
    }
    message.success('已设置分析图片');
  };

  const submit = async () => {
    if (prompt.length > PROMPT_LIMIT) {
      message.warning('提示词不能超过1500个文字');
      return;
    }
    const model = selectedModel || options[0]?.value;
    if (!model) {
      message.warning('没有可用的语言模型，请先在系统管理-模型配置中添加语言模型');
      return;
    }
    setLoading(true);
    setAnalysis('');
    let imageData: string | undefined;
    let hosted: string | undefined;
    if (file) {
      try {
        imageData = (await normalizeReferenceImageWithExif(file)).dataUrl;
      } catch {
        message.warning('图片处理失败，将以纯文本模式分析');
      }
    } else if (preview?.startsWith('data:')) {
      imageData = preview;
    } else if (preview && /^(asset:|blob:)/.test(preview)) {
      try {
        imageData = await fileToPngDataUrl(await (await fetch(preview)).blob(), 2048);
      } catch {
        message.warning('图片已失效，请重新添加');
        setLoading(false);
        return;
      }
    } else if (preview) {
      hosted = preview;
    }
    const req = composeAnalysisRequest({
      prompt,
      imageMode,
      imageData,
      hostedImage: hosted,
      template: template && template.id !== FALLBACK_TEMPLATE.id ? template : { content: '' },
      outputLanguage,
    });
    if (req.kind === 'warn') {
      message.warning(req.text);
      setLoading(false);
      return;
    }
    try {
      const result = await submitTask({
        taskType: req.taskType,
        prompt: req.prompt,
        model,
        images: hosted && req.taskType === 'image_analysis' ? [hosted] : undefined,
        extra: req.extra,
        // The page logs the conversation itself while open; without it the runtime logs the analysis.
        savePlan: {
          kind: 'analysis-log',
          page: '/analysis/image',
          folder: LOG_FOLDER,
          data: { prompt: prompt.trim() ? prompt.slice(0, 200) : '(无)' },
        },
        claims,
      });
      setTaskId(result.taskId);
      sessionStore.set(K.taskId, String(result.taskId));
      remembered.current = {
        prompt: prompt.trim() ? prompt.slice(0, 200) : '(无)',
        preview,
        model,
      };
      setCost(result.pointsConsumed || 0);
      console.log(TAG + ' 已提交', result.taskId, req.taskType);
    } catch (e) {
      const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
      message.error((typeof detail === 'string' && detail) || (e as Error)?.message || '分析失败');
      setLoading(false);
    }
  };

  const reanalyse = () => {
    if (!imageMode && !prompt.trim()) {
      message.warning('请先上传图片或输入提示词');
      return;
    }
    void submit();
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    const f = e.dataTransfer.files?.[0];
    if (!f) return;
    if (!f.type.startsWith('image/')) {
      message.warning('请拖入图片文件');
      return;
    }
    void takeFile(f);
  };

  // A picture pasted anywhere on the page is taken, wherever the focus is (the page body included): the
  // listener is on the document while the page is shown.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      const item = e.clipboardData?.items?.[0];
      if (item && item.type.startsWith('image/')) void takeFile(item.getAsFile());
    };
    document.addEventListener('paste', onPaste);
    return () => document.removeEventListener('paste', onPaste);
  });

  const chooseTemplate = (id: string) => {
    setTemplateId(id);
    localStore.set(K.templateId, id);
  };

  const makeDefault = async () => {
    if (!template) return;
    setDefaultTemplate(FEATURE_KEY, template.id);
    await loadTemplates(template.id);
    message.success('已设为默认模板');
  };

  /** The template manager's choice; none forgets the remembered one. */
  const chooseManaged = (id: string | null) => {
    setTemplateId(id);
    if (id) localStore.set(K.templateId, id);
    else localStore.remove(K.templateId);
  };

  const deleteChecked = () => {
    if (checked.size === 0) {
      message.warning('请先勾选要删除的对话');
      return;
    }
    const r = deleteConversations(conversations, activeIdx, checked);
    writeConversations(r.list, r.active);
    message.success('已删除 ' + checked.size + ' 条对话');
    setChecked(new Set());
    setBatch(false);
  };

  const cancelBatch = () => {
    setBatch(false);
    setChecked(new Set());
  };

  const toggleChecked = (i: number, on: boolean) => {
    const next = new Set(checked);
    if (on) next.add(i);
    else next.delete(i);
    setChecked(next);
  };

  const finishRename = (i: number) => {
    if (!renaming) return;
    const text = renaming.text.trim();
    const next = conversations.map((x, j) => (j === i && text ? { ...x, prompt: text } : x));
    setRenaming(null);
    writeConversations(next, activeIdx);
  };

  const openConversation = (i: number) => {
    setActiveIdx(i);
    setAnalysis('');
    sessionStore.set(K.activeIdx, String(i));
  };

  const removeConversation = (i: number) => {
    const r = deleteConversation(conversations, activeIdx, i);
    writeConversations(r.list, r.active);
  };

  const sections = splitReportSections(shown);
  const active = activeIdx >= 0 ? conversations[activeIdx] : undefined;
  const report = active && !loading && !analysis ? active.response : shown;
  const reportSections = report === shown ? sections : splitReportSections(report);

  const copyReport = () => void navigator.clipboard?.writeText(report).then(() => message.success('已复制'));

  return {
    fileInput,
    preview,
    removeImage,
    takeFile,
    dragOver,
    setDragOver,
    onDrop,
    options,
    selectedModel,
    setSelectedModel,
    imageMode,
    templates,
    templateId,
    template,
    chooseTemplate,
    makeDefault,
    chooseManaged,
    loadTemplates,
    manageOpen,
    setManageOpen,
    prompt,
    setPrompt,
    cost,
    costFigure,
    loading,
    submit,
    reanalyse,
    conversations,
    activeIdx,
    batch,
    setBatch,
    checked,
    deleteChecked,
    cancelBatch,
    toggleChecked,
    renaming,
    setRenaming,
    finishRename,
    openConversation,
    removeConversation,
    report,
    reportSections,
    markdownView,
    setMarkdownView,
    copyReport,
    helpOpen,
    setHelpOpen,
    fromGallery,
  };
}
