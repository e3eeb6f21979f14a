// "批量出图任务": the user's batches with the open one's progress and sub-tasks, and the form that submits
// several drawings (typed in or read from a JSON file) as one batch.
import { useCallback, useEffect, useEffectEvent, useState } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Divider,
  Empty,
  Form,
  Image,
  Input,
  Progress,
  Row,
  Select,
  Space,
  Spin,
  Tabs,
  Tag,
  Tooltip,
  Typography,
  Upload,
} from 'antd';
import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  DeleteOutlined,
  PlusOutlined,
  ReloadOutlined,
  SyncOutlined,
  UploadOutlined,
} from '@ant-design/icons';
import { serviceErrorText } from '@core/service/errors';
import { useStore } from '@core/session/store';
import { getBatchList, getBatchStatus, getBatchTasks } from '@core/tasks/taskRecords';
import { submitTask } from '@core/tasks/unifiedSubmit';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import {
  BATCH_LIST_MS,
  MODEL_CHOICES,
  SIZE_CHOICES,
  STEP_CHOICES,
  batchItemsOf,
  batchStatus,
  isFinalBatchStatus,
  isValidEntry,
  batchHeader,
  newEntry,
  nextProgressDelay,
  parseBatchJson,
  sizeOf,
  type BatchDrawingEntry,
} from './batchModel';
import { useShownUrl } from '../results/shownUrl';
import { useLoading, usePageLoad } from '../pageLoad';

interface BatchRecord {
  batch_id: number | string;
  batch_name?: string;
  status?: string;
  total_count?: number;
  completed_count?: number;
  created_at?: string;
}

interface BatchProgress {
  status?: string;
  progress_percent?: number;
  total_count?: number;
  completed_count?: number;
  running_count?: number;
  pending_count?: number;
  failed_count?: number;
}

interface SubTask {
  id: number | string;
  prompt?: string;
  status?: string;
  resultLocalPaths?: string[];
  errorMessage?: string;
  pointsConsumed?: number;
  finishedAt?: string;
}

const SAMPLE = [
  {
    prompt: '一只可爱的橘猫在阳光下打盹',
    width: 1024,
    height: 1024,
    steps: 20,
    model: 'nano-banana-2',
    negative_prompt: '模糊，低质量',
  },
  { prompt: '现代简约风格客厅效果图', width: 1920, height: 1080, steps: 20 },
];

const localTime = (t?: string) => formatDate(t, ZH_DATE_TIME);

function StatusTag({ status }: { status?: string }) {
  const d = batchStatus(status);
  const icon =
    d.icon === 'check' ? (
      <CheckCircleOutlined />
    ) : d.icon === 'cross' ? (
      <CloseCircleOutlined />
    ) : d.icon === 'spin' ? (
      <SyncOutlined spin />
    ) : undefined;
  return (
    <Tag color={d.color} icon={icon}>
      {d.label}
    </Tag>
  );
}

const barStatus = (s?: string) => (s === 'failed' ? 'exception' : s === 'completed' ? 'success' : 'active');

function SubTaskCard({ task, index }: { task: SubTask; index: number }) {
  const first = task.resultLocalPaths?.[0];
  const src = useShownUrl(first, null);
  return (
    <Card
      size="small"
      title={'任务 #' + (index + 1)}
      extra={
        <Space>
          #{task.id} <StatusTag status={task.status} />
        </Space>
      }
    >
      <div>
        提示词：
        <Tooltip title={task.prompt}>
          <Typography.Text ellipsis style={{ maxWidth: 360 }}>
            {task.prompt || '-'}
          </Typography.Text>
        </Tooltip>
      </div>
      {first && src && <Image src={src} width={120} height={120} style={{ objectFit: 'cover' }} />}
      {task.errorMessage && <div style={{ color: '#ff4d4f' }}>错误：{task.errorMessage}</div>}
      <Tag>{(task.pointsConsumed ?? 0) + ' 翎币'}</Tag>
      {task.finishedAt && <span>完成于 {localTime(task.finishedAt)}</span>}
    </Card>
  );
}

/**
 * The open batch: progress polled at 3 s, then 10 s, until final. The sub-tasks are read with each
 * progress fetch (the last time once the batch is final), so a finished sub-task does not keep showing
 * "生成中"; each progress reply also goes to the card's header.
 */
