// Submissions whose reply was lost: looked up in the running-task store until each is accepted (then
// finished as its run would have), refused or out of time.
import { showToast } from '@core/tasks/taskToast';
import { useStore } from '@core/session/store';
import type { EngineCore } from './core';
import { finishPosition } from './finish';
import { idText } from './helpers';
import type { OpenPosition, RunSet, SetPositionTask } from './types';

/** The pause between two looks for a lost receipt, and how long to look. */
const lookUpTimes = (core: EngineCore) => ({
  interval: core.profile.reconcileIntervalMs ?? 4000,
  limit: core.profile.reconcileLimitMs ?? 360000,
});

type RunningTask = ReturnType<typeof useStore.getState>['runningTasks'][number];

/** The task the service accepted for a lost receipt, once the running-task store knows it. */
const adoptedIn = (running: RunningTask[], tempId: string) =>
  running.find((t) => t.reconciledFrom === tempId && typeof t.id === 'number' && Number.isFinite(t.id));

/** Looks for the fate of lost receipts in the running-task store until each is known or time is up. */
export async function reconcile(
  core: EngineCore,
  set: RunSet,
  waiting: Array<{ tempId: string; pos: Omit<OpenPosition, 'taskId'> }>,
  isLatest: () => boolean,
): Promise<void> {
  const { interval, limit } = lookUpTimes(core);
  const start = Date.now();
  showToast('info', `有 ${waiting.length} 张的提交回执未收到，正在与后端核对，完成后会自动显示`);
  const open = new Map(waiting.map((w) => [w.tempId, w]));
  for (const w of waiting) core.reconciling.add(w.tempId);
  const finishing: Promise<void>[] = [];
  while (open.size > 0 && !core.disposed && Date.now() - start < limit) {
    await new Promise((r) => setTimeout(r, interval));
    const running = useStore.getState().runningTasks;
    for (const [tempId, w] of [...open]) {
      const adopted = adoptedIn(running, tempId);
      const lost = running.find((t) => String(t.id) === tempId && t.status === 'failed');
      if (adopted) {
        open.delete(tempId);
        const taskId = idText(adopted.id);
        core.claim(taskId);
        core.patchBoard(set.groupId, w.pos.positionId, (t) => ({
          ...t,
          status: 'running',
          taskId,
          tempId: undefined,
          error: undefined,
        }));
        const pos: OpenPosition = { ...w.pos, taskId };
        core.openSets.addPosition(set, pos);
        finishing.push(finishPosition(core, set, pos, isLatest).finally(() => core.handled.delete(taskId)));
      } else if (lost || !running.some((t) => String(t.id) === tempId || t.reconciledFrom === tempId)) {
        open.delete(tempId);
        const message = (lost?.errorMessage as string) || '提交未成功';
        core.patchBoard(set.groupId, w.pos.positionId, (t) => ({
          ...t,
          status: 'failed',
          tempId: undefined,
          error: message,
        }));
        await core.slotUpdate(set.rootPath, set.groupId, {
          positionId: w.pos.positionId,
          status: 'failed',
          error: message,
        });
      }
    }
  }
  for (const w of waiting) core.reconciling.delete(w.tempId);
  await Promise.all(finishing);
}

/**
 * A restored position whose receipt was lost and that no loop of this document watches (its run's six
 * minutes are over, or its run is gone): looked up in the running-task store like a run does. Accepted, it
 * gets its task id in the set and on the board, and the resume of queued positions finishes it; refused,
 * unknown to the store, or still open when the look-up time is over, it fails so that it can be retried.
 */
export function reconcileRestored(core: EngineCore, task: SetPositionTask, rootPath?: string): void {
  const tempId = task.tempId ?? '';
  if (!tempId || core.reconciling.has(tempId) || core.restoredTemp.has(tempId)) return;
  core.restoredTemp.add(tempId);
  const groupId = core.board.get().groupId;
  const { interval, limit } = lookUpTimes(core);
  const start = Date.now();
  const patch = (fn: (t: SetPositionTask) => SetPositionTask) => {
    if (core.disposed || core.board.get().groupId !== groupId) return;
    core.board.update((list) =>
      list.map((t) => (t.positionId === task.positionId && t.tempId === tempId ? fn(t) : t)),
    );
  };
  const fail = async (message: string) => {
    patch((t) => ({ ...t, status: 'failed', tempId: undefined, error: message }));
    if (rootPath && groupId)
      await core.slotUpdate(rootPath, groupId, {
        positionId: task.positionId,
        status: 'failed',
        error: message,
      });
  };
  void (async () => {
    for (let first = true; !core.disposed; first = false) {
      if (!first) await new Promise((r) => setTimeout(r, interval));
      if (core.disposed) return;
      const running = useStore.getState().runningTasks;
      const adopted = adoptedIn(running, tempId);
      const own = running.find((t) => String(t.id) === tempId);
      if (adopted) {
        const taskId = idText(adopted.id);
        core.claims.claim(taskId);
        if (rootPath && groupId)
          await core.slotUpdate(rootPath, groupId, {
            positionId: task.positionId,
            taskId,
            status: 'queued',
            error: undefined,
          });
        patch((t) => ({ ...t, status: 'running', taskId, tempId: undefined, error: undefined }));
        return;
      }
      if (!own || own.status === 'failed') {
        await fail((own?.errorMessage as string) || '提交未成功');
        return;
      }
      if (Date.now() - start >= limit) {
        await fail('提交未确认，请重试');
        return;
      }
    }
  })();
}
