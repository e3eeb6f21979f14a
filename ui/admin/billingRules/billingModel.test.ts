// The billing page's pure helpers: the multiplier check (0 refused), the bodies of its saves, the rows a
// batch sends (only the edited ones) and the listed rows.
import { describe, expect, it } from 'vitest';
import { runOneByOne, progressLabel } from '../shared/sequential';
import {
  editRow,
  listedModels,
  listedTaskTypes,
  modelBody,
  multiplierError,
  rowsToSave,
  taskName,
  taskTypeBody,
} from './billingModel';

describe('billing page', () => {
  it('accepts multipliers above 0 up to 100 with three decimals, and refuses 0', () => {
    const cases: [unknown, boolean][] = [
      [0, false],
      [-1, false],
      [0.001, true],
      [1.235, true],
      [1.2345, false],
      [100, true],
      [100.5, false],
      [undefined, true],
    ];
    for (const [v, ok] of cases) expect([v, multiplierError(v) === null]).toEqual([v, ok]);
  });

  it('sends three task-type fields and four model fields, cleared boxes as their defaults', () => {
    expect(taskTypeBody({ level_multiplier: null, llm_model_id: undefined, task_name: 'x' })).toEqual({
      level_multiplier: 1,
      lock_model: false,
      llm_model_id: null,
    });
    expect(
      modelBody({
        base_cost: null,
        per_k_cost: undefined,
        billing_mode: 'per_task',
        is_active: 1,
        alias: 'a',
      }),
    ).toEqual({ base_cost: 0, per_k_cost: 0, billing_mode: 'per_task', is_active: true });
  });

  it('a batch sends only the rows edited since the load, hidden inactive ones never', () => {
    const rows = [
      { id: 1, task_id: 'a', level_multiplier: 1 },
      { id: 2, task_id: 'b', level_multiplier: 1, is_active: false },
      { id: 3, task_id: 'c', level_multiplier: 1 },
    ];
    const { rows: next, edited } = editRow(rows, new Set(), 3, { level_multiplier: 2 });
    expect(rowsToSave(next, edited)).toEqual([{ id: 3, task_id: 'c', level_multiplier: 2 }]);
    expect(listedTaskTypes(next as any).map((t) => t.id)).toEqual([1, 3]);
    expect(rows[2].level_multiplier).toBe(1);
  });

  it('lists models by their loaded state and names task types by display name', () => {
    const models = [
      { id: 1, is_active: true },
      { id: 2, is_active: false },
      { id: 3, is_active: 'true' },
    ];
    expect(listedModels(models as any, true).map((m) => m.id)).toEqual([1, 3]);
    expect(listedModels(models as any, false).map((m) => m.id)).toEqual([2]);
    expect(taskName({ task_id: 'drawing', task_name: 'x' } as any)).toBe('全能绘图|绘图生成');
    expect(taskName({ task_id: 'zzz', task_name: '自定' } as any)).toBe('自定');
  });

  it('runs a batch one request at a time, counting a rejection and a reply without success as failures', async () => {
    let running = 0;
    const seen: string[] = [];
    const outcome = await runOneByOne(
      [1, 2, 3, 4],
      async (n) => {
        running++;
        expect(running).toBe(1);
        await new Promise((r) => setTimeout(r, 5));
        running--;
        if (n === 2) throw new Error('x');
        return n !== 3;
      },
      (done, total) => seen.push(progressLabel('批量保存', { done, total })),
    );
    expect(outcome).toEqual({ ok: [1, 4], failed: [2, 3] });
    expect(seen).toEqual([
      '批量保存 (0/4)',
      '批量保存 (1/4)',
      '批量保存 (2/4)',
      '批量保存 (3/4)',
      '批量保存 (4/4)',
    ]);
  });
});