function OpenBatch({
  batchId,
  onProgress,
}: {
  batchId: number | string;
  onProgress: (p: BatchProgress) => void;
}) {
  const [progress, setProgress] = useState<BatchProgress | null>(null);
  const [tasks, setTasks] = useState<SubTask[] | null>(null);
  const report = useEffectEvent(onProgress);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let fetches = 0;
    const fetchTasks = () =>
      getBatchTasks(batchId).then(
        (reply: any) => {
          if (alive && Array.isArray(reply?.tasks)) setTasks(reply.tasks);
          else if (alive) setTasks((shown) => shown ?? []);
        },
        () => alive && setTasks((shown) => shown ?? []),
      );
    const fetchProgress = async () => {
      fetches++;
      let final = false;
      try {
        const p = (await getBatchStatus(batchId)) as BatchProgress;
        if (!alive) return;
        setProgress(p);
        report(p);
        final = isFinalBatchStatus(p?.status);
      } catch {
        // A failed read waits for the next one.
      }
      if (!alive) return;
      if (fetches > 1) void fetchTasks();
      if (!final) timer = setTimeout(fetchProgress, nextProgressDelay(fetches));
    };
    void fetchProgress();
    void fetchTasks();
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
    };
  }, [batchId]);

  if (tasks === null) return <Spin />;
  return (
    <div data-testid="open-batch">
      {progress && (
        <Card size="small">
          <Progress
            percent={progress.progress_percent ?? 0}
            status={barStatus(progress.status)}
            format={(p) => p + '%'}
          />
          <Space wrap>
            <Tag color="blue">总计 {progress.total_count ?? 0}</Tag>
            <Tag color="green">完成 {progress.completed_count ?? 0}</Tag>
            <Tag color="orange">进行中 {progress.running_count ?? 0}</Tag>
            <Tag>等待 {progress.pending_count ?? 0}</Tag>
            {(progress.failed_count ?? 0) > 0 && <Tag color="red">失败 {progress.failed_count}</Tag>}
          </Space>
        </Card>
      )}
      {tasks.length === 0 ? (
        <Empty description="暂无子任务" />
      ) : (
        tasks.map((t, i) => <SubTaskCard key={String(t.id)} task={t} index={i} />)
      )}
    </div>
  );
}

function BatchList() {
  const [batches, setBatches] = useState<BatchRecord[]>([]);
  const { loading, whileLoading } = useLoading();
  const [open, setOpen] = useState<number | string | null>(null);
  const [openProgress, setOpenProgress] = useState<BatchProgress | null>(null);
  const toggle = (id: number | string) => {
    setOpenProgress(null);
    setOpen(open === id ? null : id);
  };

  const load = useCallback(
    () =>
      whileLoading('加载批量任务列表失败', async () => {
        const reply: any = await getBatchList(1, 50);
        setBatches(Array.isArray(reply?.batches) ? reply.batches : []);
      }),
    [whileLoading],
  );

  // Loads at once and every 10 s.
  usePageLoad(load, BATCH_LIST_MS);

  return (
    <div>
      <Button icon={<ReloadOutlined />} onClick={() => void load()} style={{ marginBottom: 12 }}>
        刷新
      </Button>
      {batches.length === 0 && !loading && <Empty description="暂无批量任务" />}
      {batches.map((b) => {
        const isOpen = open === b.batch_id;
        const { status, done, total, percent } = batchHeader(b, isOpen ? openProgress : null);
        return (
          <Card
            key={String(b.batch_id)}
            size="small"
            data-testid="batch-card"
            style={{ marginBottom: 12 }}
            title={
              <span>
                <b>{b.batch_name}</b> <span style={{ color: '#999' }}>{b.batch_id}</span>
              </span>
            }
            extra={
              <Space>
                <StatusTag status={status} />
                <a onClick={() => toggle(b.batch_id)}>{isOpen ? '收起详情' : '查看详情'}</a>
              </Space>
            }
          >
            <Progress percent={percent} status={barStatus(status)} />
            <span>
              {done}/{total} 已完成 | 创建于 {localTime(b.created_at)}
            </span>
            {isOpen && <OpenBatch batchId={b.batch_id} onProgress={setOpenProgress} />}
          </Card>
        );
      })}
    </div>
  );
}

function EntryCard({
  entry,
  index,
  onChange,
  onRemove,
}: {
  entry: BatchDrawingEntry;
  index: number;
  onChange: (patch: Partial<BatchDrawingEntry>) => void;
  onRemove: () => void;
}) {
  const size = entry.width + '×' + entry.height;
  return (
    <Card
      size="small"
      data-testid="batch-entry"
      title={'任务 #' + (index + 1)}
      extra={<Button size="small" danger icon={<DeleteOutlined />} onClick={onRemove} />}
      style={{ marginBottom: 8 }}
    >
      <Form layout="vertical" size="small">
        <Form.Item label="提示词" required>
          <Input.TextArea
            rows={2}
            placeholder="绘图提示词"
            value={entry.prompt}
            onChange={(e) => onChange({ prompt: e.target.value })}
          />
        </Form.Item>
        <Space wrap>
          <Form.Item label="分辨率">
            <Select
              style={{ width: 140 }}
              value={size}
              options={SIZE_CHOICES.map((v) => ({ value: v, label: v }))}
              onChange={(v) => onChange(sizeOf(v))}
            />
          </Form.Item>
          <Form.Item label="模型">
            <Select
              style={{ width: 160 }}
              value={entry.model}
              options={MODEL_CHOICES.map((v) => ({ value: v, label: v }))}
              onChange={(v) => onChange({ model: v })}
            />
          </Form.Item>
          <Form.Item label="步数">
            <Select
              style={{ width: 100 }}
              value={entry.steps}
              options={STEP_CHOICES.map((v) => ({ value: v, label: v + ' 步' }))}
              onChange={(v) => onChange({ steps: v })}
            />
          </Form.Item>
        </Space>
        <Form.Item label="负面提示词（选填）">
          <Input
            placeholder="不想出现的元素"
            value={entry.negative_prompt ?? ''}
            onChange={(e) => onChange({ negative_prompt: e.target.value })}
          />
        </Form.Item>
      </Form>
    </Card>
  );
}

