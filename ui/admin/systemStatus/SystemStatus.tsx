// The system-status page: the service's checks and the cloud health report, with restarts and clean-ups,
// each confirmed first. A successful action reloads the status after 3 s (a whole restart also the
// health report and the status after 15 s); a reply without success opens "操作失败" and reloads nothing.
import {
  App as AntApp,
  Alert,
  Button,
  Card,
  Col,
  Progress,
  Row,
  Space,
  Spin,
  Table,
  Tag,
  Typography,
} from 'antd';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import {
  CHECK_ACTIONS,
  CHECK_ORDER,
  GREEN,
  ORANGE,
  RED,
  STUCK_CLEAR,
  WHOLE_RESTART,
  checkTag,
  confirmationOf,
  sizeText,
  countMark,
  healthTag,
  memoryColor,
  otherUnitsText,
  overallTag,
  statusColor,
  type CheckAction,
} from './systemStatusModel';
import { useSystemStatus } from './useSystemStatus';

type Rec = Record<string, any>;

const localTime = (v: unknown) => formatDate(v, ZH_DATE_TIME, '—');
const Dot = ({ color }: { color: string }) => <span style={{ color }}>●</span>;

export default function SystemStatus() {
  const { modal } = AntApp.useApp();
  const system = useSystemStatus();

  const act = (action: CheckAction, check?: Rec, ask = confirmationOf(action, check)) => {
    modal.confirm({
      title: ask.title,
      content: <div style={{ whiteSpace: 'pre-line' }}>{ask.content}</div>,
      okText: '确认',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: () => system.run(action, check),
    });
  };

  if (!system.status && !system.statusError)
    return <Spin size="large" style={{ display: 'block', margin: 80 }} />;
  if (!system.status)
    return (
      <div style={{ padding: 24 }}>
        <Alert
          type="error"
          title="获取系统状态失败"
          description={system.statusError}
          action={<Button onClick={() => void system.loadStatus()}>重试</Button>}
        />
      </div>
    );

  const overall = overallTag(system.status.overall);
  const checks: Rec = system.status.checks ?? {};
  const actionButton = (action: CheckAction, check?: Rec, danger = true) => (
    <Button
      size="small"
      danger={danger}
      loading={system.busy === action.target}
      onClick={() => act(action, check)}
    >
      {action.button}
    </Button>
  );

  return (
    <div style={{ padding: 24 }} data-testid="system-status">
      <Space style={{ marginBottom: 12 }}>
        <span>全量重启云端后台：beat → workers → async-submitter → ambermoor（约 10-15 秒）</span>
        {actionButton(WHOLE_RESTART)}
      </Space>
      {system.health && <HealthCard health={system.health} onRefresh={() => void system.loadHealth()} />}
      <Space style={{ margin: '16px 0' }} wrap>
        <h2 style={{ margin: 0 }}>系统状态</h2>
        <Tag color={overall.color}>{overall.label}</Tag>
        <span>{system.status.summary}</span>
        <Button
          danger
          loading={system.busy === 'all'}
          onClick={() =>
            act(WHOLE_RESTART, undefined, {
              title: '确认霁翎塔重启？',
              content:
                '将依次重启：beat → workers → async-submitter → ambermoor。期间所有服务中断约 10-15 秒。',
            })
          }
        >
          霁翎塔重启
        </Button>
        <Button onClick={() => void system.loadStatus()}>刷新</Button>
      </Space>
      {(system.status.overall === 'error' || system.status.overall === 'warn') && !system.alertClosed && (
        <Alert
          closable
          onClose={() => system.setAlertClosed(true)}
          type={system.status.overall === 'error' ? 'error' : 'warning'}
          title={system.status.summary}
          style={{ marginBottom: 12 }}
        />
      )}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(420px, 1fr))', gap: 12 }}>
        {CHECK_ORDER.filter((k) => checks[k]).map((key) => (
          <CheckCard
            key={key}
            checkKey={key}
            check={checks[key]}
            action={CHECK_ACTIONS[key] ? actionButton(CHECK_ACTIONS[key], checks[key]) : null}
          />
        ))}
      </div>
      {checks.stuck_tasks && (
        <Card
          style={{ marginTop: 12 }}
          title={
            <Space>
              {checks.stuck_tasks.label}
              <Tag color={Number(checks.stuck_tasks.count) > 0 ? 'orange' : 'green'}>
                {Number(checks.stuck_tasks.count) > 0 ? '需注意' : '正常'}
              </Tag>
            </Space>
          }
          extra={actionButton(STUCK_CLEAR, checks.stuck_tasks, Number(checks.stuck_tasks.count) > 0)}
        >
          <div>共 {Number(checks.stuck_tasks.count) || 0} 个任务卡在 PENDING</div>
          <Table<Rec>
            size="small"
            rowKey={(t) => String(t.id)}
            pagination={false}
            dataSource={(checks.stuck_tasks.tasks ?? []).slice(0, 10)}
            columns={[
              { title: 'ID', dataIndex: 'id' },
              { title: '类型', dataIndex: 'type' },
              { title: '模型', dataIndex: 'model' },
              { title: '创建时间', key: 'c', render: (_, t) => localTime(t.createdAt) },
              {
                title: 'Prompt',
                key: 'p',
                render: (_, t) => <Typography.Text ellipsis>{t.prompt}</Typography.Text>,
              },
            ]}
          />
        </Card>
      )}
      {Object.entries(checks)
        .filter(([k]) => k.startsWith('provider_'))
        .map(([k, c]: [string, Rec]) => (
          <Card
            key={k}
            size="small"
            style={{ marginTop: 12 }}
            title={
              <Space>
                <Tag color={checkTag(c.status).color}>{checkTag(c.status).label}</Tag>
                {c.label ?? c.name}
              </Space>
            }
          >
            <div>
              Base URL: <Typography.Text copyable>{c.base_url}</Typography.Text>
            </div>
            <div>模型: {(c.models ?? []).join(', ')}</div>
            {c.bucket && <div>Bucket: {c.bucket}</div>}
            {c.message && <div>消息: {c.message}</div>}
          </Card>
        ))}
    </div>
  );
}

