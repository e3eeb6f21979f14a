// The set engine against the stand-in over HTTP, with a shop folder on disk behind the fake host: what the
// manifest, the folder and the board hold after runs, regenerations, inpaint registrations, saves and a
// reload in the middle of a run.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type FakeHost } from '@test/fakeHost';
import type { StandIn } from '@test/standIn';
import { requestsTo, waitFor, type Toast } from '@test/taskHarness';
import { useStore, loadRunningTasks } from '@core/session/store';
import { clearPagePersistence } from '@core/shop/usePageMemory';
import { pollRunningTasks, reconcileOrphanTasks } from '@core/tasks/taskPoller';
import {
  createSetEngine,
  OPEN_SETS_PREFIX,
  type SetEngine,
  type SetEngineProfile,
  type SetPosition,
  type SetRunRequest,
} from './setEngine';
import { finishPosition, registerInpaintAt, setEngineRig, setFolderReaders } from './engineRig';

let service: StandIn;
let host: FakeHost;
let root: string;
let shop: number;
let toasts: Toast[];
const engines = setEngineRig({ beforeAll, afterAll, beforeEach, afterEach }, 'shop', (rig) => {
  ({ service, host, root, shop, toasts } = rig);
});

const PROFILE: SetEngineProfile = {
  pageKey: 'test-set',
  route: '/ecommerce/main-poster',
  galleryDir: 'zhutu-haibao',
  taskType: 'main_poster',
  finalizedEvent: 'test-set-finalized',
  fallbackRoot: '/nowhere',
  groupPrefix: 'insp',
  logTag: '[test]',
  pollOptions: { timeoutMs: 300000, intervalMs: 100, preferWebSocket: false },
  regeneratePollOptions: { timeoutMs: 300000, intervalMs: 100, preferWebSocket: false },
  reconcileIntervalMs: 100,
};
const engine = () => {
  const e = createSetEngine(PROFILE);
  engines.push(e);
  return e;
};

const { folder, manifestOf, pngs, registeredFiles, allImages, settledManifest } = setFolderReaders(
  () => root,
  '功能图',
  '主图海报',
);

const m0Title = (groupId: string) => manifestOf(groupId).title as string;
const positions = (...ids: string[]): SetPosition[] =>
  ids.map((id) => ({ positionId: id, positionLabel: `位置${id}` }));

function run(ids: string[], over: Partial<SetRunRequest> = {}): SetRunRequest {
  return {
    rootPath: root,
    storeName: '小店',
    positions: positions(...ids),
    titleParts: {
      feature: '主图海报',
      storeName: '小店',
      platformOrMode: '通用',
      setName: '杯',
      structureLabel: '电商',
    },
    header: { platform: '通用' },
    submission: (p) => ({
      taskType: 'main_poster',
      prompt: `画 ${p.positionId}`,
      model: 'nano-banana-2',
      extra: { position_id: p.positionId, position_label: p.positionLabel },
    }),
    metadata: (p, ctx) => ({
      prompt: ctx.prompt,
      position_id: p.positionId,
      group_id: ctx.groupId,
      set_title: ctx.title,
    }),
    ...over,
  };
}
const behave = (id: string, b: Record<string, unknown>) => service.state.positionBehaviour.set(id, b);
const polls = (taskId: string) =>
  service.state.requests.filter(
    (r: any) => r.path === `/tasks/${taskId}/poll` || r.path === `/tasks/${taskId}`,
  );

