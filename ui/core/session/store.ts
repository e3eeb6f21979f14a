// The interface's global store and the reference-image store. The global store holds what is global: the
// session and balances, preferences, the catalogue and model selections, the current shop and the running
// tasks. A page's own working state lives with its feature, in the slice its manifest names (FeatureManifest
// in core/app/manifest.ts). Most state is mirrored into local storage and read back, with its clean-up rules,
// when the store is created.
import { create } from 'zustand';
import { localStore } from './storage';
import { isPlainObject } from '@core/app/plainObject';
import { registerSessionHooks } from '@core/service/apiClient';
import {
  fullSystemInit as runSystemInit,
  initialCatalogue,
  loadCatalogueOnSignIn as runCatalogueLoad,
  reloadTaskTypeConfigs as runReload,
} from '@core/catalogue/catalogueLoad';
import {
  buildAliasMap,
  FUNCTION_ENTRIES_KEY,
  MODEL_ALIASES_KEY,
  MODEL_CONFIGS_KEY,
  modelSupports as matrixSupports,
  TASK_TYPE_CONFIGS_KEY,
  type CapabilityMatrix,
  type ModelConfig,
  type SystemConfig,
  type TaskTypeConfig,
} from '@core/catalogue/models-config';
import { computeEstimatedPoints, type BillingConfig } from '@core/catalogue/pointsFormula';
import { isSettledTask, type RunningTask } from '@core/tasks/runningTask';
import {
  ledgerKeyOf,
  readLedgerTasks,
  removeLedgerTask,
  writeLedgerIndex,
  writeLedgerTask,
} from '@core/tasks/ledgerStorage';

export type { RunningTask, RunningTaskResult, ClientTaskStatus } from '@core/tasks/runningTask';
export type { BillingConfig } from '@core/catalogue/pointsFormula';

// ---------- records ----------

export interface UserInfo {
  id?: number | string;
  username?: string;
  nickname?: string;
  phone?: string;
  email?: string;
  isAdmin?: boolean;
  [extra: string]: unknown;
}

export interface PointsDetail {
  balance?: number;
  resourcePack?: number;
  monthlyQuota?: number;
  monthlyConsumed?: number;
  planType?: string;
  planExpires?: string;
  planStart?: string;
}

export interface PointsChange {
  delta: number;
  balance: number;
  target: 'monthly' | 'resource' | 'points';
  source: 'refund' | 'charge';
  reason?: string;
  ts: number;
}

export interface CurrentShop {
  id: string | number;
  name: string;
  rootPath: string;
  [extra: string]: unknown;
}

export interface TaskError {
  id: string | number;
  message: string;
  taskType?: string;
  time: number;
}

export interface ReferenceImage {
  id: string;
  url: string;
  type: string;
  weight: number;
  rawMatch: string;
}

export interface MessageApi {
  warning(content: string): unknown;
  success(content: string): unknown;
  error(content: string): unknown;
  info(content: string): unknown;
}

export interface FunctionEntry {
  entry_key?: string;
  allow_user_select?: boolean;
  [extra: string]: unknown;
}

// ---------- local-storage keys ----------

export const STORAGE_KEYS = Object.freeze({
  TOKEN: 'amq_token',
  USER_INFO: 'amq_user_info',
  POINTS_BALANCE: 'amq_points_balance',
  RESOURCE_PACK: 'amq_resource_pack',
  OUTPUT_LANGUAGE: 'amq_output_language',
  CURRENT_PROJECT: 'amq_current_project',
  SELECTED_LANGUAGE_MODEL: 'amq_selected_language_model',
  SELECTED_DRAWING_MODEL: 'amq_selected_drawing_model',
  SELECTED_VIDEO_MODEL: 'amq_selected_video_model',
  RUNNING_TASKS: 'amq_running_tasks',
  REFERENCE_IMAGES: 'amq_reference_images',
});

/** Older unprefixed keys of the selected models: read at start, never written. */
const LEGACY_SELECTED_KEYS = {
  language: 'selectedLanguageModel',
  drawing: 'selectedDrawingModel',
  video: 'selectedVideoModel',
} as const;

