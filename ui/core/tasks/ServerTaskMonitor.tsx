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
  const {
    isAdmin,
    all,
    setAll,
    rows,
    loading,
    error,
    box,
    startDrag,
    load,
    count,
    retry,
    runCleanup,
    apiBase,
  } = useServerTaskMonitor(open);

  if (!open) return null;

  const cleanup = () =>
    Modal.confirm({
      title: '确认清理所有任务记录？',
      content: '将删除所有 Aitask（运行中+已完成）和 TaskRecord 翎币记录，不可恢复！',
      okText: '确认清理',
      okButtonProps: { danger: true },
      onOk: runCleanup,
    });

  return (
    <div
      style={{
        position: 'fixed',
        zIndex: 10000,
        left: box.left,
        top: box.top,
        width: box.width,
        height: box.height,
        background: '#fff',
        boxShadow: '0 6px 24px rgba(0,0,0,0.2)',
        borderRadius: 8,
        overflow: 'hidden',
      }}
    >
      <div
        onMouseDown={(e) => startDrag('move', e.clientX, e.clientY)}
        style={{ padding: '8px 12px', cursor: 'move', borderBottom: '1px solid #eee' }}
      >
        <Space wrap>
          {loading && <LoadingOutlined />}
          <strong>后台任务监控</strong>
          {isAdmin && (
            <Segmented
              size="small"
              value={all ? '全部' : '仅自己'}
              options={['仅自己', '全部']}
              onChange={(v) => setAll(v === '全部')}
            />
          )}
          {isAdmin && <Tag>{apiBase}</Tag>}
          <Tag>{'运行: ' + count(['running', 'processing'])}</Tag>
          <Tag>{'排队: ' + count(['queued', 'pending'])}</Tag>
          <Tag>{'失败: ' + count(['failed'])}</Tag>
          <Tag>{'成功: ' + count(['success'])}</Tag>
          <Button size="small" onClick={() => void load()}>
            刷新
          </Button>
          {isAdmin && (
            <Button size="small" danger onClick={cleanup}>
              一键清理
            </Button>
          )}
          <Button size="small" type="text" icon={<CloseOutlined />} aria-label="关闭" onClick={onClose} />
        </Space>
      </div>
      {/* A failed refresh says so above the rows it keeps. */}
      {error && (
        <div data-testid="server-monitor-error" style={{ color: 'red', padding: '8px 12px' }}>
          {error}
        </div>
      )}
      {error && rows.length === 0 ? null : rows.length === 0 && !loading ? (
        <div style={{ padding: 12 }}>{all ? '没有查到任务记录' : '暂无任务记录'}</div>
      ) : (
        <Table<TaskRecord>
          size="small"
          rowKey="id"
          dataSource={rows}
          pagination={{ pageSize: 20, showSizeChanger: false, showTotal: (n) => '共 ' + n + ' 条' }}
          scroll={{ y: box.height - 110 }}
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
                  <a onClick={() => void retry(r.id)}>重试</a>
                ) : null,
            },
          ]}
        />
      )}
      <div
        onMouseDown={(e) => {
          e.stopPropagation();
          startDrag('resize', e.clientX, e.clientY);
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
