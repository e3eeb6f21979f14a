// Calls a page back when the global poller marks one of its tasks as finished. A bound task that the store
// does not know yet is added as queued, so the poller follows it. A page bound to a placeholder (a reply
// lost, by a reload for one) is called back for the service's task the poller adopted for it.
import { useCallback, useEffect, useRef } from 'react';
import type { RunningTask } from './runningTask';
import { useStore } from '@core/session/store';

export interface TaskSyncHandlers {
  onSuccess?: (task: RunningTask) => void;
  onFail?: (task: RunningTask) => void;
  taskNo?: string;
  taskType?: string;
  prompt?: string;
}

export function useGlobalTaskSync() {
  const bindings = useRef(new Map<string, TaskSyncHandlers>());
  const fired = useRef(new Set<string>());

  const check = useCallback(() => {
    const tasks = useStore.getState().runningTasks;
    for (const [id, handlers] of bindings.current) {
      if (fired.current.has(id)) continue;
      const direct = tasks.find((t) => String(t.id) === id);
      const task = direct ?? tasks.find((t) => t.reconciledFrom === id);
      if (!task) continue;
      // A placeholder's binding stands back once the page bound the adopted id as well.
      if (!direct && bindings.current.has(String(task.id))) continue;
      const handler =
        task.status === 'success' ? handlers.onSuccess : task.status === 'failed' ? handlers.onFail : null;
      if (task.status !== 'success' && task.status !== 'failed') continue;
      fired.current.add(id);
      if (direct && task.reconciledFrom) fired.current.add(task.reconciledFrom);
      try {
        handler?.(task);
      } catch (e) {
        console.warn('[useGlobalTaskSync] task ' + id + ' callback error:', e);
      }
    }
  }, []);

  useEffect(() => {
    const map = bindings.current;
    const done = fired.current;
    check();
    const unsubscribe = useStore.subscribe((state, prev) => {
      if (state.runningTasks !== prev.runningTasks) check();
    });
    return () => {
      unsubscribe();
      map.clear();
      done.clear();
    };
  }, [check]);

  const bind = useCallback(
    (taskId: number | string, handlers: TaskSyncHandlers) => {
      const id = String(taskId);
      bindings.current.set(id, handlers);
      const store = useStore.getState();
      // A placeholder is never added: it is the ledger's record, or gone.
      if (
        id.startsWith('pending-') ||
        store.runningTasks.some((t) => String(t.id) === id || t.reconciledFrom === id)
      ) {
        check();
        return;
      }
      store.addRunningTask({
        id: Number(taskId),
        taskNo: handlers.taskNo || 'RT-' + id,
        taskType: handlers.taskType,
        prompt: (handlers.prompt ?? '').slice(0, 100),
        status: 'queued',
        submittedAt: Date.now(),
      });
    },
    [check],
  );
  const unbind = useCallback((taskId: number | string) => {
    bindings.current.delete(String(taskId));
    fired.current.delete(String(taskId));
  }, []);
  const unbindAll = useCallback(() => {
    bindings.current.clear();
    fired.current.clear();
  }, []);
  return { bind, unbind, unbindAll };
}
