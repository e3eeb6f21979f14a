import { beforeEach, describe, expect, it } from 'vitest';
import { runReloadCheck } from '@core/app/bootstrap';
import { cleanTryonTasks, createTryonStore, TRYON_STATE_KEY, type TryonTask } from './tryonState';

const task = (id: string, over: Partial<TryonTask>): TryonTask => ({
  id,
  title: id,
  modelImage: { id: 'm', url: '', name: 'AI 自动生成', role: 'model' },
  mode: 'image_to_image',
  status: 'queued',
  prompt: '',
  modelIndex: 0,
  productIndex: 0,
  sceneIndex: 0,
  sceneCount: 1,
  sceneVariantLabel: '',
  ...over,
});
const stored = () => JSON.parse(localStorage.getItem(TRYON_STATE_KEY) ?? 'null');

beforeEach(() => localStorage.clear());

describe('the try-on slice', () => {
  it('cleans the list on load: drafts without an id go, waiting ones fail, finished and submitted stay', () => {
    expect(
      cleanTryonTasks([
        task('d', { status: 'draft' }),
        task('q', { status: 'queued' }),
        task('r', { status: 'running', taskId: '' }),
        task('s', { status: 'running', taskId: 7 }),
        task('ok', { status: 'success' }),
        null,
        'x',
      ]).map((t) => [t.id, t.status, t.error]),
    ).toEqual([
      ['q', 'failed', '提交未完成（页面已重载），请重生成'],
      ['r', 'failed', '提交未完成（页面已重载），请重生成'],
      ['s', 'running', undefined],
      ['ok', 'success', undefined],
    ]);
  });

  it('a card whose submission a reload cut waits on the task the ledger recorded for it', () => {
    const ledger = (card: string) => (card === 'q' ? 'pending-5-1' : undefined);
    expect(
      cleanTryonTasks([task('q', { status: 'queued' }), task('r', { status: 'running' })], ledger).map(
        (t) => [t.id, t.status, t.taskId],
      ),
    ).toEqual([
      ['q', 'running', 'pending-5-1'],
      ['r', 'failed', undefined],
    ]);
  });

  it('restores the stored slice over the defaults with the running flags cleared', () => {
    localStorage.setItem(
      TRYON_STATE_KEY,
      JSON.stringify({ prompt: '红裙', generating: true, analyzing: true, sceneCount: 3, tasks: 'bad' }),
    );
    const s = createTryonStore().getState();
    expect(s).toMatchObject({
      prompt: '红裙',
      generating: false,
      analyzing: false,
      sceneCount: 3,
      aspectRatio: '3:4',
    });
    expect(s.tasks).toEqual([]);
    localStorage.setItem(TRYON_STATE_KEY, '{not json');
    expect(createTryonStore().getState().prompt).toBe('');
  });

  it('a store made after a reload reset takes the slice as the reset found it: submitted cards wait again', () => {
    localStorage.setItem(
      TRYON_STATE_KEY,
      JSON.stringify({
        prompt: '红裙',
        tasks: [task('a', { status: 'running', taskId: 7 }), task('b', { status: 'queued' })],
      }),
    );
    expect(runReloadCheck(() => true)).toBe(true);
    expect(localStorage.getItem(TRYON_STATE_KEY)).toBeNull();
    const s = createTryonStore().getState();
    expect(s.prompt).toBe('红裙');
    expect(s.tasks.map((t) => [t.id, t.status, t.error])).toEqual([
      ['a', 'running', undefined],
      ['b', 'failed', '提交未完成（页面已重载），请重生成'],
    ]);
    // Handed out once: a later store starts from what is stored then.
    expect(createTryonStore().getState().tasks).toEqual([]);
  });

  it('stores the slice as held: a patch after the stored record vanished keeps the tasks shown', () => {
    const store = createTryonStore();
    store
      .getState()
      .setTryonTasks([task('a', { status: 'running', taskId: 5 }), task('b', { status: 'success' })]);
    // The reload reset removes the record while the page still shows its tasks.
    localStorage.removeItem(TRYON_STATE_KEY);
    store.getState().setTryonState({ prompt: '新的' });
    expect(stored().tasks.map((t: TryonTask) => t.id)).toEqual(['a', 'b']);
    expect(stored().prompt).toBe('新的');
    // A second reload still finds the waiting task.
    expect(
      createTryonStore()
        .getState()
        .tasks.map((t) => [t.id, t.status]),
    ).toEqual([
      ['a', 'running'],
      ['b', 'success'],
    ]);
  });

  it('never stores data or blob addresses of a task', () => {
    const store = createTryonStore();
    store.getState().setTryonTasks([
      task('a', {
        productUrl: 'data:image/png;base64,AAAA',
        resultUrl: 'blob:x',
        modelImage: { id: 'm', url: 'data:image/png;base64,BB', name: 'm', role: 'model' },
      }),
    ]);
    expect(localStorage.getItem(TRYON_STATE_KEY)).not.toMatch(/data:|blob:/);
    expect(store.getState().tasks[0].productUrl).toMatch(/^data:/);
    store.getState().clearTryonState();
    expect(localStorage.getItem(TRYON_STATE_KEY)).toBeNull();
    expect(store.getState().tasks).toEqual([]);
  });
});