describe('a generation run', () => {
  it('writes every slot at once, fails a refused position without waiting for it, and fills the rest', async () => {
    behave('b', { refuse: true });
    const e = engine();
    await e.generate(run(['a', 'b', 'c']));
    const { groupId, tasks } = e.board.get();
    expect(tasks.map((t) => [t.positionId, t.status, t.error])).toEqual([
      ['a', 'success', undefined],
      ['b', 'failed', '提交失败'],
      ['c', 'success', undefined],
    ]);
    const m = manifestOf(groupId!);
    expect(m.taskType).toBe('main_poster');
    // The header of the run survives every slot update.
    expect(m).toMatchObject({ groupId, platform: '通用', title: '主图海报-小店-通用-杯-电商-001' });
    expect(m.images.map((s: any) => [s.positionId, s.status, s.imageSeq, s.error])).toEqual([
      ['a', 'success', 1, undefined],
      ['b', 'failed', 2, '提交失败'],
      ['c', 'success', 3, undefined],
    ]);
    // Both results finished at about the same moment; both are registered, each with its own file.
    expect(registeredFiles(groupId!)).toEqual(pngs().sort());
    expect(pngs()).toHaveLength(2);
    expect(m.images[0].taskId).toBe(tasks[0].taskId);
    expect(typeof tasks[0].taskId).toBe('string');
    // Three submissions, one refused; only the two accepted tasks are waited for.
    expect(requestsTo(service, '/tasks/drawing')).toHaveLength(3);
    const polled = new Set(
      service.state.requests.flatMap((r: any) => /^\/tasks\/(\d+)(\/poll)?$/.exec(r.path)?.[1] ?? []),
    );
    expect([...polled].sort()).toEqual([tasks[0].taskId, tasks[2].taskId].sort());
    expect(toasts.some((t) => t.content === '已提交 2 个位置，结果到达后自动显示')).toBe(true);
  });

  it('saves the remote address when the download fails, and a Base64 result without keeping a data address', async () => {
    behave('broken', { brokenUrl: true });
    behave('b64', { base64: true });
    const e = engine();
    await e.generate(run(['broken', 'b64']));
    const [broken, b64] = e.board.get().tasks;
    expect(broken.status).toBe('success');
    expect(broken.versions[0].originUrl).toMatch(/\/media\/generated\/missing-/);
    expect(broken.error).toBe('生成成功，但自动保存失败；远程链接可能不可达');
    const m = manifestOf(e.board.get().groupId!);
    expect(m.images[0]).toMatchObject({ status: 'save_failed', error: '图片生成成功，但保存到本地失败' });
    expect(b64.status).toBe('success');
    expect(b64.versions[0].localPath).toMatch(/\.png$/);
    expect(b64.versions[0].url).toBe('');
    expect(JSON.stringify(e.board.get())).not.toContain('data:image');
    expect(m.images[1].status).toBe('success');
  });

  it('lets a superseded run fill its own set while only the newer run changes the list', async () => {
    behave('slow', { durationMs: 1200 });
    const e = engine();
    const first = e.generate(run(['slow']));
    await waitFor(() => e.board.get().tasks.length === 1);
    const firstGroup = e.board.get().groupId!;
    await e.generate(run(['a']));
    const secondGroup = e.board.get().groupId!;
    await first;
    expect(e.board.get().groupId).toBe(secondGroup);
    expect(e.board.get().tasks.map((t) => t.positionId)).toEqual(['a']);
    expect(manifestOf(firstGroup).images[0]).toMatchObject({ positionId: 'slow', status: 'success' });
    expect(manifestOf(firstGroup).images[0].fileName).toMatch(/\.png$/);
  });

  it('leaves every result to the engine: the global poller saves nothing of a set', async () => {
    behave('a', { durationMs: 600 });
    const e = engine();
    const done = e.generate(run(['a', 'b']));
    await waitFor(() => e.board.get().tasks.length === 2);
    for (let i = 0; i < 6; i++) {
      await pollRunningTasks();
      await new Promise((r) => setTimeout(r, 150));
    }
    await done;
    await pollRunningTasks();
    await new Promise((r) => setTimeout(r, 200));
    expect(allImages().map((p) => p.startsWith(folder()))).toEqual([true, true]);
  });

  it('reconciles a submission whose reply was lost instead of calling it failed', async () => {
    behave('lost', { dropReply: true });
    const e = engine();
    const done = e.generate(run(['lost']));
    await waitFor(() => e.board.get().tasks[0]?.status === 'unconfirmed');
    // The poller adopts the service's task for the placeholder.
    await waitFor(async () => {
      await reconcileOrphanTasks();
      return e.board.get().tasks[0]?.status !== 'unconfirmed';
    }, 5000).catch(() => undefined);
    for (let i = 0; i < 20 && e.board.get().tasks[0]?.status === 'unconfirmed'; i++) {
      await reconcileOrphanTasks();
      await new Promise((r) => setTimeout(r, 100));
    }
    await done;
    const [task] = e.board.get().tasks;
    expect(task.status).toBe('success');
    expect(manifestOf(e.board.get().groupId!).images[0]).toMatchObject({
      status: 'success',
      taskId: task.taskId,
    });
    await pollRunningTasks();
    await new Promise((r) => setTimeout(r, 200));
    expect(allImages()).toHaveLength(1);
  });
});