export const PENDING_MAX_AGE_MS = 300000;
export const ACTIVE_MAX_AGE_MS = 1800000;
export const TASK_ERROR_LIFETIME_MS = 10000;
export const POINTS_HISTORY_LIMIT = 20;
// ---------- storage (guarded: failures never stop an action) ----------

const read = (key: string): string | null => localStore.get(key);
const write = (key: string, value: string): boolean => localStore.set(key, value);
const remove = localStore.remove;
const readJson = localStore.getJson;

function readNumber(key: string): number {
  const raw = read(key);
  if (raw === null || raw === '') return 0;
  const n = Number(raw);
  return Number.isFinite(n) ? n : 0;
}

// ---------- loading rules ----------

/**
 * Finished tasks with nothing left to save that the session keeps (the monitors list them); older ones
 * are dropped from memory and storage when a task is added.
 */
export const KEPT_SETTLED_TASKS = 50;

/**
 * The running tasks of the task ledger (per-task keys; the older whole-list key `amq_running_tasks` is
 * taken over) without stale placeholders and stale waiting tasks, whose records are removed.
 */
export function loadRunningTasks(now = Date.now()): RunningTask[] {
  const stored = readLedgerTasks();
  let dropped = false;
  const kept = stored.filter((t) => {
    const at = typeof t.submittedAt === 'number' ? t.submittedAt : undefined;
    if (at === undefined) return true;
    let stale = false;
    if (t.status === 'pending' && now - at > PENDING_MAX_AGE_MS) {
      console.warn('[Cleanup] 清除僵尸 pending 任务:', t.id);
      stale = true;
    } else if ((t.status === 'queued' || t.status === 'running') && now - at > ACTIVE_MAX_AGE_MS) {
      console.warn('[Cleanup] 清除僵尸 ' + t.status + ' 任务:', t.id);
      stale = true;
    }
    if (stale) {
      removeLedgerTask(ledgerKeyOf(t));
      dropped = true;
    }
    return !stale;
  });
  if (dropped) writeLedgerIndex(kept.map(ledgerKeyOf));
  return kept;
}

/** The list without its oldest settled tasks beyond KEPT_SETTLED_TASKS; their records are removed. */
function pruneSettled(list: RunningTask[]): RunningTask[] {
  let settled = 0;
  for (const t of list) if (isSettledTask(t)) settled++;
  if (settled <= KEPT_SETTLED_TASKS) return list;
  let extra = settled - KEPT_SETTLED_TASKS;
  return list.filter((t) => {
    if (extra === 0 || !isSettledTask(t)) return true;
    extra--;
    removeLedgerTask(ledgerKeyOf(t));
    return false;
  });
}

function readCurrentProject(): CurrentShop | null {
  const stored = readJson(STORAGE_KEYS.CURRENT_PROJECT);
  if (!isPlainObject(stored)) return null;
  if (typeof stored.rootPath === 'string' && stored.rootPath.startsWith('/mnt/wsl/')) {
    remove(STORAGE_KEYS.CURRENT_PROJECT);
    return null;
  }
  return stored as CurrentShop;
}

function readSelected(key: string, legacy: string): string {
  return read(key) ?? read(legacy) ?? '';
}

// ---------- folder access of the current shop ----------

/** What the shop-folder layer does when a shop with a root path is chosen. */
export type ProjectFolderAccess = (shop: CurrentShop) => Promise<void> | void;
let projectFolderAccess: ProjectFolderAccess | null = null;

/** Registered by the shop-folder layer; runs, without waiting, after `setCurrentProject`. */
export function registerProjectFolderAccess(handler: ProjectFolderAccess | null): void {
  projectFolderAccess = handler;
}

// ---------- the store ----------

