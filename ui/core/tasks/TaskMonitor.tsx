// The local task monitor: a dialog over the store's running-task list with cancel, retry, remove and refresh.
// While open it follows the queued and running tasks over the task websocket and polls them every 10 s.
import { Badge, Button, Empty, List, Modal, Progress, Space, Tag, Tooltip, Typography } from 'antd';
import {
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  DeleteOutlined,
  SyncOutlined,
} from '@ant-design/icons';
import type { RunningTask } from './runningTask';
import { TIMEOUT_FLAG_MS } from './taskPoller';
import { statusTagOr } from './statusTags';
import { useTaskMonitor } from './useTaskMonitor';

export { MONITOR_POLL_MS } from './useTaskMonitor';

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

export function TaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  const monitor = useTaskMonitor(open);
  return (
    <Modal
      open={open}
      onCancel={onClose}
      width={600}
      destroyOnHidden
      title={
        <Space>
          <Badge count={monitor.runningTasks.length}>
            <span>本地任务监控</span>
          </Badge>
          <Tag>{'运行: ' + monitor.count(['running', 'queued', 'pending', 'unconfirmed'])}</Tag>
          <Tag color="green">{'成功: ' + monitor.count(['success'])}</Tag>
          <Tag color="red">{'失败: ' + monitor.count(['failed'])}</Tag>
        </Space>
      }
      footer={[
        <Button key="refresh" onClick={() => void monitor.refresh()}>
          刷新
        </Button>,
        <Button key="clear" danger onClick={() => void monitor.clearOld()}>
          清除老任务
        </Button>,
        <Button key="close" onClick={onClose}>
          关闭
        </Button>,
      ]}
    >
      {monitor.runningTasks.length === 0 ? (
        <Empty description="暂无运行中的任务" />
      ) : (
        <List
          dataSource={monitor.runningTasks}
          rowKey={(t) => String(t.id)}
          renderItem={(t) => {
            const status = String(t.status ?? '');
            const label = statusTagOr('monitor', status);
            const waiting = status === 'queued' || status === 'running';
            const actions = [
              waiting && (
                <Button key="cancel" size="small" onClick={() => void monitor.cancel(t)}>
                  取消
                </Button>
              ),
              (status === 'failed' || status === 'cancelled' || status === 'success') && (
                <Button key="retry" size="small" onClick={() => void monitor.retry(t)}>
                  重试
                </Button>
              ),
              status === 'success' &&
                t.resultUrl &&
                (t.taskType === 'inpaint' || t.taskType === 'outpaint') && (
                  <Button key="view" size="small" onClick={() => monitor.viewResult(t)}>
                    查看结果
                  </Button>
                ),
              <Tooltip key="remove" title="移除">
                <Button
                  size="small"
                  icon={<DeleteOutlined />}
                  aria-label="移除"
                  onClick={() => monitor.remove(t)}
                />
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
                  <span>{taskDurationText(t, monitor.now)}</span>
                  {status === 'running' && <Progress percent={50} status="active" size="small" />}
                  {t.errorMessage && <Typography.Text type="danger">{t.errorMessage}</Typography.Text>}
                  {status === 'queued' && monitor.now - (t.submittedAt ?? monitor.now) > 30000 && (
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
