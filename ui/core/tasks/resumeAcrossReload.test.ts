// A task is submitted, the page "reloads" mid-wait (fresh modules, the store re-created from its persisted
// keys), and the wait resumes over real HTTP and the task websocket until the result arrives.
import { expect, it, vi } from 'vitest';
import { peekLedgerTasks } from './ledgerStorage';
import { pointClientAt, requestsTo, startSignedIn, waitFor, standInForFile } from '@test/taskHarness';

let service: Awaited<ReturnType<typeof startSignedIn>>;
standInForFile((s) => {
  service = s;
  service.state.taskBehaviour.durationMs = 2500;
});

it('resumes waiting after a reload and ends with the result', async () => {
  await pointClientAt(service);
  const before = await import('./unifiedSubmit');
  const { taskId } = await before.submitTask({ taskType: 'drawing', prompt: '重载后继续等待的任务' });
  const firstWait = (await import('./pollTask')).pollTask(taskId);
  expect(peekLedgerTasks()).toEqual([expect.objectContaining({ id: taskId, status: 'queued' })]);

  // The reload: every module is loaded again, and the new store reads the persisted running tasks.
  vi.resetModules();
  await pointClientAt(service);
  const { useStore } = await import('@core/session/store');
  const { pollTask } = await import('./pollTask');
  const { pollRunningTasks, resetTaskPollerState } = await import('./taskPoller');
  resetTaskPollerState();
  expect(useStore.getState().runningTasks).toEqual([
    expect.objectContaining({ id: taskId, status: 'queued' }),
  ]);
  expect(service.state.tasks.get(taskId).status).not.toBe('completed');

  const resumed = await pollTask(taskId, { intervalMs: 200 });
  expect(resumed).toEqual({
    success: true,
    imageUrls: [expect.stringContaining(`/api/v1/media/generated/task-${taskId}-1.png`)],
  });
  // The result came over the task websocket: nothing had to be polled for this task.
  expect(requestsTo(service, `/tasks/${taskId}/poll`)).toHaveLength(0);
  await pollRunningTasks();
  await waitFor(() => useStore.getState().runningTasks[0]?.status === 'success');
  expect(useStore.getState().runningTasks[0].resultUrl).toBe(resumed.imageUrls![0]);
  // The wait of the page before the reload ends too (it never rejects).
  expect((await firstWait).success).toBe(true);
});
