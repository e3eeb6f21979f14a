// The task ledger: one record per submitted task (the store's `runningTasks`, persisted per task by
// ledgerStorage.ts) with the plan of how its result is saved, and the one gate through which a result is
// saved exactly once, by its page or by the runtime.
//
// How a page uses it:
//
//   const claims = useSaveClaims();                 // claims end when the page unmounts (or reloads)
//   const { taskId } = await submitTask({ taskType, prompt, …,
//     savePlan: { kind: 'gallery', page: '/all-power-drawing', folder: 'quanneng-huitu',
//                 naming: { storeName, uniqueGroupPrefix }, metadata: { prompt, model, size } },
//     claims,                                       // the page saves while mounted
//   });
//   … wait (pollTask / useGlobalTaskSync) …
//   const paths = await saveTaskOnce(taskId);       // the plan's saver writes it, once; or
//   const paths = await saveTaskOnce(taskId, () => writeMyWay(result));   // the page's own writer
//   // paths: the saved paths (also when the runtime or an earlier life saved it), null when it failed.
//
// Without `claims` (or after the page is left, or the window reloaded) the runtime saves a finished
// result through the saver of its plan's `kind` the moment the poller sees it finished. A page coming back
// finds its tasks with `listPageTasks(page)`; `saveTaskOnce` answers the paths already saved.
//
// Exactly once: the gate sets the task "saving" (persisted) before the write, and "saved" with its paths
// after; a save already running in this page life is joined, not repeated. A task found "saving" after a
// reload was cut mid-write: its saver's `verify` looks at the targets it noted before writing (files on
// disk) and, when they are all there, the task is marked saved without writing; otherwise it is written
// again (nothing whole was written before). A saver without `verify` is written again.
//
// Savers are registered by kind through slots (`taskSaverSlot(kind)`), filled by the manifests of the rooms
// that build them, so they are in place before the first poll after a reload.
import { useEffect, useMemo } from 'react';
import { defineSlot, type Slot } from '@core/app/slot';
import { useStore } from '@core/session/store';
import {
  DEFAULT_GALLERY_TYPES,
  isResultSaved,
  needsSave,
  type RunningTask,
  type SavePlan,
} from './runningTask';
import { ledgerKeyOf } from './ledgerStorage';
import { gallerySaverSlot } from './gallerySaver';

export type { SavePlan, SaveState, PlanMetadata } from './runningTask';
export type { RunningTask as RunningTaskLike } from './runningTask';

/** Automatic saves tried before the runtime gives a result up (state "failed", the monitors show it). */
export const MAX_SAVE_ATTEMPTS = 3;

// Savers.
export interface TaskSaveContext {
  task: RunningTask;
  plan: SavePlan;
  /** The plan's shop root, else the open shop's. */
  rootPath: string;
  /** The result's image addresses or Base64 texts (may be empty for text results). */
  inputs: string[];
  /** Records a shop path ("category/name") about to be written; persisted before the write begins. */
  noteTarget(path: string): void;
}

export interface TaskSaver {
  /** Writes the result where the plan says and answers the saved paths (empty: nothing was saved). */
  save(ctx: TaskSaveContext): Promise<string[]>;
  /** After an interrupted save: the noted targets that are whole on disk, or null to write again. */
  verify?(ctx: TaskSaveContext, targets: string[]): Promise<string[] | null>;
}

const saverSlots = new Map<string, Slot<() => Promise<TaskSaver>>>();

/** The slot of one saver kind (a higher room fills it from its manifest with a loader). */
export function taskSaverSlot(kind: string): Slot<() => Promise<TaskSaver>> {
  let slot = saverSlots.get(kind);
  if (!slot) saverSlots.set(kind, (slot = defineSlot<() => Promise<TaskSaver>>('taskSaver:' + kind)));
  return slot;
}

/** Registers a saver directly (tests, or rooms that build it at run time). */
export function registerTaskSaver(kind: string, saver: TaskSaver | (() => Promise<TaskSaver>)): void {
  taskSaverSlot(kind).fill(typeof saver === 'function' ? saver : async () => saver);
}

