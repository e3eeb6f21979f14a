import { act } from 'react';
import { message } from 'antd';
import { createRoot, type Root } from 'react-dom/client';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { TASK_CANCELLED_EVENT } from './pollTask';
import { useStore } from '@core/session/store';
import { TaskMonitor, taskDurationText } from './TaskMonitor';
import { ServerTaskMonitor } from './ServerTaskMonitor';
import { taskStream } from './taskStream';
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

  const createServiceTask = async (): Promise<number> => {
    const res = await fetch(service.url + '/api/v1/tasks/drawing', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer test-seller-token' },
      body: JSON.stringify({ prompt: 'p', taskType: 'drawing' }),
    });
    return (await res.json()).task_id;
  };

  it('follows a task stored under its id as text through the websocket', async () => {
    const id = await createServiceTask();
    // Its polls fail, so only the websocket (which reports the id as a number) can finish the task.
    service.switches.set({ path: `/tasks/${id}/poll`, status: 503, detail: '暂停' });
    try {
      useStore.setState({
        runningTasks: [
          { id: String(id), status: 'queued', taskType: 'drawing', prompt: 'p', submittedAt: Date.now() },
        ],
      });
      await act(async () => root.render(<TaskMonitor open onClose={() => undefined} />));
      await waitFor(() => taskStream.status === 'connected', 15000);
      service.state.tasks.get(id).finishNow();
      await waitFor(() => useStore.getState().runningTasks[0].status === 'success', 15000);
      expect(useStore.getState().runningTasks[0]).toMatchObject({
        id: String(id),
        completedAt: expect.any(Number),
      });
    } finally {
      service.switches.reset();
    }
  }, 45000);

  it('keeps the server list when a refresh fails, and says why', async () => {
    const id = await createServiceTask();
    useStore.setState({ userInfo: { id: 1, isAdmin: false } });
    const host = document.body.appendChild(document.createElement('div'));
    const panel = createRoot(host);
    await act(async () => panel.render(<ServerTaskMonitor open onClose={() => undefined} />));
    // The task's own row, by its ID cell (a loaded machine renders the table slowly).
    const idCell = () => [...host.querySelectorAll('td')].some((td) => td.textContent === String(id));
    await waitFor(idCell, 10000);
    service.switches.set({ path: '/tasks/list', status: 503, detail: '服务维护中', times: 1 });
    const refresh = [...host.querySelectorAll('button')].find(
      (b) => b.textContent?.replace(/\s/g, '') === '刷新',
    );
    await act(async () => refresh!.click());
    await waitFor(() => host.querySelector('[data-testid="server-monitor-error"]'), 10000);
    expect(host.querySelector('[data-testid="server-monitor-error"]')!.textContent).toBe(
      'API 错误: 服务维护中',
    );
    expect(idCell()).toBe(true);
    act(() => panel.unmount());
    host.remove();
  });

  it('removes a task locally, and cancels at the service before announcing it', async () => {
    const task_id = await createServiceTask();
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
