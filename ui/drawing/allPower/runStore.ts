// The all-purpose drawing page's run: its generation context, the results shown so far and whether it is
// generating, kept in session storage ("allpower:run", which a reload clears) and followed outside the page
// component, so results keep arriving and are saved with the set's names also while the page is left.
// Every task of the run is submitted with its save plan (the set's file name, store name, group prefix and
// metadata) and claimed by the run: while the document lives the run saves it; a reload drops the run and
// its claims, and the task ledger's runtime saver writes what finishes afterwards under the same names.
import { create } from 'zustand';
import { isDesktopShell } from '@core/host';
import { sessionStore } from '@core/session/storage';
import { useStore, type RunningTask } from '@core/session/store';
import { TASK_CANCELLED_EVENT } from '@core/tasks/pollTask';
import { createSaveClaims, markTaskSaved, saveTaskOnce, type SavePlan } from '@core/tasks/taskLedger';
import { showToast } from '@core/tasks/taskToast';
import { downloadImageWithDisplayUrl, getDisplayUrl, saveImage } from '@media/fileSystem';
import { buildSetImageFileName, detectImageExt } from '@media/galleryNaming';
import { GALLERY_DIR, ROUTE, TASK_TYPE, isFolderHandleError, taskResultItems } from './allPowerModel';

export const RUN_KEY = 'allpower:run';
export const PLACEHOLDER_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
const TAG = '[AllPower][materialize] task ';

export interface AllPowerGenerationContext {
  taskIds: Array<number | string>;
  handledTaskIds: Array<number | string>;
  saveRootPath: string;
  storeName: string;
  sizeString: string;
  pngMetadata: { prompt: string; model: string; size?: string };
  groupPrefix: string;
  setTitle: string;
}

/** A result waiting for the browser folder grant before it can be saved (every one of a run waits). */
export interface PendingAuthSave {
  taskId: number | string;
  index: number;
  number: number;
  bytes?: number[];
  url?: string;
}

interface RunState {
  context: AllPowerGenerationContext | null;
  results: string[];
  generating: boolean;
  error: string;
  counter: number;
  pendingAuth: PendingAuthSave[];
}

const EMPTY: RunState = {
  context: null,
  results: [],
  generating: false,
  error: '',
  counter: 0,
  pendingAuth: [],
};

function readStored(): RunState {
  const v = sessionStore.getJson(RUN_KEY) as Partial<RunState> | null;
  return v && typeof v === 'object' ? { ...EMPTY, ...v, pendingAuth: [] } : { ...EMPTY };
}

export const useAllPowerRun = create<RunState>(() => readStored());

useAllPowerRun.subscribe((s) => {
  const { pendingAuth: _p, ...kept } = s;
  sessionStore.setJson(RUN_KEY, {
    ...kept,
    // In-page addresses end with the page life; saved results carry their display URL instead.
    results: kept.results.map((r) => (r.startsWith('blob:') ? PLACEHOLDER_PNG : r)),
  });
});

const set = (patch: Partial<RunState>) => useAllPowerRun.setState(patch);
const get = () => useAllPowerRun.getState();

/** Task ids materialised in this page life: a remount or a repeated report never runs one twice. */
const processed = new Set<string>();
/** The run's claims on its tasks' saves (they end with the document, or when a task is handled). */
export const runClaims = createSaveClaims();
let watching: (() => void) | null = null;

const findTask = (id: unknown) => useStore.getState().runningTasks.find((t) => String(t.id) === String(id));
const isSaved = (t: RunningTask | undefined) =>
  !!t?.resultData && (t.resultData.saved === true || (t.resultData.savedPaths?.length ?? 0) > 0);

function markHandled(id: number | string): void {
  const ctx = get().context;
  if (!ctx || ctx.handledTaskIds.some((h) => String(h) === String(id))) return;
  const handledTaskIds = [...ctx.handledTaskIds, id];
  const done = ctx.taskIds.every((t) => handledTaskIds.some((h) => String(h) === String(t)));
  set({ context: { ...ctx, handledTaskIds }, ...(done ? { generating: false } : {}) });
}

function release(id: number | string): void {
  runClaims.release(id);
}

