// The local task monitor's state and its service calls: the store's running-task list, the clock of the
// duration texts, the task websocket and the 10 s polls while the dialog is open, and cancel, retry,
// remove, clear and refresh.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { message } from 'antd';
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

export const MONITOR_POLL_MS = 10000;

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

export function useTaskMonitor(open: boolean) {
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
  const refresh = () => refreshAll(unmountSignal());
  const viewResult = (t: RunningTask) => void openExternal(t.resultUrl!);

  return { runningTasks, now, remove, cancel, retry, clearOld, refresh, viewResult, count };
}
