// The try-on page's state slice, kept in its own store and in local storage under "amq_tryon_page_state".
// Every write stores the slice as it is held in memory (never the stored record with a patch over it), so
// what a reload brings back is what the page last showed.
import { create } from 'zustand';
import { localStore } from '@core/session/storage';
import { takeReloadSnapshot } from '@core/shop/usePageMemory';
import { useStore } from '@core/session/store';

export const TRYON_STATE_KEY = 'amq_tryon_page_state';
export const RELOAD_UNFINISHED_TEXT = '提交未完成（页面已重载），请重生成';

export interface TryonImage {
  id: string;
  url: string;
  name: string;
  role: 'product' | 'model';
  /** A folder batch item: the file's path on the desktop (its picture is read at its turn). */
  filePath?: string;
}

export type TryonTaskStatus = 'draft' | 'queued' | 'running' | 'success' | 'failed';

export type TryonTask = {
  id: string;
  title: string;
  modelImage: TryonImage;
  mode: string;
  status: TryonTaskStatus;
  prompt: string;
  modelIndex: number;
  productIndex: number;
  sceneIndex: number;
  sceneCount: number;
  sceneVariantLabel: string;
  taskId?: string | number;
  resultUrl?: string;
  savedPath?: string;
  error?: string;
  batch?: boolean;
  productName?: string;
  /** A batch item's product picture: an address that survives a reload, never a data URL. */
  productUrl?: string;
  batchEnabled?: boolean;
};

export interface TryonState {
  mode: string;
  productType: string;
  prompt: string;
  promptEdited: boolean;
  analysisText: string;
  aspectRatio: string;
  resolution: string;
  sceneCount: number;
  gender: string;
  age: string;
  body: string;
  region: string;
  background: string;
  shot: string;
  modelSource: string;
  multiSceneMode: string;
  multiSubject: string;
  reuseScene: boolean;
  reusePose: boolean;
  pairingMode: string;
  analyzing: boolean;
  generating: boolean;
  tasks: TryonTask[];
  previewTask: TryonTask | null;
  previewImageUrl: string;
}

export const TRYON_DEFAULTS: Readonly<TryonState> = Object.freeze({
  mode: 'image_to_image',
  productType: 'auto',
  prompt: '',
  promptEdited: false,
  analysisText: '',
  aspectRatio: '3:4',
  resolution: '1K',
  sceneCount: 1,
  gender: 'ignore',
  age: 'ignore',
  body: 'ignore',
  region: 'ignore',
  background: 'ignore',
  shot: 'ignore',
  modelSource: 'uploaded',
  multiSceneMode: 'single',
  multiSubject: 'first',
  reuseScene: true,
  reusePose: false,
  pairingMode: 'standard',
  analyzing: false,
  generating: false,
  tasks: [],
  previewTask: null,
  previewImageUrl: '',
});

const isWaitingStatus = (s: unknown) => s === 'draft' || s === 'queued' || s === 'running';
export const hasTaskId = (t: TryonTask) => t.taskId !== undefined && t.taskId !== null && t.taskId !== '';

/**
 * The task list as a reload leaves it: entries that are not objects go; an unfinished entry without a task
 * id is dropped when it is a draft and failed otherwise (its submission never completed).
 */
export function cleanTryonTasks(tasks: unknown, submittedFor = submittedTaskOfCard): TryonTask[] {
  if (!Array.isArray(tasks)) return [];
  const out: TryonTask[] = [];
  for (const t of tasks) {
    if (!t || typeof t !== 'object' || Array.isArray(t)) continue;
    const task = t as TryonTask;
    // A submission cut before its reply: the task ledger knows its task when the request went out.
    const submitted = isWaitingStatus(task.status) && !hasTaskId(task) ? submittedFor(task.id) : undefined;
    if (submitted !== undefined) out.push({ ...task, status: 'running', taskId: submitted });
    else if (isWaitingStatus(task.status) && !hasTaskId(task)) {
      if (task.status === 'draft') continue;
      out.push({ ...task, status: 'failed', error: RELOAD_UNFINISHED_TEXT });
    } else out.push(task);
  }
  return out;
}

