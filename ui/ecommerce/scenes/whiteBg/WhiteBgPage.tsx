// The batch white-background page "白底图": up to twelve product photos, one white-background task each, all
// submitted together; every result is saved into the materials folder "白底图" as it arrives.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { Button, Input, Space, Spin, Tag } from 'antd';
import { CheckCircleFilled, CloseCircleFilled } from '@ant-design/icons';
import { formatCostShort, useCostEstimate } from '@core/catalogue/costEstimator';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import { pageReset } from '@core/shop/usePageMemory';
import type { RunningTask } from '@core/tasks/runningTask';
import { saveTaskOnce } from '@core/tasks/taskLedger';
import { downloadImageWithDisplayUrl, resolveProjectFileLocation, saveToMaterial } from '@media/fileSystem';
import { saveUrlToMaterial, saveUrlToWork } from '@media/fileSaver';
import type { PointerMenuState } from '@media/gallery/PointerMenu';
import { useTaskResultDisplay } from '@media/useTaskResultDisplay';
import {
  PromptTemplateSelector,
  getAllTemplates,
  getDefaultTemplateContent,
  type FeatureTemplate,
} from '@kit/drawing';
import { uploadReferenceImage } from '@kit/intake';
import { EcommerceLayout } from '@kit/layout';
import { REMOVED_TEXT, UNSAVED_TEXT, createSaveOnce, resultImageOf, useTaskListSync } from '@kit/taskList';
import { ToolGallery } from '@kit/tools/ToolGallery';
import {
  WHITE_BG_MATERIAL,
  WHITE_BG_TASK_TYPE,
  WHITE_BG_TEMPLATE_KEY,
} from '@kit/tools/whiteBg/whiteBgModel';
import { submitWhiteBg } from '@kit/tools/whiteBg/whiteBgSubmit';
import { ImageGrid, onlyImages } from '@kit/controls/ImageGrid';
import { pointerAt, resultMenuEntries, resultRecord, savedResultUrl } from '@kit/taskList/resultMenu';
import {
  MAX_SOURCES,
  PROMPT_KEY,
  SOURCES_KEY,
  WHITE_BG_FOLDER,
  WHITE_BG_PAGE_KEY,
  WHITE_BG_TASKS_KEY,
  WHITE_BG_TASK_NO,
  buildWhiteBgPrompt,
  galleryEntryId,
  sourceNameOf,
  useWhiteBgStore,
  whiteBgTaskId,
  type WhiteBgTask,
} from './whiteBgTasks';
import { WHITE_BG_GUIDE } from './whiteBgGuide';
import { pageMessage } from '@kit/taskList/pageMessage';
import { ResultDialogs, TitleButtons, type PromptEdit } from '@kit/taskList/ResultDialogs';

const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');
const readSources = () => {
  const v = sessionStore.getJson(SOURCES_KEY);
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
};
const saveOnce = createSaveOnce();