/**
 * A run of `ids` on a new engine, once `done` of its positions have succeeded. The tests hold the positions
 * that must finish after the reload, so that a slow machine cannot report them all in one poll.
 */
async function runUntil(ids: string[], done: number) {
  const a = engine();
  void a.generate(run(ids));
  await waitFor(() => a.board.get().tasks.filter((t) => t.status === 'success').length === done, 30000);
  return { a, groupId: a.board.get().groupId! };
}

/** The document goes: its engine stops, the reload reset clears the pages' state, the store is read again. */
function reload(a: SetEngine) {
  a.dispose();
  clearPagePersistence();
  useStore.setState({ runningTasks: loadRunningTasks() });
}

describe('reload in the middle of a run', () => {
  it('finishes the rest into the same manifest from a new store and engine, none twice', async () => {
    behave('c', { hold: true });
    behave('d', { hold: true });
    const { a, groupId } = await runUntil(['a', 'b', 'c', 'd'], 2);
    reload(a);
    expect(localStorage.getItem(OPEN_SETS_PREFIX + 'test-set')).toContain(groupId);

    const b = engine();
    expect(b.board.get().tasks).toEqual([]);
    b.resumeOpenSets();
    // The page starts empty; its notice names the set that is finished in the background.
    expect(b.background.get()).toEqual([{ groupId, title: m0Title(groupId), total: 2, done: 0 }]);
    finishPosition(service, 'c');
    finishPosition(service, 'd');
    await waitFor(() => {
      try {
        return manifestOf(groupId).images.every((s: any) => s.status === 'success');
      } catch {
        return false;
      }
    }, 30000);
    for (let i = 0; i < 4; i++) await pollRunningTasks();
    await new Promise((r) => setTimeout(r, 300));
    const m = manifestOf(groupId);
    expect(m.images.map((s: any) => s.positionId)).toEqual(['a', 'b', 'c', 'd']);
    expect(new Set(m.images.map((s: any) => s.fileName)).size).toBe(4);
    expect(pngs()).toHaveLength(4);
    expect(allImages()).toHaveLength(4);
    expect(b.board.get().tasks).toEqual([]);
    await waitFor(() => localStorage.getItem(OPEN_SETS_PREFIX + 'test-set') === null);
    expect(b.background.get()).toEqual([]);
  });

  it('leaves a result that finishes while no engine lives to the runtime, which saves it into its slot once', async () => {
    behave('b', { hold: true });
    const { a, groupId } = await runUntil(['a', 'b'], 1);
    const title = m0Title(groupId);
    reload(a);
    finishPosition(service, 'b');
    // No page is mounted: the poller's ticks find b finished and the "set-slot" saver writes it.
    for (let i = 0; i < 60 && manifestOf(groupId).images[1].status !== 'success'; i++) {
      await pollRunningTasks();
      await new Promise((r) => setTimeout(r, 150));
    }
    expect(manifestOf(groupId).images[1]).toMatchObject({
      fileName: `${title}-位置b-002.png`,
      status: 'success',
    });
    expect(manifestOf(groupId)).toMatchObject({ title, platform: '通用', taskType: 'main_poster' });
    // The page comes back later: it finds the set saved and writes nothing more.
    const b = engine();
    b.resumeOpenSets();
    await waitFor(() => localStorage.getItem(OPEN_SETS_PREFIX + 'test-set') === null, 30000);
    for (let i = 0; i < 3; i++) await pollRunningTasks();
    expect(pngs().sort()).toEqual([`${title}-位置a-001.png`, `${title}-位置b-002.png`]);
    expect(allImages()).toHaveLength(2);
  });

  it('registers a picture that reached the disk under its set name before the reload, without saving it again', async () => {
    behave('b', { hold: true });
    const { a, groupId } = await runUntil(['a', 'b'], 1);
    const title = m0Title(groupId);
    // The reload comes after b's picture is written and before the page hears of it.
    reload(a);
    host.write(root, 'gallery/zhutu-haibao', `${title}-位置b-002.png`, new Uint8Array([137, 80, 78, 71]));
    finishPosition(service, 'b');
    const b = engine();
    b.resumeOpenSets();
    await waitFor(() => manifestOf(groupId).images.every((s: any) => s.status === 'success'), 30000);
    expect(manifestOf(groupId).images[1]).toMatchObject({ fileName: `${title}-位置b-002.png` });
    expect(pngs().sort()).toEqual([`${title}-位置a-001.png`, `${title}-位置b-002.png`]);
    expect(manifestOf(groupId)).toMatchObject({ title, platform: '通用', taskType: 'main_poster' });
  });

  // The page after a reload: empty; the set reopened from its file shows what arrived and waits for the
  // rest, with the unfinished set of this browser (resumed at mount) or, without it, from the set file alone.
  it.each([
    ['with the unfinished set of this browser', true],
    ['from the set file alone', false],
  ])('a set loaded after a reload gets its remaining results, %s', async (_case, keepOpen) => {
    for (const id of ['c', 'd', 'e']) behave(id, { hold: true });
    const { a, groupId } = await runUntil(['a', 'b', 'c', 'd', 'e'], 2);
    reload(a);
    if (!keepOpen) localStorage.removeItem(OPEN_SETS_PREFIX + 'test-set');

    const b = engine();
    b.resumeOpenSets();
    expect(b.board.get().tasks).toEqual([]);
    const { loadSetFromManifest } = await import('./kit/setHistory');
    const loaded = await loadSetFromManifest(root, 'zhutu-haibao', groupId, () => undefined);
    expect(loaded.tasks.map((t) => t.status)).toEqual(['success', 'success', 'queued', 'queued', 'queued']);
    for (const id of ['c', 'd', 'e']) finishPosition(service, id);
    b.board.set({ tasks: loaded.tasks, groupId: loaded.groupId });
    b.resume(b.board.get().tasks, root);
    b.resume(b.board.get().tasks, root);
    await waitFor(() => b.board.get().tasks.every((t) => t.status === 'success'), 30000);
    for (let i = 0; i < 3; i++) await pollRunningTasks();
    // The manifest is written after the board: wait for its last positions.
    const m = await settledManifest(groupId);
    expect(m.images.map((s: any) => [s.positionId, s.status])).toEqual(
      ['a', 'b', 'c', 'd', 'e'].map((id) => [id, 'success']),
    );
    expect(new Set(m.images.map((s: any) => s.fileName)).size).toBe(5);
    expect(pngs()).toHaveLength(5);
    expect(allImages()).toHaveLength(5);
    expect(
      b.board.get().tasks.every((t) => t.versions[0]?.localPath?.endsWith(t.versions[0].fileName!)),
    ).toBe(true);
    await waitFor(() => localStorage.getItem(OPEN_SETS_PREFIX + 'test-set') === null);
  });

  it('keeps a position whose slot write was cut short open, and registers it after the reload', async () => {
    behave('b', { hold: true });
    const { a, groupId } = await runUntil(['a', 'b'], 1);
    // The reload aborts the page's host calls: b's picture is written, its manifest update is not.
    host.before = (cmd, args) => {
      const name = String(args.req?.file_name ?? args.file_name ?? '');
      if (name.startsWith('_set_') && (cmd === 'save_file' || cmd === 'read_file')) throw 'Load failed';
    };
    try {
      finishPosition(service, 'b');
      await waitFor(() => pngs().length === 2, 30000);
      await new Promise((r) => setTimeout(r, 300));
    } finally {
      host.before = () => undefined;
    }
    expect(manifestOf(groupId).images.find((s: any) => s.positionId === 'b').status).toBe('queued');
    const open = JSON.parse(localStorage.getItem(OPEN_SETS_PREFIX + 'test-set') ?? '[]');
    expect(open[0].positions.map((p: any) => p.positionId)).toEqual(['b']);
    reload(a);

    engine().resumeOpenSets();
    await waitFor(() => manifestOf(groupId).images.every((s: any) => s.status === 'success'), 30000);
    const saved = manifestOf(groupId).images.map((s: any) => s.fileName);
    expect(saved.slice().sort()).toEqual(pngs().sort());
    await waitFor(() => localStorage.getItem(OPEN_SETS_PREFIX + 'test-set') === null);
  });

  it('registers a file saved just before the reload instead of saving it again', async () => {
    const groupId = 'insp-1-abcdef';
    host.write(root, 'gallery/zhutu-haibao', 'saved.png', new Uint8Array([137, 80, 78, 71]));
    host.write(
      root,
      'gallery/zhutu-haibao',
      `_set_${groupId}.json`,
      JSON.stringify({ groupId, title: 't', images: [{ positionId: 'a', status: 'queued', imageSeq: 1 }] }),
    );
    const open = {
      groupId,
      rootPath: root,
      storeName: '',
      title: 't',
      header: {},
      startedAt: '',
      positions: [
        {
          positionId: 'a',
          positionLabel: 'A',
          taskId: '999999',
          seq: 1,
          prompt: 'p',
          metadata: {},
          savedFile: 'saved.png',
        },
      ],
    };
    localStorage.setItem(OPEN_SETS_PREFIX + 'test-set', JSON.stringify([open]));
    engine().resumeOpenSets();
    await waitFor(() => manifestOf(groupId).images[0].status === 'success');
    expect(manifestOf(groupId).images[0]).toMatchObject({ fileName: 'saved.png', taskId: '999999' });
    expect(pngs()).toEqual(['saved.png']);
    expect(polls('999999')).toEqual([]);
  });
});