export interface AppState {
  // account
  token: string | null;
  userInfo: UserInfo | null;
  subscription: any;
  pointsBalance: number;
  resourcePack: number;
  monthlyQuota: number;
  monthlyConsumed: number;
  planType: string;
  planExpires: string;
  planStart: string;
  pointsHistory: PointsChange[];
  lastNotice: unknown;
  setToken(token: string | null): void;
  setUserInfo(user: UserInfo | null): void;
  updateNickname(nickname: string): void;
  setSubscription(subscription: any): void;
  setPointsBalance(balance: number): void;
  setPointsDetail(detail: PointsDetail | number): void;
  addPointsChange(change: PointsChange): void;
  clearNotice(): void;
  logout(): void;
  clearSessionOn401(): void;
  // page wiring
  messageApi: MessageApi | null;
  setMessageApi(api: MessageApi | null): void;
  // preferences
  outputLanguage: string;
  selectedLanguageModel: string;
  selectedDrawingModel: string;
  selectedVideoModel: string;
  setOutputLanguage(code: string): void;
  setSelectedLanguageModel(value: string): void;
  setSelectedDrawingModel(value: string): void;
  setSelectedVideoModel(value: string): void;
  // catalogue
  taskTypeConfigs: TaskTypeConfig[];
  modelConfigs: ModelConfig[];
  modelConfigVersion: number;
  functionEntries: FunctionEntry[];
  billingConfig: BillingConfig;
  systemInitialized: boolean;
  initTimestamp: number;
  systemModelConfigs: ModelConfig[];
  capabilityMatrix: CapabilityMatrix;
  systemConfig: SystemConfig | null;
  initError: string | null;
  setTaskTypeConfigs(list: TaskTypeConfig[]): void;
  setModelConfigs(list: ModelConfig[]): void;
  setFunctionEntries(list: FunctionEntry[]): void;
  setBillingConfig(config: BillingConfig): void;
  setSystemInitialized(value: boolean): void;
  setSystemModelConfigs(list: ModelConfig[]): void;
  setCapabilityMatrix(matrix: CapabilityMatrix): void;
  setSystemConfig(config: SystemConfig | null): void;
  setInitError(text: string | null): void;
  modelSupports(modelName: string, capability: string): boolean;
  getModelCapabilities(modelName: string): string[];
  fullSystemInit(): Promise<boolean>;
  reloadTaskTypeConfigs(): Promise<boolean>;
  calculateEstimatedPoints(
    taskType: string,
    primaryModelId: unknown,
    width?: number,
    height?: number,
    resolution?: string,
    duration?: number,
    count?: number,
  ): number;
  // shop
  currentProject: CurrentShop | null;
  setCurrentProject(shop: CurrentShop | null): void;
  // tasks
  runningTasks: RunningTask[];
  taskErrors: TaskError[];
  addRunningTask(task: RunningTask): void;
  updateRunningTask(id: RunningTask['id'], patch: Partial<RunningTask>): void;
  removeRunningTask(id: RunningTask['id']): void;
  clearRunningTasks(): void;
  addTaskError(id: TaskError['id'], message: string, taskType?: string): void;
  dismissTaskError(id: TaskError['id']): void;
}