async function saverFor(kind: string): Promise<TaskSaver | undefined> {
  const load = saverSlots.get(kind)?.get();
  if (load) return load();
  if (kind !== 'gallery') return undefined;
  // Without the media library's own saver, its plain batch save (no targets noted) serves.
  const loadBatch = gallerySaverSlot.get();
  if (!loadBatch) return undefined;
  const batchSaveImages = await loadBatch();
  return {
    save: (ctx) =>
      batchSaveImages({
        rootPath: ctx.rootPath,
        inputs: ctx.inputs,
        ...(ctx.plan.folder ? { subDir: ctx.plan.folder } : { route: ctx.plan.route }),
        metadata: ctx.plan.metadata,
      }),
  };
}

/** The plan of a task: its own, else the default of its task type (gallery drawings, analysis reports). */
export function planOf(task: RunningTask): SavePlan | undefined {
  if (task.savePlan) return task.savePlan;
  const type = String(task.taskType ?? '');
  if (DEFAULT_GALLERY_TYPES.has(type)) {
    const folder = typeof task.saveSubDir === 'string' && task.saveSubDir ? task.saveSubDir : undefined;
    return {
      kind: 'gallery',
      ...(folder ? { folder } : { route: '/' + type }),
      metadata: { prompt: task.prompt ?? '', taskType: type },
    };
  }
  if (type === 'image_analysis') return { kind: 'analysis-report', metadata: { prompt: task.prompt ?? '' } };
  return undefined;
}

// Finding tasks.
const store = () => useStore.getState();

/** The task of an id: its current id, its ledger key, or the placeholder id it was reconciled from. */
export function findLedgerTask(id: number | string): RunningTask | undefined {
  const key = String(id);
  const list = store().runningTasks;
  return (
    list.find((t) => String(t.id) === key) ??
    list.find((t) => ledgerKeyOf(t) === key || t.reconciledFrom === key)
  );
}

/** The tasks a page submitted (its plan's `page`), oldest first. */
export function listPageTasks(page: string): RunningTask[] {
  return store().runningTasks.filter((t) => t.savePlan?.page === page);
}

/** The newest task a page submitted, from the ledger. */
export function latestPageTask(page: string): RunningTask | undefined {
  const list = store().runningTasks;
  for (let i = list.length - 1; i >= 0; i--) if (list[i].savePlan?.page === page) return list[i];
  return undefined;
}

/** Whether the task still waits for the service (a placeholder included). */
export function isTaskActive(task: RunningTask | undefined): boolean {
  return !!task && ['pending', 'unconfirmed', 'queued', 'running'].includes(String(task.status));
}

/**
 * The task once it is final in the ledger (the poller moves it there), or undefined when it leaves the
 * ledger; a page that comes back waits with this for the work it left running.
 */
export function waitForTaskEnd(id: number | string): Promise<RunningTask | undefined> {
  const ended = () => {
    const t = findLedgerTask(id);
    return !t || !isTaskActive(t) ? { task: t } : null;
  };
  return new Promise((resolve) => {
    const first = ended();
    if (first) return resolve(first.task);
    const unsubscribe = useStore.subscribe((s, prev) => {
      if (s.runningTasks === prev.runningTasks) return;
      const end = ended();
      if (!end) return;
      unsubscribe();
      resolve(end.task);
    });
  });
}

const isPlaceholder = (id: unknown) => String(id).startsWith('pending-');

/**
 * The service's id of a task the page found in the task ledger: one whose reply has not come yet (or was
 * lost) is followed there until it ends. Undefined when it ended without the service's id (refused).
 */
export async function serviceIdOf(id: number | string): Promise<number | string | undefined> {
  if (!isPlaceholder(id)) return id;
  const known = findLedgerTask(id);
  if (known && !isPlaceholder(known.id)) return known.id;
  const end = await waitForTaskEnd(id);
  return end && !isPlaceholder(end.id) ? end.id : undefined;
}

/** Records that the page has shown the task's result (a page coming back shows only what it has not). */
export function markTaskShown(id: number | string): void {
  const task = findLedgerTask(id);
  if (task && !task.pageShown) store().updateRunningTask(task.id, { pageShown: true });
}

/** Whether the task's result is saved; its paths are `savedPathsOf`. */
export function isTaskSaved(id: number | string): boolean {
  return isResultSaved(findLedgerTask(id));
}

export function savedPathsOf(task: RunningTask | undefined): string[] {
  const data = task?.resultData;
  if (Array.isArray(data?.savedPaths)) return data.savedPaths as string[];
  if (typeof data?.savedPath === 'string') return [data.savedPath];
  return [];
}

/** Sets the plan of a task already in the ledger (a page that learns its folder after the reply). */
export function setTaskPlan(id: number | string, plan: SavePlan): void {
  const task = findLedgerTask(id);
  if (task) store().updateRunningTask(task.id, { savePlan: plan });
}

