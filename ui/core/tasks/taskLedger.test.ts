import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { KEPT_SETTLED_TASKS, useStore } from '@core/session/store';
import { LEDGER_INDEX_KEY, peekLedgerTasks } from './ledgerStorage';
import {
  claimTaskSave,
  createSaveClaims,
  listPageTasks,
  registerTaskSaver,
  resetTaskLedgerState,
  runtimeSaveAll,
  saveTaskOnce,
  type TaskSaveContext,
} from './taskLedger';
import type { RunningTask } from './runningTask';
import { submitTask } from './unifiedSubmit';
import { keepSignedIn, pointClientAt, startSignedIn, waitFor } from '@test/taskHarness';

/** A saver that writes into a map standing for the shop folder, noting each target first. */
function fakeShop() {
  const files = new Map<string, string>();
  const writes: string[] = [];
  let gate: Promise<void> | null = null;
  const saver = {
    async save(ctx: TaskSaveContext) {
      const paths = ctx.inputs.map(
        (_, i) => `gallery/${ctx.plan.folder}/${ctx.plan.naming?.fileName}-${i}.png`,
      );
      for (const p of paths) ctx.noteTarget(p);
      if (gate) await gate;
      for (const p of paths) {
        writes.push(p);
        files.set(p, JSON.stringify(ctx.plan.metadata));
      }
      return paths;
    },
    async verify(_ctx: TaskSaveContext, targets: string[]) {
      return targets.every((t) => files.has(t)) ? targets : null;
    },
  };
  return {
    files,
    writes,
    saver,
    /** Holds every write until the returned function is called. */
    hold() {
      let open!: () => void;
      gate = new Promise<void>((r) => (open = r));
      return () => {
        gate = null;
        open();
      };
    },
  };
}

const PLAN = {
  kind: 'test-shop',
  page: '/all-power-drawing',
  folder: 'quanneng-huitu',
  naming: { fileName: '春装' },
  metadata: { model: 'm1', size: '1024x1024' },
};

function finished(id: number, extra: Partial<RunningTask> = {}): RunningTask {
  return {
    id,
    taskType: 'all_power_drawing',
    status: 'success',
    submittedAt: Date.now(),
    resultData: { imageUrls: ['http://127.0.0.1/r' + id + '.png'] },
    savePlan: PLAN,
    ...extra,
  };
}

const task = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id);
let shop: ReturnType<typeof fakeShop>;

beforeEach(() => {
  resetTaskLedgerState();
  useStore.getState().clearRunningTasks();
  useStore.setState({ currentProject: { id: 1, name: '店', rootPath: '/shop' } });
  shop = fakeShop();
  registerTaskSaver('test-shop', shop.saver);
});

describe('submissions record their plan', () => {
  let service: Awaited<ReturnType<typeof startSignedIn>>;
  keepSignedIn();
  beforeAll(async () => {
    service = await startSignedIn();
    service.state.taskBehaviour.durationMs = 60000;
  });
  afterAll(() => service.close());

  it('before the request goes out, with the shop root; batch children inherit it with their index', async () => {
    await pointClientAt(service);
    const seen: unknown[] = [];
    const { http } = await import('@core/service/apiClient');
    const hook = http.interceptors.request.use((config) => {
      if (String(config.url).includes('/tasks/')) seen.push(peekLedgerTasks().map((t) => t.savePlan));
      return config;
    });
    const claims = createSaveClaims();
    const single = await submitTask({ taskType: 'drawing', prompt: 'p', savePlan: PLAN, claims });
    expect(seen[0]).toEqual([{ ...PLAN, rootPath: '/shop', owner: 'page' }]);
    const batch = await submitTask({ taskType: 'drawing', prompt: 'p', count: 2, savePlan: PLAN });
    const children = batch.taskIds!.map((id) => useStore.getState().runningTasks.find((t) => t.id === id)!);
    expect(children.map((c) => [c.savePlan?.index, c.savePlan?.owner])).toEqual([
      [0, 'runtime'],
      [1, 'runtime'],
    ]);
    http.interceptors.request.eject(hook);
    expect(listPageTasks('/all-power-drawing').map((t) => t.id)).toEqual([single.taskId, ...batch.taskIds!]);
  });
});

describe('the persisted ledger', () => {
  it('writes one small record per change at any size, the index only on add and remove, no image bytes', () => {
    const s = useStore.getState();
    for (let i = 0; i < 1000; i++) s.addRunningTask({ id: i, status: 'queued', submittedAt: Date.now() });
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    s.updateRunningTask(500, {
      status: 'success',
      resultData: { base64Data: ['A'.repeat(100000)], imageUrls: ['http://x/1.png'] },
    });
    expect(setItem.mock.calls.map((c) => c[0])).toEqual(['amq_task:500']);
    expect(setItem.mock.calls[0][1].length).toBeLessThan(300);
    // The page keeps the bytes in memory.
    expect(task(500)!.resultData!.base64Data![0]).toHaveLength(100000);
    setItem.mockClear();
    s.removeRunningTask(3);
    expect(setItem.mock.calls.map((c) => c[0])).toEqual([LEDGER_INDEX_KEY]);
    expect(localStorage.getItem('amq_task:3')).toBeNull();
    setItem.mockRestore();
  });

  it('keeps a placeholder under its first key when it takes the service id, and prunes old settled tasks', () => {
    const s = useStore.getState();
    s.addRunningTask({ id: 'pending-1', status: 'pending', savePlan: PLAN });
    s.updateRunningTask('pending-1', { id: 41, status: 'queued' });
    expect(JSON.parse(localStorage.getItem('amq_task:pending-1')!)).toMatchObject({ id: 41, savePlan: PLAN });
    // Settled tasks (failed, or saved) beyond the kept number go, oldest first; unsaved results stay.
    s.addRunningTask(finished(1));
    for (let i = 100; i < 100 + KEPT_SETTLED_TASKS + 5; i++) s.addRunningTask({ id: i, status: 'failed' });
    const ids = useStore.getState().runningTasks.map((t) => t.id);
    expect(ids).toContain(41);
    expect(ids).toContain(1);
    expect(ids).not.toContain(104);
    expect(ids).toContain(105);
    expect(peekLedgerTasks().map((t) => t.id)).toEqual(ids);
    expect(localStorage.getItem('amq_task:100')).toBeNull();
  });
});