/** Creates a store from the current local storage (the interface creates one, `useStore`). */
export function createAppStore() {
  return create<AppState>()((set, get) => {
    const catalogue = initialCatalogue();
    const functionEntries = readJson(FUNCTION_ENTRIES_KEY);

    const api = { getState: get, setState: (p: Record<string, unknown>) => set(p as Partial<AppState>) };

    return {
      // account
      token: read(STORAGE_KEYS.TOKEN),
      userInfo: (() => {
        const v = readJson(STORAGE_KEYS.USER_INFO);
        return isPlainObject(v) ? (v as UserInfo) : null;
      })(),
      subscription: null,
      pointsBalance: readNumber(STORAGE_KEYS.POINTS_BALANCE),
      resourcePack: readNumber(STORAGE_KEYS.RESOURCE_PACK),
      monthlyQuota: 0,
      monthlyConsumed: 0,
      planType: '',
      planExpires: '',
      planStart: '',
      pointsHistory: [],
      lastNotice: null,
      setToken: (token) => {
        if (token) write(STORAGE_KEYS.TOKEN, token);
        else remove(STORAGE_KEYS.TOKEN);
        set(token ? { token } : { token: null, currentProject: null });
      },
      setUserInfo: (user) => {
        if (user) write(STORAGE_KEYS.USER_INFO, JSON.stringify(user));
        else remove(STORAGE_KEYS.USER_INFO);
        set({ userInfo: user ?? null });
      },
      updateNickname: (nickname) => {
        const user = get().userInfo;
        if (!user) return;
        const next = { ...user, nickname };
        write(STORAGE_KEYS.USER_INFO, JSON.stringify(next));
        set({ userInfo: next });
      },
      setSubscription: (subscription) => set({ subscription }),
      setPointsBalance: (balance) => {
        write(STORAGE_KEYS.POINTS_BALANCE, String(balance));
        set({ pointsBalance: balance });
      },
      setPointsDetail: (detail) => {
        const d: PointsDetail = typeof detail === 'number' ? { balance: detail } : (detail ?? {});
        const balance = d.balance ?? 0;
        const resourcePack = d.resourcePack ?? 0;
        write(STORAGE_KEYS.POINTS_BALANCE, String(balance));
        write(STORAGE_KEYS.RESOURCE_PACK, String(resourcePack));
        set({
          pointsBalance: balance,
          resourcePack,
          monthlyQuota: d.monthlyQuota ?? 0,
          monthlyConsumed: d.monthlyConsumed ?? 0,
          planType: d.planType ?? '',
          planExpires: d.planExpires ?? '',
          planStart: d.planStart ?? '',
        });
      },
      addPointsChange: (change) =>
        set({ pointsHistory: [change, ...get().pointsHistory].slice(0, POINTS_HISTORY_LIMIT) }),
      clearNotice: () => set({ lastNotice: null }),
      logout: () => {
        remove(STORAGE_KEYS.TOKEN);
        remove(STORAGE_KEYS.USER_INFO);
        remove(STORAGE_KEYS.POINTS_BALANCE);
        set({ token: null, userInfo: null, subscription: null, pointsBalance: 0 });
        try {
          if (window.location.pathname !== '/login') window.location.assign('/login');
        } catch {
          // No window (tests outside a page): nothing to load.
        }
      },
      clearSessionOn401: () => {
        remove(STORAGE_KEYS.TOKEN);
        set({ token: null });
      },
      // page wiring
      messageApi: null,
      setMessageApi: (messageApi) => set({ messageApi }),
      // preferences
      outputLanguage: read(STORAGE_KEYS.OUTPUT_LANGUAGE) || 'zh',
      selectedLanguageModel: readSelected(
        STORAGE_KEYS.SELECTED_LANGUAGE_MODEL,
        LEGACY_SELECTED_KEYS.language,
      ),
      selectedDrawingModel: readSelected(STORAGE_KEYS.SELECTED_DRAWING_MODEL, LEGACY_SELECTED_KEYS.drawing),
      selectedVideoModel: readSelected(STORAGE_KEYS.SELECTED_VIDEO_MODEL, LEGACY_SELECTED_KEYS.video),
      setOutputLanguage: (code) => {
        write(STORAGE_KEYS.OUTPUT_LANGUAGE, code);
        set({ outputLanguage: code });
      },
      setSelectedLanguageModel: (value) => {
        write(STORAGE_KEYS.SELECTED_LANGUAGE_MODEL, value);
        set({ selectedLanguageModel: value });
      },
      setSelectedDrawingModel: (value) => {
        write(STORAGE_KEYS.SELECTED_DRAWING_MODEL, value);
        set({ selectedDrawingModel: value });
      },
      setSelectedVideoModel: (value) => {
        write(STORAGE_KEYS.SELECTED_VIDEO_MODEL, value);
        set({ selectedVideoModel: value });
      },
      // catalogue
      taskTypeConfigs: catalogue.taskTypeConfigs,
      modelConfigs: catalogue.modelConfigs,
      modelConfigVersion: 0,
      functionEntries: Array.isArray(functionEntries) ? (functionEntries as FunctionEntry[]) : [],
      billingConfig: { llm_points_per_call: 5, resolution_tiers: [], formulas: {} },
      systemInitialized: false,
      initTimestamp: 0,
      systemModelConfigs: [],
      capabilityMatrix: {},
      systemConfig: null,
      initError: null,
      setTaskTypeConfigs: (list) => {
        const next = Array.isArray(list) ? list : [];
        if (!write(TASK_TYPE_CONFIGS_KEY, JSON.stringify(next))) {
          console.warn('[useStore] 保存 taskTypeConfigs 到 localStorage 失败:', TASK_TYPE_CONFIGS_KEY);
        }
        set({ taskTypeConfigs: next });
      },
      setModelConfigs: (list) => {
        const next = Array.isArray(list) ? list : [];
        if (!write(MODEL_CONFIGS_KEY, JSON.stringify(next))) {
          console.warn('[useStore] 保存 modelConfigs 到 localStorage 失败:', MODEL_CONFIGS_KEY);
        }
        if (next.length > 0 && !write(MODEL_ALIASES_KEY, JSON.stringify(buildAliasMap(next)))) {
          console.warn('[useStore] 保存模型别名映射表失败:', MODEL_ALIASES_KEY);
        }
        console.log('[DEBUG setModelConfigs] 设置 ' + next.length + ' 个模型');
        set({ modelConfigs: next, modelConfigVersion: get().modelConfigVersion + 1 });
      },
      setFunctionEntries: (list) => {
        const next = Array.isArray(list) ? list : [];
        write(FUNCTION_ENTRIES_KEY, JSON.stringify(next));
        set({ functionEntries: next });
      },
      setBillingConfig: (billingConfig) => set({ billingConfig }),
      setSystemInitialized: (systemInitialized) => set({ systemInitialized }),
      setSystemModelConfigs: (systemModelConfigs) => set({ systemModelConfigs }),
      setCapabilityMatrix: (capabilityMatrix) => set({ capabilityMatrix }),
      setSystemConfig: (systemConfig) => set({ systemConfig }),
      setInitError: (initError) => set({ initError }),
      modelSupports: (modelName, capability) => matrixSupports(get().capabilityMatrix, modelName, capability),
      getModelCapabilities: (modelName) => {
        const entry = get().capabilityMatrix[modelName];
        return Array.isArray(entry) ? entry : [];
      },
      fullSystemInit: () => runSystemInit(api),
      reloadTaskTypeConfigs: () => runReload(api),
      calculateEstimatedPoints: (
        taskType,
        primaryModelId,
        width,
        height,
        resolution,
        duration,
        count = 1,
      ) => {
        const s = get();
        return computeEstimatedPoints(
          {
            taskTypeConfigs: s.taskTypeConfigs,
            modelConfigs: s.modelConfigs,
            billingConfig: s.billingConfig,
          },
          taskType,
          primaryModelId,
          width,
          height,
          resolution,
          duration,
          count,
        );
      },
      // shop
      currentProject: readCurrentProject(),
      setCurrentProject: (shop) => {
        if (shop) write(STORAGE_KEYS.CURRENT_PROJECT, JSON.stringify(shop));
        else remove(STORAGE_KEYS.CURRENT_PROJECT);
        set({ currentProject: shop ?? null });
        if (shop && shop.rootPath && projectFolderAccess) {
          const handler = projectFolderAccess;
          Promise.resolve()
            .then(() => handler(shop))
            .catch((e) => console.warn('[projectFs] 授权失败:', e));
        }
      },
      // tasks
      runningTasks: loadRunningTasks(),
      taskErrors: [],
      // Each change writes the one task's record; adding and removing also write the ledger's index.
      addRunningTask: (task) => {
        const list = get().runningTasks;
        if (list.some((t) => t.id === task.id)) return;
        const key = ledgerKeyOf(task);
        if (list.some((t) => ledgerKeyOf(t) === key)) return;
        const added = task;
        const next = pruneSettled([...list, added]);
        set({ runningTasks: next });
        writeLedgerTask(added);
        writeLedgerIndex(next.map(ledgerKeyOf));
      },
      updateRunningTask: (id, patch) => {
        const list = get().runningTasks;
        const i = list.findIndex((t) => t.id === id);
        if (i < 0) return;
        const key = ledgerKeyOf(list[i]);
        const updated = { ...list[i], ...patch };
        // The record keeps its key when the placeholder takes the service's id.
        if (String(updated.id) !== key) updated.ledgerKey = key;
        const next = list.slice();
        next[i] = updated;
        set({ runningTasks: next });
        writeLedgerTask(updated);
      },
      removeRunningTask: (id) => {
        const list = get().runningTasks;
        const gone = list.filter((t) => t.id === id);
        if (gone.length === 0) return;
        const next = list.filter((t) => t.id !== id);
        set({ runningTasks: next });
        for (const t of gone) removeLedgerTask(ledgerKeyOf(t));
        writeLedgerIndex(next.map(ledgerKeyOf));
      },
      clearRunningTasks: () => {
        for (const t of get().runningTasks) removeLedgerTask(ledgerKeyOf(t));
        set({ runningTasks: [] });
        writeLedgerIndex([]);
      },
      addTaskError: (id, message, taskType) => {
        if (get().taskErrors.some((e) => e.id === id)) return;
        set({ taskErrors: [...get().taskErrors, { id, message, taskType, time: Date.now() }] });
        setTimeout(() => get().dismissTaskError(id), TASK_ERROR_LIFETIME_MS);
      },
      dismissTaskError: (id) => set({ taskErrors: get().taskErrors.filter((e) => e.id !== id) }),
    };
  });
}

