// Resumes the waits of a page's restored task list after the page is mounted again: every queued or running
// entry with a service id is waited for once per component life.
import { useCallback, useEffect, useRef } from 'react';
import { pollTask, type PollOptions, type PollResult } from './pollTask';

export interface ResumableTask {
  status?: string;
  taskId?: number | string | null;
  [extra: string]: unknown;
}

export interface UseTaskResumeOptions<T extends ResumableTask> {
  tasks: T[];
  onTaskResult: (task: T, result: PollResult) => void | Promise<void>;
  pollOptions?: PollOptions;
}

export const RESUME_POLL_OPTIONS: Readonly<PollOptions> = Object.freeze({
  timeoutMs: 300000,
  intervalMs: 2500,
  preferWebSocket: false,
});

export function useTaskResume<T extends ResumableTask>({
  tasks,
  onTaskResult,
  pollOptions,
}: UseTaskResumeOptions<T>) {
  const resumed = useRef(new Set<number | string>());
  const latest = useRef({ onTaskResult, pollOptions });
  useEffect(() => {
    latest.current = { onTaskResult, pollOptions };
  });

  useEffect(() => {
    for (const task of tasks ?? []) {
      if (task?.status !== 'queued' && task?.status !== 'running') continue;
      const id = task.taskId;
      if (id === undefined || id === null || id === '' || resumed.current.has(id)) continue;
      resumed.current.add(id);
      const numeric = Number(id);
      if (!Number.isFinite(numeric)) continue;
      void (async () => {
        try {
          const result = await pollTask(numeric, latest.current.pollOptions ?? RESUME_POLL_OPTIONS);
          await latest.current.onTaskResult(task, result);
        } catch (e) {
          console.warn('[useTaskResume] task ' + id + ' 恢复失败:', (e as Error)?.message ?? e);
        }
      })();
    }
  }, [tasks]);

  const markResumed = useCallback((id: number | string) => {
    resumed.current.add(id);
  }, []);
  const resetResumeCache = useCallback(() => {
    resumed.current.clear();
  }, []);
  return { markResumed, resetResumeCache };
}