export default function WhiteBgPage() {
  const message = pageMessage;
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const tasks = useWhiteBgStore((s) => s.tasks);
  const [sources, setSources] = useState<string[]>(readSources);
  const [instruction, setInstruction] = useState(() => sessionStore.get(PROMPT_KEY) ?? '');
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | null>(null);
  const [templateContent, setTemplateContent] = useState('');
  const [systemPrompt, setSystemPrompt] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [editing, setEditing] = useState<PromptEdit<WhiteBgTask> | null>(null);
  const [preview, setPreview] = useState<WhiteBgTask | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [menu, setMenu] = useState<PointerMenuState | null>(null);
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

  const one = useCostEstimate(WHITE_BG_TASK_TYPE, { count: 1, width: 1024, height: 1024 });
  const total = one.total * sources.length;

  // ---------- results ----------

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
    const url = resultImageOf(running);
    if (!url) {
      useWhiteBgStore.getState().updateTask(task.id, { status: 'failed', error: '任务成功但未返回图片' });
      return;
    }
    let source = url;
    let bytes: Uint8Array | undefined;
    if (/^https?:\/\//i.test(url)) {
      try {
        const { displayUrl, imageData } = await downloadImageWithDisplayUrl(url);
        source = displayUrl;
        bytes = imageData;
      } catch (e) {
        console.warn('[白底图] 结果图预下载失败，回退原始URL:', e);
      }
    }
    const shopRoot = useStore.getState().currentProject?.rootPath ?? '';
    let localPath: string | undefined;
    if (shopRoot) {
      try {
        // Once per task: a result the runtime saved while the page was away answers its path.
        const paths = await saveTaskOnce(running.id, async () => [
          await saveToMaterial(shopRoot, source, WHITE_BG_MATERIAL),
        ]);
        const path = paths?.[0];
        if (!path) throw new Error('保存函数未返回本地路径');
        localPath = path;
        setGalleryKey((k) => k + 1);
      } catch (e) {
        console.warn('[白底图] 自动保存失败:', e);
        message.warning('已生成，但自动保存失败：' + (errorText(e) || '未知错误'));
      }
    } else {
      message.warning('已生成，但未选择店铺目录，未自动保存到素材库');
    }
    useWhiteBgStore.getState().updateTask(task.id, {
      status: 'success',
      imageUrl: url.startsWith('blob:') ? undefined : url,
      localPath,
      savedAt: localPath ? new Date().toISOString() : undefined,
      error: localPath ? undefined : UNSAVED_TEXT,
    });
    // Shown from memory until (or unless) the saved file takes over; registered only now, as the display
    // releases the addresses of entries that are not finished yet.
    if (bytes) {
      display.setBlobUrl(task.id, bytes as BlobPart);
      URL.revokeObjectURL(source);
    }
  };

  useTaskListSync({
    tasks,
    idOf: (t) => t.id,
    taskNo: (id) => WHITE_BG_TASK_NO + id,
    taskType: WHITE_BG_TASK_TYPE,
    onSuccess: (task, running) => saveOnce(task.id + ':' + String(running.id), () => onResult(task, running)),
    onFail: (task, running) =>
      useWhiteBgStore
        .getState()
        .updateTask(task.id, { status: 'failed', error: running.errorMessage || '生成失败' }),
  });

  // ---------- submission ----------

  const promptNow = () => buildWhiteBgPrompt(instruction, { systemPrompt, content: templateContent });

  const submitOne = async (task: WhiteBgTask, text: string) => {
    useWhiteBgStore
      .getState()
      .updateTask(task.id, { status: 'queued', prompt: text, error: undefined, taskId: undefined });
    try {
      // Saved by the runtime into the materials folder when the page is not there (left, or reloaded).
      const { taskId } = await submitWhiteBg(
        { url: task.sourceUrl, name: task.sourceName || 'image.png' },
        text,
        {
          kind: 'material',
          page: '/ecommerce/white-background',
          folder: WHITE_BG_MATERIAL,
        },
      );
      if (taskId === undefined || taskId === null || taskId === '') {
        useWhiteBgStore
          .getState()
          .updateTask(task.id, { status: 'failed', error: '任务提交失败，未返回任务ID' });
        return;
      }
      useWhiteBgStore.getState().updateTask(task.id, { status: 'running', taskId });
    } catch (e) {
      const text2 = errorText(e) || '提交失败';
      console.warn('[白底图] 提交/生成失败:', e);
      message.error(text2);
      useWhiteBgStore.getState().updateTask(task.id, { status: 'failed', error: text2 });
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

  // ---------- images ----------

  const sourceNames = useRef(new Map<string, string>());
  const prepareSource = async (file: File) => {
    const r = await uploadReferenceImage(file, 'product');
    if (!r.success || !r.image) {
      console.warn('[白底图] 图片上传失败:', r.error);
      message.error(r.error || '图片上传失败');
      return null;
    }
    const blob = await (await fetch(r.image.url)).blob().catch(() => null);
    const url = await normalizeToPersistableUrl(r.image.url, blob, root, WHITE_BG_PAGE_KEY);
    // The card of its result is titled with the seller's own file name, not the staged copy's.
    if (file.name) sourceNames.current.set(url, file.name);
    return url;
  };

  const removeTask = (task: WhiteBgTask) => {
    useWhiteBgStore.getState().removeTask(task.id);
    message.success(REMOVED_TEXT);
  };
  const copyPrompt = (task: WhiteBgTask) =>
    void navigator.clipboard?.writeText(task.prompt).then(
      () => message.success('已复制提示词'),
      () => message.success('已复制提示词'),
    );
  const openMenu = (e: MouseEvent, task: WhiteBgTask) => {
    e.preventDefault();
    const record = resultRecord({
      id: task.id,
      savedPath: task.localPath,
      folder: WHITE_BG_FOLDER,
      fallbackName: (task.sourceName || 'baidi') + '-' + task.id + '.png',
      url: task.imageUrl,
    });
    setMenu({
      ...pointerAt(e),
      items: resultMenuEntries({
        record,
        rootPath: root,
        shownUrl: shownUrl(task),
        sendToMaterial: saveUrlToMaterial,
        sendToWork: saveUrlToWork,
        onPreview: () => setPreview(task),
        onEditPrompt: () => setEditing({ task, text: task.prompt }),
        onDelete: () => removeTask(task),
      }),
    });
  };

  const reset = () => {
    sessionStore.remove(SOURCES_KEY);
    sessionStore.remove(PROMPT_KEY);
    setSources([]);
    setInstruction('');
    setTemplateContent('');
    setEditing(null);
    setPreview(null);
    setSubmitting(false);
    useWhiteBgStore.getState().clearTasks();
    setGalleryKey((k) => k + 1);
    pageReset({
      pageKeys: [WHITE_BG_PAGE_KEY],
      sessionKeys: [SOURCES_KEY, PROMPT_KEY],
      localKeys: [WHITE_BG_TASKS_KEY],
    });
  };

  const successes = tasks.filter((t) => t.status === 'success').length;
  const failures = tasks.filter((t) => t.status === 'failed').length;
  const running = tasks.filter((t) => t.status === 'queued' || t.status === 'running').length;
  const totalLabel = total > 0 ? total + ' 翎币' : '? 翎币';

  const operation = (
    <div data-testid="whitebg-operation">
      <div>{'待处理商品图（' + sources.length + '/' + MAX_SOURCES + '）'}</div>
      <div style={{ color: '#999', fontSize: 12 }}>点击 / 拖拽上传，或图库右键发送</div>
      <div data-testid="whitebg-sources">
        <ImageGrid
          images={sources}
          max={MAX_SOURCES}
          onTooMany={() => message.warning('最多 ' + MAX_SOURCES + ' 张待处理图')}
          refusal={onlyImages('只能上传图片文件')}
          prepare={prepareSource}
          onChange={setSources}
        />
      </div>
      <div style={{ marginTop: 12 }}>输入提示词</div>
      <div style={{ color: '#999', fontSize: 12 }}>
        可留空（套模板白底图）；「提取xx」只保留指定物体；其它文字作为补充要求叠加到模板
      </div>
      <Input.TextArea
        data-testid="whitebg-instruction"
        rows={5}
        value={instruction}
        placeholder="可留空：按模板生成白底图；输入「提取xx」只保留指定物体（如：提取水杯）；或写补充要求叠加到模板（如：保持红色）"
        onChange={(e) => setInstruction(e.target.value)}
      />
      <div style={{ marginTop: 12 }}>
        <div>提示词模板</div>
        <PromptTemplateSelector
          featureKey={WHITE_BG_TEMPLATE_KEY}
          templates={templates}
          selectedTemplateId={templateId}
          prompt={templateContent}
          onPromptChange={setTemplateContent}
          onTemplateChange={(id) => {
            const t = templates.find((x) => x.id === id);
            setTemplateId(id);
            if (t) {
              setTemplateContent(t.content);
              setSystemPrompt(t.systemPrompt ?? '');
            }
          }}
          onTemplatesChanged={() => void loadTemplates(true)}
          textareaPlaceholder="模板内容（可编辑 / 保存为模板）"
          collapsible
          defaultCollapsed
        />
      </div>
      <div style={{ marginTop: 12 }}>
        {one.total > 0 ? (
          <div data-testid="whitebg-estimate">
            {'预估消耗：' +
              total +
              ' 翎币（' +
              formatCostShort(one.total, one.free) +
              '/张 × ' +
              sources.length +
              '张）'}
          </div>
        ) : (
          <div>预算估算中…</div>
        )}
        <Button type="primary" block loading={submitting} onClick={() => void generate()}>
          {'生成白底图（' + totalLabel + '）'}
        </Button>
      </div>
    </div>
  );

  const results = (
    <div data-testid="whitebg-results">
      <Space style={{ marginBottom: 8 }}>
        <strong>生成结果</strong>
        <Tag color="green">{successes + ' 成功'}</Tag>
        <Tag color="red">{failures + ' 失败'}</Tag>
        <Tag color="blue">{running + ' 生成中'}</Tag>
      </Space>
      {tasks.length === 0 ? (
        <div style={{ color: '#999' }}>添加待处理图后点击生成，结果会逐张显示在这里</div>
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 10 }}>
          {tasks.map((task) => {
            const url = shownUrl(task);
            const open = () => url && setPreview(task);
            return (
              <div
                key={task.id}
                data-testid="whitebg-card"
                data-status={task.status}
                onContextMenu={(e) => openMenu(e, task)}
                style={{ border: '1px solid #eee', borderRadius: 8, padding: 6 }}
              >
                <div style={{ fontSize: 12, display: 'flex', gap: 4, alignItems: 'center' }}>
                  <span style={{ flex: 1, overflow: 'hidden', textOverflow: 'ellipsis' }}>
                    {task.sourceName}
                  </span>
                  {task.status === 'success' && !task.localPath && <Tag>未保存</Tag>}
                  {task.status === 'success' && <CheckCircleFilled style={{ color: '#52c41a' }} />}
                  {task.status === 'failed' && <CloseCircleFilled style={{ color: '#ff4d4f' }} />}
                </div>
                <div
                  onClick={open}
                  onDoubleClick={open}
                  style={{
                    aspectRatio: '1 / 1',
                    background: '#f5f5f5',
                    display: 'flex',
                    alignItems: 'center',
                    justifyContent: 'center',
                    overflow: 'hidden',
                  }}
                >
                  {task.status === 'success' && url ? (
                    <img src={url} alt="" style={{ width: '100%', height: '100%', objectFit: 'contain' }} />
                  ) : task.status === 'failed' ? (
                    <span style={{ color: '#ff4d4f' }}>{task.error || '生成失败'}</span>
                  ) : task.status === 'success' ? null : (
                    <Spin>
                      <div style={{ padding: 30 }}>{task.status === 'queued' ? '排队中' : '生成中'}</div>
                    </Spin>
                  )}
                </div>
                {task.status === 'success' && task.error && (
                  <div style={{ fontSize: 12, color: '#999' }}>{task.error}</div>
                )}
                <Space size={4} style={{ marginTop: 4 }}>
                  <Button size="small" onClick={() => void submitOne(task, promptNow())}>
                    重生成
                  </Button>
                  <Button size="small" onClick={() => setEditing({ task, text: task.prompt })}>
                    编辑
                  </Button>
                  <Button size="small" onClick={() => copyPrompt(task)}>
                    复制
                  </Button>
                </Space>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );

  return (
    <>
      <EcommerceLayout
        title="白底图"
        titleExtra={<TitleButtons refreshTip="刷新页面" onRefresh={reset} onHelp={() => setHelpOpen(true)} />}
        hideMaterialsSection
        operationPanel={operation}
        previewPanel={results}
        galleryPanel={
          <ToolGallery
            key={galleryKey}
            folder={WHITE_BG_FOLDER}
            tab="materials"
            category={WHITE_BG_MATERIAL}
            onSendToReference={(url) => {
              if (sources.length >= MAX_SOURCES)
                return void message.warning('最多 ' + MAX_SOURCES + ' 张待处理图');
              setSources((l) => (l.length >= MAX_SOURCES ? l : [...l, url]));
              message.success('已添加到待处理图');
            }}
            onEditImage={(url, path) => {
              const localPath =
                path && path !== url
                  ? resolveProjectFileLocation(root, { originalFilePath: path })
                  : undefined;
              useWhiteBgStore.getState().setTasks((l) => [
                ...l,
                {
                  id: galleryEntryId(),
                  sourceUrl: url,
                  sourceName: '图库导入',
                  prompt: '',
                  status: 'success',
                  imageUrl: url,
                  localPath,
                },
              ]);
              message.success('已添加到生成结果区');
            }}
          />
        }
      />
      <ResultDialogs
        menu={menu}
        onMenuClose={() => setMenu(null)}
        preview={preview && { title: preview.sourceName || '查看大图', url: shownUrl(preview) }}
        onPreviewClose={() => setPreview(null)}
        editing={editing}
        editTitle={editing?.task.sourceName ?? ''}
        setEditing={setEditing}
        onRegenerate={(task, text) => void submitOne(task, text)}
        helpOpen={helpOpen}
        helpWidth={600}
        helpText={WHITE_BG_GUIDE}
        onHelpClose={() => setHelpOpen(false)}
      />
    </>
  );
}
