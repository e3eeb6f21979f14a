// The service-status chip of the header's task group. It asks only when its dialog opens (no timer of its
// own); the dialog, with the administrators' actions, loads in a chunk of its own on the first opening. The
// service itself decides whether the caller may run an action.
import { lazy, Suspense, useState } from 'react';
import { App as AntApp, Tooltip } from 'antd';
import { useStore } from '@core/session/store';
import {
  STATUS_LEVELS,
  chipLevel,
  chipText,
  chipTooltip,
  type ActionOutcome,
  type SystemStatusReport,
} from './statusModel';
import { LEVEL_ICONS } from './levelIcons';
import './systemStatus.css';
import { useSystemStatusChip } from './useSystemStatusChip';

const SystemStatusDialog = lazy(() =>
  import('./SystemStatusDialog').then((m) => ({ default: m.SystemStatusDialog })),
);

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
  const [dialogUsed, setDialogUsed] = useState(false);
  const openDialog = () => {
    setDialogUsed(true);
    chip.openDialog();
  };

  const level = chipLevel(chip.report, chip.error);
  const look = STATUS_LEVELS[level];
  const Icon = LEVEL_ICONS[level];

  return (
    <>
      <Tooltip title={chipTooltip(chip.report, chip.error)}>
        <span
          data-testid="system-status-chip"
          className={level === 'error' ? 'amq-status-blink' : undefined}
          onClick={openDialog}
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
      {dialogUsed && (
        <Suspense fallback={null}>
          <SystemStatusDialog isAdmin={isAdmin} level={level} chip={chip} />
        </Suspense>
      )}
    </>
  );
}