describe('exactly one save of every finished result', () => {
  it('a result nobody claims is saved once by the runtime, however many ticks and page calls overlap', async () => {
    useStore.getState().addRunningTask(finished(7));
    const open = shop.hold();
    runtimeSaveAll();
    runtimeSaveAll();
    const page = saveTaskOnce(7, async () => ['never']);
    // "saving" is on disk before the write.
    await waitFor(() => peekLedgerTasks()[0]?.saveState === 'saving');
    expect(peekLedgerTasks()[0].saveTargets).toEqual(['gallery/quanneng-huitu/春装-0.png']);
    open();
    expect(await page).toEqual(['gallery/quanneng-huitu/春装-0.png']);
    runtimeSaveAll();
    await Promise.resolve();
    expect(shop.writes).toHaveLength(1);
    expect(shop.files.get(shop.writes[0])).toBe(JSON.stringify(PLAN.metadata));
    expect(peekLedgerTasks()[0]).toMatchObject({ saveState: 'saved', resultData: { saved: true } });
  });

  it('a claimed result waits for its page; the page saves it, or the runtime does once the claim ends', async () => {
    const s = useStore.getState();
    s.addRunningTask(finished(1));
    s.addRunningTask(finished(2));
    const claims = createSaveClaims();
    claims.claim(1);
    claims.claim(2);
    runtimeSaveAll();
    await new Promise((r) => setTimeout(r, 20));
    expect(shop.writes).toEqual([]);
    // The page saves task 1 its own way; task 2 is left when the page unmounts.
    expect(await saveTaskOnce(1, async () => ['gallery/page/own.png'])).toEqual(['gallery/page/own.png']);
    claims.releaseAll();
    await waitFor(() => task(2)?.saveState === 'saved');
    expect(shop.writes).toEqual(['gallery/quanneng-huitu/春装-0.png']);
    // The page comes back: it is told the paths, nothing is written.
    const writer = vi.fn(async () => ['again']);
    expect(await saveTaskOnce(2, writer)).toEqual(['gallery/quanneng-huitu/春装-0.png']);
    expect(await saveTaskOnce(1, writer)).toEqual(['gallery/page/own.png']);
    expect(writer).not.toHaveBeenCalled();
    // Claims are counted: one of two released still holds the save.
    s.addRunningTask(finished(3));
    const a = claimTaskSave(3);
    const b = claimTaskSave(3);
    a();
    a();
    runtimeSaveAll();
    await new Promise((r) => setTimeout(r, 20));
    expect(task(3)?.saveState).toBeUndefined();
    b();
    await waitFor(() => task(3)?.saveState === 'saved');
  });

  it('a failed write leaves the result unsaved for a later try, and gives up after three', async () => {
    registerTaskSaver('test-shop', { save: async () => Promise.reject(new Error('disk full')) });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    useStore.getState().addRunningTask(finished(5));
    for (let i = 1; i <= 3; i++) {
      expect(await saveTaskOnce(5)).toBeNull();
      expect(task(5)!.saveAttempts).toBe(i);
    }
    expect(task(5)!.saveState).toBe('failed');
    registerTaskSaver('test-shop', shop.saver);
    runtimeSaveAll();
    await new Promise((r) => setTimeout(r, 20));
    expect(shop.writes).toEqual([]);
  });

  it.each([
    ['the file was written before the reload', true, 0],
    ['the reload came before the file was written', false, 1],
  ])('a task found "saving" after a reload: %s', async (_, written, writes) => {
    const target = 'gallery/quanneng-huitu/春装-0.png';
    if (written) shop.files.set(target, 'x');
    useStore.getState().addRunningTask(finished(9, { saveState: 'saving', saveTargets: [target] }));
    // The reload: fresh modules read the ledger; claims and running saves of the old page are gone.
    vi.resetModules();
    const fresh = await import('./taskLedger');
    const { useStore: freshStore } = await import('@core/session/store');
    freshStore.setState({ currentProject: { id: 1, name: '店', rootPath: '/shop' } });
    fresh.registerTaskSaver('test-shop', shop.saver);
    expect(freshStore.getState().runningTasks.map((t) => t.saveState)).toEqual(['saving']);
    fresh.runtimeSaveAll();
    await waitFor(() => freshStore.getState().runningTasks[0].saveState === 'saved');
    expect(shop.writes).toHaveLength(writes);
    expect(freshStore.getState().runningTasks[0].resultData!.savedPaths).toEqual([target]);
    // A second reload finds it saved and does nothing.
    vi.resetModules();
    const again = await import('./taskLedger');
    (await import('@core/session/store')).useStore.setState({
      currentProject: { id: 1, name: '店', rootPath: '/shop' },
    });
    again.registerTaskSaver('test-shop', shop.saver);
    again.runtimeSaveAll();
    await new Promise((r) => setTimeout(r, 20));
    expect(shop.writes).toHaveLength(writes);
  });
});