describe('after a run', () => {
  it('awaits a restored task once whether its id is text or a number', async () => {
    const e = engine();
    service.state.taskBehaviour.durationMs = 300;
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const [done] = e.board.get().tasks;
    // A second task of the same set still running, restored twice with its id in both forms.
    const { taskId } = await (
      await import('@core/tasks/unifiedSubmit')
    ).submitTask({
      taskType: 'main_poster',
      prompt: 'x',
      extra: { position_id: 'b' },
    });
    const id = String(taskId);
    const queued = { ...done, positionId: 'b', taskId: id, status: 'queued' as const, versions: [] };
    e.board.set({ groupId, tasks: [done, queued] });
    service.state.requests.length = 0;
    e.resume([queued, { ...queued, taskId: Number(id) as unknown as string }]);
    e.resume(e.board.get().tasks);
    await waitFor(() => e.board.get().tasks[1].status !== 'queued' || polls(id).length > 0);
    await new Promise((r) => setTimeout(r, 600));
    const starts = service.state.requests.filter((r: any) => r.path === `/tasks/${id}/poll`);
    // One wait: its polls are one series, never two at the same time.
    const times = starts.map((r: any) => r.at);
    for (let i = 1; i < times.length; i++) expect(times[i] - times[i - 1]).toBeGreaterThanOrEqual(50);
    expect(starts.length).toBeGreaterThan(0);
  });

  it('fails a regeneration whose manifest was deleted', async () => {
    const e = engine();
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const { rmSync } = await import('node:fs');
    rmSync(join(folder(), `_set_${groupId}.json`));
    await e.regenerate({
      rootPath: root,
      positionId: 'a',
      position: positions('a')[0],
      titleParts: {},
      submission: run(['a']).submission,
      metadata: run(['a']).metadata,
    });
    expect(e.board.get().tasks[0]).toMatchObject({
      status: 'failed',
      error: '套图元数据不存在，无法原位重试',
    });
  });

  it('regenerates a position in place: a second version and its slot updated', async () => {
    const e = engine();
    await e.generate(run(['a', 'b']));
    const groupId = e.board.get().groupId!;
    const before = manifestOf(groupId).images[1].fileName;
    await e.regenerate({
      rootPath: root,
      positionId: 'b',
      position: positions('a', 'b')[1],
      titleParts: {},
      submission: run(['b']).submission,
      metadata: run(['b']).metadata,
    });
    const b = e.board.get().tasks[1];
    expect(b.versions).toHaveLength(2);
    expect(b.currentVersion).toBe(1);
    const slot = manifestOf(groupId).images[1];
    expect(slot.fileName).not.toBe(before);
    expect(slot.fileName).toBe(b.versions[1].fileName);
    expect(pngs()).toHaveLength(3);
  });

  it('deletes an inpainted file whose registration fails, and registers one that succeeds', async () => {
    const e = engine();
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const fileName = 'inpainted.png';
    const write = () => host.write(root, 'gallery/zhutu-haibao', fileName, new Uint8Array([137, 80, 78, 71]));
    const savedPath = write();
    // The manifest cannot be written: the write fails in the host.
    host.before = (cmd, args) => {
      if (cmd === 'save_file' && String(args.req?.file_name).startsWith('_set_')) throw '写入失败';
    };
    await e.registerInpaint('a', { savedPath, fileName, saveFolder: 'gallery/zhutu-haibao' }, root);
    host.before = () => undefined;
    expect(existsSync(savedPath)).toBe(false);
    expect(toasts.some((t) => t.content === '局部重绘结果登记到套图失败，已删除未登记的新图，请重试')).toBe(
      true,
    );

    write();
    await e.registerInpaint('a', { savedPath, fileName, saveFolder: 'gallery/zhutu-haibao' }, root);
    expect(manifestOf(groupId).images[0]).toMatchObject({
      fileName,
      status: 'success',
      localPath: savedPath,
    });
    expect(existsSync(savedPath)).toBe(true);
  });

  it('deletes an inpainted file when no set is open', async () => {
    const e = engine();
    const savedPath = host.write(root, 'gallery/zhutu-haibao', 'x.png', new Uint8Array([137, 80]));
    e.board.set({
      groupId: null,
      tasks: [
        {
          positionId: 'a',
          positionLabel: 'A',
          taskId: '',
          status: 'success',
          versions: [],
          currentVersion: 0,
          prompt: '',
        },
      ],
    });
    await e.registerInpaint('a', { savedPath, fileName: 'x.png' }, root);
    expect(existsSync(savedPath)).toBe(false);
  });

  it('"保存到作品库" on a run\'s set counts the saved slots and saves the unsaved ones', async () => {
    behave('broken', { brokenUrl: true });
    const e = engine();
    await e.generate(run(['a', 'broken']));
    const groupId = e.board.get().groupId!;
    // The result address works again now (a proxy that was down).
    const generated = e.board.get().tasks[1].versions[0].originUrl!;
    e.board.update((tasks) =>
      tasks.map((t) =>
        t.positionId === 'broken'
          ? { ...t, versions: [{ ...t.versions[0], originUrl: generated.replace('missing-', '') }] }
          : t,
      ),
    );
    toasts.length = 0;
    await e.saveToWorks({
      rootPath: root,
      storeName: '小店',
      titleParts: {},
      header: { platform: '淘宝' },
      metadata: (t, ctx) => ({ prompt: ctx.prompt, position_id: t.positionId }),
    });
    const m = manifestOf(groupId);
    expect(m.platform).toBe('淘宝');
    expect(m.images.map((s: any) => s.status)).toEqual(['success', 'success']);
    expect(pngs()).toHaveLength(2);
    expect(toasts.map((t) => t.content)).toContain('已保存 2 张到作品库');
  });

  it('removes a slot, and the manifest with its last slot', async () => {
    const e = engine();
    await e.generate(run(['a', 'b']));
    const groupId = e.board.get().groupId!;
    await e.removeSlot(root, groupId, 'a');
    expect(manifestOf(groupId).images.map((s: any) => s.positionId)).toEqual(['b']);
    await e.removeSlot(root, groupId, 'b');
    expect(existsSync(join(folder(), `_set_${groupId}.json`))).toBe(false);
  });
});

