// The white-background tool for gallery pictures: silent (submit, wait and save every picture into the
// materials folder "白底图" without a dialog, with a progress notice) or through the result dialog.
import { useEffect, useRef, useState } from 'react';
import { App as AntApp, Button, Carousel, Modal, Progress, Spin, Tag } from 'antd';
import { formatCostShort, useCostEstimate } from '@core/catalogue/costEstimator';
import { trackTask } from '@core/catalogue/costEstimator';
import { useStore } from '@core/session/store';
import { saveToMaterial } from '@media/fileSystem';
import {
  PromptTemplateSelector,
  getAllTemplates,
  getDefaultTemplateContent,
  type FeatureTemplate,
} from '@kit/drawing';
import {
  DIALOG_SOFT_LIMIT_MS,
  SILENT_SOFT_LIMIT_MS,
  WHITE_BG_BUILTIN_PROMPT,
  WHITE_BG_MATERIAL,
  WHITE_BG_TASK_TYPE,
  WHITE_BG_TEMPLATE_KEY,
  composeWhiteBgPrompt,
  resolveWhiteBgPrompt,
  runSilentWhiteBg,
  saveUnsaved,
  savedFileName,
  type PanelResult,
  type WhiteBgImage,
} from './whiteBgModel';
import { refreshBalance } from '../../drawing/balance';
import { submitWhiteBg, waitResult } from './whiteBgSubmit';

/** A gallery record as far as the tool reads it. */
export interface WhiteBgRecord {
  url?: string;
  getUrl?: () => Promise<string> | string;
  name?: string;
}

export interface WhiteBgModalProps {
  visible: boolean;
  image?: WhiteBgRecord | null;
  batchImages?: WhiteBgRecord[];
  silent?: boolean;
  rootPath: string;
  onCancel: () => void;
  onSuccess?: () => void;
}

async function toolImages(records: WhiteBgRecord[]): Promise<WhiteBgImage[]> {
  const out: WhiteBgImage[] = [];
  for (const r of records) {
    const url = r.url || (r.getUrl ? await r.getUrl() : '');
    if (url) out.push({ url, name: r.name || 'image.png' });
  }
  return out;
}

