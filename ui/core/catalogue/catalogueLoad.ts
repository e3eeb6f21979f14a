// Loading the catalogue into the store: the start-up state with its schema stamp, the load at sign-in,
// the system initialisation and the reload on request.
import { localStore } from '@core/session/storage';
import {
  BUILTIN_CAPABILITY_MATRIX,
  BUILTIN_MODELS,
  BUILTIN_SYSTEM_CONFIG,
  BUILTIN_TASK_TYPES,
} from './builtinCatalogue';
import {
  CACHE_KEYS,
  CURRENT_SCHEMA_VERSION,
  getCache,
  MODEL_CONFIGS_KEY,
  setCache,
  TASK_TYPE_CONFIGS_KEY,
  type CapabilityMatrix,
  type ModelConfig,
  type SystemConfig,
  type TaskTypeConfig,
} from './models-config';
import { errorMessageText } from '@core/service/errors';

// The catalogue's service calls load with the first catalogue load, not with the first screen.
const adminApi = () => import('@core/service/api/admin');

/** The part of the store that the loaders read and write. */
export interface CatalogueStore {
  getState(): {
    token: string | null;
    taskTypeConfigs: TaskTypeConfig[];
    modelConfigs: ModelConfig[];
    selectedDrawingModel: string;
    setTaskTypeConfigs(list: TaskTypeConfig[]): void;
    setModelConfigs(list: ModelConfig[]): void;
    setSelectedDrawingModel(value: string): void;
  };
  setState(partial: Record<string, unknown>): void;
}

const RELOAD_BUTTON = '"重新加载任务类型配置"';
export const TASK_TYPES_EMPTY_TEXT =
  '任务类型配置加载失败：未从云端拉到数据且无本地缓存，请检查网络或点击右上角' + RELOAD_BUTTON + '按钮。';
export const TASK_TYPES_UNREACHABLE_TEXT =
  '任务类型配置加载失败：云端不可达且无本地缓存，请点击右上角' + RELOAD_BUTTON + '按钮。';

function readList<T>(key: string): T[] | null {
  const v = localStore.getJson(key);
  return Array.isArray(v) ? v : null;
}

/** The catalogue the store starts with; a stale or missing schema stamp throws the stored lists away. */
export function initialCatalogue(): { taskTypeConfigs: TaskTypeConfig[]; modelConfigs: ModelConfig[] } {
  const stamp = localStore.get(CACHE_KEYS.SCHEMA_VERSION);
  let taskTypeConfigs: TaskTypeConfig[];
  if (stamp !== CURRENT_SCHEMA_VERSION) {
    // Storage unavailable: the in-memory start is the same.
    localStore.remove(TASK_TYPE_CONFIGS_KEY);
    localStore.remove(MODEL_CONFIGS_KEY);
    localStore.set(CACHE_KEYS.SCHEMA_VERSION, CURRENT_SCHEMA_VERSION);
    taskTypeConfigs = [];
  } else {
    const stored = readList<TaskTypeConfig>(TASK_TYPE_CONFIGS_KEY);
    if (stored && stored.length > 0) {
      taskTypeConfigs = stored;
    } else {
      taskTypeConfigs = BUILTIN_TASK_TYPES.map((t) => ({ ...t }));
      // Storage unavailable: start with the built-in list in memory only.
      localStore.setJson(TASK_TYPE_CONFIGS_KEY, taskTypeConfigs);
    }
  }
  return { taskTypeConfigs, modelConfigs: readList<ModelConfig>(MODEL_CONFIGS_KEY) ?? [] };
}