// Claims.
/** Claims per ledger key; a claim lives in memory only, so a reload ends every claim. */
const claims = new Map<string, number>();

/**
 * The page saves this task's result while it holds the claim: the runtime leaves it alone. The returned
 * release ends the claim; a finished, unsaved result is then saved by the runtime at once.
 */
export function claimTaskSave(id: number | string): () => void {
  const task = findLedgerTask(id);
  const key = task ? ledgerKeyOf(task) : String(id);
  claims.set(key, (claims.get(key) ?? 0) + 1);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const n = (claims.get(key) ?? 1) - 1;
    if (n > 0) claims.set(key, n);
    else claims.delete(key);
    if (n <= 0) void runtimeSave(key);
  };
}

export function isSaveClaimed(task: RunningTask): boolean {
  return (claims.get(ledgerKeyOf(task)) ?? 0) > 0;
}

/** A page's set of claims: `claim(id)` adds one, `releaseAll()` ends them all (the page's unmount). */
export interface SaveClaims {
  claim(id: number | string): void;
  release(id: number | string): void;
  releaseAll(): void;
}

export function createSaveClaims(): SaveClaims {
  const held = new Map<string, () => void>();
  const keyOf = (id: number | string) => {
    const task = findLedgerTask(id);
    return task ? ledgerKeyOf(task) : String(id);
  };
  return {
    claim(id) {
      const key = keyOf(id);
      if (!held.has(key)) held.set(key, claimTaskSave(id));
    },
    release(id) {
      const key = keyOf(id);
      const release = held.get(key);
      held.delete(key);
      release?.();
    },
    releaseAll() {
      const all = [...held.values()];
      held.clear();
      for (const release of all) release();
    },
  };
}

/** The page's claims, ended when the component unmounts. */
export function useSaveClaims(): SaveClaims {
  const set = useMemo(() => createSaveClaims(), []);
  useEffect(() => () => set.releaseAll(), [set]);
  return set;
}

// The gate.
/** Saves running in this page life, per ledger key. */
const inFlight = new Map<string, Promise<string[] | null>>();

function markSaved(task: RunningTask, paths: string[]): void {
  const current = findLedgerTask(task.id) ?? task;
  store().updateRunningTask(current.id, {
    saveState: 'saved',
    saveTargets: undefined,
    resultData: {
      ...(current.resultData ?? {}),
      saved: true,
      savedPaths: paths,
      ...(paths[0] ? { savedPath: paths[0] } : {}),
    },
  });
}

/** Marks a result saved by its page with the paths it wrote (no paths: nothing is to be saved). */
export function markTaskSaved(id: number | string, paths: string[]): void {
  const task = findLedgerTask(id);
  if (task) markSaved(task, paths);
}

/** A saver's result inputs: the result addresses and Base64 texts, fetched again when none are in memory. */
async function resultInputs(task: RunningTask): Promise<string[]> {
  const data = task.resultData ?? {};
  const inputs = [
    ...(data.imageUrls ?? []).filter((p) => typeof p === 'string' && p),
    ...(data.base64Data ?? []).filter((b) => typeof b === 'string' && b),
  ];
  if (inputs.length > 0 || typeof task.id !== 'number') return inputs;
  if (typeof data.analysis === 'string' && data.analysis) return [data.analysis];
  // Base64 results are not persisted: after a reload they are asked for again.
  const { batchPollTasks, normalizeBase64List, normalizeResultPaths } = await import('./taskRecords');
  const reply = await batchPollTasks([task.id]);
  const entry = reply.results.find((e) => String(e.task_id) === String(task.id));
  if (!entry) return [];
  return [
    ...normalizeResultPaths(entry.resultLocalPaths ?? entry.result_local_paths),
    ...(normalizeBase64List(entry.base64Data ?? entry.base64_data) ?? []),
  ].filter((x) => x);
}

export type PageWriter = (ctx: TaskSaveContext) => Promise<string[]>;

/**
 * Saves the task's result exactly once and answers the saved paths: the earlier ones when it is saved
 * already, those of a save running now when one runs, else those of this save (through `write`, or the
 * saver of the task's plan). Null when nothing could be saved (no task, no shop, no saver, a failed
 * write); the task then stays unsaved.
 */
