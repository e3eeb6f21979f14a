// The local task monitor: a dialog over the store's running-task list with cancel, retry, remove and refresh.
// While open it follows the queued and running tasks over the task websocket and polls them every 10 s.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Badge, Button, Empty, List, Modal, Progress, Space, Tag, Tooltip, Typography, message } from 'antd';
import {
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  DeleteOutlined,
  SyncOutlined,
} from '@ant-design/icons';
import { openExternal } from '@core/service/apiClient';
import { serviceErrorText } from '@core/service/errors';
import { emitTaskCancelled } from './pollTask';
import type { RunningTask } from './runningTask';
import { useStore } from '@core/session/store';
import {
  cancelAllPendingTasks,
  cancelTask,
  normalizeTaskStatus,
  pollTaskStatus,
  retryTask,
} from './taskRecords';
import { taskStream } from './taskStream';
import { TIMEOUT_FLAG_MS } from './taskPoller';
import { statusTagOr } from './statusTags';

export const MONITOR_POLL_MS = 10000;

export const TASK_TYPE_LABELS: Record<string, string> = {
  drawing: '绘图',
  inpaint: '局部重绘',
  outpaint: '扩展绘制',
  video: '视频生成',
  character: '角色生成',
  background_removal: '背景移除',
};

/** "排队中" while waiting, else the time from submission to completion (or now). */
export function taskDurationText(task: RunningTask, now = Date.now()): string {
  if (task.status === 'queued' || task.status === 'pending') return '排队中';
  const end = task.completedAt ?? now;
  const s = Math.max(0, Math.floor((end - (task.submittedAt ?? end)) / 1000));
  if (s < 60) return s + '秒';
  const m = Math.floor(s / 60);
  if (m < 60) return m + '分' + (s % 60) + '秒';
  return Math.floor(m / 60) + '时' + (m % 60) + '分';
}

function statusIcon(status: string) {
  switch (status) {
    case 'queued':
    case 'pending':
      return <ClockCircleOutlined style={{ color: '#faad14' }} />;
    case 'running':
      return <SyncOutlined spin style={{ color: '#1890ff' }} />;
    case 'success':
      return <CheckCircleOutlined style={{ color: '#52c41a' }} />;
    case 'failed':
      return <CloseCircleOutlined style={{ color: '#ff4d4f' }} />;
    case 'cancelled':
      return <CloseCircleOutlined style={{ color: '#999' }} />;
    default:
      return null;
  }
}

const hasId = (t: RunningTask) => t.id !== undefined && t.id !== null && t.id !== '';
/** Task ids compared as text: the websocket and the service may send a number where the store has text. */
const sameId = (a: unknown, b: unknown) => String(a) === String(b);

function pollUpdate(st: Awaited<ReturnType<typeof pollTaskStatus>>): Partial<RunningTask> {
  const patch: Partial<RunningTask> = { status: st.status };
  if (st.errorMessage) patch.errorMessage = st.errorMessage;
  if (st.status === 'success') {
    const paths: unknown = st.resultLocalPaths;
    if (Array.isArray(paths) && paths.length > 0) patch.resultUrl = String(paths[0]);
    else if (typeof paths === 'string') patch.resultUrl = paths;
  }
  return patch;
}

/** Polls every running task (any status) that is not a batch entry; used by the refresh action. */
async function refreshAll(signal: AbortSignal): Promise<void> {
  const list = useStore.getState().runningTasks.filter((t) => t.taskType !== 'batch' && hasId(t));
  await Promise.all(
    list.map(async (t) => {
      try {
        const st = await pollTaskStatus(t.id, { signal });
        if (st.status !== t.status) useStore.getState().updateRunningTask(t.id, pollUpdate(st));
      } catch (e) {
        if (!signal.aborted) console.warn('[TaskMonitor] Refresh task ' + t.id + ' failed:', e);
      }
    }),
  );
}

