// The image-analysis page "图片分析": with a picture an e-commerce analysis report, without one a plain chat.
// Answers become conversations, kept in one log file of the shop; the model's Markdown is sanitised
// before it is shown and its links open outside the page.
import { useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Checkbox,
  Collapse,
  Input,
  Select,
  Space,
  Spin,
  Switch,
  Tag,
  Tooltip,
} from 'antd';
import {
  CopyOutlined,
  DeleteOutlined,
  EditOutlined,
  QuestionCircleOutlined,
  ReloadOutlined,
  StarFilled,
  StarOutlined,
} from '@ant-design/icons';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getModelOptions } from '@core/catalogue/models-config';
import { fileToPngDataUrl, normalizeReferenceImageWithExif } from '@core/image/imageExif';
import { keepableFileUrl, trackIntake } from '@kit/intake';
import { openExternal } from '@core/service/apiClient';
import { getMe } from '@core/service/api/auth';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { deleteFile, saveFile } from '@core/shop/projectFs';
import { usePageMemory } from '@core/shop/usePageMemory';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { markTaskSaved, savedPathsOf, useSaveClaims } from '@core/tasks/taskLedger';
import { ModelSelect } from '@kit/controls';
import { getAllTemplates, setDefaultTemplate, type FeatureTemplate } from '@kit/drawing';
import { GuideDialog } from '../GuideText';
import { ANALYSIS_GUIDE } from '../guides';
import { ToolGallery } from '../ToolGallery';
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
import { linkTarget, renderMarkdown } from './markdown';
import { TemplateManager } from './TemplateManager';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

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
const FEATURE_KEY = 'image-analysis';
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

/** Rendered Markdown; a click on a link opens it outside the page. */
function Markdown({ text }: { text: string }) {
  const html = useMemo(() => renderMarkdown(text), [text]);
  const onClick = (e: MouseEvent) => {
    const href = linkTarget(e.target);
    if (e.target instanceof Element && e.target.closest('a')) e.preventDefault();
    if (href) void openExternal(href);
  };
  return <div className="analysis-markdown" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}

