// The service-status chip of the header's task group and its dialog with the service's checks. It asks
// only when its dialog opens (no timer of its own). Administrators get restart and clear actions, each
// behind a confirmation; the service itself decides whether the caller may run them.
import { App as AntApp, Avatar, Button, Modal, Popconfirm, Tag, Tooltip } from 'antd';
import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  DashboardOutlined,
  ExclamationCircleOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import { useStore } from '@core/session/store';
import {
  CHECK_ACTIONS,
  RESTART_ALL_PATH,
  STATUS_LEVELS,
  chipLevel,
  chipText,
  chipTooltip,
  levelOf,
  providerLabel,
  queueTrouble,
  type ActionOutcome,
  type ServiceCheck,
  type StatusLevel,
  type SystemStatusReport,
} from './statusModel';
import './systemStatus.css';
import { useSystemStatusChip } from './useSystemStatusChip';

const LEVEL_ICONS: Record<StatusLevel, typeof CheckCircleOutlined> = {
  ok: CheckCircleOutlined,
  warn: WarningOutlined,
  error: CloseCircleOutlined,
};

function CheckDetails({ name, check, troubled }: { name: string; check: ServiceCheck; troubled: boolean }) {
  return (
    <div style={{ fontSize: 12, color: '#666' }}>
      {troubled ? (
        <div style={{ color: '#cf1322' }}>
          ⚠ Celery Worker 无响应，所有绘图任务将无法被执行。请立即重启 Worker。
        </div>
      ) : (
        check.message && <div style={{ whiteSpace: 'pre-wrap' }}>{check.message}</div>
      )}
      {(check.workers ?? []).map((w) => (
        <Tag key={w.name} color="blue" style={{ marginTop: 4 }}>
          {w.name} ({w.active_tasks} 任务中)
        </Tag>
      ))}
      {(check.providers ?? []).map((p) => (
        <div key={p.name} style={{ marginTop: 4 }}>
          <Tag color={p.status === 'ok' ? 'green' : 'orange'}>{p.name}</Tag>
          {p.message || '已配置'}
          {p.models && p.models.length > 0 ? ' (' + p.models.join(', ') + ')' : ''}
        </div>
      ))}
      {name === 'cos_garbage' && (
        <div style={{ marginTop: 4 }}>
          <div>
            Bucket: {check.bucket || '—'} / {check.region || '—'}
          </div>
          <div>
            可清理: {check.garbage_objects ?? 0} 个 / {check.garbage_size || '0 B'}；仍被引用:{' '}
            {check.referenced_temp_objects ?? 0} 个
          </div>
          {(check.prefixes ?? []).slice(0, 3).map((p) => (
            <div key={p.prefix}>
              {p.prefix}: {p.garbage_objects} 个 / {p.garbage_size}
            </div>
          ))}
          <div style={{ color: '#999' }}>updates/ 软件包不自动清理</div>
        </div>
      )}
    </div>
  );
}

