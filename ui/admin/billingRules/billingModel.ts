// Pure helpers of the billing page: the rows it lists, its edits, the checks of its boxes and the bodies
// its saves send.
import type { ModelConfig, TaskTypeConfig } from '@core/catalogue/models-config';
import { TASK_DISPLAY_NAMES } from '@core/catalogue/costEstimator';

type Rec = Record<string, any>;

export const BILLING_MODE_CHOICES = [
  { value: 'per_call', label: '按次' },
  { value: 'per_task', label: '按任务' },
  { value: 'param', label: '参数' },
];

export function taskName(t: TaskTypeConfig): string {
  const id = String((t as Rec).task_id ?? '');
  return Object.prototype.hasOwnProperty.call(TASK_DISPLAY_NAMES, id)
    ? TASK_DISPLAY_NAMES[id]
    : String((t as Rec).task_name ?? id);
}

export const isActive = (r: Rec): boolean =>
  r.is_active === true || r.is_active === 1 || r.is_active === 'true';

/** The task types the page lists: the active ones. */
export function listedTaskTypes(list: readonly TaskTypeConfig[]): TaskTypeConfig[] {
  return list.filter((t) => (t as Rec).is_active !== false && (t as Rec).is_active !== 0);
}

export function listedModels(list: readonly ModelConfig[], active: boolean): ModelConfig[] {
  return list.filter((m) => isActive(m as Rec) === active);
}

export function modelChoiceLabel(m: ModelConfig): string {
  const r = m as Rec;
  return `${r.alias || r.display_name || ''} (${r.model_name ?? ''})`;
}

/**
 * The multiplier of the billing page: above 0 up to 100, three decimals; a cleared box means 1. A
 * multiplier of 0 is refused, since the points estimate refuses a task with it.
 */
export function multiplierError(v: unknown): string | null {
  if (v === undefined || v === null || v === '') return null;
  const n = Number(v);
  if (!Number.isFinite(n) || n <= 0 || n > 100) return '系数需大于 0 且不超过 100';
  if (Math.abs(Math.round(n * 1000) - n * 1000) > 1e-6) return '系数最多三位小数';
  return null;
}

export const multiplierValue = (v: unknown): number =>
  v === undefined || v === null || v === '' ? 1 : Number(v);

/** A price box: a whole number of at least 0; a cleared box means 0. */
export const priceValue = (v: unknown): number =>
  v === undefined || v === null || v === '' ? 0 : Math.max(0, Math.round(Number(v)) || 0);

export function taskTypeBody(t: Rec): Record<string, unknown> {
  return {
    level_multiplier: multiplierValue(t.level_multiplier),
    lock_model: t.lock_model ?? false,
    // A cleared model choice is sent as null so the service forgets it.
    llm_model_id: t.llm_model_id ?? null,
  };
}

export function modelBody(m: Rec): Record<string, unknown> {
  return {
    base_cost: priceValue(m.base_cost),
    per_k_cost: priceValue(m.per_k_cost),
    billing_mode: m.billing_mode,
    is_active: isActive(m),
  };
}

/** The page's copy with one row's field changed, and that row marked edited. */
export function editRow<T extends Rec>(
  rows: readonly T[],
  edited: ReadonlySet<string>,
  id: unknown,
  patch: Partial<T>,
): { rows: T[]; edited: Set<string> } {
  return {
    rows: rows.map((r) => (String(r.id) === String(id) ? { ...r, ...patch } : r)),
    edited: new Set(edited).add(String(id)),
  };
}

/** The rows a batch save sends: only those edited since the last load. */
export function rowsToSave<T extends Rec>(rows: readonly T[], edited: ReadonlySet<string>): T[] {
  return rows.filter((r) => edited.has(String(r.id)));
}

export const batchDoneText = (ok: number, failed: number) => `批量保存完成：成功 ${ok}，失败 ${failed}`;
