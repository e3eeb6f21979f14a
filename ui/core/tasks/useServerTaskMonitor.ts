// The server task monitor's state and its service calls: the service's task list (an administrator's own or
// all users'), retry and clean-up, and the floating panel's place and size while dragged.
import { useCallback, useEffect, useRef, useState } from 'react';
import { message } from 'antd';
import { getShellApiBase } from '@core/service/apiClient';
import { cleanupAllTasks } from '@core/service/api/tasks';
import { serviceErrorText } from '@core/service/errors';
import { useStore } from '@core/session/store';
import { getAdminRecentTasks, getTasks, retryTask, type TaskRecord } from './taskRecords';

const INITIAL_LEFT = (typeof window !== 'undefined' ? window.innerWidth : 1280) - 820 - 20;
const MIN_W = 400;
const MIN_H = 200;

const failText = (e: unknown, fallback: string) => serviceErrorText(e, fallback, { useMessage: true });

export function useServerTaskMonitor(open: boolean) {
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

  const count = (statuses: string[]) => rows.filter((r) => statuses.includes(String(r.status))).length;
  const retry = async (id: number) => {
    try {
      await retryTask(id);
      message.success('任务已重试');
      await load();
    } catch (e) {
      message.error(failText(e, '重试失败'));
    }
  };

  const runCleanup = async () => {
    try {
      await cleanupAllTasks();
      message.success('清理完成');
      await load();
    } catch (e) {
      message.error(failText(e, '清理失败'));
    }
  };
  /** A press on the title bar moves the panel, one on the corner resizes it, until the button is let go. */
  const startDrag = (kind: 'move' | 'resize', x: number, y: number) => {
    drag.current = { kind, x, y, box };
  };
  const apiBase = getShellApiBase();

  return {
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
  };
}
