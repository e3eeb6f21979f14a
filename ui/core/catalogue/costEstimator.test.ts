import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  calculateTaskCost,
  formatCost,
  formatCostShort,
  resolveModelId,
  TASK_DISPLAY_NAMES,
  trackTask,
  useCostEstimate,
} from './costEstimator';
import type { ModelConfig, TaskTypeConfig } from './models-config';
import { useStore } from '@core/session/store';

const models: ModelConfig[] = [
  {
    id: 1,
    model_name: 'param-draw',
    alias: '参数模型',
    model_type: 'drawing',
    billing_mode: 'param',
    base_cost: 10,
    per_k_cost: 5,
    is_default: true,
  },
  {
    id: 2,
    model_name: 'flat-draw',
    display_name: '按次模型',
    model_type: 'drawing',
    billing_mode: 'per_call',
    base_cost: 30,
    per_k_cost: 9,
  },
  {
    id: 3,
    model_name: 'llm',
    alias: '语言模型',
    model_type: 'language',
    billing_mode: 'per_call',
    base_cost: 4,
    is_default: true,
  },
  {
    id: 4,
    model_name: 'video',
    alias: '视频模型',
    model_type: 'video',
    billing_mode: 'param',
    base_cost: 20,
    per_k_cost: 0,
    is_default: true,
  },
  {
    id: 5,
    model_name: 'free',
    alias: '免费模型',
    model_type: 'drawing',
    billing_mode: 'param',
    base_cost: 0,
    per_k_cost: 0,
  },
];
const taskTypes: TaskTypeConfig[] = [
  { task_id: 'drawing', primary_model_type: 'drawing', level_multiplier: 1.2 },
  { task_id: 'main_image', primary_model_type: 'drawing', level_multiplier: 1, llm_model_id: 3 },
  { task_id: 'image_analysis', primary_model_type: 'llm', level_multiplier: 2 },
  { task_id: 'image_to_video', primary_model_type: 'video', level_multiplier: 1 },
  { task_id: 'no_level', primary_model_type: 'drawing' },
  { task_id: 'no_kind', level_multiplier: 1 },
];

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  useStore.setState({ taskTypeConfigs: taskTypes, modelConfigs: models, systemModelConfigs: [] });
});

