// The server task monitor: a movable, resizable floating panel over the service's own task list, opened from
// the administrators' header chip. Administrators can switch between their own and all users' tasks.
import { Button, Modal, Segmented, Space, Table, Tag } from 'antd';
import {
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  CloseOutlined,
  LoadingOutlined,
  StopOutlined,
  SyncOutlined,
} from '@ant-design/icons';
import { formatDate } from '@core/app/dates';
import type { TaskRecord } from './taskRecords';
import { useServerTaskMonitor } from './useServerTaskMonitor';

const STATUS_STYLES: Record<string, { color: string; icon: React.ReactNode }> = {
  success: { color: 'success', icon: <CheckCircleOutlined /> },
  failed: { color: 'error', icon: <CloseCircleOutlined /> },
  running: { color: 'processing', icon: <SyncOutlined spin /> },
  processing: { color: 'processing', icon: <SyncOutlined spin /> },
  queued: { color: 'default', icon: <ClockCircleOutlined /> },
  pending: { color: 'default', icon: <ClockCircleOutlined /> },
  cancelled: { color: 'warning', icon: <StopOutlined /> },
};

const timeText = (v: unknown) => formatDate(v, 'MM/DD HH:mm:ss', '-');

export function ServerTaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  const monitor = useServerTaskMonitor(open);

  if (!open) return null;

  const cleanup = () =>
    Modal.confirm({
      title: '确认清理所有任务记录？',
      content: '将删除所有 Aitask（运行中+已完成）和 TaskRecord 翎币记录，不可恢复！',
      okText: '确认清理',
      okButtonProps: { danger: true },
      onOk: monitor.runCleanup,
    });

  return (
    <div
      style={{
        position: 'fixed',
        zIndex: 10000,
        left: monitor.box.left,
        top: monitor.box.top,
        width: monitor.box.width,
        height: monitor.box.height,
        background: '#fff',
        boxShadow: '0 6px 24px rgba(0,0,0,0.2)',
        borderRadius: 8,
        overflow: 'hidden',
      }}
    >
      <div
        onMouseDown={(e) => monitor.startDrag('move', e.clientX, e.clientY)}
        style={{ padding: '8px 12px', cursor: 'move', borderBottom: '1px solid #eee' }}
      >
        <Space wrap>
          {monitor.loading && <LoadingOutlined />}
          <strong>后台任务监控</strong>
          {monitor.isAdmin && (
            <Segmented
              size="small"
              value={monitor.all ? '全部' : '仅自己'}
              options={['仅自己', '全部']}
              onChange={(v) => monitor.setAll(v === '全部')}
            />
          )}
          {monitor.isAdmin && <Tag>{monitor.apiBase}</Tag>}
          <Tag>{'运行: ' + monitor.count(['running', 'processing'])}</Tag>
          <Tag>{'排队: ' + monitor.count(['queued', 'pending'])}</Tag>
          <Tag>{'失败: ' + monitor.count(['failed'])}</Tag>
          <Tag>{'成功: ' + monitor.count(['success'])}</Tag>
          <Button size="small" onClick={() => void monitor.load()}>
            刷新
          </Button>
          {monitor.isAdmin && (
            <Button size="small" danger onClick={cleanup}>
              一键清理
            </Button>
          )}
          <Button size="small" type="text" icon={<CloseOutlined />} aria-label="关闭" onClick={onClose} />
        </Space>
      </div>
      {/* A failed refresh says so above the rows it keeps. */}
      {monitor.error && (
        <div data-testid="server-monitor-error" style={{ color: 'red', padding: '8px 12px' }}>
          {monitor.error}
        </div>
      )}
      {monitor.error && monitor.rows.length === 0 ? null : monitor.rows.length === 0 && !monitor.loading ? (
        <div style={{ padding: 12 }}>{monitor.all ? '没有查到任务记录' : '暂无任务记录'}</div>
      ) : (
        <Table<TaskRecord>
          size="small"
          rowKey="id"
          dataSource={monitor.rows}
          pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (n) => '共 ' + n + ' 条' }}
          scroll={{ y: monitor.box.height - 110 }}
          columns={[
            { title: 'ID', dataIndex: 'id', width: 60, render: (v) => <code>{v}</code> },
            { title: '类型', dataIndex: 'taskType', width: 120, render: (v) => (v ? <Tag>{v}</Tag> : '-') },
            {
              title: '状态',
              dataIndex: 'status',
              width: 90,
              render: (v) => {
                const style = STATUS_STYLES[String(v)] ?? { color: 'default', icon: null };
                return (
                  <Tag color={style.color} icon={style.icon}>
                    {v}
                  </Tag>
                );
              },
            },
            { title: '创建时间', dataIndex: 'createdAt', width: 160, render: timeText },
            { title: '完成时间', dataIndex: 'finishedAt', width: 160, render: timeText },
            {
              title: '操作',
              width: 80,
              fixed: 'right',
              render: (_v, r) =>
                r.status === 'failed' || r.status === 'cancelled' ? (
                  <a onClick={() => void monitor.retry(r.id)}>重试</a>
                ) : null,
            },
          ]}
        />
      )}
      <div
        onMouseDown={(e) => {
          e.stopPropagation();
          monitor.startDrag('resize', e.clientX, e.clientY);
        }}
        style={{
          position: 'absolute',
          right: 0,
          bottom: 0,
          width: 14,
          height: 14,
          cursor: 'nwse-resize',
          background: '#ddd',
        }}
      />
    </div>
  );
}

export default ServerTaskMonitor;
