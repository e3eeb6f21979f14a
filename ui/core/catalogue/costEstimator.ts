// Points estimates for a task before it is started: which models are billed, the total with its parts,
// the cost labels and the task display names.
import { useMemo } from 'react';
import type { ModelConfig } from './models-config';
import {
  baseCostOf,
  estimatePoints,
  isDefaultModel,
  isUsableLevel,
  levelMultiplierOf,
  primaryKindOf,
  taskIdOf,
  typeOf,
} from './pointsFormula';
import { useStore } from '@core/session/store';

export interface CostEstimateOptions {
  drawingModelId?: number | string | null;
  llmModelIdOverride?: number | string | null;
  width?: number;
  height?: number;
  resolution?: string;
  count?: number;
  duration?: number;
}

export interface BillingModels {
  taskName: string;
  drawingModelId?: number | string;
  drawingModelName?: string;
  llmModelId?: number | string;
  llmModelName?: string;
  error?: string;
}

export interface CostEstimate {
  total: number;
  primaryCost: number;
  llmCost: number;
  detail?: string;
  error?: string;
  /** True for a total of 0 that comes from prices configured as 0 (a free model): it can be started. */
  free?: boolean;
}

export const TASK_DISPLAY_NAMES: Readonly<Record<string, string>> = Object.freeze({
  all_power_drawing: '全能绘图|提交绘图',
  drawing: '全能绘图|绘图生成',
  creative: '绘图引擎|创意拓展',
  main_image: '超能主图|生成主图',
  main_poster: '主图海报|生成主图海报',
  model_tryon: '模特与展示|生成展示图',
  product_fusion: '智能融图|生成智能融图',
  feature_image: '买家秀|生成买家秀',
  model_library: '模特系统|生成模特',
  image_analysis: '图片分析',
  white_background: '白底图生成|生成白底图',
  inpaint: '局部修复|重绘',
  detail_page_analyze: '超能详情|AI自动分析',
  detail_page_generate: '超能详情|生成详情页套图',
  detail_page_inspiration: '详情页-灵感|生成详情页',
  detail_replica: '详情页-复刻|生成复刻详情页',
  detail_replace: '详情页-替换|生成替换详情页',
  image_to_video: '商品视频|生成视频',
  video_clone_analysis: '商品视频|视频复刻分析',
  tts_speech: '商品视频|生成语音',
  music_generation: '商品视频|生成背景音乐',
  outpaint: '智能拓图|智能拓图',
});

const BILLING_REDIRECT: Readonly<Record<string, string>> = Object.freeze({
  text2img: 'drawing',
  img2img: 'drawing',
  upscaler: 'drawing',
});

export const TASK_TYPE_ALIAS_HINTS: Readonly<Record<string, string>> = Object.freeze({
  text2img: '自动识别·走 drawing',
  img2img: '自动识别·走 drawing',
});

/** The task type a type bills as: text2img, img2img and upscaler bill as drawing. */
export function resolveBillingTaskType(taskType: string): string {
  return BILLING_REDIRECT[taskType] ?? taskType;
}

function isSet(v: unknown): v is number | string {
  return v !== undefined && v !== null && v !== '';
}

function sameId(a: unknown, b: unknown): boolean {
  return isSet(a) && isSet(b) && String(a) === String(b);
}

/** The shown name of a model record: alias, else display name, else brand alias, trimmed. */
export function modelDisplayName(rec: ModelConfig | null | undefined): string {
  if (!rec) return '';
  return String(
    rec.alias || rec.display_name || rec.displayName || rec.brand_alias || rec.brandAlias || '',
  ).trim();
}

function nameOrNumber(rec: ModelConfig): string {
  return modelDisplayName(rec) || '模型#' + String(rec.id);
}

function defaultOrFirst(models: ModelConfig[], kind: string): ModelConfig | undefined {
  const ofKind = models.filter((m) => typeOf(m) === kind);
  return ofKind.find(isDefaultModel) ?? ofKind[0];
}

