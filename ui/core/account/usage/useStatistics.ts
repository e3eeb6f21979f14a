// The statistics page's state and its service call: the task list read once and on "刷新", the date range
// and task type chosen, and the figures over what they leave.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import type { Dayjs } from 'dayjs';
import { listTasks } from '@core/service/api/tasks';
import { taskStatistics, type ServiceTask } from './usageModel';

export function useStatistics() {
  const { message } = AntApp.useApp();
  const [tasks, setTasks] = useState<ServiceTask[]>([]);
  const [loading, setLoading] = useState(false);
  const [range, setRange] = useState<[Dayjs, Dayjs] | null>(null);
  const [taskType, setTaskType] = useState<string | undefined>(undefined);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await listTasks();
      setTasks(Array.isArray(reply?.tasks) ? reply.tasks : []);
    } catch {
      message.error('加载任务统计失败');
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    let alive = true;
    listTasks().then(
      (reply) => alive && setTasks(Array.isArray(reply?.tasks) ? reply.tasks : []),
      () => alive && message.error('加载任务统计失败'),
    );
    return () => {
      alive = false;
    };
  }, [message]);

  const stats = useMemo(
    () => taskStatistics(tasks, { range: range ? [range[0].toDate(), range[1].toDate()] : null, taskType }),
    [tasks, range, taskType],
  );

  return { loading, load, range, setRange, taskType, setTaskType, stats };
}
