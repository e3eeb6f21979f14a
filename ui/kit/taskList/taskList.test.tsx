import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { render } from '@test/render';
import { StrictMode, act } from 'react';
import { isSaveClaimed, markTaskSaved } from '@core/tasks/taskLedger';
import type { RunningTask } from '@core/tasks/runningTask';
import { createTaskListStore, resultImageOf, useLaterSaves, useTaskListSync } from './taskList';

interface Item {
  id: string;
  status: string;
  taskId?: number;
  imageUrl?: string;
  localPath?: string;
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

describe('useLaterSaves', () => {
  it('gives finished unsaved entries the path the ledger saved later, at mount and when it comes', async () => {
    const ledgerTask = (id: number, saved?: string): RunningTask =>
      ({
        id,
        status: 'success',
        ...(saved ? { saveState: 'saved', resultData: { saved: true, savedPaths: [saved] } } : {}),
      }) as RunningTask;
    // 51: saved by the earlier document's runtime before this one mounted; 52: not saved yet; 53: the
    // page's own file already; 54: still running.
    useStore.setState({
      runningTasks: [ledgerTask(51, '/shop/a.png'), ledgerTask(52), ledgerTask(53, '/shop/other.png')],
    });
    const store = makeStore();
    store.getState().setTasks([
      { id: 'a', status: 'success', taskId: 51, imageUrl: 'http://x/a.png' },
      { id: 'b', status: 'success', taskId: 52 },
      { id: 'c', status: 'success', taskId: 53, localPath: '/shop/c.png' },
      { id: 'd', status: 'running', taskId: 54 },
    ]);
    const taken = vi.fn();
    function Page() {
      const tasks = store((s) => s.tasks);
      useLaterSaves(
        tasks,
        (t) => !t.localPath,
        (t, path) => {
          taken(t.id);
          store.getState().updateTask(t.id, { localPath: path });
        },
      );
      return null;
    }
    const view = await render(<Page />);
    const paths = () => store.getState().tasks.map((t) => t.localPath);
    expect(paths()).toEqual(['/shop/a.png', undefined, '/shop/c.png', undefined]);
    act(() => markTaskSaved(52, ['/shop/b.png']));
    expect(paths()).toEqual(['/shop/a.png', '/shop/b.png', '/shop/c.png', undefined]);
    expect(taken.mock.calls.map((c) => c[0])).toEqual(['a', 'b']);
    await view.unmount();
  });
});