function BatchForm() {
  const { message } = AntApp.useApp();
  const [entries, setEntries] = useState<BatchDrawingEntry[]>([]);
  const [name, setName] = useState('');
  const [fileName, setFileName] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const valid = entries.filter(isValidEntry);

  const loadFile = async (file: File) => {
    const load = parseBatchJson(await file.text());
    if ('error' in load) {
      message.error(load.error);
      return;
    }
    for (const w of load.warnings) message.warning(w);
    setEntries(load.entries);
    setFileName(file.name);
    message.success('成功加载 ' + load.entries.length + ' 个任务');
  };

  const submit = async () => {
    const chosen = entries.filter(isValidEntry);
    if (chosen.length === 0) {
      message.warning('请至少添加一个有效的绘图任务');
      return;
    }
    const { items, warnings } = batchItemsOf(chosen);
    for (const w of warnings) message.warning(w);
    setBusy(true);
    try {
      const result = await submitTask({
        taskType: 'drawing',
        prompt: items[0].prompt,
        batchItems: items,
        batchName: name.trim() || 'drawing-' + Date.now(),
      });
      const stamp = Date.now();
      const id = result.batchId ?? 'batch-' + stamp;
      useStore.getState().addRunningTask({
        id,
        taskNo: 'BATCH-' + (result.batchId ?? stamp),
        taskType: 'batch',
        prompt: items[0].prompt,
        status: 'queued',
        submittedAt: stamp,
      });
      message.success('批量任务已提交！共 ' + (result.taskIds?.length ?? 0) + ' 个子任务');
      setEntries([]);
      setName('');
      setFileName(null);
    } catch (e) {
      message.error(serviceErrorText(e, '提交失败'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Row gutter={16}>
      <Col span={16}>
        <Card
          size="small"
          title="批量任务配置"
          extra={
            <Space>
              <Upload
                accept=".json"
                showUploadList={false}
                beforeUpload={(file) => {
                  void loadFile(file);
                  return false;
                }}
              >
                <Button icon={<UploadOutlined />}>上传 JSON</Button>
              </Upload>
              <Button icon={<PlusOutlined />} onClick={() => setEntries((l) => [...l, newEntry()])}>
                添加任务
              </Button>
            </Space>
          }
        >
          {fileName && <div style={{ color: '#999' }}>{fileName}</div>}
          <Form layout="vertical">
            <Form.Item label="批量任务名称（选填）">
              <Input
                placeholder="例如：618促销主图批量生成"
                value={name}
                onChange={(e) => setName(e.target.value)}
              />
            </Form.Item>
          </Form>
          <Divider>任务列表（{entries.length} 个）</Divider>
          {entries.length === 0 ? (
            <Empty description="从 JSON 文件加载或手工添加任务" />
          ) : (
            <div style={{ maxHeight: 500, overflowY: 'auto' }}>
              {entries.map((e, i) => (
                <EntryCard
                  key={e.key}
                  entry={e}
                  index={i}
                  onChange={(patch) =>
                    setEntries((l) => l.map((x) => (x.key === e.key ? { ...x, ...patch } : x)))
                  }
                  onRemove={() => setEntries((l) => l.filter((x) => x.key !== e.key))}
                />
              ))}
            </div>
          )}
        </Card>
      </Col>
      <Col span={8}>
        <Card size="small" title="批量任务说明">
          <Typography.Title level={5}>JSON 文件格式</Typography.Title>
          <Input.TextArea readOnly rows={10} value={JSON.stringify(SAMPLE, null, 2)} />
          <Typography.Title level={5}>翎币说明</Typography.Title>
          <div>每个任务根据分辨率和数量扣减翎币</div>
          <div>批量提交时一次性预扣全部翎币</div>
          <div>任务失败时自动退还翎币</div>
        </Card>
        <Card size="small" title="提交预览" style={{ marginTop: 12 }}>
          <div>批量名称：{name.trim() || '(未命名)'}</div>
          <div>任务数量：{valid.length}</div>
          <Button type="primary" loading={busy} disabled={valid.length === 0} onClick={() => void submit()}>
            提交批量任务
          </Button>
        </Card>
      </Col>
    </Row>
  );
}

export default function BatchTasks() {
  return (
    <Card title="批量出图任务" data-testid="batch-tasks">
      <p>批量提交多个绘图任务，统一管理进度。支持 JSON 文件批量导入或手工填写。</p>
      <Tabs
        items={[
          { key: 'list', label: '批量任务列表', children: <BatchList /> },
          { key: 'submit', label: '提交批量任务', children: <BatchForm /> },
        ]}
      />
    </Card>
  );
}