describe('calculateTaskCost', () => {
  it.each([
    [
      'param model, 1024², count 2',
      'drawing',
      { drawingModelId: 1, count: 2 },
      { total: 24, primaryCost: 24, detail: '参数模型: 24' },
    ],
    [
      'param model, 2048²',
      'drawing',
      { drawingModelId: 1, width: 2048, height: 2048, count: 2 },
      { total: 36 },
    ],
    [
      'param model, resolution 4K',
      'drawing',
      { drawingModelId: 1, resolution: '4K', count: 2 },
      { total: 60 },
    ],
    [
      'resolution "2k" beats the pixels',
      'drawing',
      { drawingModelId: 1, width: 4096, height: 4096, resolution: '2k' },
      { total: 18 },
    ],
    [
      'per-call model ignores size',
      'drawing',
      { drawingModelId: 2, resolution: '4K', count: 3 },
      { total: 108 },
    ],
    ['default drawing model when none given', 'drawing', {}, { total: 12 }],
    ['alias type bills as drawing', 'text2img', { drawingModelId: 1 }, { total: 12 }],
    [
      "drawing with the task type's language model",
      'main_image',
      { drawingModelId: 1, count: 2 },
      { total: 28, primaryCost: 20, llmCost: 8, detail: '参数模型: 20 + 语言模型: 8' },
    ],
    ['language task on its default model', 'image_analysis', {}, { total: 8, primaryCost: 8 }],
    [
      'video task: duration × count',
      'image_to_video',
      { drawingModelId: 4, duration: 5, count: 2 },
      { total: 200 },
    ],
    [
      'video task without duration counts 1 s',
      'image_to_video',
      { drawingModelId: 4, count: 2 },
      { total: 40 },
    ],
    [
      'a model priced 0 is free and can be started',
      'drawing',
      { drawingModelId: 5, resolution: '4K', count: 3 },
      { total: 0, free: true, error: undefined },
    ],
    [
      'a free model still needs the level multiplier',
      'no_level',
      { drawingModelId: 5 },
      { total: 0, free: undefined, error: '计费计算返回 0（模型计费参数可能未配置）' },
    ],
    [
      'no level multiplier',
      'no_level',
      { drawingModelId: 1 },
      { total: 0, error: '计费计算返回 0（模型计费参数可能未配置）' },
    ],
    [
      'unknown task type',
      'poster',
      {},
      { total: 0, error: expect.stringMatching(/^未找到任务类型配置: poster。/) },
    ],
    [
      'missing override model',
      'image_analysis',
      { llmModelIdOverride: 77 },
      { total: 0, error: '计费语言模型(ID=77)在配置中不存在' },
    ],
    [
      'missing selected model',
      'drawing',
      { drawingModelId: 99 },
      { total: 0, error: '选定的模型(ID=99)在配置中不存在' },
    ],
    [
      'task type without kind',
      'no_kind',
      {},
      { total: 0, error: '任务「no_kind」未配置 primary_model_type' },
    ],
  ])('%s', (_name, taskType, options, want) => {
    // Absent flags read as undefined, so a row can say that there is no error or no free mark.
    expect({ error: undefined, free: undefined, ...calculateTaskCost(taskType, options) }).toMatchObject(
      want,
    );
  });

  it('with the built-in task types only nothing can be estimated', async () => {
    const { BUILTIN_TASK_TYPES } = await import('./builtinCatalogue');
    useStore.setState({ taskTypeConfigs: [...BUILTIN_TASK_TYPES] });
    expect(calculateTaskCost('main_image', { drawingModelId: 1 })).toMatchObject({
      total: 0,
      error: '计费计算返回 0（模型计费参数可能未配置）',
    });
    useStore.setState({ modelConfigs: [] });
    expect(calculateTaskCost('main_image', { drawingModelId: 1 })).toEqual({
      total: 0,
      primaryCost: 0,
      llmCost: 0,
    });
    useStore.setState({ taskTypeConfigs: [] });
    expect(calculateTaskCost('main_image', {}).error).toBe('任务配置尚未加载');
  });

  it('the video fallback uses the default video model, not the drawing one', () => {
    expect(
      useStore.getState().calculateEstimatedPoints('image_to_video', 999, 1024, 1024, undefined, 3, 1),
    ).toBe(60);
    expect(
      useStore.getState().calculateEstimatedPoints('image_to_video', 4, 1024, 1024, undefined, 0, 1),
    ).toBe(20);
  });
});

describe('labels and lookups', () => {
  it('formats costs', () => {
    expect(formatCost(30)).toBe('30 翎币');
    expect(formatCost(0)).toBe('⚠ 无法计算费用');
    expect(formatCost(30, '余额不足')).toBe('⚠ 余额不足');
    expect(formatCost(0, undefined, true)).toBe('0 翎币');
    expect(formatCostShort(0)).toBe('~?翎币');
    expect(formatCostShort(0, true)).toBe('0翎币');
    expect(formatCostShort(12)).toBe('12翎币');
    expect(Object.keys(TASK_DISPLAY_NAMES)).toHaveLength(22);
    expect(Object.isFrozen(TASK_DISPLAY_NAMES)).toBe(true);
  });

  it('resolves a model key to its id by name and type', () => {
    expect(resolveModelId(' 参数模型 ', 'drawing')).toBe(1);
    expect(resolveModelId('llm', 'drawing')).toBeUndefined();
    expect(resolveModelId('3')).toBe(3);
    expect(resolveModelId('')).toBeUndefined();
  });

  it('trackTask adds a queued running task with its default number', () => {
    useStore.setState({ runningTasks: [] });
    trackTask(42, 'white_background');
    expect(useStore.getState().runningTasks[0]).toMatchObject({
      id: 42,
      taskNo: 'WHITE_BACKGROUND-42',
      status: 'queued',
      prompt: '',
      pointsConsumed: 0,
    });
  });
});

describe('useCostEstimate', () => {
  it('recomputes when a price changes without changing the number of records', async () => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    const seen: number[] = [];
    function Probe() {
      seen.push(useCostEstimate('drawing', { drawingModelId: 1 }).total);
      return null;
    }
    const root = createRoot(document.createElement('div'));
    await act(async () => root.render(createElement(Probe)));
    expect(seen.at(-1)).toBe(12);
    await act(async () => {
      useStore.setState({
        taskTypeConfigs: taskTypes.map((t) => (t.task_id === 'drawing' ? { ...t, level_multiplier: 2 } : t)),
      });
    });
    expect(seen.at(-1)).toBe(20);
    await act(async () => root.unmount());
  });
});
