import { act, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it, vi } from 'vitest';
import { useTaskResultDisplay, type TaskResultDisplay, type TaskLike } from './useTaskResultDisplay';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

interface Task extends TaskLike {
  id: string;
  status: string;
  localPath?: string;
}

let api: TaskResultDisplay<Task>;
function Probe({ tasks, resolve }: { tasks: Task[]; resolve: (p: string) => Promise<string> }) {
  const display = useTaskResultDisplay<Task>({
    tasks,
    getLocalPath: (t) => t.localPath,
    resolveLocalUrl: resolve,
    hasResult: () => true,
    namespace: 'probe',
  });
  useEffect(() => {
    api = display;
  });
  return <span>{tasks.map((t) => display.getTaskDisplayUrl(t)).join('|')}</span>;
}

const revoked: string[] = [];
let made = 0;
vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:test/${++made}`);
vi.spyOn(URL, 'revokeObjectURL').mockImplementation((u) => void revoked.push(u));
afterEach(() => {
  revoked.length = 0;
});

it('shows a saved file by its local address, else the blob, and releases blobs of tasks gone', async () => {
  const el = document.createElement('div');
  const root = createRoot(el);
  const resolve = vi.fn(async (p: string) => {
    if (p === 'bad') throw new Error('no port');
    return 'http://127.0.0.1:1/' + encodeURIComponent(p);
  });
  const render = (tasks: Task[]) => act(async () => root.render(<Probe tasks={tasks} resolve={resolve} />));

  await render([{ id: 'a', status: 'running' }]);
  expect(el.textContent).toBe('');
  let first = '';
  await act(async () => {
    first = api.setBlobUrl('a', new Uint8Array([1]));
  });
  await render([
    { id: 'a', status: 'success' },
    { id: 'b', status: 'success', localPath: '/s/b.png' },
  ]);
  expect(el.textContent).toBe(`${first}|http://127.0.0.1:1/%2Fs%2Fb.png`);

  // A failed local address keeps the blob; a replaced blob is released.
  await act(async () => api.cacheBlob('c', 'blob:test/old'));
  await act(async () => api.cacheBlob('c', 'blob:test/new'));
  expect(revoked).toEqual(['blob:test/old']);
  await render([{ id: 'c', status: 'success', localPath: 'bad' }]);
  expect(el.textContent).toBe('blob:test/new');
  // Tasks that are no longer finished lose their blob addresses.
  expect(revoked).toEqual(['blob:test/old', first]);
  await render([]);
  expect(revoked).toContain('blob:test/new');
  act(() => root.unmount());
});
