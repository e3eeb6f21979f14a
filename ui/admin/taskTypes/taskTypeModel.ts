// Pure helpers of the task-type page: model summaries, labels, the editor's choices and payload, and the
// store list after a save or a delete.
import type { ModelConfig, TaskTypeConfig } from '@core/catalogue/models-config';
import { TASK_DISPLAY_NAMES } from '@core/catalogue/costEstimator';

export interface ModelSummary {
  id: number | string;
  name: string;
  displayName: string;
  type: string;
  active: boolean;
  billingMode: string;
  baseCost: number;
  perKCost: number;
}

const DEFAULT_BASE_COST = 10;
const DEFAULT_PER_K_COST = 5;

const price = (v: unknown, fallback: number): number => {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  // A stored 0 is a price like any other (a free model); only an absent price takes the default.
  return typeof n === 'number' && Number.isFinite(n) ? n : fallback;
};

export function modelSummary(m: ModelConfig): ModelSummary {
  const name = String(m.model_name ?? '');
  return {
    id: m.id as number | string,
    name,
    displayName: String(m.alias || m.display_name || name),
    type: String(m.model_type ?? ''),
    active: m.is_active === true || (m.is_active as unknown) === 1 || (m.is_active as unknown) === 'true',
    billingMode: String(m.billing_mode || 'per_call'),
    baseCost: price(m.base_cost, DEFAULT_BASE_COST),
    perKCost: price(m.per_k_cost, DEFAULT_PER_K_COST),
  };
}

export const PRIMARY_TYPE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  drawing: '绘图',
  video: '视频',
  language: '分析',
  audio: '音频',
});

export const PRIMARY_TYPE_FORM_LABELS: Readonly<Record<string, string>> = Object.freeze({
  drawing: '绘图模型',
  video: '视频模型',
  language: '语言模型',
  audio: '音频模型',
});

export function billingModeLabel(mode: string): string {
  return mode === 'per_call' ? '按次计费' : mode === 'param' ? '按参数计费' : mode;
}

/** The 22 task ids the editor offers, each with its display name. */
export const TASK_ID_CHOICES: readonly string[] = Object.freeze([
  'all_power_drawing',
  'drawing',
  'creative',
  'main_image',
  'main_poster',
  'model_tryon',
  'product_fusion',
  'feature_image',
  'model_library',
  'image_analysis',
  'white_background',
  'inpaint',
  'outpaint',
  'detail_page_analyze',
  'detail_page_generate',
  'detail_page_inspiration',
  'detail_replica',
  'detail_replace',
  'image_to_video',
  'video_clone_analysis',
  'tts_speech',
  'music_generation',
]);

export function displayNameOf(taskId: string | undefined): string | undefined {
  return taskId !== undefined && Object.prototype.hasOwnProperty.call(TASK_DISPLAY_NAMES, taskId)
    ? TASK_DISPLAY_NAMES[taskId]
    : undefined;
}

/** Active models of the primary type ("drawing" also takes "image"). */
export function modelChoices(
  models: readonly ModelSummary[],
  primaryType: string | undefined,
): ModelSummary[] {
  if (!primaryType) return [];
  const types = primaryType === 'drawing' ? ['drawing', 'image'] : [primaryType];
  return models.filter((m) => m.active && types.includes(m.type));
}

export function findSummary(models: readonly ModelSummary[], id: unknown): ModelSummary | undefined {
  if (id === undefined || id === null || id === '') return undefined;
  return models.find((m) => String(m.id) === String(id));
}

export interface TaskTypeForm {
  task_id?: string;
  task_name?: string;
  description?: string;
  level_multiplier?: number | null;
  primary_model_type?: string;
  llm_model_id?: number | string | null;
  billing_rule_id?: number | string | null;
  lock_model?: boolean;
}

/** The editor's start: an empty form with multiplier 1, or the record's values. */
export function formFromRecord(rec?: TaskTypeConfig): TaskTypeForm {
  if (!rec) return { level_multiplier: 1, lock_model: false };
  const r = rec as Record<string, any>;
  return {
    task_id: r.task_id,
    task_name: displayNameOf(r.task_id) ?? r.task_name,
    description: r.description,
    level_multiplier: r.level_multiplier,
    primary_model_type: r.primary_model_type,
    llm_model_id: r.llm_model_id ?? undefined,
    billing_rule_id: r.billing_rule_id ?? undefined,
    lock_model: r.lock_model ?? false,
  };
}

/** The multiplier check of the editor: 0.5 to 10, one decimal (a value set elsewhere is shown, not clamped). */
export function editorMultiplierError(v: unknown): string | null {
  if (v === undefined || v === null || v === '') return '请输入功能系数';
  const n = Number(v);
  if (!Number.isFinite(n) || n < 0.5 || n > 10 || Math.round(n * 10) !== n * 10) return '系数范围: 0.5 - 10';
  return null;
}

/**
 * The body a save sends. A cleared model or rule choice of an existing record is sent as null, so the
 * service forgets it (an undefined field would keep the stored value while the form shows none).
 */
export function taskTypePayload(form: TaskTypeForm, editing?: TaskTypeConfig): Record<string, unknown> {
  const cleared = (v: unknown, key: 'llm_model_id' | 'billing_rule_id') =>
    v === undefined || v === null || v === ''
      ? editing && (editing as Record<string, unknown>)[key] != null
        ? null
        : undefined
      : v;
  const m = form.level_multiplier;
  return {
    task_id: form.task_id,
    task_name: form.task_name,
    description: form.description,
    level_multiplier: m === undefined || m === null || (m as unknown) === '' ? 1 : Number(m),
    primary_model_type: form.primary_model_type,
    llm_model_id: cleared(form.llm_model_id, 'llm_model_id'),
    billing_rule_id: cleared(form.billing_rule_id, 'billing_rule_id'),
    lock_model: form.lock_model ?? false,
  };
}

/** The store's task-type list after a save: the page's list with the stored record merged in or appended. */
export function listAfterSave(
  list: readonly TaskTypeConfig[],
  saved: TaskTypeConfig,
  editingId?: number | string,
): TaskTypeConfig[] {
  if (editingId === undefined) return [...list, saved];
  return list.map((t) => (String(t.id) === String(editingId) ? { ...t, ...saved } : t));
}

export function listAfterDelete(list: readonly TaskTypeConfig[], id: number | string): TaskTypeConfig[] {
  return list.filter((t) => String(t.id) !== String(id));
}

/** The check boxes of the detection dialog after "反选". */
export function invertSelection(all: readonly string[], selected: readonly string[]): string[] {
  const s = new Set(selected);
  return all.filter((id) => !s.has(id));
}

/** Detected commands grouped by `group`, in order of first appearance. */
export function groupDetected<T extends { group?: string; groupLabel?: string }>(
  list: readonly T[],
): { group: string; label: string; items: T[] }[] {
  const groups: { group: string; label: string; items: T[] }[] = [];
  for (const item of list) {
    const key = item.group ?? '';
    let g = groups.find((x) => x.group === key);
    if (!g) {
      g = { group: key, label: item.groupLabel ?? key, items: [] };
      groups.push(g);
    }
    g.items.push(item);
  }
  return groups;
}

export const FORMULA_TEXT = '最终翎币 = (基础翎币 + 每K像素翎币×(nk-1)) × 时长 × 功能系数';