function HealthCard({ health, onRefresh }: { health: Rec; onRefresh(): void }) {
  const tag = healthTag(health.overall);
  const counts = health.processes?.counts;
  const expected = health.processes?.expected;
  const n = (k: string) => Number(counts?.[k]) || 0;
  const row = (key: string, label: string, text: string) => {
    const m = countMark(counts, expected, key);
    return (
      <div data-testid={`process-${key}`}>
        <Tag color={m.color === GREEN ? 'green' : 'red'}>{m.mark}</Tag>
        {label} {text}
      </div>
    );
  };
  const mem = health.memory ?? {};
  const percent = Number(mem.percent) || 0;
  const lock = health.singleton_lock ?? {};
  const guard = health.process_singletons_guard ?? {};
  const mysql = health.mysql ?? {};
  const cos = health.cos ?? {};
  const redis = health.redis ?? {};
  const unit = health.systemd_units?.['ambermoor.service'];
  return (
    <Card
      data-testid="health-card"
      title={
        <Space>
          云端服务健康<Tag color={tag.color}>{tag.label}</Tag>
          {Number(health.alert_count) > 0 && <Tag color="red">{health.alert_count} 项告警</Tag>}
          <span style={{ fontWeight: 'normal', color: '#888' }}>检测于 {localTime(health.generated_at)}</span>
        </Space>
      }
      extra={<Button onClick={onRefresh}>刷新</Button>}
    >
      <Row gutter={16}>
        <Col span={8}>
          <b>进程</b>
          {row(
            'gunicorn_master',
            ' FastAPI',
            `master=${n('gunicorn_master')}, workers=${n('gunicorn_workers')}`,
          )}
          {row(
            'celery_drawing_main',
            ' Celery drawing',
            `main=${n('celery_drawing_main')}, fork=${n('celery_drawing_fork')}`,
          )}
          {row(
            'celery_default_main',
            ' Celery default',
            `main=${n('celery_default_main')}, fork=${n('celery_default_fork')}`,
          )}
          {row('celery_beat', ' Celery beat', `${n('celery_beat')} 个`)}
          {row('async_submitter', ' async_submitter', `${n('async_submitter')} 个`)}
        </Col>
        <Col span={8}>
          <b>资源 / 单例守护</b>
          <div data-testid="health-memory">
            <Dot color={memoryColor(percent)} /> 内存{' '}
            <Progress
              percent={percent}
              size="small"
              style={{ width: 120, display: 'inline-block' }}
              status={percent > 95 ? 'exception' : percent > 80 ? 'active' : 'normal'}
              format={() => `${percent}%`}
            />{' '}
            {mem.used_mb} / {mem.total_mb} MB
          </div>
          <div title={lock.message}>
            <Dot color={!lock.status || lock.status === 'ok' ? GREEN : ORANGE} /> Singleton 锁{' '}
            {lock.held_by_pid ? `worker_pid=${lock.held_by_pid}` : String(lock.message || '—').slice(0, 30)}
          </div>
          <div>
            <Dot color={Number(guard.alerts_count) > 0 ? RED : GREEN} /> 进程自检 (5min){' '}
            {Number(guard.alerts_count) || 0} 项告警
            {guard.checked_at ? ` @ ${localTime(guard.checked_at)}` : ''}
          </div>
          <div>
            <Dot color={statusColor(mysql.status)} /> MySQL {mysql.threads_connected}/{mysql.max_connections}{' '}
            ({mysql.use_percent}%)
          </div>
        </Col>
        <Col span={8}>
          <b>COS / 外部</b>
          <div>
            <Dot color={statusColor(cos.status)} /> COS bucket {cos.total_objects} 个 / {cos.total_size_mb} MB
            ({cos.old_30d_count} 个超 30 天)
          </div>
          <div>
            <Dot color={statusColor(redis.status)} /> Redis v{redis.version ?? '—'} ·{' '}
            {redis.connected_clients} clients
          </div>
          <div>
            <Dot color={unit?.active === 'active' ? GREEN : RED} /> ambermoor.service {unit?.active ?? ''}/
            {unit?.enabled ?? ''}
          </div>
          <div>其他 Celery unit: {otherUnitsText(health.systemd_units)}</div>
        </Col>
      </Row>
      {Array.isArray(health.alerts) && health.alerts.length > 0 && (
        <Alert
          style={{ marginTop: 12 }}
          type={health.overall === 'error' ? 'error' : 'warning'}
          title={`${health.alert_count} 项告警`}
          description={health.alerts.map((a: string, i: number) => (
            <div key={i}>{a}</div>
          ))}
        />
      )}
      {Array.isArray(guard.alerts) && guard.alerts.length > 0 && (
        <Alert
          style={{ marginTop: 12 }}
          type="warning"
          title={`进程自检告警（${guard.alerts.length} 项）`}
          description={guard.alerts.map((a: Rec, i: number) => (
            <div key={i}>
              [{a.severity}] {a.message}
            </div>
          ))}
        />
      )}
    </Card>
  );
}

