// The page "后期处理" ("/postprocess"): one picture sent to a cut-out, background replacement, repaint (with a
// mask drawn on the preview) or canvas extension; the last eight submissions are result cards that wait
// for their task on their own. The page posts to its own endpoints, each task recorded in the task ledger
// with its save plan first, so the runtime saves every result once into the operation's gallery folder,
// whether the page is open, left or reloaded.
import { useEffect, useRef, useState } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Form,
  Image,
  Input,
  InputNumber,
  Radio,
  Space,
  Spin,
  Tag,
  Tooltip,
} from 'antd';
import { CloseCircleOutlined } from '@ant-design/icons';
import { useNavigate } from 'react-router-dom';
import { keepableFileUrl, trackIntake } from '@kit/intake';
import { validatePlatformRules } from '@core/service/platformRules';
import { checkForbiddenWords } from '@core/service/prompts';
import { sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { objectFields, pageReset, usePageMemory } from '@core/shop/usePageMemory';
import { pollTask, type PollResult } from '@core/tasks/pollTask';
import {
  findLedgerTask,
  isTaskActive,
  listPageTasks,
  markTaskShown,
  serviceIdOf,
} from '@core/tasks/taskLedger';
import { prepareSubmitImage, submitRecorded } from '@core/tasks/unifiedSubmit';
import { EcommerceLayout } from '@kit/layout';
import { PlatformRuleDialog } from '../engine/PlatformRuleDialog';
import { MaskPad, type MaskHandle, type MaskTool } from '../mask/MaskPad';
import { PageGallery } from '../shared/PageGallery';
import {
  DEFAULT_RESOLUTION,
  MAX_FILE_BYTES,
  OPERATIONS,
  OPERATION_ORDER,
  PAGE_KEY,
  PREVIEW_KEY,
  ROUTE,
  STATUS_LABELS,
  TASK_TYPES,
  ZERO_MARGINS,
  addCard,
  cardName,
  missingField,
  platformCheckOf,
  requestBody,
  resolutionPreview,
  restoredCard,
  type FormValues,
  type Margins,
  type Operation,
  type ResultCard,
} from './postProcessPageModel';
import { submitOperation } from './api';
import { errorMessageText } from '@core/service/errors';
import { cardFileName } from '@core/shop/fileNames';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';
import { RefreshIcon } from '@kit/controls/RefreshHelpIcons';
import { useFileDrop } from '@kit/tools/toolParts';

const TAG = '[PostProcess]';
const WAIT_TICK_MS = 3000;
/** The mask pad's tools: tooltip and button label. */
const MASK_TOOLS: ReadonlyArray<[MaskTool, string, string]> = [
  ['rect', '矩形框选', '矩形'],
  ['brush', '画笔涂抹', '画笔'],
];

export default function PostProcess() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const [form] = Form.useForm<FormValues>();
  const [mode, setMode] = useState<Operation>('remove-bg');
  const [results, setResultsState] = useState<ResultCard[]>([]);
  const [pendingSubmitValues, setPendingSubmitValues] = useState<FormValues | null>(null);
  const [reasons, setReasons] = useState<string[] | null>(null);
  const [maskTool, setMaskTool] = useState<MaskTool>('rect');
  const [margins, setMargins] = useState<Margins>(ZERO_MARGINS);
  const [originalResolution, setOriginalResolution] = useState<{ width: number; height: number }>({
    ...DEFAULT_RESOLUTION,
  });
  const [formValues, setFormValues] = useState<Partial<FormValues>>({});
  const [preview, setPreviewState] = useState<string>(() => sessionStore.get(PREVIEW_KEY) ?? '');
  const [busy, setBusy] = useState(false);
  const waiting = useRef(new Set<string>());
  const resultsRef = useRef<ResultCard[]>([]);
  // The cards are read by the waits and by the next submission's name: the ref always holds the latest list.
  const setResults = (next: ResultCard[] | ((list: ResultCard[]) => ResultCard[])) => {
    resultsRef.current = typeof next === 'function' ? next(resultsRef.current) : next;
    setResultsState(resultsRef.current);
  };
  const mask = useRef<MaskHandle | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const alive = useRef(true);

  usePageMemory(
    PAGE_KEY,
    {
      mode: [mode, setMode],
      results: [results, setResults],
      pendingSubmitValues: [pendingSubmitValues, setPendingSubmitValues],
      maskTool: [maskTool, setMaskTool],
      ...objectFields(margins, setMargins, {
        extendLeft: 'left',
        extendRight: 'right',
        extendTop: 'top',
        extendBottom: 'bottom',
      }),
      originalResolution: [originalResolution, setOriginalResolution],
      formValues: [formValues, setFormValues],
    },
    { clearOnReset: 'all' },
  );

  useEffect(() => {
    alive.current = true;
    if (preview) form.setFieldValue('image_url', preview);
    return () => {
      alive.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const setSource = (url: string) => {
    setPreviewState(url);
    form.setFieldValue('image_url', url);
    if (url && !url.startsWith('blob:')) sessionStore.set(PREVIEW_KEY, url);
    else sessionStore.remove(PREVIEW_KEY);
  };

  const takeFile = (file: File, dropped: boolean) => trackIntake(() => takeFileNow(file, dropped));
  const takeFileNow = async (file: File, dropped: boolean) => {
    if (!file.type.startsWith('image/')) {
      message.warning(dropped ? '请拖入图片文件' : '请选择图片文件');
      return;
    }
    if (file.size > MAX_FILE_BYTES) {
      message.warning('图片不能超过 20MB');
      return;
    }
    const url = await keepableFileUrl(file, URL.createObjectURL(file), root, PAGE_KEY, {
      staging: TAG + ' 图片落盘失败:',
      converting: TAG + ' blob 转 data: 失败，保留 blob:',
    });
    setSource(url);
  };

  const fromGallery = async (url: string) => {
    if (!url.startsWith('blob:')) {
      setSource(url);
      return;
    }
    try {
      const blob = await (await fetch(url)).blob();
      await takeFile(new File([blob], 'gallery-image.png', { type: blob.type || 'image/png' }), false);
    } catch {
      message.error('图片读取失败，请重新选择');
    }
  };

  // One wait per unfinished card, started on the page's 3-second tick (a card listed again before its
  // submission's reply came waits for the service's id in the ledger first).
  const wait = (card: ResultCard) => {
    const key = String(card.id);
    if (waiting.current.has(key)) return;
    waiting.current.add(key);
    const label = card.name;
    const result = async (): Promise<PollResult> => {
      const id = await serviceIdOf(card.id);
      if (id === undefined) return { success: false, error: findLedgerTask(card.id)?.errorMessage };
      return pollTask(id, { timeoutMs: 600000, intervalMs: 3000 });
    };
    void result()
      .then((r) => {
        if (!alive.current) return;
        if (r.success) {
          setResults((list) =>
            list.map((c) =>
              String(c.id) === key ? { ...c, status: 'success' as const, resultUrls: r.imageUrls ?? [] } : c,
            ),
          );
          markTaskShown(card.id);
          message.success(label + ' 生成完成');
        } else {
          const error = r.error || '生成失败';
          setResults((list) =>
            list.map((c) => (String(c.id) === key ? { ...c, status: 'failed', error } : c)),
          );
          message.error(label + ' 生成失败: ' + error);
        }
      })
      .finally(() => waiting.current.delete(key));
  };
  // Coming back: the page's tasks in the ledger that are still going, or finished unseen, and have no card
  // get theirs again (the runtime saves their results; the waits show them).
  useEffect(() => {
    const listed = (list: readonly ResultCard[]) => new Set(list.map((c) => findLedgerTask(c.id)));
    const back = listPageTasks(ROUTE).filter(
      (t) => !t.pageShown && (isTaskActive(t) || t.status === 'success'),
    );
    if (back.length === 0) return;
    setResults((list) => {
      const known = listed(list);
      let next = list;
      for (const t of back) {
        const card = known.has(t) ? null : restoredCard(t);
        if (card) next = addCard(next, card);
      }
      return next;
    });
  }, []);

  useEffect(() => {
    const tick = () => {
      for (const c of resultsRef.current) if (c.status === 'queued' || c.status === 'running') wait(c);
    };
    tick();
    const timer = setInterval(tick, WAIT_TICK_MS);
    return () => clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [results.length]);

  const submitNow = async (values: FormValues) => {
    setBusy(true);
    try {
      const source = String(values.image_url ?? '').trim();
      // A staged or in-page picture is hosted first, as every submission's images are.
      const hosted = await prepareSubmitImage(source);
      let maskUrl: string | undefined;
      if (mode === 'inpaint') {
        maskUrl = mask.current?.build(values.width || 1024, values.height || 1024) ?? undefined;
      }
      const body = requestBody(mode, values, hosted, {
        margins,
        resolution: originalResolution,
        mask: maskUrl,
      });
      const name = cardName(values.result_name, resultsRef.current.length);
      const op = OPERATIONS[mode];
      const { taskId } = await submitRecorded(
        {
          taskType: TASK_TYPES[mode],
          prompt: String(
            (body as Record<string, unknown>).prompt ?? (body as Record<string, unknown>).mask_prompt ?? '',
          ),
          savePlan: {
            kind: 'gallery',
            page: ROUTE,
            folder: op.galleryDir,
            naming: { fileName: cardFileName(name) },
            metadata: { operation: op.label, name },
          },
        },
        () => submitOperation(op, body),
      );
      const card: ResultCard = {
        id: taskId,
        name,
        mode,
        imageUrl: source,
        status: 'queued',
        resultUrls: [],
      };
      setResults((list) => addCard(list, card));
      message.success(card.name + ' 已提交，处理中...');
      // The source stays in the form while it stays on screen, so the next press works on it again.
    } catch (e) {
      message.error(errorMessageText(e, '提交失败', { detail: 'text', strings: false }));
    } finally {
      setBusy(false);
    }
  };

  const submit = async () => {
    let values: FormValues;
    try {
      values = await form.validateFields();
    } catch {
      return;
    }
    const missing = missingField(mode, values);
    if (missing) {
      message.warning(missing);
      return;
    }
    if (mode === 'background-replace') {
      const found = checkForbiddenWords(values.background_prompt).violations;
      if (found.length > 0)
        message.warning('背景描述包含违规词：' + found.join('、') + '，请确认是否继续提交');
    }
    try {
      const check = await validatePlatformRules(platformCheckOf(mode) as any);
      if (check.reasons.length > 0) {
        setPendingSubmitValues(values);
        setReasons(check.reasons);
        return;
      }
    } catch (e) {
      console.warn(TAG + ' 平台规则校验失败，直接提交:', e);
    }
    await submitNow(values);
  };

  const reset = () => {
    pageReset({ pageKeys: [PAGE_KEY], sessionKeys: [PREVIEW_KEY] });
    setMode('remove-bg');
    setResults([]);
    setPendingSubmitValues(null);
    setMaskTool('rect');
    setMargins(ZERO_MARGINS);
    setOriginalResolution({ ...DEFAULT_RESOLUTION });
    setFormValues({});
    setPreviewState('');
    form.resetFields();
    mask.current?.clear();
  };

  const scene = Form.useWatch('background_prompt', form);
  const sceneWords = mode === 'background-replace' ? checkForbiddenWords(scene).violations : [];
  const margin = (label: string, key: keyof Margins) => (
    <Space key={key}>
      {label}
      <InputNumber
        data-testid={'pp-extend-' + key}
        min={0}
        max={2048}
        value={margins[key]}
        onChange={(v) => setMargins((m) => ({ ...m, [key]: Number(v) || 0 }))}
      />
    </Space>
  );

  const operationPanel = (
    <Form
      form={form}
      layout="vertical"
      onValuesChange={(_c, all) => setFormValues(all)}
      initialValues={{ image_url: preview }}
    >
      <Form.Item label="处理模式">
        <Radio.Group value={mode} onChange={(e) => setMode(e.target.value)} data-testid="pp-mode">
          {OPERATION_ORDER.map((op) => (
            <Radio.Button key={op} value={op}>
              {OPERATIONS[op].label}
            </Radio.Button>
          ))}
        </Radio.Group>
      </Form.Item>
      <Card size="small" title="基础参数" style={{ marginBottom: 12 }}>
        <Form.Item label="图片URL" name="image_url" rules={[{ required: true, message: '请输入图片URL' }]}>
          <Input
            data-testid="pp-image-url"
            placeholder="请输入图片地址"
            onChange={(e) => setSource(e.target.value)}
          />
        </Form.Item>
        <Form.Item label="结果命名" name="result_name">
          <Input placeholder="例如：主图优化版" />
        </Form.Item>
      </Card>
      {mode === 'background-replace' && (
        <Card size="small" title="背景替换" style={{ marginBottom: 12 }}>
          <Form.Item
            label="目标场景"
            name="background_prompt"
            rules={[{ required: true, message: '请输入目标场景' }]}
          >
            <Input placeholder="例如：海边、森林、城市街道" />
          </Form.Item>
          {sceneWords.length > 0 && (
            <div style={{ color: '#fa8c16' }}>检测到违规词：{sceneWords.join('、')}</div>
          )}
        </Card>
      )}
      {mode === 'inpaint' && (
        <Card size="small" title="局部重绘" style={{ marginBottom: 12 }}>
          <Form.Item
            label="重绘提示词"
            name="mask_prompt"
            rules={[{ required: true, message: '请输入重绘提示词' }]}
          >
            <Input.TextArea
              data-testid="pp-mask-prompt"
              placeholder="描述需要重绘的内容，如：把这件衣服换成红色"
            />
          </Form.Item>
          <Form.Item label="蒙版工具">
            <Space>
              {MASK_TOOLS.map(([tool, tip, label]) => (
                <Tooltip key={tool} title={tip}>
                  <Button type={maskTool === tool ? 'primary' : 'default'} onClick={() => setMaskTool(tool)}>
                    {label}
                  </Button>
                </Tooltip>
              ))}
              <Button onClick={() => mask.current?.clear()}>清除蒙版</Button>
            </Space>
            <div style={{ color: '#999', marginTop: 4 }}>
              {maskTool === 'rect' ? '矩形模式：鼠标拖拽绘制矩形重绘区域' : '画笔模式：鼠标涂抹绘制重绘区域'}
            </div>
          </Form.Item>
          <div style={{ color: '#999' }}>
            蒙版说明：蒙版格式：黑底白图 = 重绘区域（白色部分将被AI重新生成），黑色 = 保留不变
          </div>
        </Card>
      )}
      {mode === 'outpaint' && (
        <Card size="small" title="扩展画布" style={{ marginBottom: 12 }}>
          <div>扩展方向（像素）</div>
          <Space wrap>
            {margin('←左', 'left')}
            {margin('→右', 'right')}
            {margin('↑上', 'top')}
            {margin('↓下', 'bottom')}
          </Space>
          <div style={{ margin: '8px 0' }} data-testid="pp-resolution-preview">
            {resolutionPreview(originalResolution.width, originalResolution.height, margins)}
          </div>
          <div>原图分辨率</div>
          <Space>
            宽
            <InputNumber
              min={256}
              max={4096}
              value={originalResolution.width}
              onChange={(v) => setOriginalResolution((r) => ({ ...r, width: Number(v) || 1024 }))}
            />
            高
            <InputNumber
              min={256}
              max={4096}
              value={originalResolution.height}
              onChange={(v) => setOriginalResolution((r) => ({ ...r, height: Number(v) || 1024 }))}
            />
          </Space>
          <Form.Item label="用户提示词" name="user_prompt" style={{ marginTop: 8 }}>
            <Input placeholder="扩展内容描述（选填）" />
          </Form.Item>
        </Card>
      )}
      <Space>
        <Button type="primary" data-testid="pp-submit" loading={busy} onClick={() => void submit()}>
          开始处理
        </Button>
        <Button onClick={() => navigate('/drawing-engine')}>返回绘图引擎</Button>
      </Space>
    </Form>
  );

  const drop = useFileDrop((f) => f && void takeFile(f, true));

  const previewPanel = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card
        size="small"
        title="原图预览"
        extra={
          <Space>
            <Button size="small" onClick={() => fileInput.current?.click()}>
              替换
            </Button>
            <Button size="small" onClick={() => setSource('')}>
              移除
            </Button>
          </Space>
        }
      >
        <HiddenFileInput
          inputRef={fileInput}
          testId="pp-source-file"
          onFile={(f) => {
            if (f) void takeFile(f, false);
          }}
        />
        <div
          data-testid="pp-source"
          {...drop.handlers}
          style={{
            minHeight: 200,
            maxHeight: mode === 'inpaint' ? undefined : 320,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            border: drop.over ? '2px dashed #1677ff' : '1px dashed #d9d9d9',
            borderRadius: 8,
            overflow: 'hidden',
          }}
        >
          {preview ? (
            mode === 'inpaint' ? (
              <MaskPad imageUrl={preview} tool={maskTool} handleRef={mask} maxHeight={320} />
            ) : (
              <Image src={preview} style={{ maxHeight: 320 }} preview={{ mask: '点击放大预览' }} />
            )
          ) : (
            <div
              style={{ textAlign: 'center', color: '#999', cursor: 'pointer' }}
              onClick={() => fileInput.current?.click()}
            >
              <div>点击选择图片 / 拖入图片 / 从右侧图库添加</div>
              <div>或在左侧表单输入图片 URL</div>
            </div>
          )}
        </div>
        {mode === 'inpaint' && <div style={{ color: '#999' }}>局部重绘：白色区域重绘，黑色区域保留</div>}
        {mode === 'outpaint' && <div style={{ color: '#999' }}>扩展画布：向选定方向扩展画面</div>}
      </Card>
      <Card size="small" title="处理结果">
        {results.length === 0 ? (
          <div style={{ color: '#999' }}>暂无处理结果，提交任务后会显示在这里</div>
        ) : (
          <div
            style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 8 }}
            data-testid="pp-cards"
          >
            {results.map((c) => (
              <Card key={String(c.id)} size="small" data-testid="pp-card" data-status={c.status}>
                <div style={{ height: 120, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
                  {c.resultUrls[0] ? (
                    <Image src={c.resultUrls[0]} style={{ maxHeight: 120 }} />
                  ) : c.status === 'queued' || c.status === 'running' ? (
                    <Spin />
                  ) : c.status === 'failed' ? (
                    <CloseCircleOutlined style={{ fontSize: 32, color: '#ff4d4f' }} />
                  ) : (
                    '无预览'
                  )}
                </div>
                <div data-testid="pp-card-name">{c.name}</div>
                <Tag color={c.status === 'success' ? 'green' : c.status === 'failed' ? 'red' : 'blue'}>
                  {STATUS_LABELS[c.status]}
                </Tag>
                <Tag>{OPERATIONS[c.mode]?.label}</Tag>
                {c.error && <div style={{ color: '#ff4d4f', fontSize: 12 }}>{c.error}</div>}
              </Card>
            ))}
          </div>
        )}
      </Card>
    </Space>
  );

  return (
    <>
      <EcommerceLayout
        title="后期处理"
        titleExtra={<RefreshIcon tip="刷新页面（回到初始状态）" onRefresh={reset} />}
        description="支持抠图、背景替换、局部重绘和画布扩展，处理结果会直接进入下方结果列表。"
        featureTag="post-process"
        hideMaterialsSection
        operationPanel={operationPanel}
        previewPanel={previewPanel}
        galleryPanel={
          <PageGallery
            reloadKey={mode}
            rootPath={root}
            activeTab="gallery"
            currentFunctionDir={OPERATIONS[mode].galleryDir}
            height="40vh"
            onSendToPostProcess={(url) => void fromGallery(url)}
            onSendToReference={(url) => void fromGallery(url)}
          />
        }
      />
      <PlatformRuleDialog
        reasons={reasons}
        onCancel={() => {
          setReasons(null);
          setPendingSubmitValues(null);
        }}
        onProceed={() => {
          const v = pendingSubmitValues;
          setReasons(null);
          setPendingSubmitValues(null);
          if (v) void submitNow(v);
        }}
      />
    </>
  );
}