/** The task types and models at sign-in: cached copies first, then the service's lists. */
export async function loadCatalogueOnSignIn(store: CatalogueStore): Promise<void> {
  const cachedTasks = getCache<TaskTypeConfig[]>(CACHE_KEYS.TASK_TYPE_CONFIGS);
  const cachedModels = getCache<ModelConfig[]>(CACHE_KEYS.MODEL_CONFIGS);
  const appliedCachedTasks = Array.isArray(cachedTasks);
  if (Array.isArray(cachedTasks)) store.getState().setTaskTypeConfigs(cachedTasks);
  if (Array.isArray(cachedModels)) store.getState().setModelConfigs(toStoreModels(cachedModels));

  const [tasks, models] = await Promise.allSettled([
    adminApi().then((api) => api.getPublicTaskTypeConfigs()),
    adminApi().then((api) => api.getModels({ is_active: true })),
  ]);
  let stored = false;
  if (tasks.status === 'fulfilled') {
    const reply = tasks.value;
    if (reply?.success && Array.isArray(reply.items) && reply.items.length > 0) {
      store.getState().setTaskTypeConfigs(reply.items);
      setCache(CACHE_KEYS.TASK_TYPE_CONFIGS, reply.items);
      stored = true;
    } else if (!appliedCachedTasks || store.getState().taskTypeConfigs.length === 0) {
      store.setState({ initError: TASK_TYPES_EMPTY_TEXT });
    }
  }
  if (models.status === 'fulfilled') {
    const reply = models.value;
    if (reply?.success && Array.isArray(reply.items)) {
      const list = toStoreModels(reply.items);
      store.getState().setModelConfigs(list);
      setCache(CACHE_KEYS.MODEL_CONFIGS, list);
      stored = true;
    }
  }
  if (stored) store.setState({ initError: '' });
  const failure =
    tasks.status === 'rejected' ? tasks.reason : models.status === 'rejected' ? models.reason : null;
  if (failure !== null && store.getState().taskTypeConfigs.length === 0) {
    console.warn(
      '加载云端任务类型配置失败，请用户手动重新加载:',
      errorMessageText(failure, '', { other: 'string' }),
    );
    store.setState({ initError: TASK_TYPES_UNREACHABLE_TEXT });
  }
}

function numberOr(value: unknown, fallback: number, zeroIsMissing: boolean): number {
  if (value === null || value === undefined || value === '') return fallback;
  const n = Number(value);
  if (!Number.isFinite(n)) return fallback;
  if (zeroIsMissing && n === 0) return fallback;
  return n;
}

/**
 * The store form of a service model record, each main field under both names, the prices flattened out of
 * `billing`. Every load that stores models converts them with it, so the estimate reads the same prices
 * whichever load finished last. A real price of 0 is kept (a free model stays free); only a missing price
 * takes the default. The visibility is carried over so that hidden models stay hidden from ordinary lists,
 * and the description, the verified flag and the fixed extra request fields so that no load loses them.
 * Converting a converted record gives the same record.
 */
