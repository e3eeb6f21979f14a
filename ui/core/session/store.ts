// The interface's global store (with the reference-image store beside it, re-exported here). It holds what is global: the
// session and balances, preferences, the catalogue and model selections, the current shop and the running
// tasks. A page's own working state lives with its feature, in the slice its manifest names (FeatureManifest
// in core/app/manifest.ts). Most state is mirrored into local storage and read back, with its clean-up rules,
// when the store is created.
import { create } from 'zustand';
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
import {
  computeEstimatedPoints,
  type BillingConfig,
  type EstimateQuery,
} from '@core/catalogue/pointsFormula';
import { type RunningTask } from '@core/tasks/runningTask';
import { ledgerKeyOf, removeLedgerTask, writeLedgerIndex, writeLedgerTask } from '@core/tasks/ledgerStorage';
import type {
  CurrentShop,
  FunctionEntry,
  MessageApi,
  PointsChange,
  PointsDetail,
  TaskError,
  UserInfo,
} from './sessionRecords';
import {
  LEGACY_SELECTED_KEYS,
  POINTS_HISTORY_LIMIT,
  STORAGE_KEYS,
  TASK_ERROR_LIFETIME_MS,
  loadRunningTasks,
  pruneSettled,
  read,
  readCurrentProject,
  readJson,
  readNumber,
  readSelected,
  remove,
  write,
} from './sessionLoading';
export type {
  CurrentShop,
  FunctionEntry,
  MessageApi,
  PointsChange,
  PointsDetail,
  ReferenceImage,
  TaskError,
  UserInfo,
} from './sessionRecords';
export {
  ACTIVE_MAX_AGE_MS,
  KEPT_SETTLED_TASKS,
  loadRunningTasks,
  PENDING_MAX_AGE_MS,
  POINTS_HISTORY_LIMIT,
  STORAGE_KEYS,
  TASK_ERROR_LIFETIME_MS,
} from './sessionLoading';
export { createReferenceImageStore, makeReferenceImage, useReferenceImageStore } from './referenceImageStore';
export type { ReferenceImageState } from './referenceImageStore';

export type { RunningTask, RunningTaskResult, ClientTaskStatus } from '@core/tasks/runningTask';
export type { BillingConfig } from '@core/catalogue/pointsFormula';

// Folder access of the current shop.
/** What the shop-folder layer does when a shop with a root path is chosen. */
export type ProjectFolderAccess = (shop: CurrentShop) => Promise<void> | void;
let projectFolderAccess: ProjectFolderAccess | null = null;

/** Registered by the shop-folder layer; runs, without waiting, after `setCurrentProject`. */
export function registerProjectFolderAccess(handler: ProjectFolderAccess | null): void {
  projectFolderAccess = handler;
}

// The store.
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
  calculateEstimatedPoints(...query: EstimateQuery): number;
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
    /** The setter of a text preference: stored under its key, then set. */
    const keptIn =
      (
        key: string,
        field: 'outputLanguage' | 'selectedLanguageModel' | 'selectedDrawingModel' | 'selectedVideoModel',
      ) =>
      (value: string) => {
        write(key, value);
        set({ [field]: value });
      };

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
      setOutputLanguage: keptIn(STORAGE_KEYS.OUTPUT_LANGUAGE, 'outputLanguage'),
      setSelectedLanguageModel: keptIn(STORAGE_KEYS.SELECTED_LANGUAGE_MODEL, 'selectedLanguageModel'),
      setSelectedDrawingModel: keptIn(STORAGE_KEYS.SELECTED_DRAWING_MODEL, 'selectedDrawingModel'),
      setSelectedVideoModel: keptIn(STORAGE_KEYS.SELECTED_VIDEO_MODEL, 'selectedVideoModel'),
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
      calculateEstimatedPoints: (...query) => {
        const s = get();
        return computeEstimatedPoints(
          {
            taskTypeConfigs: s.taskTypeConfigs,
            modelConfigs: s.modelConfigs,
            billingConfig: s.billingConfig,
          },
          ...query,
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
