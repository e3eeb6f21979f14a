// The inspiration page's generation, saving and set files against the stand-in over HTTP, with a shop
// folder on disk behind the fake host: what is submitted, what the folder and the set file hold, and a
// twenty-page run reloaded at eight of twenty.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type FakeHost } from '@test/fakeHost';
import type { StandIn } from '@test/standIn';
import { requestsTo, waitFor, type Toast } from '@test/taskHarness';
import { loadRunningTasks, useStore } from '@core/session/store';
import { clearPagePersistence } from '@core/shop/usePageMemory';
import { pollRunningTasks } from '@core/tasks/taskPoller';
import { readPngMetadata } from '@media/fileSystem';
import { DEFAULT_PRODUCT_FIDELITY, buildTextFidelityNegatives } from '@kit/controls/productFidelity';
import { DETAIL_STRUCTURE_PRESETS } from '../sets/detailStructurePresets';
import { loadSetFromManifest } from '../sets/kit/setHistory';
import { createSetEngine, type SetRunRequest } from '../sets/setEngine';
import { planSetLayouts } from '../sets/setLayoutPlan';
import { finishPosition, registerInpaintAt, setEngineRig, setFolderReaders } from '../sets/engineRig';
import {
  GALLERY_DIR,
  INSPIRATION_PROFILE,
  inspirationHeader,
  inspirationMetadata,
  inspirationSubmission,
  type InspirationSettings,
} from './inspirationEngine';

let service: StandIn;
let host: FakeHost;
let root: string;
let toasts: Toast[];
const engines = setEngineRig({ beforeAll, afterAll, beforeEach, afterEach }, 'shop', (rig) => {
  ({ service, host, root, toasts } = rig);
});

const fast = { timeoutMs: 300000, intervalMs: 100, preferWebSocket: false };
const engine = () => {
  const e = createSetEngine({
    ...INSPIRATION_PROFILE,
    persist: undefined,
    pollOptions: fast,
    regeneratePollOptions: fast,
  });
  engines.push(e);
  return e;
};
const classic = DETAIL_STRUCTURE_PRESETS.classic;
const PRODUCT =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const settings = (over: Partial<InspirationSettings> = {}): InspirationSettings => ({
  drawModel: 'nano-banana-2',
  aspectRatio: '3:4',
  resolution: '1k',
  platform: '淘宝',
  fontStrategy: 'modern-business',
  outputLanguage: 'zh-CN',
  preset: classic,
  styleMode: 'reference',
  productImages: [PRODUCT],
  styleImages: [],
  storeName: '小店',
  enabled: [],
  negativePrompt: buildTextFidelityNegatives(),
  ...over,
});
function run(keys: string[], s = settings()): SetRunRequest {
  const label = (k: string) => classic.items.find((i) => i.key === k)!.uiLabel;
  return {
    rootPath: root,
    storeName: '小店',
    positions: keys.map((k) => ({ positionId: k, positionLabel: label(k) })),
    titleParts: {
      feature: '灵感',
      storeName: '小店',
      platformOrMode: '淘宝',
      setName: '杯',
      structureLabel: '经典版',
    },
    header: inspirationHeader({ ...s, enabled: keys }),
    submission: (p, ctx) => {
      p.layout = planSetLayouts(keys, 'classic', ctx.groupId).get(p.positionId);
      return inspirationSubmission(s, p.positionId, p.positionLabel, `画 ${p.positionId}`);
    },
    metadata: (p, ctx) =>
      inspirationMetadata(s, { ...ctx, positionId: p.positionId, positionLabel: p.positionLabel }),
  };
}
const behave = (id: string, b: Record<string, unknown>) => service.state.positionBehaviour.set(id, b);
const { folder, manifestOf, pngs, allImages, settledManifest } = setFolderReaders(
  () => root,
  '功能图',
  '详情页-灵感',
);
/** Ends the held drawing of a direction now. */
const finish = (positionId: string) => finishPosition(service, positionId);

describe('an inspiration run', () => {
  it('submits plain drawings with size, images and extra, stamped detail_page_inspiration, none saved by the poller', async () => {
    const e = engine();
    await e.generate(run(['hero', 'effect1']));
    const bodies = requestsTo(service, '/tasks/drawing').map((r: any) => r.body);
    expect(bodies).toHaveLength(2);
    const hero = bodies.find((b: any) => b.position_id === 'hero' || b.extra?.position_id === 'hero');
    const flat = { ...hero, ...(hero.extra ?? {}) };
    // Plain drawings: the drawing endpoint, not a set task type of their own.
    expect(flat).toMatchObject({
      prompt: '画 hero',
      aspect_ratio: '3:4',
      negative_prompt: buildTextFidelityNegatives(),
      position_id: 'hero',
      position_label: '首屏海报',
      structure_preset: 'classic',
    });
    expect(typeof flat.image_url).toBe('string');
    const { groupId, tasks } = e.board.get();
    expect(tasks.map((t) => t.status)).toEqual(['success', 'success']);
    const m = manifestOf(groupId!);
    expect(m).toMatchObject({
      taskType: 'detail_page_inspiration',
      structurePresetId: 'classic',
      platform: '淘宝',
    });
    expect(m.creativeControls).toBeUndefined();
    expect(m.images.map((s: any) => [s.positionId, s.status, !!s.layout])).toEqual([
      ['hero', 'success', true],
      ['effect1', 'success', true],
    ]);
    const meta = readPngMetadata(readFileSync(join(folder(), m.images[0].fileName)));
    expect(meta).toMatchObject({
      taskType: 'detail_page_inspiration',
      position_id: 'hero',
      group_id: groupId,
    });
    for (let i = 0; i < 3; i++) await pollRunningTasks();
    expect(allImages()).toHaveLength(2);
  });

  it('saves a result whose download fails from its Base64 data, and fails one without it', async () => {
    behave('hero', { brokenUrl: true, base64: true });
    behave('core', { brokenUrl: true });
    const e = engine();
    await e.generate(run(['hero', 'core']));
    const [hero, core] = e.board.get().tasks;
    expect(hero.status).toBe('success');
    expect(hero.versions[0].localPath).toMatch(/详情页-灵感\/.+\.png$/);
    expect(core).toMatchObject({ status: 'failed', error: '图片下载失败，绘图结果代理不可达' });
    expect(manifestOf(e.board.get().groupId!).images[1]).toMatchObject({
      status: 'failed',
      error: '图片下载失败，绘图结果代理不可达',
    });
  });
});