export function WhiteBgModal({
  visible,
  image,
  batchImages,
  silent = false,
  rootPath,
  onCancel,
  onSuccess,
}: WhiteBgModalProps) {
  const { message } = AntApp.useApp();
  const records = batchImages && batchImages.length > 0 ? batchImages : image ? [image] : [];
  const [images, setImages] = useState<WhiteBgImage[] | null>(null);
  const running = useRef(false);
  const shown = useRef(false);
  // The callbacks of the latest render: a parent that renders again (new callbacks) must not cancel the run.
  const latest = useRef({ onCancel, onSuccess, message });
  useEffect(() => {
    latest.current = { onCancel, onSuccess, message };
  });

  useEffect(() => {
    let alive = true;
    if (!visible) {
      shown.current = false;
      return;
    }
    void toolImages(records).then((list) => alive && setImages(list));
    return () => {
      alive = false;
    };
    // The records are read when the dialog is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible]);

  // Silent: one run per showing, guarded against a second one at a time.
  useEffect(() => {
    if (!silent || !visible || !images || shown.current || running.current) return;
    const timer = setTimeout(async () => {
      if (shown.current || running.current) return;
      shown.current = true;
      running.current = true;
      const { message } = latest.current;
      const key = 'whitebg-silent';
      try {
        message.loading({ content: '白底图静默处理中，共 ' + images.length + ' 张...', key, duration: 0 });
        const { prompt } = await resolveWhiteBgPrompt();
        const run = await runSilentWhiteBg(
          images,
          prompt,
          {
            submitAndWait: async (img, p) =>
              waitResult((await submitWhiteBg(img, p)).taskId, SILENT_SOFT_LIMIT_MS),
            save: (url) => saveToMaterial(rootPath, url, WHITE_BG_MATERIAL),
          },
          (done, total) =>
            message.loading({
              content: '白底图静默处理中 ' + done + '/' + total + ' 张...',
              key,
              duration: 0,
            }),
        );
        message.success({ content: run.message, key });
        latest.current.onSuccess?.();
        latest.current.onCancel();
      } catch (e) {
        message.error({ content: (e as Error)?.message || '静默处理失败', key });
      } finally {
        running.current = false;
      }
    }, 50);
    return () => clearTimeout(timer);
  }, [silent, visible, images, rootPath]);

  if (silent || !visible || !images || images.length === 0) return null;
  return (
    <WhiteBgResultPanel
      visible
      images={images}
      rootPath={rootPath}
      onClose={() => {
        onSuccess?.();
        onCancel();
      }}
    />
  );
}

export interface WhiteBgResultPanelProps {
  visible: boolean;
  images: WhiteBgImage[];
  rootPath: string;
  onClose: () => void;
}

export function WhiteBgResultPanel({ visible, images, rootPath, onClose }: WhiteBgResultPanelProps) {
  const { message } = AntApp.useApp();
  const balance = useStore((s) => s.pointsBalance);
  const one = useCostEstimate(WHITE_BG_TASK_TYPE, { count: 1, width: 1024, height: 1024 });
  const each = one.total > 0 ? one.total : 0;
  const total = each * images.length;
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | null>(null);
  const [prompt, setPrompt] = useState(WHITE_BG_BUILTIN_PROMPT);
  const [systemPrompt, setSystemPrompt] = useState<string | undefined>();
  const [started, setStarted] = useState(false);
  const [results, setResults] = useState<PanelResult[]>([]);
  const resultsRef = useRef<PanelResult[]>([]);
  const [slide, setSlide] = useState(0);
  const carousel = useRef<{ goTo: (n: number) => void } | null>(null);

  const loadTemplates = async () => {
    const list = await getAllTemplates(WHITE_BG_TEMPLATE_KEY, WHITE_BG_TEMPLATE_KEY);
    setTemplates(list);
    if (list.length === 0) return;
    const own = getDefaultTemplateContent(
      WHITE_BG_TEMPLATE_KEY,
      list.filter((t) => t.source === 'system'),
    );
    const chosen =
      (own !== null ? list.find((t) => t.content === own) : undefined) ??
      list.find((t) => t.isDefault) ??
      list[0];
    setTemplateId(chosen.id);
    setPrompt(chosen.content);
    setSystemPrompt(chosen.systemPrompt);
  };

  useEffect(() => {
    if (!visible) return;
    // The list and the balance arrive from the service; state is set when they come.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void loadTemplates();
    void refreshBalance();
  }, [visible]);

  const update = (i: number, patch: Partial<PanelResult>) => {
    resultsRef.current = resultsRef.current.map((r, j) => (j === i ? { ...r, ...patch } : r));
    setResults(resultsRef.current);
  };

  const start = async () => {
    if (started) return;
    setStarted(true);
    const p = composeWhiteBgPrompt(prompt, systemPrompt);
    resultsRef.current = images.map(() => ({ status: 'running' as const }));
    setResults(resultsRef.current);
    const accepted: Array<{ i: number; taskId: number | string }> = [];
    for (let i = 0; i < images.length; i++) {
      try {
        const { taskId, points } = await submitWhiteBg(images[i], p);
        trackTask(taskId, WHITE_BG_TASK_TYPE, 'WBG-' + Date.now() + '-' + i, p.slice(0, 50), points);
        update(i, { taskId, pointsCost: points });
        accepted.push({ i, taskId });
      } catch (e) {
        console.warn('[WhiteBgResultPanel] 提交任务 ' + i + ' 失败:', e);
        update(i, { status: 'failed', errorMessage: (e as Error)?.message });
      }
    }
    for (const { i, taskId } of accepted) {
      carousel.current?.goTo(i);
      try {
        const url = await waitResult(taskId, DIALOG_SOFT_LIMIT_MS);
        update(
          i,
          url ? { status: 'done', resultUrl: url } : { status: 'failed', errorMessage: '绘图任务失败' },
        );
      } catch (e) {
        console.warn('[WhiteBgResultPanel] 轮询任务 ' + i + ' 超时:', (e as Error)?.message);
        update(i, { status: 'failed', errorMessage: (e as Error)?.message });
      }
    }
  };

  const save = (url: string) => saveToMaterial(rootPath, url, WHITE_BG_MATERIAL);
  const markSaved = (i: number, name: string) => update(i, { savedName: name });

  const saveCurrent = async () => {
    const r = resultsRef.current[slide];
    if (!r || r.status !== 'done' || !r.resultUrl || r.savedName) return;
    try {
      const name = savedFileName(await save(r.resultUrl));
      markSaved(slide, name);
      message.success('已保存: ' + name);
    } catch (e) {
      console.warn('[WhiteBgResultPanel] 保存失败:', e);
      message.error('保存失败');
    }
  };

  const saveAll = async () => {
    const names = await saveUnsaved(resultsRef.current, save, markSaved);
    message.success(names.length > 0 ? '已保存 ' + names.length + ' 张白底图' : '所有结果已经保存');
  };

  const close = async () => {
    await saveUnsaved(resultsRef.current, save, markSaved);
    onClose();
  };

  const finished = results.filter((r) => r.status === 'done' || r.status === 'failed').length;
  const title = (
    <span>
      白底图生成{' '}
      {started &&
        (finished >= images.length ? (
          <Tag color="green">已完成</Tag>
        ) : (
          <Tag>
            {finished}/{images.length}
          </Tag>
        ))}
    </span>
  );
  const blocked = balance > 0 && total > 0 && balance < total;
  return (
    <Modal
      title={title}
      open={visible}
      width={860}
      style={{ top: 20 }}
      footer={null}
      mask={false}
      maskClosable={false}
      destroyOnHidden
      onCancel={() => void close()}
    >
      <div data-testid="whitebg-panel" style={{ display: 'flex', gap: 16 }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          {started && (
            <Progress
              data-testid="whitebg-progress"
              percent={Math.round((finished / images.length) * 100)}
              format={() => finished + ' / ' + images.length}
            />
          )}
          <Carousel dots={false} ref={carousel as never} afterChange={setSlide}>
            {images.map((img, i) => {
              const r = results[i];
              return (
                <div key={i}>
                  <div
                    style={{ aspectRatio: '1', display: 'grid', placeItems: 'center', background: '#fafafa' }}
                  >
                    {!started ? (
                      <img
                        src={img.url}
                        alt={'原图 ' + (i + 1)}
                        style={{ maxWidth: '100%', maxHeight: '100%' }}
                      />
                    ) : r?.status === 'done' ? (
                      <img
                        src={r.resultUrl}
                        alt={'结果 ' + (i + 1)}
                        style={{ maxWidth: '100%', maxHeight: '100%' }}
                      />
                    ) : r?.status === 'failed' ? (
                      <span>生成失败</span>
                    ) : r?.taskId !== undefined ? (
                      <Spin tip="正在生成..." />
                    ) : (
                      <span>等待处理</span>
                    )}
                  </div>
                  <div style={{ textAlign: 'center' }}>
                    {img.name} {r?.status === 'done' && <Tag>{r.savedName ? '已保存' : '未保存'}</Tag>}{' '}
                    {i + 1} / {images.length}
                  </div>
                </div>
              );
            })}
          </Carousel>
          {images.length > 1 && (
            <div style={{ textAlign: 'center' }}>
              <Button size="small" onClick={() => carousel.current?.goTo(Math.max(0, slide - 1))}>
                上一张
              </Button>{' '}
              <Button
                size="small"
                onClick={() => carousel.current?.goTo(Math.min(images.length - 1, slide + 1))}
              >
                下一张
              </Button>
            </div>
          )}
        </div>
        <div style={{ width: 300, display: 'flex', flexDirection: 'column', gap: 8 }}>
          <div>提示词模板</div>
          <PromptTemplateSelector
            featureKey={WHITE_BG_TEMPLATE_KEY}
            templates={templates}
            selectedTemplateId={templateId ?? undefined}
            prompt={prompt}
            onPromptChange={setPrompt}
            onTemplateChange={(id) => {
              setTemplateId(id);
              setSystemPrompt(templates.find((t) => t.id === id)?.systemPrompt);
            }}
            onTemplatesChanged={() => void loadTemplates()}
          />
          {balance > 0 && (
            <div>
              翎币余额：<span style={{ color: balance < total ? 'red' : 'green' }}>{balance}</span>
              {each > 0
                ? ' | 预估消耗：' + total + ' (' + formatCostShort(one.total, one.free) + '/张)'
                : ' | 估算中...'}
            </div>
          )}
          {!started ? (
            <>
              <Button
                type="primary"
                block
                data-testid="whitebg-start"
                disabled={blocked}
                onClick={() => void start()}
              >
                生成白底图
                {each > 0
                  ? ' ' + formatCostShort(one.total, one.free) + '/张 × ' + images.length + '张 = ' + total
                  : ' 估算中...'}
              </Button>
              {templates.length === 0 && (
                <div style={{ color: '#999', fontSize: 12 }}>
                  暂无系统模板。可在「标准提示词模板」管理页创建 'generate_white_bg' 功能块添加模板，
                  或使用下方「保存为模板」创建自定义模板。当前使用保底提示词。
                </div>
              )}
            </>
          ) : (
            <>
              <Button onClick={() => void saveCurrent()}>保存当前</Button>
              <Button disabled={finished === 0} onClick={() => void saveAll()}>
                全部保存
              </Button>
              <Button data-testid="whitebg-close" onClick={() => void close()}>
                关闭（自动保存剩余）
              </Button>
            </>
          )}
        </div>
      </div>
    </Modal>
  );
}

export default WhiteBgModal;