export type AppStore = ReturnType<typeof createAppStore>;

/** The interface's global store. */
export const useStore: AppStore = createAppStore();

registerSessionHooks({
  messageApi: () => useStore.getState().messageApi,
  clearSessionOn401: () => useStore.getState().clearSessionOn401(),
});

/** The catalogue load at sign-in for the global store (the shell runs it when a token appears). */
export function loadCatalogueOnSignIn(): Promise<void> {
  return runCatalogueLoad(useStore);
}

// ---------- reference images ----------

export interface ReferenceImageState {
  currentReferences: ReferenceImage[];
  contextMenuReference: ReferenceImage | null;
  referencePanelCollapsed: boolean;
  setCurrentReferences(list: ReferenceImage[]): void;
  setContextMenuReference(entry: ReferenceImage | null): void;
  toggleReferencePanel(): void;
  expandReferencePanel(): void;
  collapseReferencePanel(): void;
  addReference(entry: ReferenceImage): void;
  removeReference(id: string): void;
  clearReferences(): void;
}

function loadReferences(): ReferenceImage[] {
  const warn = (e: unknown) => console.warn('加载参考图失败:', e);
  const raw = localStore.get(STORAGE_KEYS.REFERENCE_IMAGES, warn);
  if (raw === null) return [];
  try {
    const v = JSON.parse(raw);
    return Array.isArray(v) ? v : [];
  } catch (e) {
    warn(e);
    return [];
  }
}