/** The ledger's task (its current id) that a card's submission recorded, if any. */
function submittedTaskOfCard(cardId: string): string | number | undefined {
  const task = useStore
    .getState()
    .runningTasks.find(
      (r) => r.savePlan?.page === '/ecommerce/model-tryon' && r.savePlan?.data?.card === cardId,
    );
  return task && task.status !== 'failed' && task.status !== 'cancelled' ? task.id : undefined;
}

/** The slice as a reload found it, when this store is made after the reload reset removed its key. */
function reloadedState(): unknown {
  const kept = takeReloadSnapshot(TRYON_STATE_KEY);
  try {
    return kept ? JSON.parse(kept) : null;
  } catch {
    return null;
  }
}

/** The stored slice over the defaults, with the flags of a running page cleared and the list cleaned. */
export function loadTryonState(): TryonState {
  const raw = localStore.getJson(TRYON_STATE_KEY) ?? reloadedState();
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return { ...TRYON_DEFAULTS, tasks: [] };
  const stored = raw as Partial<TryonState>;
  return {
    ...TRYON_DEFAULTS,
    ...stored,
    analyzing: false,
    generating: false,
    tasks: cleanTryonTasks(stored.tasks),
  };
}

const isDataUrl = (u: unknown) => typeof u === 'string' && u.startsWith('data:');
const isBlobUrl = (u: unknown) => typeof u === 'string' && u.startsWith('blob:');

/** The stored form of a task: no data or blob addresses (a reload cannot use them, and they are large). */
function storedTask(t: TryonTask): TryonTask {
  const out = { ...t };
  if (isDataUrl(out.productUrl) || isBlobUrl(out.productUrl)) delete out.productUrl;
  if (isDataUrl(out.resultUrl) || isBlobUrl(out.resultUrl)) delete out.resultUrl;
  if (isDataUrl(out.modelImage?.url) || isBlobUrl(out.modelImage?.url))
    out.modelImage = { ...out.modelImage, url: '' };
  return out;
}

function storedState(s: TryonState): TryonState {
  return {
    ...s,
    tasks: s.tasks.map(storedTask),
    previewTask: null,
    previewImageUrl: isDataUrl(s.previewImageUrl) ? '' : s.previewImageUrl,
  };
}

type Patch = Partial<TryonState> | ((s: TryonState) => Partial<TryonState>);

export interface TryonStore extends TryonState {
  setTryonState(patch: Patch): void;
  updateTryonTask(id: string, patch: Partial<TryonTask>): void;
  setTryonTasks(next: TryonTask[] | ((tasks: TryonTask[]) => TryonTask[])): void;
  clearTryonState(): void;
}

const STATE_FIELDS = Object.keys(TRYON_DEFAULTS) as Array<keyof TryonState>;
const pick = (s: TryonStore): TryonState =>
  Object.fromEntries(STATE_FIELDS.map((k) => [k, s[k]])) as unknown as TryonState;

/** A store of the slice, read from local storage now (the page keeps one for the application's run). */
export function createTryonStore() {
  return create<TryonStore>((set, get) => {
    const write = (next: Partial<TryonState>) => {
      set(next);
      try {
        localStore.set(TRYON_STATE_KEY, JSON.stringify(storedState(pick(get()))));
      } catch (e) {
        console.warn('[换装展示] 保存页面状态失败:', e);
      }
    };
    return {
      ...loadTryonState(),
      setTryonState(patch) {
        write(typeof patch === 'function' ? patch(pick(get())) : patch);
      },
      updateTryonTask(id, patch) {
        write({ tasks: get().tasks.map((t) => (t.id === id ? { ...t, ...patch } : t)) });
      },
      setTryonTasks(next) {
        write({ tasks: typeof next === 'function' ? next(get().tasks) : next });
      },
      clearTryonState() {
        set({ ...TRYON_DEFAULTS, tasks: [] });
        localStore.remove(TRYON_STATE_KEY);
      },
    };
  });
}

export const useTryonStore = createTryonStore();