describe('the detail-set policies', () => {
  const detail = () => {
    const e = createSetEngine({ ...PROFILE, inpaintPolicy: 'check-folder', saveAgainPolicy: 'resave-all' });
    engines.push(e);
    return e;
  };

  it('refuses an inpainted file saved outside the set folder, and finds the set when none is open', async () => {
    const e = detail();
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const outside = await registerInpaintAt(e, { host, root }, 'a', 'gallery/jubu-xiufu/x.png');
    expect(toasts.map((t) => t.content)).toContain(
      '局部重绘图片已保存到 gallery/jubu-xiufu，与当前套图目录 gallery/zhutu-haibao 不一致，未登记到套图（避免产生散图）',
    );
    expect(existsSync(outside)).toBe(true);

    e.board.set({ groupId: null });
    await registerInpaintAt(e, { host, root }, 'a', 'gallery/zhutu-haibao/y.png');
    expect(manifestOf(groupId).images[0]).toMatchObject({
      fileName: 'y.png',
      status: 'success',
      imageSeq: 1,
    });
  });

  describe('regenerating where no set file names the position', () => {
    const shown = (e: SetEngine, groupId: string | null) =>
      e.board.set({
        groupId,
        title: undefined,
        tasks: ['a', 'b'].map((id) => ({
          positionId: id,
          positionLabel: `位置${id}`,
          taskId: '',
          status: 'success' as const,
          versions: [{ url: 'https://cdn.example/old.png', createdAt: '', prompt: '' }],
          currentVersion: 0,
          prompt: '',
        })),
      });
    const regenerate = (e: SetEngine, rootPath: string | undefined) =>
      e.regenerate({
        rootPath,
        positionId: 'b',
        position: positions('a', 'b')[1],
        titleParts: { feature: '替换', setName: '详情页' },
        header: { promptMode: 'fast_replace', storeName: '小店' },
        submission: run(['b']).submission,
        metadata: run(['b']).metadata,
      });

    it.each([
      ['a shown set of no run (a new group id)', null],
      ['a set listed by the service (its id, no set file here)', 'dt-1700000000000-abcdef'],
    ])('"new-set" saves %s under the shown id and starts its set file', async (_, listed) => {
      const e = createSetEngine({ ...PROFILE, regenerateWithoutSet: 'new-set' });
      engines.push(e);
      shown(e, listed);
      await regenerate(e, root);
      const groupId = e.board.get().groupId!;
      if (listed) expect(groupId).toBe(listed);
      else expect(groupId).toMatch(/^insp-\d+-[0-9a-z]{6}$/);
      const b = e.board.get().tasks[1];
      expect(b).toMatchObject({ status: 'success', currentVersion: 1 });
      const m = manifestOf(groupId);
      expect(m).toMatchObject({ groupId, promptMode: 'fast_replace', storeName: '小店' });
      expect(m.title).toMatch(/-001$/);
      expect(m.images).toEqual([
        expect.objectContaining({ positionId: 'b', fileName: b.versions[1].fileName, imageSeq: 2 }),
      ]);
      expect(pngs()).toEqual([b.versions[1].fileName]);
      expect(e.board.get().title).toBe(m.title);
    });

    it('"new-set" without a shop saves where its runs save; an unsaved result is still shown', async () => {
      const fallback = join(host.dir, `fallback${shop}`);
      const e = createSetEngine({ ...PROFILE, fallbackRoot: fallback, regenerateWithoutSet: 'new-set' });
      engines.push(e);
      shown(e, null);
      await regenerate(e, undefined);
      const saved = e.board.get().tasks[1].versions[1];
      expect(saved.localPath?.startsWith(fallback)).toBe(true);
      expect(
        readdirSync(join(fallback, '功能图', '主图海报')).filter((n) => n.startsWith('_set_')),
      ).toHaveLength(1);

      // A save that cannot happen (a file where the folder should be) leaves the picture on the page.
      const blocked = join(host.dir, `blocked${shop}`);
      host.write(blocked, '', '功能图', new Uint8Array([1]));
      const f = createSetEngine({ ...PROFILE, fallbackRoot: blocked, regenerateWithoutSet: 'new-set' });
      engines.push(f);
      shown(f, null);
      await regenerate(f, undefined);
      const b = f.board.get().tasks[1];
      expect(b).toMatchObject({ status: 'success', currentVersion: 1 });
      expect(b.versions[1].url).toMatch(/^(blob:|https?:)/);
      expect(b.versions[1].localPath).toBeUndefined();
    });

    it('"save-only" saves the picture of a listed set and writes no set file', async () => {
      const e = createSetEngine({ ...PROFILE, regenerateWithoutSet: 'save-only' });
      engines.push(e);
      shown(e, 'dt-1700000000000-abcdef');
      await regenerate(e, root);
      const b = e.board.get().tasks[1];
      expect(b).toMatchObject({ status: 'success', currentVersion: 1 });
      expect(pngs()).toEqual([b.versions[1].fileName]);
      expect(readdirSync(folder()).filter((n) => n.startsWith('_set_'))).toEqual([]);
    });
  });

  it('"保存到作品库" without a set saves every unsaved image again and writes a new manifest', async () => {
    const e = detail();
    await e.generate(run(['a', 'b']));
    const before = pngs().length;
    e.board.set({ groupId: null });
    e.board.update((tasks) =>
      tasks.map((t) => ({
        ...t,
        // Pictures not saved in this folder (a saved one is registered as it is, see the inspiration flows).
        versions: t.versions.map((v) => ({
          ...v,
          url: 'data:image/png;base64,iVBORw0KGgo=',
          localPath: undefined,
        })),
      })),
    );
    await e.saveToWorks({
      rootPath: root,
      titleParts: { setName: '新' },
      header: {},
      metadata: (t) => ({ position_id: t.positionId }),
    });
    const groupId = e.board.get().groupId!;
    expect(manifestOf(groupId).images.map((s: any) => [s.positionId, s.status, s.imageSeq])).toEqual([
      ['a', 'success', 1],
      ['b', 'success', 2],
    ]);
    expect(pngs().length).toBe(before + 2);
    expect(toasts.map((t) => t.content)).toContain('已保存 2 张到作品库');
  });
});