export function resolveBillingModels(taskType: string, options: CostEstimateOptions = {}): BillingModels {
  const redirected = resolveBillingTaskType(taskType);
  const { taskTypeConfigs, modelConfigs } = useStore.getState();
  const models = Array.isArray(modelConfigs) ? modelConfigs : [];
  if (!Array.isArray(taskTypeConfigs) || taskTypeConfigs.length === 0) {
    return { taskName: taskType, error: '任务配置尚未加载' };
  }
  const task = taskTypeConfigs.find((t) => taskIdOf(t) === redirected);
  if (!task) {
    const note = redirected !== taskType ? '（已重定向 ' + taskType + ' → ' + redirected + '）' : '';
    return {
      taskName: taskType,
      error:
        '未找到任务类型配置: ' +
        redirected +
        note +
        '。请在「任务类型配置」中新增该任务类型并设置 levelMultiplier，或在 commandRegistry 检查 taskType 字段。',
    };
  }
  const kind = primaryKindOf(task);
  const llm = isSet(options.llmModelIdOverride)
    ? options.llmModelIdOverride
    : (task.llm_model_id ?? task.llmModelId);
  const taskName = String(task.task_name ?? task.taskName ?? taskType);
  const result: BillingModels = { taskName };

  if (kind === 'language') {
    const model = isSet(llm) ? models.find((m) => sameId(m.id, llm)) : defaultOrFirst(models, 'language');
    if (!model) {
      result.error = isSet(llm)
        ? '计费语言模型(ID=' + String(llm) + ')在配置中不存在'
        : '未找到 language 类型的计费模型';
      return result;
    }
    result.drawingModelId = model.id;
    result.drawingModelName = nameOrNumber(model);
    return result;
  }

  if (isSet(llm)) {
    const model = models.find((m) => sameId(m.id, llm));
    if (!model) {
      result.error = '计费语言模型(ID=' + String(llm) + ')在配置中不存在';
      return result;
    }
    if (typeOf(model) !== 'language') {
      console.log(
        '[DEBUG llmSkip] 任务 ' + taskType + ' 的计费模型 ' + String(llm) + ' 不是语言模型，不加算 LLM',
      );
    } else {
      result.llmModelId = model.id;
      result.llmModelName = nameOrNumber(model);
    }
  }

  if (isSet(options.drawingModelId)) {
    if (models.length > 0) {
      const model = models.find((m) => sameId(m.id, options.drawingModelId));
      if (!model) {
        result.error = '选定的模型(ID=' + String(options.drawingModelId) + ')在配置中不存在';
        return result;
      }
      result.drawingModelId = model.id;
      result.drawingModelName = nameOrNumber(model);
    } else {
      // The catalogue has not arrived yet: the estimate waits for it without an error.
      return result;
    }
  } else if (kind) {
    const model = defaultOrFirst(models, kind);
    if (model) {
      result.drawingModelId = model.id;
      result.drawingModelName = nameOrNumber(model);
    }
  }

  if (!isSet(result.llmModelId) && !isSet(result.drawingModelId)) {
    result.error = kind
      ? '未找到 ' + kind + ' 类型的计费模型'
      : '任务「' + taskName + '」未配置 primary_model_type';
  }
  return result;
}

/**
 * The estimate of a task with its parts. Alias task types (text2img, img2img, upscaler) are estimated
 * entirely under the type they bill as.
 */