function saveReferences(list: ReferenceImage[]): void {
  localStore.setJson(STORAGE_KEYS.REFERENCE_IMAGES, list, (e) => console.warn('保存参考图失败:', e));
}

/** A reference record for an image address: id "ref-" and the time, raw match "[ref:" + url + "]". */
export function makeReferenceImage(url: string, type = 'product', weight = 1): ReferenceImage {
  return { id: 'ref-' + Date.now(), url, type, weight, rawMatch: '[ref:' + url + ']' };
}

export function createReferenceImageStore() {
  return create<ReferenceImageState>()((set, get) => {
    const change = (list: ReferenceImage[]) => {
      set({ currentReferences: list });
      saveReferences(list);
    };
    return {
      currentReferences: loadReferences(),
      contextMenuReference: null,
      referencePanelCollapsed: false,
      setCurrentReferences: (list) => change(Array.isArray(list) ? list : []),
      setContextMenuReference: (contextMenuReference) => set({ contextMenuReference }),
      toggleReferencePanel: () => set({ referencePanelCollapsed: !get().referencePanelCollapsed }),
      expandReferencePanel: () => set({ referencePanelCollapsed: false }),
      collapseReferencePanel: () => set({ referencePanelCollapsed: true }),
      addReference: (entry) => change([...get().currentReferences, entry]),
      removeReference: (id) => change(get().currentReferences.filter((r) => r.id !== id)),
      clearReferences: () => change([]),
    };
  });
}

export const useReferenceImageStore = createReferenceImageStore();