export default function ImageAnalysisPage() {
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

  const sections = splitReportSections(shown);
  const active = activeIdx >= 0 ? conversations[activeIdx] : undefined;
  const report = active && !loading && !analysis ? active.response : shown;
  const reportSections = report === shown ? sections : splitReportSections(report);

  return (
    <div data-testid="analysis-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', gap: 12 }}>
        <div style={{ width: 360, minWidth: 300, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Card size="small" title="图片（可选）—— 支持拖拽/粘贴">
            {preview ? (
              <div style={{ textAlign: 'center' }}>
                <img
                  data-testid="analysis-preview"
                  src={preview}
                  alt=""
                  style={{ maxWidth: '100%', maxHeight: 240 }}
                />
                <div>
                  <Button type="link" onClick={removeImage}>
                    移除
                  </Button>
                </div>
              </div>
            ) : (
              <div
                onClick={() => fileInput.current?.click()}
                onDragOver={(e) => {
                  e.preventDefault();
                  setDragOver(true);
                }}
                onDragLeave={() => setDragOver(false)}
                onDrop={onDrop}
                style={{
                  border: '1px dashed ' + (dragOver ? '#1677ff' : '#d9d9d9'),
                  background: dragOver ? '#e6f4ff' : undefined,
                  padding: 24,
                  textAlign: 'center',
                  cursor: 'pointer',
                  color: '#666',
                }}
              >
                {dragOver ? (
                  '释放以加载图片'
                ) : (
                  <>
                    <div>点击选择图片</div>
                    <div>或从文件管理器拖入</div>
                    <div>或 Ctrl+V 粘贴</div>
                  </>
                )}
              </div>
            )}
            <HiddenFileInput
              inputRef={fileInput}
              testId="analysis-file"
              onFile={(file) => void takeFile(file)}
            />
          </Card>
          <Card size="small" title="提示词">
            <Space direction="vertical" style={{ width: '100%' }}>
              <ModelSelect
                style={{ width: '100%' }}
                placeholder="选择语言模型"
                allowClear
                options={options}
                value={selectedModel || undefined}
                onChange={(v) => setSelectedModel(v ?? '')}
              />
              <Space.Compact style={{ width: '100%' }}>
                <Select
                  style={{ flex: 1 }}
                  placeholder="选择分析模板"
                  disabled={!imageMode}
                  value={templateId ?? undefined}
                  onChange={(id) => {
                    setTemplateId(id);
                    localStore.set(K.templateId, id);
                  }}
                  options={templates.map((t) => ({
                    value: t.id,
                    label: (
                      <span>
                        {t.isDefault ? '⭐ ' : ''}
                        {t.name}{' '}
                        <Tag color={t.source === 'system' ? 'blue' : 'green'}>
                          {t.source === 'system' ? '系统' : '自定义'}
                        </Tag>
                      </span>
                    ),
                  }))}
                />
                <Tooltip title={template?.isDefault ? '当前已是默认模板' : '设为默认模板'}>
                  <Button
                    icon={template?.isDefault ? <StarFilled /> : <StarOutlined />}
                    disabled={!template || template.isDefault || !imageMode}
                    onClick={async () => {
                      if (!template) return;
                      setDefaultTemplate(FEATURE_KEY, template.id);
                      await loadTemplates(template.id);
                      message.success('已设为默认模板');
                    }}
                  />
                </Tooltip>
                <Button onClick={() => setManageOpen(true)}>管理</Button>
              </Space.Compact>
              <Input.TextArea
                data-testid="analysis-prompt"
                rows={6}
                value={prompt}
                maxLength={PROMPT_LIMIT}
                placeholder={
                  imageMode ? '输入自定义分析指令（留空使用默认8维度分析）' : '输入你想聊的内容...'
                }
                onChange={(e) => setPrompt(e.target.value.slice(0, PROMPT_LIMIT))}
              />
              <div style={{ textAlign: 'right', color: '#999' }}>{prompt.length}/1500</div>
              <div style={{ color: '#666' }}>
                {imageMode ? '有图：专业电商视觉分析' : '无图：普通对话模式'}
                {cost !== null && cost > 0 ? ' 上次消耗：' + cost + ' 翎币' : ''}
              </div>
              <Button
                type="primary"
                block
                data-testid="analysis-submit"
                loading={loading}
                onClick={() => void submit()}
              >
                {loading ? '分析中...' : '分析对话（' + (costFigure > 0 ? costFigure : '?') + ' 翎币）'}
              </Button>
            </Space>
          </Card>
          {conversations.length > 0 && (
            <Card size="small" title="历史记录">
              {conversations.map((c, i) => (
                <div
                  key={i}
                  style={{ cursor: 'pointer', padding: '2px 0' }}
                  onClick={() => setPrompt(c.prompt.replace(/\.\.\.$/, ''))}
                >
                  {c.prompt}
                </div>
              ))}
            </Card>
          )}
        </div>
        <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 12, minWidth: 0 }}>
          {conversations.length > 0 && (
            <Card
              size="small"
              title="对话记录"
              extra={
                batch ? (
                  <Space>
                    <Button
                      size="small"
                      danger
                      onClick={() => {
                        if (checked.size === 0) {
                          message.warning('请先勾选要删除的对话');
                          return;
                        }
                        const r = deleteConversations(conversations, activeIdx, checked);
                        writeConversations(r.list, r.active);
                        message.success('已删除 ' + checked.size + ' 条对话');
                        setChecked(new Set());
                        setBatch(false);
                      }}
                    >
                      删除选中
                    </Button>
                    <Button size="small" onClick={() => (setBatch(false), setChecked(new Set()))}>
                      取消
                    </Button>
                  </Space>
                ) : (
                  <Button size="small" type="link" onClick={() => setBatch(true)}>
                    批量
                  </Button>
                )
              }
            >
              <div data-testid="analysis-conversations" style={{ maxHeight: 160, overflowY: 'auto' }}>
                {conversations.map((c, i) => (
                  <div
                    key={i}
                    style={{
                      display: 'flex',
                      gap: 8,
                      alignItems: 'center',
                      padding: '2px 4px',
                      background: i === activeIdx ? '#e6f4ff' : undefined,
                    }}
                  >
                    {batch && (
                      <Checkbox
                        checked={checked.has(i)}
                        onChange={(e) => {
                          const next = new Set(checked);
                          if (e.target.checked) next.add(i);
                          else next.delete(i);
                          setChecked(next);
                        }}
                      />
                    )}
                    {renaming?.index === i ? (
                      <Input
                        size="small"
                        autoFocus
                        value={renaming.text}
                        onChange={(e) => setRenaming({ index: i, text: e.target.value })}
                        onBlur={() => {
                          const text = renaming.text.trim();
                          const next = conversations.map((x, j) =>
                            j === i && text ? { ...x, prompt: text } : x,
                          );
                          setRenaming(null);
                          writeConversations(next, activeIdx);
                        }}
                        onPressEnter={(e) => (e.target as HTMLInputElement).blur()}
                      />
                    ) : (
                      <span
                        style={{ flex: 1, cursor: 'pointer' }}
                        onClick={() => {
                          setActiveIdx(i);
                          setAnalysis('');
                          sessionStore.set(K.activeIdx, String(i));
                        }}
                      >
                        {c.prompt || '(无提示词)'}
                      </span>
                    )}
                    <EditOutlined onClick={() => setRenaming({ index: i, text: c.prompt })} />
                    <DeleteOutlined
                      data-testid="analysis-delete"
                      onClick={() => {
                        const r = deleteConversation(conversations, activeIdx, i);
                        writeConversations(r.list, r.active);
                      }}
                    />
                  </div>
                ))}
              </div>
            </Card>
          )}
          <Card
            size="small"
            title="分析报告"
            style={{ flex: 1 }}
            extra={
              report ? (
                <Space>
                  <Tooltip title="查看帮助">
                    <QuestionCircleOutlined onClick={() => setHelpOpen(true)} />
                  </Tooltip>
                  <Tooltip title="重新分析">
                    <ReloadOutlined onClick={reanalyse} />
                  </Tooltip>
                  <Tooltip title={markdownView ? '结构化视图' : '原始 Markdown'}>
                    <Switch
                      size="small"
                      checked={markdownView}
                      checkedChildren="MD"
                      unCheckedChildren="结构"
                      onChange={setMarkdownView}
                    />
                  </Tooltip>
                  <Button
                    size="small"
                    icon={<CopyOutlined />}
                    onClick={() =>
                      void navigator.clipboard?.writeText(report).then(() => message.success('已复制'))
                    }
                  >
                    复制
                  </Button>
                </Space>
              ) : null
            }
          >
            <div data-testid="analysis-report">
              {!report && !loading && (
                <div style={{ color: '#999', textAlign: 'center', padding: 40 }}>
                  {imageMode ? '选择图片后点击「分析对话」开始分析' : '输入提示词后点击「分析对话」开始聊天'}
                </div>
              )}
              {!report && loading && (
                <div style={{ textAlign: 'center', padding: 40 }}>
                  <Spin /> 正在分析...
                </div>
              )}
              {report &&
                (markdownView || reportSections.sections.length === 0 ? (
                  <Markdown text={report} />
                ) : (
                  <>
                    <Markdown text={reportSections.intro} />
                    <Collapse
                      expandIconPlacement="end"
                      defaultActiveKey={reportSections.sections.map((_, i) => String(i))}
                      items={reportSections.sections.map((s, i) => ({
                        key: String(i),
                        label: s.title,
                        children: <Markdown text={s.content} />,
                      }))}
                    />
                  </>
                ))}
            </div>
          </Card>
        </div>
      </div>
      <ToolGallery
        folder={ANALYSIS_FOLDER}
        height="45vh"
        onSendToReference={(url) => void fromGallery(url)}
      />
      <GuideDialog
        open={helpOpen}
        width={620}
        text={ANALYSIS_GUIDE}
        boldQuestions
        onClose={() => setHelpOpen(false)}
      />
      <TemplateManager
        open={manageOpen}
        onClose={() => setManageOpen(false)}
        featureKey={FEATURE_KEY}
        templates={templates}
        prompt={prompt}
        chosenId={templateId}
        reload={loadTemplates}
        choose={(id) => {
          setTemplateId(id);
          if (id) localStore.set(K.templateId, id);
          else localStore.remove(K.templateId);
        }}
      />
    </div>
  );
}