export function calculateTaskCost(taskType: string, options: CostEstimateOptions = {}): CostEstimate {
  const billingType = resolveBillingTaskType(taskType);
  const billing = resolveBillingModels(taskType, options);
  if (billing.error) return { total: 0, primaryCost: 0, llmCost: 0, error: billing.error };
  const state = useStore.getState();
  const models = Array.isArray(state.modelConfigs) ? state.modelConfigs : [];
  const width = options.width || 1024;
  const height = options.height || 1024;
  const count = options.count || 1;
  const duration = options.duration || 1;

  const primaryId = isSet(billing.drawingModelId)
    ? billing.drawingModelId
    : defaultOrFirst(models, 'drawing')?.id;
  const primary = isSet(primaryId)
    ? estimatePoints(state, billingType, primaryId, width, height, options.resolution, duration, count)
    : { points: 0, priced: false };
  const primaryCost = primary.points;

  let llmCost = 0;
  // Whether every billed part rests on configured prices (so a total of 0 is a real price of 0).
  let priced = primary.priced;
  if (isSet(billing.llmModelId)) {
    const task = state.taskTypeConfigs.find((t) => taskIdOf(t) === billingType);
    const { level } = task ? levelMultiplierOf(task) : { level: NaN };
    if (isUsableLevel(level)) {
      const llmModel = models.find((m) => sameId(m.id, billing.llmModelId));
      const price = baseCostOf(llmModel) ?? state.billingConfig?.llm_points_per_call ?? 5;
      llmCost = Math.floor(price * level * count);
    } else {
      priced = false;
      console.warn(
        '[costEstimator] LLM 任务的 taskConfig.level_multiplier 未配置，跳过 LLM 加算（taskType=' +
          taskType +
          '）',
      );
    }
  }

  const total = primaryCost + llmCost;
  if (total <= 0) {
    const noCatalogue =
      (!Array.isArray(state.modelConfigs) || state.modelConfigs.length === 0) &&
      (!Array.isArray(state.systemModelConfigs) || state.systemModelConfigs.length === 0);
    if (isSet(options.drawingModelId) && noCatalogue) return { total: 0, primaryCost: 0, llmCost: 0 };
    if (priced) return { total: 0, primaryCost: 0, llmCost: 0, free: true };
    return { total: 0, primaryCost, llmCost, error: '计费计算返回 0（模型计费参数可能未配置）' };
  }
  const parts: string[] = [];
  if (primaryCost > 0 && billing.drawingModelName) parts.push(billing.drawingModelName + ': ' + primaryCost);
  if (llmCost > 0 && billing.llmModelName) parts.push(billing.llmModelName + ': ' + llmCost);
  const estimate: CostEstimate = { total, primaryCost, llmCost };
  if (parts.length > 0) estimate.detail = parts.join(' + ');
  return estimate;
}

/**
 * The estimate, recomputed when the task type, an option or the catalogue lists change. The lists are
 * watched by identity, so a price edit that keeps the number of records still refreshes the estimate.
 */
export function useCostEstimate(taskType: string, options: CostEstimateOptions = {}): CostEstimate {
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const systemModelCount = useStore((s) => s.systemModelConfigs.length);
  const { drawingModelId, llmModelIdOverride, width, height, resolution, count, duration } = options;
  return useMemo(
    () =>
      calculateTaskCost(taskType, {
        drawingModelId,
        llmModelIdOverride,
        width,
        height,
        resolution,
        count,
        duration,
      }),
    // The lists are read from the store inside; they are listed so a change of them recomputes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      taskType,
      drawingModelId,
      llmModelIdOverride,
      width,
      height,
      resolution,
      count,
      duration,
      taskTypeConfigs,
      modelConfigs,
      systemModelCount,
    ],
  );
}

/** The cost label; `free` (an estimate's own flag) shows a real price of 0 as such. */
export function formatCost(total: number, error?: string | null, free = false): string {
  if (error) return '⚠ ' + error;
  if (total > 0) return total + ' 翎币';
  if (free) return '0 翎币';
  return '⚠ 无法计算费用';
}

export function formatCostShort(total: number, free = false): string {
  if (total > 0) return total + '翎币';
  return free ? '0翎币' : '~?翎币';
}

export function getPointsBalance(): number {
  return useStore.getState().pointsBalance;
}

/** The id of the first catalogue model of the type (any when none given) whose names or id equal the key. */
export function resolveModelId(key: unknown, type?: string): number | string | undefined {
  const k = key === undefined || key === null ? '' : String(key).trim();
  if (!k) return undefined;
  const state = useStore.getState();
  const list = state.modelConfigs.length > 0 ? state.modelConfigs : state.systemModelConfigs;
  const rec = list.find((m) => {
    if (type && typeOf(m) !== type) return false;
    const fields = [
      m.model_name,
      m.modelName,
      m.display_name,
      m.displayName,
      m.alias,
      m.brand_alias,
      m.brandAlias,
      m.id,
    ];
    return fields.some((f) => f !== undefined && f !== null && String(f).trim() === k);
  });
  return rec?.id;
}

/** Adds a queued running task for a task submitted outside `submitTask`. */
export function trackTask(
  id: number | string,
  taskType: string,
  taskNo?: string,
  prompt?: string,
  pointsConsumed?: number,
): void {
  useStore.getState().addRunningTask({
    id,
    taskType,
    taskNo: taskNo ?? taskType.toUpperCase() + '-' + String(id),
    status: 'queued',
    prompt: prompt ?? '',
    submittedAt: Date.now(),
    pointsConsumed: pointsConsumed ?? 0,
  });
}
