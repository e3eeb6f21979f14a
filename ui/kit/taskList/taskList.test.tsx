import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { render } from '@test/render';
import { StrictMode, act } from 'react';
import { isSaveClaimed } from '@core/tasks/taskLedger';
import { createTaskListStore, resultImageOf, useTaskListSync } from './taskList';

interface Item {
  id: string;
  status: string;
  taskId?: number;
  imageUrl?: string;
}

const KEY = 'amq_test_tasks';
const makeStore = () =>
  createTaskListStore<Item>({
    storageKey: KEY,
    idOf: (t) => t.id,
    stored: (tasks) => tasks.map((t) => (t.imageUrl?.startsWith('blob:') ? { ...t, imageUrl: '' } : t)),
  });

beforeEach(() => useStore.setState({ runningTasks: [] }));

/** A page that shows the store's list and follows it with `useTaskListSync`. */
const listPage = (store: ReturnType<typeof makeStore>, onSuccess = vi.fn(), onFail = vi.fn()) =>
  function Page() {
    const tasks = store((s) => s.tasks);
    useTaskListSync({
      tasks,
      idOf: (t) => t.id,
      taskNo: (id) => 'T-' + id,
      taskType: 'drawing',
      onSuccess,
      onFail,
    });
    return null;
  };

describe('createTaskListStore', () => {
  it('keeps the list in memory as it is and merges its stored form into the stored object', () => {
    localStorage.setItem(KEY, JSON.stringify({ other: 1, tasks: [{ id: 'a', status: 'success' }, 7] }));
    const store = makeStore();
    expect(store.getState().tasks).toEqual([{ id: 'a', status: 'success' }]);
    store.getState().setTasks((list) => [...list, { id: 'b', status: 'success', imageUrl: 'blob:x' }]);
    store.getState().updateTask('a', { status: 'failed' });
    expect(store.getState().tasks[1].imageUrl).toBe('blob:x');
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({
      other: 1,
      tasks: [
        { id: 'a', status: 'failed' },
        { id: 'b', status: 'success', imageUrl: '' },
      ],
    });
    store.getState().removeTask('a');
    expect(store.getState().tasks.map((t) => t.id)).toEqual(['b']);
    store.getState().clearTasks();
    expect(localStorage.getItem(KEY)).toBeNull();
  });
});

describe('resultImageOf', () => {
  it.each([
    [{ resultData: { imageUrls: ['', 'https://x/a.png'], base64Data: ['QUJD'] } }, 'https://x/a.png'],
    [{ resultData: { imageUrls: [], base64Data: ['QUJD'] } }, 'data:image/png;base64,QUJD'],
    [{ resultData: { base64Data: ['data:image/jpeg;base64,QUJD'] } }, 'data:image/png;base64,QUJD'],
    [{ resultData: {} }, undefined],
  ])('%o', (task, expected) => {
    expect(resultImageOf({ id: 1, ...task })).toBe(expected);
  });
});

describe('useTaskListSync', () => {
  it('binds waiting entries with a task id once and hands the handlers the current entry', async () => {
    const store = makeStore();
    store.getState().setTasks([
      { id: 'a', status: 'running', taskId: 11 },
      { id: 'b', status: 'queued' },
      { id: 'c', status: 'success', taskId: 13 },
    ]);
    const onSuccess = vi.fn();
    const onFail = vi.fn();
    const Page = listPage(store, onSuccess, onFail);
    const view = await render(<Page />);
    expect(useStore.getState().runningTasks).toEqual([
      expect.objectContaining({ id: 11, taskNo: 'T-11', taskType: 'drawing', status: 'queued' }),
    ]);
    // The entry changes before the result arrives: the handler sees it as it is then.
    act(() => store.getState().updateTask('a', { imageUrl: 'changed' }));
    act(() => useStore.getState().updateRunningTask(11, { status: 'success' }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(onSuccess.mock.calls[0][0]).toMatchObject({ id: 'a', imageUrl: 'changed' });
    // A retried entry with a new task id is bound again; a failure reaches onFail.
    act(() => store.getState().updateTask('a', { status: 'queued', taskId: 12 }));
    act(() => useStore.getState().updateRunningTask(12, { status: 'failed', errorMessage: 'x' }));
    expect(onFail.mock.calls[0][0]).toMatchObject({ id: 'a', taskId: 12 });
    await view.unmount();
  });

  it('gives up the claim of a task whose entry leaves the list, and only of that one', async () => {
    const store = makeStore();
    store.getState().setTasks([
      { id: 'a', status: 'running', taskId: 31 },
      { id: 'b', status: 'running', taskId: 32 },
    ]);
    const onSuccess = vi.fn();
    const Page = listPage(store, onSuccess);
    const view = await render(<Page />);
    const claimed = (id: number) => isSaveClaimed(useStore.getState().runningTasks.find((t) => t.id === id)!);
    expect([claimed(31), claimed(32)]).toEqual([true, true]);
    // A newer batch takes the list's place: the runtime saves what the page no longer shows.
    act(() => store.getState().setTasks([{ id: 'b', status: 'running', taskId: 32 }]));
    expect([claimed(31), claimed(32)]).toEqual([false, true]);
    act(() => useStore.getState().updateRunningTask(31, { status: 'success' }));
    expect(onSuccess).not.toHaveBeenCalled();
    await view.unmount();
  });

  it('keeps its binding and its claim when React runs the effects twice (strict mode)', async () => {
    const store = makeStore();
    store.getState().setTasks([{ id: 'a', status: 'running', taskId: 21 }]);
    const onSuccess = vi.fn();
    const Page = listPage(store, onSuccess);
    const view = await render(
      <StrictMode>
        <Page />
      </StrictMode>,
    );
    const task = () => useStore.getState().runningTasks.find((t) => t.id === 21)!;
    // Still claimed: the runtime leaves the result to the page.
    expect(isSaveClaimed(task())).toBe(true);
    act(() => useStore.getState().updateRunningTask(21, { status: 'success' }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(onSuccess.mock.calls[0][0]).toMatchObject({ id: 'a' });
    await view.unmount();
    expect(isSaveClaimed(task())).toBe(false);
  });
});