/** The signal of the monitor's own polls: aborted when the monitor unmounts, so no poll outlives it. */
function useUnmountSignal(): () => AbortSignal {
  const controller = useRef<AbortController | null>(null);
  useEffect(() => {
    controller.current = new AbortController();
    return () => {
      controller.current?.abort();
      controller.current = null;
    };
  }, []);
  return useCallback(() => controller.current?.signal ?? AbortSignal.abort(), []);
}

const failText = (e: unknown, fallback: string) => serviceErrorText(e, fallback, { useMessage: true });

export function TaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  const runningTasks = useStore((s) => s.runningTasks);
  // The clock of the duration texts and warnings, ticking while the dialog is open.
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!open) return;
    const clock = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(clock);
  }, [open]);
  const followed = useMemo(
    () => runningTasks.filter((t) => t.status === 'queued' || t.status === 'running'),
    [runningTasks],
  );

  const unmountSignal = useUnmountSignal();

  useEffect(() => {
    if (!open || followed.length === 0) return;
    // Ends the polls of this round with it.
    const round = new AbortController();
    taskStream.connect(followed[0].id);
    const unsubscribe = taskStream.subscribe((msg) => {
      if (msg.status === 'DISCONNECTED') return;
      const task = useStore.getState().runningTasks.find((t) => sameId(t.id, msg.task_id));
      if (!task) return;
      const status = normalizeTaskStatus(msg.status);
      const patch: Partial<RunningTask> = {};
      if (msg.errorMessage) patch.errorMessage = msg.errorMessage;
      let timeSet = false;
      if (status === 'running' && !task.processingStartedAt) {
        patch.processingStartedAt = Date.now();
        timeSet = true;
      }
      if ((status === 'success' || status === 'failed' || status === 'cancelled') && !task.completedAt) {
        patch.completedAt = Date.now();
        timeSet = true;
      }
      if (status !== task.status || timeSet)
        useStore.getState().updateRunningTask(task.id, { ...patch, status });
    });
    const timer = setInterval(() => {
      for (const t of followed) {
        if (t.taskType === 'batch' || !hasId(t)) continue;
        pollTaskStatus(t.id, { signal: round.signal })
          .then((st) => {
            const current = useStore.getState().runningTasks.find((x) => sameId(x.id, t.id));
            if (!current || st.status === current.status) return;
            useStore.getState().updateRunningTask(t.id, pollUpdate(st));
            if (current.taskType === 'inpaint' && st.status === 'success') {
              message.success('局部重绘完成: ' + String(current.prompt ?? '').slice(0, 30));
            }
          })
          .catch((e) => {
            if (!round.signal.aborted) console.warn('[TaskMonitor] Poll task ' + t.id + ' failed:', e);
          });
      }
    }, MONITOR_POLL_MS);
    return () => {
      unsubscribe();
      taskStream.disconnect();
      clearInterval(timer);
      round.abort();
    };
  }, [open, followed]);

  const remove = (t: RunningTask) => {
    useStore.getState().removeRunningTask(t.id);
    emitTaskCancelled(t.id);
  };
  const cancel = async (t: RunningTask) => {
    if (!hasId(t)) return void message.warning('任务 ID 无效，无法取消');
    try {
      await cancelTask(t.id);
      emitTaskCancelled(t.id);
      message.success('任务已取消');
      await refreshAll(unmountSignal());
    } catch (e) {
      message.error(failText(e, '取消失败'));
    }
  };
  const retry = async (t: RunningTask) => {
    if (!hasId(t)) return void message.warning('任务 ID 无效，无法重试');
    try {
      await retryTask(t.id);
      message.success('任务已重新提交');
      await refreshAll(unmountSignal());
    } catch (e) {
      message.error(failText(e, '重试失败'));
    }
  };
  const clearOld = async () => {
    try {
      await cancelAllPendingTasks();
      useStore.getState().clearRunningTasks();
      message.success('已清除所有任务记录');
    } catch (e) {
      message.error(failText(e, '清除失败'));
    }
  };

  const count = (statuses: string[]) =>
    runningTasks.filter((t) => statuses.includes(String(t.status))).length;
  return (
    <Modal
      open={open}
      onCancel={onClose}
      width={600}
      destroyOnHidden
      title={
        <Space>
          <Badge count={runningTasks.length}>
            <span>本地任务监控</span>
          </Badge>
          <Tag>{'运行: ' + count(['running', 'queued', 'pending', 'unconfirmed'])}</Tag>
          <Tag color="green">{'成功: ' + count(['success'])}</Tag>
          <Tag color="red">{'失败: ' + count(['failed'])}</Tag>
        </Space>
      }
      footer={[
        <Button key="refresh" onClick={() => void refreshAll(unmountSignal())}>
          刷新
        </Button>,
        <Button key="clear" danger onClick={() => void clearOld()}>
          清除老任务
        </Button>,
        <Button key="close" onClick={onClose}>
          关闭
        </Button>,
      ]}
    >
      {runningTasks.length === 0 ? (
        <Empty description="暂无运行中的任务" />
      ) : (
        <List
          dataSource={runningTasks}
          rowKey={(t) => String(t.id)}
          renderItem={(t) => {
            const status = String(t.status ?? '');
            const label = statusTagOr('monitor', status);
            const waiting = status === 'queued' || status === 'running';
            const actions = [
              waiting && (
                <Button key="cancel" size="small" onClick={() => void cancel(t)}>
                  取消
                </Button>
              ),
              (status === 'failed' || status === 'cancelled' || status === 'success') && (
                <Button key="retry" size="small" onClick={() => void retry(t)}>
                  重试
                </Button>
              ),
              status === 'success' &&
                t.resultUrl &&
                (t.taskType === 'inpaint' || t.taskType === 'outpaint') && (
                  <Button key="view" size="small" onClick={() => void openExternal(t.resultUrl!)}>
                    查看结果
                  </Button>
                ),
              <Tooltip key="remove" title="移除">
                <Button size="small" icon={<DeleteOutlined />} aria-label="移除" onClick={() => remove(t)} />
              </Tooltip>,
            ].filter(Boolean);
            return (
              <List.Item actions={actions as React.ReactNode[]}>
                <Space direction="vertical" style={{ width: '100%' }} size={2}>
                  <Space wrap>
                    {statusIcon(status)}
                    <Tag>{TASK_TYPE_LABELS[String(t.taskType)] ?? t.taskType}</Tag>
                    <span>{'任务ID：' + t.id}</span>
                    {t.timedout && waiting && <Tag color="orange">超时告警</Tag>}
                    <Tag color={label.color}>{label.label}</Tag>
                  </Space>
                  <Typography.Text ellipsis style={{ maxWidth: 350 }}>
                    {t.prompt || '无提示词'}
                  </Typography.Text>
                  <span>{taskDurationText(t, now)}</span>
                  {status === 'running' && <Progress percent={50} status="active" size="small" />}
                  {t.errorMessage && <Typography.Text type="danger">{t.errorMessage}</Typography.Text>}
                  {status === 'queued' && now - (t.submittedAt ?? now) > 30000 && (
                    <Typography.Text type="warning">
                      ⚠ 任务排队超过30秒，可能后台 Celery Worker 未启动。 请运行 scripts/start_celery.sh
                      或设置 USE_CELERY=False
                    </Typography.Text>
                  )}
                  {t.timedout && waiting && (
                    <Typography.Text type="warning">
                      {'⏱ 任务已超过 ' +
                        TIMEOUT_FLAG_MS / 1000 +
                        ' 秒，仍在等待中。 任务不会自动取消，可继续等待或手工移除。'}
                    </Typography.Text>
                  )}
                </Space>
              </List.Item>
            );
          }}
        />
      )}
    </Modal>
  );
}

export default TaskMonitor;