export function saveTaskOnce(id: number | string, write?: PageWriter): Promise<string[] | null> {
  const task = findLedgerTask(id);
  if (!task) {
    // A task the ledger no longer holds (pruned, or never tracked): the page's writer runs as it is.
    const rootPath = store().currentProject?.rootPath ?? '';
    if (!write) return Promise.resolve(null);
    return write({
      task: { id },
      plan: { kind: 'gallery' },
      rootPath,
      inputs: [],
      noteTarget: () => undefined,
    }).catch((e) => {
      console.warn('[TaskLedger] 保存任务 ' + id + ' 的结果失败:', e);
      return null;
    });
  }
  if (isResultSaved(task)) return Promise.resolve(savedPathsOf(task));
  const key = ledgerKeyOf(task);
  const running = inFlight.get(key);
  if (running) return running;
  const work = runSave(task, write);
  inFlight.set(key, work);
  const drop = () => {
    if (inFlight.get(key) === work) inFlight.delete(key);
  };
  work.then(drop, drop);
  return work;
}

async function runSave(task: RunningTask, write: PageWriter | undefined): Promise<string[] | null> {
  const plan = planOf(task) ?? { kind: 'gallery' };
  const rootPath = plan.rootPath || store().currentProject?.rootPath || '';
  if (!rootPath) return null;
  const saver = write ? undefined : await saverFor(plan.kind);
  if (!write && !saver) {
    // Counted as a failed try, so a plan no room can save is given up instead of retried every tick.
    console.warn('[TaskLedger] 没有 "' + plan.kind + '" 类型的保存器，任务 ' + task.id + ' 暂不保存');
    const attempts = (task.saveAttempts ?? 0) + 1;
    store().updateRunningTask(task.id, {
      saveAttempts: attempts,
      ...(attempts >= MAX_SAVE_ATTEMPTS ? { saveState: 'failed' as const } : {}),
    });
    return null;
  }
  const targets: string[] = [];
  const ctx: TaskSaveContext = {
    task,
    plan,
    rootPath,
    inputs: [],
    noteTarget(path) {
      targets.push(path);
      const current = findLedgerTask(task.id);
      if (current) store().updateRunningTask(current.id, { saveTargets: [...targets] });
    },
  };
  try {
    ctx.inputs = await resultInputs(task);
    if (task.saveState === 'saving' && saver?.verify && (task.saveTargets ?? []).length > 0) {
      const whole = await saver.verify(ctx, task.saveTargets ?? []);
      if (whole && whole.length > 0) {
        markSaved(task, whole);
        return whole;
      }
    }
    if (isResultSaved(findLedgerTask(task.id))) return savedPathsOf(findLedgerTask(task.id));
    store().updateRunningTask(findLedgerTask(task.id)?.id ?? task.id, {
      saveState: 'saving',
      saveTargets: [],
    });
    const paths = write ? await write(ctx) : await saver!.save(ctx);
    if (paths.length === 0 && ctx.inputs.length > 0) throw new Error('没有保存任何文件');
    markSaved(task, paths);
    return paths;
  } catch (e) {
    console.warn('[TaskLedger] 保存任务 ' + task.id + ' 的结果失败:', e);
    const current = findLedgerTask(task.id);
    if (current && !isResultSaved(current)) {
      const attempts = (current.saveAttempts ?? 0) + 1;
      store().updateRunningTask(current.id, {
        saveAttempts: attempts,
        // A save that wrote nothing may be tried again; the noted targets stay for the check.
        saveState: attempts >= MAX_SAVE_ATTEMPTS ? 'failed' : undefined,
      });
    }
    return null;
  }
}

// The runtime's saver.
/** Saves a finished result nobody claims, through its plan's saver; a no-op for anything else. */
export function runtimeSave(id: number | string): Promise<string[] | null> {
  const task = findLedgerTask(id);
  if (!task || !needsSave(task) || isSaveClaimed(task) || !planOf(task)) return Promise.resolve(null);
  return saveTaskOnce(task.id);
}

/** Saves every finished, unsaved and unclaimed result (each poller tick; after a reload, the first tick). */
export function runtimeSaveAll(): void {
  for (const t of store().runningTasks) {
    if (needsSave(t) && !isSaveClaimed(t) && !inFlight.has(ledgerKeyOf(t))) void runtimeSave(t.id);
  }
}

/** Forgets this page life's claims and saves (tests; a reload does the same). */
export function resetTaskLedgerState(): void {
  claims.clear();
  inFlight.clear();
}