export function toStoreModel(rec: ModelConfig): ModelConfig {
  const billing = (rec.billing && typeof rec.billing === 'object' ? rec.billing : {}) as Record<
    string,
    unknown
  >;
  const pick = (snake: string, camel: string) => (rec[snake] !== undefined ? rec[snake] : rec[camel]);
  const mode = String(billing.mode ?? rec.billing_mode ?? rec.billingMode ?? '') || 'param';
  const baseCost = numberOr(billing.base_cost ?? rec.base_cost ?? rec.baseCost, 10, false);
  const perKCost = numberOr(billing.per_k_cost ?? rec.per_k_cost ?? rec.perKCost, 5, false);
  const premium = numberOr(billing.premium_multiplier ?? rec.premium_multiplier, 1, true);
  const out: ModelConfig = {
    id: rec.id,
    model_name: pick('model_name', 'modelName') as string,
    modelName: pick('model_name', 'modelName') as string,
    display_name: pick('display_name', 'displayName') as string,
    displayName: pick('display_name', 'displayName') as string,
    brand_alias: pick('brand_alias', 'brandAlias') as string,
    brandAlias: pick('brand_alias', 'brandAlias') as string,
    model_type: pick('model_type', 'modelType') as string,
    modelType: pick('model_type', 'modelType') as string,
    icon_type: pick('icon_type', 'iconType') as string,
    iconType: pick('icon_type', 'iconType') as string,
    is_default: pick('is_default', 'isDefault') as boolean,
    isDefault: pick('is_default', 'isDefault') as boolean,
    is_active: pick('is_active', 'isActive') as boolean,
    isActive: pick('is_active', 'isActive') as boolean,
    sort_order: pick('sort_order', 'sortOrder') as number,
    sortOrder: pick('sort_order', 'sortOrder') as number,
    alias: rec.alias,
    provider: rec.provider,
    capabilities: Array.isArray(rec.capabilities) ? rec.capabilities : [],
    billing_mode: mode,
    billingMode: mode,
    base_cost: baseCost,
    baseCost: baseCost,
    per_k_cost: perKCost,
    perKCost: perKCost,
    premium_multiplier: premium,
    param_definitions: (rec.param_definitions ??
      rec.paramDefinitions ??
      []) as ModelConfig['param_definitions'],
    request_mapping: (rec.request_mapping ?? rec.requestMapping ?? {}) as Record<string, string>,
    response_mapping: (rec.response_mapping ?? rec.responseMapping ?? {}) as Record<string, unknown>,
  };
  if (rec.visibility_mode !== undefined) out.visibility_mode = rec.visibility_mode;
  for (const k of [
    'result_query_config',
    'api_endpoint',
    'base_url',
    'direct_download',
    'description',
    'is_verified',
    'extra_params',
  ] as const) {
    if (rec[k] !== undefined) (out as Record<string, unknown>)[k] = rec[k];
  }
  return out;
}

/** The store form of a list of service records (anything that is not a record is left out). */
export function toStoreModels(list: unknown[]): ModelConfig[] {
  return list.filter((r): r is ModelConfig => r !== null && typeof r === 'object').map(toStoreModel);
}

/**
 * The drawing model the system initialisation selects, or null to keep the user's choice: a choice stays when
 * it is the id (as text) of one of the service's models that the capability matrix knows; otherwise the
 * model named by the system configuration's `default_model` is chosen (its id as text, or the name itself
 * when no model has it). Without a `default_model` the choice always stays.
 */
export function defaultDrawingChoice(
  selected: string,
  models: readonly ModelConfig[],
  matrix: CapabilityMatrix,
  config: SystemConfig | null | undefined,
): string | null {
  const defaultModel = config?.default_model;
  if (!defaultModel) return null;
  const current = selected ? models.find((m) => String(m.id) === selected) : undefined;
  const name = current ? String(current.model_name ?? current.modelName ?? '') : '';
  if (current && matrix[name]) return null;
  const byName = models.find((m) => (m.model_name ?? m.modelName) === defaultModel);
  return byName ? String(byName.id) : defaultModel;
}

/**
 * System initialisation from GET /admin/models/system/init. When the service cannot be reached the cached
 * or built-in catalogue is used so the pages can work, but the failure stays visible: the answer is false
 * and `initError` keeps the failure text.
 */