/** The ledger's save plan of variation i of a run: the file the run would write for result i + 1. */
export function runSavePlan(
  ctx: Pick<
    AllPowerGenerationContext,
    'saveRootPath' | 'storeName' | 'pngMetadata' | 'groupPrefix' | 'setTitle'
  >,
  i: number,
): SavePlan {
  return {
    kind: 'gallery',
    page: ROUTE,
    rootPath: ctx.saveRootPath,
    route: ROUTE,
    naming: {
      fileName: buildSetImageFileName(ctx.setTitle, '结果', i + 1, '.png'),
      storeName: ctx.storeName,
      uniqueGroupPrefix: ctx.groupPrefix,
      pageIndex: i + 1,
      pageLabel: '结果',
    },
    metadata: ctx.pngMetadata,
  };
}

function decode(dataUrl: string): Uint8Array {
  const b64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

function replaceResult(index: number, url: string): void {
  const results = [...get().results];
  results[index] = url;
  set({ results });
}

/** Saves one shown result into the set; answers the saved path (or null). */
export async function saveResult(
  ctx: AllPowerGenerationContext,
  index: number,
  number: number,
  bytes: Uint8Array | undefined,
  url: string | undefined,
  onTarget?: (path: string) => void,
): Promise<string | null> {
  const fileName = buildSetImageFileName(
    ctx.setTitle,
    '结果',
    number,
    detectImageExt(url ?? null, bytes ?? null),
  );
  const path = await saveImage({
    rootPath: ctx.saveRootPath,
    ...(bytes ? { imageData: bytes } : { imageUrl: url }),
    route: ROUTE,
    storeName: ctx.storeName,
    uniqueGroupPrefix: ctx.groupPrefix,
    pageIndex: number,
    pageLabel: '结果',
    fileName,
    metadata: ctx.pngMetadata,
    onTarget,
  });
  const savedName = path.split(/[\\/]/).pop() || fileName;
  try {
    replaceResult(
      index,
      await getDisplayUrl({
        rootPath: ctx.saveRootPath,
        tab: 'gallery',
        category: GALLERY_DIR,
        fileName: savedName,
      }),
    );
  } catch (e) {
    console.warn('[AllPowerDrawing] 显示地址获取失败:', e);
  }
  return path;
}

async function materialize(task: RunningTask): Promise<void> {
  const id = task.id;
  const key = String(id);
  if (processed.has(key)) return;
  processed.add(key);
  const ctx = get().context;
  if (!ctx) return;
  console.log(TAG + key);
  const items = taskResultItems(task.resultData);
  const alreadySaved = isSaved(task);
  const saved: string[] = [];
  let waiting = false;
  const awaitGrant = (p: PendingAuthSave) => {
    waiting = true;
    set({ pendingAuth: [...get().pendingAuth, p] });
  };
  // Numbers are taken when the task is reported, so results count in the order their tasks finished
  // even while an earlier one is still downloading.
  const first = get().counter + 1;
  set({ counter: get().counter + items.length });
  const toSave: Array<{ index: number; number: number; bytes?: Uint8Array; url?: string }> = [];
  for (const [k, item] of items.entries()) {
    const number = first + k;
    let shown: string;
    let bytes: Uint8Array | undefined;
    let url: string | undefined;
    if (item.kind === 'base64') {
      shown = item.value;
      try {
        bytes = decode(item.value);
      } catch {
        url = item.value;
      }
    } else {
      url = item.value;
      try {
        const d = await downloadImageWithDisplayUrl(item.value);
        shown = d.displayUrl;
        bytes = d.imageData;
      } catch (e) {
        console.warn('[AllPowerDrawing] 结果图预下载失败，改用本地占位:', e);
        showToast('warning', '结果图下载失败，暂无法预览/保存（已保留任务记录）');
        shown = PLACEHOLDER_PNG;
      }
    }
    const index = get().results.length;
    set({ results: [...get().results, shown] });
    // A result the runtime (or an earlier page life) already saved is shown, never written again.
    if (alreadySaved) continue;
    if (!ctx.saveRootPath) {
      if (isDesktopShell())
        showToast('warning', '已生成，但未选择店铺目录，未自动保存到图库（请先在 Projects 页选/创建项目）');
      else awaitGrant({ taskId: id, index, number, bytes: bytes ? Array.from(bytes) : undefined, url });
      continue;
    }
    toSave.push({ index, number, bytes, url });
  }
  if (toSave.length > 0) {
    // Through the ledger's gate: the one save of this task, whoever else asks for it at the same time.
    await saveTaskOnce(id, async (save) => {
      const paths: string[] = [];
      for (const p of toSave) {
        try {
          const path = await saveResult(ctx, p.index, p.number, p.bytes, p.url, save.noteTarget);
          if (path) paths.push(path);
        } catch (e) {
          const message = e instanceof Error ? e.message : String(e);
          console.warn(
            '[AllPowerDrawing] 任务 ' + key + ' 第 ' + p.number + ' 张自动保存失败（已显示，未落盘）:',
            e,
          );
          if (isFolderHandleError(message) && !isDesktopShell()) {
            awaitGrant({
              taskId: id,
              index: p.index,
              number: p.number,
              bytes: p.bytes ? Array.from(p.bytes) : undefined,
              url: p.url,
            });
          } else {
            showToast('error', '已生成，但自动保存失败：' + message);
          }
        }
      }
      saved.push(...paths);
      return paths;
    });
  }
  // A result waiting for the folder grant is the page's to save: the runtime must not save a copy of it.
  if (waiting) markTaskSaved(id, saved);
  release(id);
  markHandled(id);
}

function check(): void {
  const ctx = get().context;
  if (!ctx) return;
  for (const id of ctx.taskIds) {
    if (ctx.handledTaskIds.some((h) => String(h) === String(id))) continue;
    const task = findTask(id);
    if (!task) continue;
    if (task.status === 'success') void materialize(task);
    else if (task.status === 'failed' || task.status === 'cancelled') {
      release(id);
      markHandled(id);
    }
  }
}

/** Follows every unhandled task of the run (adding a running task the store lost, holding its save). */
export function watchRun(): void {
  const ctx = get().context;
  if (!ctx) return;
  const store = useStore.getState();
  for (const id of ctx.taskIds) {
    const key = String(id);
    if (ctx.handledTaskIds.some((h) => String(h) === key)) continue;
    runClaims.claim(id);
    if (!findTask(id)) {
      store.addRunningTask({
        id: typeof id === 'number' ? id : Number(id),
        taskNo: 'DRAW-' + key,
        taskType: TASK_TYPE,
        prompt: ctx.pngMetadata.prompt.slice(0, 100),
        status: 'queued',
        submittedAt: Date.now(),
      });
    }
  }
  if (!watching) {
    const unsubscribe = useStore.subscribe((s, prev) => {
      if (s.runningTasks !== prev.runningTasks) check();
    });
    const onCancel = (e: Event) => {
      const id = (e as CustomEvent<{ taskId: number | string }>).detail?.taskId;
      const c = get().context;
      if (id !== undefined && c?.taskIds.some((t) => String(t) === String(id))) {
        release(id);
        markHandled(id);
        set({ generating: false });
      }
    };
    window.addEventListener(TASK_CANCELLED_EVENT, onCancel);
    watching = () => {
      unsubscribe();
      window.removeEventListener(TASK_CANCELLED_EVENT, onCancel);
    };
  }
  check();
}

/** A new run: the context stored, the counter reset; generating ends at once when no task was accepted. */
export function startRun(ctx: AllPowerGenerationContext): void {
  set({ context: ctx, counter: 0, results: [], generating: ctx.taskIds.length > 0, error: '' });
  if (ctx.taskIds.length > 0) watchRun();
}

export const setRunState = (patch: Partial<RunState>) => set(patch);

/** Forgets the run (the refresh icon); tasks still running keep their holds released. */
export function resetRun(): void {
  runClaims.releaseAll();
  set({ ...EMPTY });
  sessionStore.remove(RUN_KEY);
}

/** Test hook: a fresh page life. */
export function resetRunForTests(): void {
  watching?.();
  watching = null;
  processed.clear();
  runClaims.releaseAll();
  useAllPowerRun.setState({ ...EMPTY });
}

export { GALLERY_DIR };
