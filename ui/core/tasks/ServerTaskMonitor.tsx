// The server task monitor: a movable, resizable floating panel over the service's own task list, opened from
// the administrators' header chip. Administrators can switch between their own and all users' tasks.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Button, Modal, Segmented, Space, Table, Tag, message } from 'antd';
import {
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  CloseOutlined,
  LoadingOutlined,
  StopOutlined,
  SyncOutlined,
} from '@ant-design/icons';
import { getShellApiBase } from '@core/service/apiClient';
import { cleanupAllTasks } from '@core/service/api/tasks';
import { serviceErrorText } from '@core/service/errors';
import { useStore } from '@core/session/store';
import { formatDate } from '@core/app/dates';
import { getAdminRecentTasks, getTasks, retryTask, type TaskRecord } from './taskRecords';

const INITIAL_LEFT = (typeof window !== 'undefined' ? window.innerWidth : 1280) - 820 - 20;
const MIN_W = 400;
const MIN_H = 200;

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

const failText = (e: unknown, fallback: string) => serviceErrorText(e, fallback, { useMessage: true });

export function ServerTaskMonitor({ open, onClose }: { open: boolean; onClose: () => void }) {
  const isAdmin = useStore((s) => !!s.userInfo?.isAdmin);
  const [all, setAll] = useState(false);
  const [rows, setRows] = useState<TaskRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [box, setBox] = useState({ left: INITIAL_LEFT, top: 60, width: 820, height: 480 });
  const drag = useRef<{ kind: 'move' | 'resize'; x: number; y: number; box: typeof box } | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError('');
    try {
      setRows(isAdmin && all ? await getAdminRecentTasks(50) : await getTasks(50));
    } catch (e) {
      console.warn('[ServerTaskMonitor] 拉取失败:', e);
      setError('API 错误: ' + failText(e, '拉取失败'));
    } finally {
      setLoading(false);
    }
  }, [isAdmin, all]);

  // Load on opening and whenever the switch changes (started from a timer so the render is not repeated).
  useEffect(() => {
    if (!open) return;
    const t = setTimeout(() => void load(), 0);
    return () => clearTimeout(t);
  }, [open, load]);

  useEffect(() => {
    const move = (e: MouseEvent) => {
      const d = drag.current;
      if (!d) return;
      const dx = e.clientX - d.x;
      const dy = e.clientY - d.y;
      if (d.kind === 'move') setBox({ ...d.box, left: d.box.left + dx, top: d.box.top + dy });
      else
        setBox({
          ...d.box,
          width: Math.max(MIN_W, d.box.width + dx),
          height: Math.max(MIN_H, d.box.height + dy),
        });
    };
    const up = () => (drag.current = null);
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
  }, []);

  if (!open) return null;

  const count = (statuses: string[]) => rows.filter((r) => statuses.includes(String(r.status))).length;
  const cleanup = () =>
    Modal.confirm({
      title: '确认清理所有任务记录？',
      content: '将删除所有 Aitask（运行中+已完成）和 TaskRecord 翎币记录，不可恢复！',
      okText: '确认清理',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          await cleanupAllTasks();
          message.success('清理完成');
          await load();
        } catch (e) {
          message.error(failText(e, '清理失败'));
        }
      },
    });
  const retry = async (id: number) => {
    try {
      await retryTask(id);
      message.success('任务已重试');
      await load();
    } catch (e) {
      message.error(failText(e, '重试失败'));
    }
  };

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
        onMouseDown={(e) => (drag.current = { kind: 'move', x: e.clientX, y: e.clientY, box })}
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
          {isAdmin && <Tag>{getShellApiBase()}</Tag>}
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
          drag.current = { kind: 'resize', x: e.clientX, y: e.clientY, box };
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