export async function fullSystemInit(store: CatalogueStore): Promise<boolean> {
  if (!store.getState().token) {
    store.setState({ initError: '未登录，跳过系统初始化' });
    return false;
  }
  store.setState({ initError: '' });
  let reply;
  try {
    reply = await (await adminApi()).systemInit();
  } catch (e) {
    const text = '系统初始化失败: ' + errorMessageText(e, '', { other: 'string' });
    store.setState({ initError: text });
    console.warn('[SystemInit] 失败:', errorMessageText(e, '', { other: 'string' }));
    const cachedModels = getCache<ModelConfig[]>(CACHE_KEYS.SYSTEM_MODEL_CONFIGS);
    const cachedMatrix = getCache<CapabilityMatrix>(CACHE_KEYS.CAPABILITY_MATRIX);
    const cachedConfig = getCache<SystemConfig>(CACHE_KEYS.SYSTEM_CONFIG);
    if (cachedModels !== null && cachedMatrix !== null && cachedConfig !== null) {
      console.log('[SystemInit] 使用本地缓存数据');
      store.setState({
        systemModelConfigs: cachedModels,
        capabilityMatrix: cachedMatrix,
        systemConfig: cachedConfig,
        systemInitialized: true,
      });
    } else {
      store.setState({
        systemModelConfigs: BUILTIN_MODELS.map((m) => ({ ...m })),
        capabilityMatrix: { ...BUILTIN_CAPABILITY_MATRIX },
        systemConfig: { ...BUILTIN_SYSTEM_CONFIG },
        systemInitialized: true,
      });
    }
    return false;
  }
  if (reply?.success !== true) {
    store.setState({ initError: '系统初始化失败: API 返回错误' });
    console.warn('系统初始化失败: API 返回错误');
    return false;
  }
  const models = Array.isArray(reply.models) ? reply.models : [];
  const matrix = (reply.capability_matrix ?? {}) as CapabilityMatrix;
  const config = (reply.system_config ?? null) as SystemConfig | null;
  const balance = reply.user?.points_balance;
  const patch: Record<string, unknown> = {
    systemModelConfigs: models,
    capabilityMatrix: matrix,
    systemConfig: config,
    initTimestamp: reply.timestamp,
    systemInitialized: true,
  };
  if (balance !== undefined && balance !== null) patch.pointsBalance = balance;
  store.setState(patch);

  if (models.length > 0) {
    const converted = toStoreModels(models);
    const drawing = converted.filter((m) => m.model_type === 'drawing').length;
    console.log(
      '[DEBUG fullSystemInit] 展开 ' + converted.length + ' 个模型为 modelConfigs，drawing 模型数=' + drawing,
    );
    store.getState().setModelConfigs(converted);
  }
  setCache(CACHE_KEYS.SYSTEM_MODEL_CONFIGS, models);
  setCache(CACHE_KEYS.CAPABILITY_MATRIX, matrix);
  setCache(CACHE_KEYS.SYSTEM_CONFIG, config);

  const choice = defaultDrawingChoice(store.getState().selectedDrawingModel, models, matrix, config);
  if (choice !== null) store.getState().setSelectedDrawingModel(choice);
  if (balance !== undefined && balance !== null) {
    // Storage unavailable: the store holds the balance.
    localStore.set('amq_points_balance', String(balance));
  }
  console.log('[SystemInit] 系统初始化完成，加载 ' + models.length + ' 个模型配置');
  return true;
}

export async function reloadTaskTypeConfigs(store: CatalogueStore): Promise<boolean> {
  if (!store.getState().token) {
    store.setState({ initError: '未登录，无法重新加载任务类型配置' });
    return false;
  }
  store.setState({ initError: '' });
  try {
    const api = await adminApi();
    const [tasks, models] = await Promise.all([
      api.getPublicTaskTypeConfigs(),
      api.getModels({ is_active: true }),
    ]);
    let stored = false;
    if (tasks?.success && Array.isArray(tasks.items)) {
      store.getState().setTaskTypeConfigs(tasks.items);
      setCache(CACHE_KEYS.TASK_TYPE_CONFIGS, tasks.items);
      stored = true;
    }
    if (models?.success && Array.isArray(models.items)) {
      const list = toStoreModels(models.items);
      store.getState().setModelConfigs(list);
      setCache(CACHE_KEYS.MODEL_CONFIGS, list);
      stored = true;
    }
    if (stored) {
      const s = store.getState();
      console.log(
        '[reloadTaskTypeConfigs] 重新加载完成: taskTypeConfigs=' +
          s.taskTypeConfigs.length +
          ', modelConfigs=' +
          s.modelConfigs.length,
      );
      return true;
    }
    store.setState({ initError: '云端任务类型/模型配置拉取失败，请检查网络或后端状态' });
    return false;
  } catch (e) {
    const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
    const text =
      typeof detail === 'string' && detail ? detail : e instanceof Error && e.message ? e.message : String(e);
    store.setState({ initError: '重新加载任务类型配置失败: ' + text });
    console.warn('[reloadTaskTypeConfigs] 失败:', text);
    return false;
  }
}
