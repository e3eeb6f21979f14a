// The task-type page's pure helpers: the task name of every kind of id, the model summaries, the editor's
// checks and payload, the store list after a save or a delete, and the detection dialog's selection.
import { describe, expect, it } from 'vitest';
import { taskDisplayName } from './taskName';
import {
  editorMultiplierError,
  findSummary,
  formFromRecord,
  groupDetected,
  invertSelection,
  listAfterDelete,
  listAfterSave,
  modelChoices,
  modelSummary,
  taskTypePayload,
} from './taskTypeModel';

describe('task name', () => {
  it.each([
    ['text2img', undefined, '绘图引擎|文生图（自动识别·走 drawing）'],
    ['video_clone_shot', undefined, '商品视频|复刻镜头图生视频生成'],
    ['detail_page', '存的名字', '超能详情'],
    ['main_image', '存的名字', '超能主图|生成主图'],
    ['creative', undefined, '绘图引擎|创意拓展'],
    ['image_analysis', undefined, '图片分析'],
    ['video_clone_storyboard', undefined, '商品视频|复刻分镜关键帧图生成'],
    ['mystery_task', '神秘任务', '神秘任务'],
  ])('%s → %s', (id, stored, expected) => {
    expect(taskDisplayName(id, stored)).toBe(expected);
  });

  it('joins the commands by location rank, drops repeats, and shows only the page when both parts agree', () => {
    const registry = [
      { id: 'a', label: '重绘', group: 'gallery-context', location: 'context_menu' as const, taskType: 'x' },
      { id: 'b', label: '重绘', group: 'drawing-engine', location: 'toolbar' as const, taskType: 'x' },
      { id: 'c', label: '重绘', group: 'drawing-engine', location: 'toolbar' as const, taskType: 'x' },
      { id: 'd', label: '绘图引擎', group: 'drawing-engine', location: 'toolbar' as const, taskType: 'y' },
    ];
    expect(taskDisplayName('x', undefined, registry)).toBe('绘图引擎|重绘 / 作品库右键菜单|重绘');
    expect(taskDisplayName('y', undefined, registry)).toBe('绘图引擎');
  });
});

describe('model summaries', () => {
  it('shows a stored price of 0 as 0 and takes the defaults only for an absent price', () => {
    expect(modelSummary({ id: 1, model_name: 'm', base_cost: 0, per_k_cost: 0 } as any)).toMatchObject({
      displayName: 'm',
      baseCost: 0,
      perKCost: 0,
      billingMode: 'per_call',
      active: false,
    });
    expect(modelSummary({ id: 2, model_name: 'm', alias: 'A', is_active: 'true' } as any)).toMatchObject({
      displayName: 'A',
      baseCost: 10,
      perKCost: 5,
      active: true,
    });
  });

  it('offers the active models of the primary type, drawing with image', () => {
    const models = [
      { id: 1, model_type: 'drawing', is_active: true },
      { id: 2, model_type: 'image', is_active: 1 },
      { id: 3, model_type: 'drawing', is_active: false },
      { id: 4, model_type: 'video', is_active: true },
    ].map((m) => modelSummary({ model_name: 'm' + m.id, ...m } as any));
    expect(modelChoices(models, 'drawing').map((m) => m.id)).toEqual([1, 2]);
    expect(modelChoices(models, 'video').map((m) => m.id)).toEqual([4]);
    expect(modelChoices(models, undefined)).toEqual([]);
    expect(findSummary(models, '3')?.id).toBe(3);
    expect(findSummary(models, 99)).toBeUndefined();
  });
});

describe('editor', () => {
  it('opens a record with its display name, and checks the multiplier without clamping', () => {
    expect(
      formFromRecord({ id: 5, task_id: 'main_image', task_name: '旧名', level_multiplier: 20 } as any),
    ).toMatchObject({ task_name: '超能主图|生成主图', level_multiplier: 20, lock_model: false });
    expect(formFromRecord()).toEqual({ level_multiplier: 1, lock_model: false });
    const cases: [unknown, string | null][] = [
      [0.5, null],
      [10, null],
      [2.5, null],
      [0.4, '系数范围: 0.5 - 10'],
      [20, '系数范围: 0.5 - 10'],
      [1.25, '系数范围: 0.5 - 10'],
      [undefined, '请输入功能系数'],
    ];
    for (const [v, err] of cases) expect([v, editorMultiplierError(v)]).toEqual([v, err]);
  });

  it('sends multiplier 1 when empty, lock false when absent, and null for a cleared model of a record', () => {
    const form = { task_id: 'drawing', task_name: '全能绘图|绘图生成', level_multiplier: null };
    expect(taskTypePayload(form)).toEqual({
      task_id: 'drawing',
      task_name: '全能绘图|绘图生成',
      description: undefined,
      level_multiplier: 1,
      primary_model_type: undefined,
      llm_model_id: undefined,
      billing_rule_id: undefined,
      lock_model: false,
    });
    const rec = { id: 3, task_id: 'drawing', llm_model_id: 1001, billing_rule_id: 4 } as any;
    expect(taskTypePayload({ ...form, llm_model_id: undefined }, rec)).toMatchObject({
      llm_model_id: null,
      billing_rule_id: null,
    });
    expect(taskTypePayload({ ...form, llm_model_id: 1002, billing_rule_id: 4 }, rec)).toMatchObject({
      llm_model_id: 1002,
      billing_rule_id: 4,
    });
  });

  it('gives the store the page list with the saved record merged in, appended, or without a deleted one', () => {
    const list = [
      { id: 1, task_id: 'a', level_multiplier: 1 },
      { id: 2, task_id: 'b', level_multiplier: 1 },
    ] as any[];
    expect(
      listAfterSave(list, { id: 2, task_id: 'b', level_multiplier: 3 } as any, 2)[1].level_multiplier,
    ).toBe(3);
    expect(listAfterSave(list, { id: 9, task_id: 'c' } as any).map((t) => t.id)).toEqual([1, 2, 9]);
    expect(listAfterDelete(list, 1).map((t) => t.id)).toEqual([2]);
  });
});

describe('detection dialog', () => {
  it('groups by first appearance and inverts the selection', () => {
    const detected = [
      { commandId: 'a', group: 'media', groupLabel: '媒体功能' },
      { commandId: 'b', group: 'ecommerce', groupLabel: '电商功能' },
      { commandId: 'c', group: 'media', groupLabel: '媒体功能' },
    ];
    expect(groupDetected(detected).map((g) => [g.label, g.items.map((i) => i.commandId)])).toEqual([
      ['媒体功能', ['a', 'c']],
      ['电商功能', ['b']],
    ]);
    expect(invertSelection(['a', 'b', 'c'], ['b'])).toEqual(['a', 'c']);
    expect(invertSelection(['a', 'b'], [])).toEqual(['a', 'b']);
  });
});
