// The points formula behind the store's `calculateEstimatedPoints`: pure over the catalogue lists.
import type { ModelConfig, TaskTypeConfig } from './models-config';

export interface BillingConfig {
  llm_points_per_call: number;
  resolution_tiers: unknown[];
  formulas: Record<string, unknown>;
}

export interface CatalogueLists {
  taskTypeConfigs: TaskTypeConfig[];
  modelConfigs: ModelConfig[];
  billingConfig: BillingConfig;
}

export function taskIdOf(rec: TaskTypeConfig): string {
  return String(rec.task_id ?? rec.taskId ?? '');
}

/** The task's primary model kind, "llm" read as "language". */
export function primaryKindOf(rec: TaskTypeConfig): string {
  const kind = String(rec.primary_model_type ?? rec.primaryModelType ?? '');
  return kind === 'llm' ? 'language' : kind;
}

export function levelMultiplierOf(rec: TaskTypeConfig): { level: number; raw: unknown } {
  const raw = rec.level_multiplier ?? rec.levelMultiplier;
  const level = raw === null || raw === undefined || raw === '' ? NaN : Number(raw);
  return { level, raw };
}

export function isUsableLevel(level: number): boolean {
  return Number.isFinite(level) && level > 0;
}

function num(v: unknown): number | undefined {
  if (v === null || v === undefined || v === '') return undefined;
  const n = Number(v);
  return Number.isFinite(n) ? n : undefined;
}

export function baseCostOf(rec: ModelConfig | undefined): number | undefined {
  return rec ? num(rec.base_cost ?? rec.baseCost) : undefined;
}

export function perKCostOf(rec: ModelConfig | undefined): number | undefined {
  return rec ? num(rec.per_k_cost ?? rec.perKCost) : undefined;
}

export function billingModeOf(rec: ModelConfig | undefined): string {
  return String(rec?.billing_mode ?? rec?.billingMode ?? 'param');
}

export function isDefaultModel(rec: ModelConfig): boolean {
  return Boolean(rec.is_default ?? rec.isDefault);
}

export function typeOf(rec: ModelConfig): string {
  return String(rec.model_type ?? rec.modelType ?? '');
}

/** Resolution steps: "1k"/"1" → 1, "2k"/"2" → 2, "4k"/"4" → 4, else from the longer edge in pixels. */
export function resolutionSteps(resolution: unknown, width: unknown, height: unknown): number {
  const r = typeof resolution === 'string' ? resolution.trim().toLowerCase() : '';
  if (r === '1k' || r === '1') return 1;
  if (r === '2k' || r === '2') return 2;
  if (r === '4k' || r === '4') return 4;
  const w = Number(width) || 1024;
  const h = Number(height) || 1024;
  const longer = Math.max(w, h);
  return longer < 1920 ? 1 : longer < 3840 ? 2 : 4;
}

export function points(base: number, perK: number, nk: number, level: number, quantity: number): number {
  return Math.floor((base + perK * (Math.max(1, nk) - 1)) * level * Math.max(1, quantity));
}

/**
 * The points of a task, and whether every price the result rests on was configured: a model found with its
 * own base cost (and its own per-K cost where the resolution adds steps) and a usable level multiplier. So a
 * 0 of a model whose prices are explicitly 0 (`priced`) is told apart from a 0 that means "no estimate".
 */
/** What a points estimate is asked about: the task type, its primary model and the task's size, length and count. */
export type EstimateQuery = [
  taskType: string,
  primaryModelId: unknown,
  width?: number,
  height?: number,
  resolution?: string,
  duration?: number,
  count?: number,
];

export function estimatePoints(
  lists: CatalogueLists,
  ...query: EstimateQuery
): { points: number; priced: boolean } {
  const [taskType, primaryModelId, width, height, resolution, duration, count = 1] = query;
  const none = { points: 0, priced: false };
  const { taskTypeConfigs, modelConfigs, billingConfig } = lists;
  if (!Array.isArray(taskTypeConfigs) || taskTypeConfigs.length === 0) {
    console.warn(
      '[calculateEstimatedPoints] 任务类型配置未就绪（taskType=' + taskType + '），请检查初始化或刷新页面',
    );
    return none;
  }
  const task = taskTypeConfigs.find((t) => taskIdOf(t) === taskType);
  if (!task) return none;
  const kind = primaryKindOf(task);
  const models = Array.isArray(modelConfigs) ? modelConfigs : [];
  let model = models.find((m) => m.id === primaryModelId);
  // Video tasks fall back to the default video model before the default drawing model.
  if (!model && kind === 'video') model = models.find((m) => typeOf(m) === 'video' && isDefaultModel(m));
  if (!model) model = models.find((m) => typeOf(m) === 'drawing' && isDefaultModel(m));

  const { level, raw } = levelMultiplierOf(task);
  if (!isUsableLevel(level)) {
    console.warn(
      '[calculateEstimatedPoints] 任务 ' +
        taskType +
        ' 的 level_multiplier 未配置或为 0（raw=' +
        String(raw) +
        '）。 拒绝用 1.0 兜底算账，请到「任务类型配置」设置。',
    );
    return none;
  }
  const copies = Math.max(1, Number(count) || 0);
  const mode = billingModeOf(model);
  const perCall = mode === 'per_call' || mode === 'per_task';
  const nk = perCall ? 1 : resolutionSteps(resolution, width, height);
  const perK = perCall ? 0 : (perKCostOf(model) ?? 5);
  const base = baseCostOf(model) ?? 10;
  const dur = typeof duration === 'number' && Number.isFinite(duration) ? duration : 0;
  const quantity = kind === 'video' ? Math.max(0, dur) * copies : copies;
  const primary = points(base, perK, nk, level, quantity);
  let priced = model !== undefined && baseCostOf(model) !== undefined;
  if (!perCall && nk > 1 && perKCostOf(model) === undefined) priced = false;
  let extra = 0;
  if (kind !== 'language' && model && typeOf(model) === 'language') {
    extra = points(baseCostOf(model) ?? billingConfig?.llm_points_per_call ?? 5, 0, 1, level, copies);
  }
  const total = primary + extra;
  console.log(
    '[DEBUG calcEstimatedPoints 结果] ' +
      JSON.stringify({
        taskType,
        primaryModelId,
        width,
        height,
        resolution,
        duration,
        count: copies,
        nk,
        base,
        perK,
        level,
        primary,
        extra,
      }),
  );
  return { points: total > 0 ? total : 0, priced };
}

/** The store's `calculateEstimatedPoints`: whole points, never negative; 0 when nothing can be estimated. */
export function computeEstimatedPoints(lists: CatalogueLists, ...query: EstimateQuery): number {
  return estimatePoints(lists, ...query).points;
}
