import { describe, expect, it } from 'vitest';
import { useModelSystemStore, updateModelTask } from './modelSystemStore';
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
