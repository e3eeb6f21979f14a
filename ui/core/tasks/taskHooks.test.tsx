import { act, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearPollGroup, getPollGroups, registerPollGroup } from './pollPersistence';
import type { PollResult } from './pollTask';
import { useStore } from '@core/session/store';
import { pollRunningTasks, resetTaskPollerState } from './taskPoller';
import { useGlobalTaskSync } from './useGlobalTaskSync';
import { useTaskResume, type ResumableTask } from './useTaskResume';
import { pointClientAt, requestsTo, startSignedIn, waitFor, standInForFile } from '@test/taskHarness';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

let service: Awaited<ReturnType<typeof startSignedIn>>;
let root: Root;
let host: HTMLElement;

async function createTask(prompt: string): Promise<number> {
  const res = await fetch(service.url + '/api/v1/tasks/drawing', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer test-seller-token' },
    body: JSON.stringify({ prompt, taskType: 'drawing' }),
  });
  return (await res.json()).task_id;
}

standInForFile((s) => {
  service = s;
  service.state.taskBehaviour.durationMs = 150;
});
beforeEach(async () => {
  await pointClientAt(service);
  resetTaskPollerState();
  useStore.setState({ runningTasks: [], currentProject: null });
  host = document.createElement('div');
  root = createRoot(host);
});
afterEach(() => act(() => root.unmount()));

describe('useTaskResume', () => {
  it('resumes each restored task once, also when the list is replaced, and skips non-numeric ids', async () => {
    const id = await createTask('恢复等待');
    const results: Array<[unknown, PollResult]> = [];
    function Page({ tasks }: { tasks: ResumableTask[] }) {
      useTaskResume({
        tasks,
        onTaskResult: (t, r) => void results.push([t.taskId, r]),
        pollOptions: { preferWebSocket: false, intervalMs: 50 },
      });
      return null;
    }
    await act(async () =>
      root.render(
        <Page
          tasks={[
            { status: 'running', taskId: id },
            { status: 'queued', taskId: 'abc' },
          ]}
        />,
      ),
    );
    await act(async () =>
      root.render(
        <Page
          tasks={[
            { status: 'running', taskId: id },
            { status: 'success', taskId: 99 },
          ]}
        />,
      ),
    );
    await waitFor(() => results.length === 1);
    await new Promise((r) => setTimeout(r, 200));
    expect(results).toEqual([
      [id, { success: true, imageUrls: [expect.stringContaining(`task-${id}-1.png`)] }],
    ]);
    expect(requestsTo(service, '/tasks/abc/poll')).toHaveLength(0);
  });
});

describe('useGlobalTaskSync', () => {
  it('adds an unknown bound task for the poller and reports its success exactly once', async () => {
    const id = await createTask('同步回调');
    const onSuccess = vi.fn();
    const onFail = vi.fn();
    function Page() {
      const { bind } = useGlobalTaskSync();
      useEffect(() => bind(id, { onSuccess, onFail, taskType: 'drawing', prompt: '同步回调' }), [bind]);
      return null;
    }
    await act(async () => root.render(<Page />));
    expect(useStore.getState().runningTasks).toEqual([
      expect.objectContaining({ id, taskNo: 'RT-' + id, status: 'queued', prompt: '同步回调' }),
    ]);
    await waitFor(() => service.state.tasks.get(id).status === 'completed');
    await act(() => pollRunningTasks());
    await act(() => pollRunningTasks());
    act(() => useStore.getState().updateRunningTask(id, { prompt: 'changed' }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(onSuccess.mock.calls[0][0]).toMatchObject({
      id,
      status: 'success',
      resultData: { imageUrls: [expect.any(String)] },
    });
    expect(onFail).not.toHaveBeenCalled();
  });

  it('contains a throwing handler and counts the task as reported', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    useStore.setState({ runningTasks: [{ id: 5, status: 'failed' }] });
    const onFail = vi.fn(() => {
      throw new Error('boom');
    });
    function Page() {
      const { bind } = useGlobalTaskSync();
      useEffect(() => bind(5, { onFail }), [bind]);
      return null;
    }
    await act(async () => root.render(<Page />));
    act(() => useStore.getState().updateRunningTask(5, { errorMessage: 'x' }));
    expect(onFail).toHaveBeenCalledTimes(1);
    expect(
      warn.mock.calls.some((c) => String(c[0]).startsWith('[useGlobalTaskSync] task 5 callback error:')),
    ).toBe(true);
    warn.mockRestore();
  });

  it('follows a bound placeholder to the task adopted for it, reported once with its service id bound too', async () => {
    useStore.setState({ runningTasks: [{ id: 'pending-1-1', status: 'pending', submittedAt: 1 }] });
    const onSuccess = vi.fn();
    function Page({ ids }: { ids: Array<number | string> }) {
      const { bind } = useGlobalTaskSync();
      useEffect(() => ids.forEach((id) => bind(id, { onSuccess })), [bind, ids]);
      return null;
    }
    await act(async () => root.render(<Page ids={['pending-1-1']} />));
    // The placeholder is the ledger's record: nothing else is added for it.
    expect(useStore.getState().runningTasks).toHaveLength(1);
    act(() =>
      useStore.getState().updateRunningTask('pending-1-1', {
        id: 77,
        reconciledFrom: 'pending-1-1',
        status: 'running',
      }),
    );
    await act(async () => root.render(<Page ids={['pending-1-1', 77]} />));
    act(() => useStore.getState().updateRunningTask(77, { status: 'success' }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(onSuccess.mock.calls[0][0]).toMatchObject({ id: 77, status: 'success' });
    expect(useStore.getState().runningTasks).toHaveLength(1);
    // Bound by its placeholder only, a task adopted already finished is reported by that binding.
    act(() => useStore.getState().addRunningTask({ id: 'pending-2-1', status: 'pending', submittedAt: 2 }));
    await act(async () => root.render(<Page ids={['pending-1-1', 77, 'pending-2-1']} />));
    act(() =>
      useStore.getState().updateRunningTask('pending-2-1', {
        id: 78,
        reconciledFrom: 'pending-2-1',
        status: 'success',
      }),
    );
    expect(onSuccess).toHaveBeenCalledTimes(2);
    expect(onSuccess.mock.calls[1][0]).toMatchObject({ id: 78 });
  });
});

describe('pollPersistence', () => {
  it('finds a page’s groups again after a reload, until the page clears them', async () => {
    const id = registerPollGroup('main-image', [1, 2], { strategy: 'a' });
    registerPollGroup('drawing-engine', [3]);
    vi.resetModules();
    const reloaded = await import('./pollPersistence');
    expect(reloaded.getPollGroups('main-image')).toEqual([
      {
        id,
        page: 'main-image',
        taskIds: [1, 2],
        context: { strategy: 'a' },
        submittedAt: expect.any(Number),
      },
    ]);
    expect(id).toMatch(/^main-image-\d+-[0-9a-z]{6}$/);
    clearPollGroup(id);
    expect(getPollGroups('main-image')).toEqual([]);
    expect(getPollGroups('drawing-engine')).toHaveLength(1);
    localStorage.setItem('amq_active_poll_groups', '{broken');
    expect(getPollGroups('drawing-engine')).toEqual([]);
  });
});