export function SystemStatusChip() {
  const isAdmin = useStore((s) => s.userInfo?.isAdmin === true);
  const { modal } = AntApp.useApp();
  const showQueueTrouble = (next: SystemStatusReport) =>
    modal.warning({
      title: '⚠️ 任务调度器异常',
      width: 480,
      okText: '我知道了',
      content: (
        <div>
          <div style={{ color: '#cf1322', fontWeight: 'bold' }}>Celery Worker 无响应</div>
          <div>{next.checks?.celery?.message}</div>
          <div style={{ color: '#999' }}>
            当前提交的任何绘图任务将无法被执行，任务状态会永远停留在"等待中"。
            <br />
            请重启 Celery Worker 或联系管理员处理。
          </div>
        </div>
      ),
    });
  const showOutcome = (outcome: ActionOutcome) => {
    const show = outcome.kind === 'success' ? modal.success : modal.error;
    show({
      title: outcome.title,
      content: <div style={{ whiteSpace: 'pre-wrap' }}>{outcome.content}</div>,
      okText: '关闭',
    });
  };
  const chip = useSystemStatusChip(showQueueTrouble, showOutcome);

  const confirmRestartAll = () => {
    modal.confirm({
      title: '确认重启后台？',
      content: '将依次重启：beat → workers → async-submitter → ambermoor，期间所有服务中断约 10-15 秒。',
      okText: '确认重启',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: () => {
        void chip.runAction('restartAll', RESTART_ALL_PATH, 'all');
      },
    });
  };

  const level = chipLevel(chip.report, chip.error);
  const look = STATUS_LEVELS[level];
  const Icon = LEVEL_ICONS[level];
  const trouble = queueTrouble(chip.report);

  const checkRow = (name: string, check: ServiceCheck) => {
    const checkLevel = levelOf(check.status);
    const troubled = trouble && name === 'celery';
    const action = isAdmin ? CHECK_ACTIONS[name] : undefined;
    const dot = troubled ? '#ff4d4f' : STATUS_LEVELS[checkLevel].dot;
    const RowIcon = troubled ? WarningOutlined : LEVEL_ICONS[checkLevel];
    return (
      <div
        key={name}
        data-testid={'status-check-' + name}
        style={{
          display: 'flex',
          gap: 10,
          padding: '8px 10px',
          marginBottom: 8,
          borderLeft: `4px solid ${dot}`,
          background: troubled ? '#fff1f0' : '#fafafa',
          borderRadius: 4,
        }}
      >
        <Avatar size="small" style={{ background: dot }} icon={<RowIcon />} />
        <div style={{ flex: 1, minWidth: 0 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 6, flexWrap: 'wrap' }}>
            <b>{providerLabel(name, check.label)}</b>
            {troubled ? (
              <Tag color="error">⚠ 离线</Tag>
            ) : (
              <Tag color={STATUS_LEVELS[checkLevel].tag}>{STATUS_LEVELS[checkLevel].label}</Tag>
            )}
            {typeof check.latency_ms === 'number' && (
              <span style={{ color: '#999', fontSize: 12 }}>{check.latency_ms}ms</span>
            )}
            {action && (
              <Popconfirm
                title={action.title}
                description={<div style={{ maxWidth: 320 }}>{action.text}</div>}
                okText={action.confirm}
                okButtonProps={{ danger: true }}
                cancelText="取消"
                onConfirm={() => void chip.runAction(action.key, action.path, name, action.name)}
              >
                <Button size="small" danger loading={chip.busy === name}>
                  {action.button}
                </Button>
              </Popconfirm>
            )}
          </div>
          <CheckDetails name={name} check={check} troubled={troubled} />
        </div>
      </div>
    );
  };

  return (
    <>
      <Tooltip title={chipTooltip(chip.report, chip.error)}>
        <span
          data-testid="system-status-chip"
          className={level === 'error' ? 'amq-status-blink' : undefined}
          onClick={chip.openDialog}
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 4,
            height: 28,
            padding: '0 10px',
            borderRadius: 14,
            background: look.background,
            border: `1px solid ${look.border}`,
            color: look.text,
            fontSize: level === 'error' ? 14 : 13,
            fontWeight: level === 'error' ? 'bold' : 500,
            cursor: 'pointer',
            whiteSpace: 'nowrap',
          }}
        >
          <Icon />
          {chipText(chip.report, chip.error)}
        </span>
      </Tooltip>
      <Modal
        open={chip.open}
        width={620}
        onCancel={() => chip.setOpen(false)}
        title={
          <span style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <DashboardOutlined />
            系统状态
            <Tag color={look.tag}>{look.label}</Tag>
            {chip.report && (
              <span style={{ color: '#999', fontSize: 12, fontWeight: 'normal' }}>
                任务模式: {chip.report.celery_mode === 'celery' ? 'Celery 远程队列' : '本地异步'}
              </span>
            )}
          </span>
        }
        footer={[
          isAdmin && (
            <Button key="all" danger loading={chip.busy === 'all'} onClick={confirmRestartAll}>
              重启后台
            </Button>
          ),
          <Button key="refresh" loading={chip.loading} onClick={() => void chip.fetchStatus()}>
            刷新
          </Button>,
          <Button key="close" type="primary" onClick={() => chip.setOpen(false)}>
            关闭
          </Button>,
        ]}
      >
        {trouble && (
          <div
            data-testid="queue-trouble"
            style={{
              padding: '8px 12px',
              marginBottom: 12,
              background: '#fff1f0',
              border: '1px solid #ffa39e',
              borderRadius: 6,
              color: '#cf1322',
            }}
          >
            <div style={{ fontWeight: 'bold' }}>
              <ExclamationCircleOutlined /> ⚠ 任务调度器异常
            </div>
            <div>{chip.report?.checks?.celery?.message}</div>
            <div>所有绘图/生成任务将无法被处理，提交后会永久停留在"等待中"。请重启 Celery Worker。</div>
          </div>
        )}
        {!chip.report && chip.error && (
          <div style={{ textAlign: 'center', color: '#cf1322', padding: 16 }}>
            <CloseCircleOutlined /> 无法获取系统状态
            <div style={{ color: '#999' }}>{chip.error}</div>
          </div>
        )}
        {!chip.report && !chip.error && chip.loading && (
          <div style={{ textAlign: 'center', padding: 16 }}>正在检测系统状态...</div>
        )}
        {chip.report &&
          Object.entries(chip.report.checks ?? {}).map(([name, check]) => checkRow(name, check))}
      </Modal>
    </>
  );
}