describe('after an inspiration run', () => {
  it('refuses an inpainted picture saved into another folder, naming both folders', async () => {
    const e = engine();
    await e.generate(run(['hero']));
    await registerInpaintAt(e, { host, root }, 'hero', 'gallery/jubu-xiufu/x.png');
    expect(toasts.map((t) => t.content)).toContain(
      '局部重绘图片已保存到 gallery/jubu-xiufu，与当前套图目录 gallery/xiangqingye-linggan 不一致，未登记到套图（避免产生散图）',
    );
    expect(manifestOf(e.board.get().groupId!).images[0].fileName).not.toBe('x.png');
  });

  it('registers an inpainted picture of a set without its id into the set whose slot holds the source file', async () => {
    const a = engine();
    await a.generate(run(['hero']));
    const first = a.board.get();
    const b = engine();
    await b.generate(run(['hero']));
    const other = b.board.get().groupId!;
    // A new document showing the first set without its id: the source file names the set.
    const c = engine();
    c.board.set({ tasks: first.tasks, groupId: null });
    const source = first.tasks[0].versions[0].localPath!;
    await registerInpaintAt(c, { host, root }, 'hero', `gallery/${GALLERY_DIR}/repainted.png`, source);
    expect(manifestOf(first.groupId!).images[0].fileName).toBe('repainted.png');
    expect(manifestOf(other).images[0].fileName).not.toBe('repainted.png');
  });

  it('"保存到作品库" of saved pictures writes the set file and no second copy, however often', async () => {
    const e = engine();
    await e.generate(run(['hero', 'core']));
    const files = pngs().sort();
    e.board.set({ groupId: null });
    const save = () =>
      e.saveToWorks({
        rootPath: root,
        storeName: '小店',
        titleParts: { feature: '灵感', setName: '杯' },
        header: inspirationHeader(settings()),
        metadata: (t, ctx) =>
          inspirationMetadata(settings(), {
            ...ctx,
            positionId: t.positionId,
            positionLabel: t.positionLabel,
          }),
      });
    await save();
    const groupId = e.board.get().groupId!;
    await save();
    expect(pngs().sort()).toEqual(files);
    expect(
      manifestOf(groupId)
        .images.map((s: any) => s.fileName)
        .sort(),
    ).toEqual(files);
    expect(toasts.filter((t) => t.content === '已保存 2 张到作品库')).toHaveLength(2);
  });
});

describe('twenty pages', () => {
  const keys = classic.items.map((i) => i.key);

  it('rise one by one to twenty; a reload at eight loses none and the rest arrive into the same set file once', async () => {
    for (const k of keys) behave(k, { hold: true });
    const a = engine();
    const counts: number[] = [];
    a.board.subscribe(() => counts.push(a.board.get().tasks.filter((t) => t.status === 'success').length));
    const running = a.generate(run(keys));
    await waitFor(() => a.board.get().tasks.length === 20 && !a.board.get().generating, 10000);
    for (const k of keys.slice(0, 8)) {
      finish(k);
      await waitFor(() => a.board.get().tasks.find((t) => t.positionId === k)?.status === 'success', 30000);
    }
    expect([...new Set(counts)].filter((n) => n > 0)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    const groupId = a.board.get().groupId!;

    // The reload: this document's engine goes, the page state is cleared, the store is read again.
    a.dispose();
    void running;
    clearPagePersistence();
    useStore.setState({ runningTasks: loadRunningTasks() });
    const b = engine();
    b.resumeOpenSets();
    expect(b.board.get().tasks).toEqual([]);
    const loaded = await loadSetFromManifest(root, GALLERY_DIR, groupId, () => undefined);
    expect(loaded.tasks.filter((t) => t.status === 'success')).toHaveLength(8);
    expect(loaded.tasks.filter((t) => t.status === 'queued')).toHaveLength(12);
    b.board.set({ tasks: loaded.tasks, groupId });
    b.resume(b.board.get().tasks, root);
    for (const k of keys.slice(8)) finish(k);
    await waitFor(() => b.board.get().tasks.every((t) => t.status === 'success'), 15000);
    for (let i = 0; i < 3; i++) await pollRunningTasks();
    // The manifest is written after the board: wait for its last positions.
    const m = await settledManifest(groupId);
    expect(m.images.map((s: any) => s.positionId)).toEqual(keys);
    expect(m.images.every((s: any) => s.status === 'success')).toBe(true);
    expect(new Set(m.images.map((s: any) => s.fileName)).size).toBe(20);
    expect(pngs()).toHaveLength(20);
    expect(allImages()).toHaveLength(20);
  }, 60000);
});

void DEFAULT_PRODUCT_FIDELITY;