describe('profile options of the detail pages', () => {
  const detail = () => {
    const e = createSetEngine({ ...PROFILE, submitErrorMessage: true, reconcileLimitMs: 2000 });
    engines.push(e);
    return e;
  };
  const follow = (e: SetEngine) => e.board.subscribe(() => e.resume(e.board.get().tasks, root));

  it('submits each position as soon as its own submission is built, and shows a refusal text', async () => {
    behave('c', { refuse: true, detail: '积分不足，请充值后再试' });
    const e = detail();
    const submittedB = () =>
      [...service.state.tasks.values()].some((t: any) => t.params?.position_id === 'b');
    await e.generate(
      run(['a', 'b', 'c'], {
        submission: async (p) => {
          // "a" is built only after "b" went out: a run that built every submission first would hang here.
          if (p.positionId === 'a') await waitFor(submittedB, 30000);
          return {
            taskType: 'main_poster',
            prompt: `画 ${p.positionId}`,
            extra: { position_id: p.positionId, position_label: p.positionLabel },
          };
        },
      }),
    );
    const tasks = e.board.get().tasks;
    expect(tasks.map((t) => t.status)).toEqual(['success', 'success', 'failed']);
    expect(tasks[2].error).toBe('积分不足，请充值后再试');
  });

  it("keeps the set's first creation time when a later write names another", async () => {
    const e = detail();
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const first = manifestOf(groupId).createdAt;
    expect(e.board.get().title).toBe(manifestOf(groupId).title);
    await e.updateManifest(root, groupId, { createdAt: '2000-01-01T00:00:00.000Z', analysisSummary: 'x' });
    expect(manifestOf(groupId)).toMatchObject({ createdAt: first, analysisSummary: 'x', platform: '通用' });
  });

  it('a restored lost receipt whose run is gone is finished once the store knows its task', async () => {
    // The drawing is held until the store knows it: adopted while it runs, as a quick service would be.
    behave('lost', { dropReply: true, hold: true });
    const first = detail();
    const done = first.generate(run(['lost']));
    await waitFor(() => first.board.get().tasks[0]?.status === 'unconfirmed');
    const { tasks, groupId } = first.board.get();
    first.dispose();
    await done;
    const second = detail();
    follow(second);
    second.board.set({ tasks, groupId });
    second.resume(tasks, root);
    for (let i = 0; i < 300 && second.board.get().tasks[0]?.status === 'unconfirmed'; i++) {
      await reconcileOrphanTasks();
      await new Promise((r) => setTimeout(r, 100));
    }
    finishPosition(service, 'lost');
    await waitFor(() => second.board.get().tasks[0]?.status === 'success', 30000);
    // The set file is written after the board shows the picture.
    await waitFor(() => manifestOf(groupId!).images[0]?.status === 'success', 30000);
    expect(manifestOf(groupId!).images[0]).toMatchObject({
      status: 'success',
      taskId: second.board.get().tasks[0].taskId,
    });
    await pollRunningTasks();
    await new Promise((r) => setTimeout(r, 200));
    expect(allImages()).toHaveLength(1);
  });

  it('fails a restored lost receipt that the store does not know, so that it can be retried', async () => {
    const e = detail();
    await e.generate(run(['a']));
    const groupId = e.board.get().groupId!;
    const lost = {
      ...e.board.get().tasks[0],
      status: 'unconfirmed' as const,
      taskId: '',
      tempId: 'temp-gone',
    };
    e.board.set({ tasks: [lost] });
    e.resume([lost], root);
    await waitFor(() => e.board.get().tasks[0]?.status === 'failed');
    expect(e.board.get().tasks[0]).toMatchObject({ error: '提交未成功', tempId: undefined });
    await waitFor(() => manifestOf(groupId).images[0].status === 'failed');
  });
});
