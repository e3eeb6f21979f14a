import { act } from 'react';
import { message } from 'antd';
import { createRoot, type Root } from 'react-dom/client';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { TASK_CANCELLED_EVENT } from './pollTask';
import { useStore } from '@core/session/store';
import { TaskMonitor, taskDurationText } from './TaskMonitor';
import { keepSignedIn, pointClientAt, requestsTo, startSignedIn, waitFor } from '@test/taskHarness';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;
// The UI kit measures the page; the test page has neither of these.
window.matchMedia ??= (query: string) =>
  ({
    matches: false,
    media: query,
    addListener() {},
    removeListener() {},
    addEventListener() {},
    removeEventListener() {},
  }) as any;
(globalThis as any).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

describe('taskDurationText', () => {
  it.each([
    [{ status: 'queued', submittedAt: 0 }, '排队中'],
    [{ status: 'success', submittedAt: 0, completedAt: 59000 }, '59秒'],
    [{ status: 'success', submittedAt: 0, completedAt: 125000 }, '2分5秒'],
    [{ status: 'failed', submittedAt: 0, completedAt: 3725000 }, '1时2分'],
  ])('%o → %s', (task, text) => {
    expect(taskDurationText({ id: 1, ...task })).toBe(text);
  });
});

describe('TaskMonitor actions', () => {
  let service: Awaited<ReturnType<typeof startSignedIn>>;
  let root: Root;
  const cancelled: unknown[] = [];
  const onCancelled = (e: Event) => cancelled.push((e as CustomEvent).detail.taskId);
  keepSignedIn();
  beforeAll(async () => {
    service = await startSignedIn();
    window.addEventListener(TASK_CANCELLED_EVENT, onCancelled);
  });
  afterAll(async () => {
    window.removeEventListener(TASK_CANCELLED_EVENT, onCancelled);
    // The monitor's toasts are the UI kit's static messages, closed by their own timers: close them while
    // the test page still exists, or a timer would render after it is gone.
    await act(async () => message.destroy());
    await service.close();
  });
  beforeEach(async () => {
    await pointClientAt(service);
    cancelled.length = 0;
    service.state.taskBehaviour.durationMs = 60000;
    root = createRoot(document.createElement('div'));
  });
  afterEach(() => act(() => root.unmount()));

  it('removes a task locally, and cancels at the service before announcing it', async () => {
    const res = await fetch(service.url + '/api/v1/tasks/drawing', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer test-seller-token' },
      body: JSON.stringify({ prompt: 'p', taskType: 'drawing' }),
    });
    const { task_id } = await res.json();
    useStore.setState({
      runningTasks: [
        { id: 'pending-1-1', status: 'unconfirmed', prompt: '占位' },
        {
          id: task_id,
          status: 'queued',
          taskType: 'drawing',
          prompt: '排队中的任务',
          submittedAt: Date.now(),
        },
      ],
    });
    await act(async () => root.render(<TaskMonitor open onClose={() => undefined} />));
    const buttons = (label: string) =>
      [...document.querySelectorAll('button')].filter(
        (b) => (b.getAttribute('aria-label') ?? b.textContent) === label,
      );

    await act(async () => buttons('移除')[0].click());
    expect(useStore.getState().runningTasks.map((t) => t.id)).toEqual([task_id]);
    expect(cancelled).toEqual(['pending-1-1']);
    expect(service.state.requests.filter((r: any) => r.path.includes('/cancel'))).toHaveLength(0);

    await act(async () => buttons('取 消').concat(buttons('取消'))[0].click());
    await waitFor(() => cancelled.length === 2);
    expect(requestsTo(service, `/tasks/${task_id}/cancel`)).toHaveLength(1);
    expect(cancelled).toEqual(['pending-1-1', task_id]);
    await waitFor(() => useStore.getState().runningTasks[0].status === 'cancelled');
  });
});