// A share in use: red past `high`, moving past `mid`.
const usageBar = (p: number, high: number, mid: number) => (
  <Progress
    key="p"
    percent={p}
    size="small"
    status={p > high ? 'exception' : p > mid ? 'active' : 'normal'}
  />
);

// A count of things that should not be there: red once there is one.
const alarmCount = (n: unknown, unit: string) => (
  <span key="o" style={{ color: Number(n) > 0 ? RED : undefined }}>
    {Number(n) || 0} {unit}
  </span>
);

function CheckCard({ checkKey, check, action }: { checkKey: string; check: Rec; action: React.ReactNode }) {
  const tag = checkTag(check.status);
  const rows: Array<[string, React.ReactNode]> = [];
  if (checkKey === 'memory') {
    rows.push(['可用内存', `${check.mem_available_mb} MB / ${check.mem_total_mb} MB`]);
    const p = Number(check.mem_used_percent) || 0;
    rows.push(['已用百分比', usageBar(p, 80, 60)]);
    rows.push([
      'Swap',
      `${check.swap_used_percent}% (${check.swap_free_mb} MB 空闲 / ${check.swap_total_mb} MB 总量)`,
    ]);
    rows.push(['今日 OOM 事件', alarmCount(check.oom_count_today, '次')]);
  }
  if (checkKey === 'disk') {
    rows.push(['磁盘用量', `${sizeText(check.disk_used_gb, 'GB')} / ${sizeText(check.disk_total_gb, 'GB')}`]);
    const p = Number(check.disk_used_percent) || 0;
    // Without a reported share the bar would claim 0 %.
    if (check.disk_used_percent !== undefined && check.disk_used_percent !== null)
      rows.push(['已用百分比', usageBar(p, 85, 70)]);
    rows.push(
      ['日志目录', sizeText(check.log_dir_mb, 'MB')],
      ['归档目录', sizeText(check.archive_dir_mb, 'MB')],
      ['Prisma 缓存', sizeText(check.prisma_cache_mb, 'MB')],
    );
    rows.push(['孤儿 Prisma 引擎', alarmCount(check.orphan_prisma_count, '个')]);
  }
  if (checkKey === 'cos_garbage') {
    rows.push(['Bucket', `${check.bucket ?? '—'} / ${check.region ?? '—'}`]);
    rows.push(['检查范围', 'Material 中的 COS URL'], ['清理规则', '仅清理明确返回 404 的 URL']);
    rows.push(['保护规则', 'PENDING / PROCESSING / RUNNING AITask 引用保留']);
  }
  rows.push(['消息', check.message || '—']);
  if (check.latency_ms !== undefined && checkKey !== 'beat')
    rows.push([
      '延迟',
      <span key="l" style={{ color: Number(check.latency_ms) > 1000 ? ORANGE : undefined }}>
        {check.latency_ms} ms
      </span>,
    ]);
  if (Array.isArray(check.workers))
    rows.push([
      'Worker',
      check.workers.map((w: Rec, i: number) => <div key={i}>{`${w.name}: ${w.active_tasks} 活跃任务`}</div>),
    ]);
  if (check.queues) {
    const q = check.queues;
    rows.push([
      '队列深度',
      <span key="q">
        drawing: {q.drawing_queue} | default: {q.default_queue}
        {q.celery_queue !== undefined && (
          <span style={{ color: Number(q.celery_queue) > 5 ? RED : undefined }}>
            {' '}
            | 未路由 celery: {q.celery_queue}
          </span>
        )}
      </span>,
    ]);
  }
  if (check.heartbeat)
    rows.push([
      '心跳',
      check.heartbeat.healthy ? (
        <span key="h" style={{ color: GREEN }}>
          {check.heartbeat.last_beat_ago_seconds} 秒前
        </span>
      ) : (
        <span key="h" style={{ color: RED }}>
          超时
        </span>
      ),
    ]);
  if (Array.isArray(check.oom_events_recent) && check.oom_events_recent.length > 0)
    rows.push([
      '最近 OOM',
      check.oom_events_recent
        .slice(0, 3)
        .map((e: string, i: number) => <div key={i}>{String(e).slice(0, 120)}</div>),
    ]);
  return (
    <Card
      size="small"
      data-testid={`check-${checkKey}`}
      title={
        <Space>
          <Dot color={statusColor(check.status)} />
          {check.label ?? checkKey}
          <Tag color={tag.color}>{tag.label}</Tag>
        </Space>
      }
      extra={action}
    >
      {rows.map(([label, value]) => (
        <div key={label} style={{ display: 'flex', gap: 8 }}>
          <span style={{ color: '#888', minWidth: 96 }}>{label}</span>
          <span>{value}</span>
        </div>
      ))}
    </Card>
  );
}
