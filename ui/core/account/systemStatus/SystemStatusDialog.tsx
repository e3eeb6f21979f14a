// The status chip's dialog with the service's checks, loaded when the dialog first opens. Administrators get
// restart and clear actions, each behind a confirmation.
import { App as AntApp, Avatar, Button, Modal, Popconfirm, Tag } from 'antd';
import {
  CloseCircleOutlined,
  DashboardOutlined,
  ExclamationCircleOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import {
  CHECK_ACTIONS,
  RESTART_ALL_PATH,
  STATUS_LEVELS,
  levelOf,
  providerLabel,
  queueTrouble,
  type ServiceCheck,
  type StatusLevel,
} from './statusModel';
import { LEVEL_ICONS } from './levelIcons';
import type { useSystemStatusChip } from './useSystemStatusChip';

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

export function SystemStatusDialog({
  isAdmin,
  level,
  chip,
}: {
  isAdmin: boolean;
  level: StatusLevel;
  chip: ReturnType<typeof useSystemStatusChip>;
}) {
  const { modal } = AntApp.useApp();
  const look = STATUS_LEVELS[level];
  const trouble = queueTrouble(chip.report);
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
      {chip.report && Object.entries(chip.report.checks ?? {}).map(([name, check]) => checkRow(name, check))}
    </Modal>
  );
}
