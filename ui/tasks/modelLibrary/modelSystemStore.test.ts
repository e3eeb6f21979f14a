import { describe, expect, it, vi } from 'vitest';
import {
  RELOAD_UNFINISHED_TEXT,
  resumedEntries,
  useModelSystemStore,
  updateModelTask,
} from './modelSystemStore';
import type { ModelPersonTask } from './modelPerson';

const entry = (id: string, patch: Partial<ModelPersonTask> = {}): ModelPersonTask => ({
  id,
  ageKey: 'young_adult',
  ageLabel: '青年',
  prompt: 'p',
  status: 'running',
  ...patch,
});

describe('model-system slice', () => {
  it('merges the list into the stored object in its stored form, and updates entries by id', () => {
    localStorage.setItem('amq_model_system_state', JSON.stringify({ other: 1, tasks: [] }));
    const { setModelSystemTasks } = useModelSystemStore.getState();
    setModelSystemTasks([entry('a', { imageUrl: 'blob:x' }), entry('b')]);
    updateModelTask('b', {
      status: 'success',
      imageUrl: 'https://r/1.png',
      localPath: '/shop/功能图/生成模特/1.png',
    });
    updateModelTask('a', { status: 'failed', error: '生成失败' });
    const stored = JSON.parse(localStorage.getItem('amq_model_system_state')!);
    expect(stored.other).toBe(1);
    expect(stored.tasks.map((t: ModelPersonTask) => [t.id, t.status, t.imageUrl])).toEqual([
      ['a', 'failed', ''],
      ['b', 'success', '/shop/功能图/生成模特/1.png'],
    ]);
    expect(useModelSystemStore.getState().tasks[1].imageUrl).toBe('https://r/1.png');
  });
});

describe('a reload mid-run', () => {
  it('keeps the list for a store made after the reload reset removed its key, once', async () => {
    vi.resetModules();
    localStorage.setItem(
      'amq_model_system_state',
      JSON.stringify({ tasks: [entry('a', { taskId: 41 }), entry('b', { status: 'success' })] }),
    );
    const { runReloadCheck } = await import('@core/app/bootstrap');
    expect(runReloadCheck(() => true)).toBe(true);
    expect(localStorage.getItem('amq_model_system_state')).toBeNull();
    const { useModelSystemStore: fresh } = await import('./modelSystemStore');
    expect(fresh.getState().tasks.map((t) => [t.id, t.status, t.taskId])).toEqual([
      ['a', 'running', 41],
      ['b', 'success', undefined],
    ]);
    const { takeReloadSnapshot } = await import('@core/shop/usePageMemory');
    expect(takeReloadSnapshot('amq_model_system_state')).toBeNull();
  });
});

describe('the list as a reload leaves it', () => {
  it('an entry whose reply the reload cut waits on its recorded task; one never recorded failed', () => {
    const recorded: Record<string, string | number> = { b: 'pending-9-1', c: 52 };
    const list = resumedEntries(
      [
        entry('a', { taskId: 41 }),
        entry('b', { status: 'queued' }),
        entry('c', { status: 'queued' }),
        entry('d', { status: 'queued' }),
        entry('e', { status: 'success', localPath: 'x.png' }),
      ],
      (id) => recorded[id],
    );
    expect(list.map((t) => [t.id, t.status, t.taskId, t.error])).toEqual([
      ['a', 'running', 41, undefined],
      ['b', 'running', 'pending-9-1', undefined],
      ['c', 'running', 52, undefined],
      ['d', 'failed', undefined, RELOAD_UNFINISHED_TEXT],
      ['e', 'success', undefined, undefined],
    ]);
  });
});
