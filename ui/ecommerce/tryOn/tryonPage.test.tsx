// The try-on page and its folder batch against the stand-in and a shop folder on disk: pictures submitted
// one after another, saved with their settings, tagged unsaved without a shop, the balance refusal, and a
// batch whose store is made again mid-run (as a reload does).
import { act, useRef } from 'react';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { pollRunningTasks, resetTaskPollerState } from '@core/tasks/taskPoller';
import { UNSAVED_TEXT, createSaveOnce, useTaskListSync } from '@kit/taskList';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { chunksOf } from '@test/pngFixtures';
import { click, render, type Rendered } from '@test/render';
import { keepSignedIn, pointClientAt, startSignedIn } from '@test/taskHarness';
import { solidPng } from '../../e2e/support/png';
import EcommerceModelTryon from './EcommerceModelTryon';
import { runFolderBatch, settleBatchTasks, type ScannedProduct } from './folderBatch';
import { saveTryonResult, submitTryonPicture, useAdoptedTaskIds, type TryonStoreApi } from './tryonFlow';
import { MODELS_KEY, PRODUCTS_KEY } from './tryonPlan';
import { TRYON_STATE_KEY, createTryonStore, useTryonStore, type TryonTask } from './tryonState';

vi.mock('@core/image/imageExif', async (load) => {
  const real: any = await load();
  return {
    ...real,
    normalizeReferenceImageWithExif: async (file: Blob) => ({ dataUrl: await real.blobToDataUrl(file) }),
  };
});

let service: Awaited<ReturnType<typeof startSignedIn>>;
let host: FakeHost;
let view: Rendered | null = null;
let toasts: Array<{ type: string; content: string }> = [];
let shopRoot: string;

const dataUrl = (n: number) =>
  'data:image/png;base64,' + solidPng(8, 8, [n * 20, 100, 50]).toString('base64');
const image = (role: 'product' | 'model', n: number) => ({
  id: role + n,
  url: dataUrl(n),
  name: role + n + '.png',
  role,
});

keepSignedIn();
beforeAll(async () => {
  service = await startSignedIn();
  host = installFakeHost();
});
afterAll(async () => {
  host.dispose();
  await service.close();
});
beforeEach(async () => {
  ({ toasts } = await pointClientAt(service));
  resetTaskPollerState();
  await useStore.getState().fullSystemInit();
  shopRoot = join(host.dir, 'shop-' + Date.now());
  useStore.setState({ runningTasks: [], currentProject: { id: 3, name: '换装店', rootPath: shopRoot } });
  useTryonStore.getState().clearTryonState();
  service.state.taskBehaviour.durationMs = 600000;
  service.state.drawings.length = 0;
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  service.switches.reset();
  await fetch(service.url + '/__stand-in/task-failures', { method: 'DELETE' });
  await act(async () => new Promise((r) => setTimeout(r, 50)));
});

const text = () => document.body.textContent ?? '';
const toasted = () => toasts.map((t) => t.content);
async function until(check: () => void, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      check();
      return;
    } catch (e) {
      if (Date.now() > end) throw e;
    }
    await act(async () => new Promise((r) => setTimeout(r, 20)));
  }
}
const button = (label: string) =>
  [...document.querySelectorAll('button')].find((b) =>
    (b.textContent ?? '').replace(/\s/g, '').startsWith(label),
  );
async function finishAll() {
  for (const d of service.state.drawings) service.state.tasks.get(d.taskId)?.finishNow();
  await act(() => pollRunningTasks());
}
const gallery = () => {
  try {
    return readdirSync(join(shopRoot, '功能图', '模特与展示')).filter((n) => n.endsWith('.png'));
  } catch {
    return [];
  }
};
/** The iTXt text fields of a saved PNG. */
function pngText(path: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const c of chunksOf(readFileSync(path))) {
    if (c.type !== 'iTXt') continue;
    const data = Buffer.from(c.data);
    const k = data.indexOf(0);
    let p = k + 3;
    p = data.indexOf(0, p) + 1;
    p = data.indexOf(0, p) + 1;
    out[data.subarray(0, k).toString('latin1')] = data.subarray(p).toString('utf8');
  }
  return out;
}

async function showPage(products: number, models: number) {
  sessionStorage.setItem(
    PRODUCTS_KEY,
    JSON.stringify(Array.from({ length: products }, (_, i) => image('product', i + 1))),
  );
  sessionStorage.setItem(
    MODELS_KEY,
    JSON.stringify(Array.from({ length: models }, (_, i) => image('model', i + 5))),
  );
  view = await render(
    <MemoryRouter>
      <AntApp>
        <EcommerceModelTryon />
      </AntApp>
    </MemoryRouter>,
  );
}

describe('try-on page', { timeout: 120000 }, () => {
  it('submits two models × three scenes one after another, model-major, and saves each with its settings', async () => {
    useTryonStore.getState().setTryonState({ reuseScene: false, sceneCount: 3, productType: 'clothing' });
    service.switches.set({ path: '/tasks/drawing', method: 'POST', delayMs: 150 });
    await showPage(1, 2);
    await click(button('生成展示图（6张'));
    await until(() => expect(toasted()).toContain('已提交 6 个绘图任务，结果到达后自动显示'), 60000);
    const posts = service.state.requests.filter((r: any) => r.path === '/tasks/drawing');
    expect(posts).toHaveLength(6);
    // Each submission went out after the previous reply.
    for (let i = 1; i < 6; i++) expect(posts[i].at - posts[i - 1].at).toBeGreaterThanOrEqual(140);
    const drawings = service.state.drawings;
    expect(drawings.map((d: any) => d.taskType)).toEqual(Array(6).fill('model_tryon'));
    expect(drawings[0].references.map((r: any) => r.type)).toEqual(['product', 'style']);
    expect(drawings[0].imageUrl).toBeNull();
    expect(drawings[0].extra).toMatchObject({ quality: 'high', aspect_ratio: '3:4', resolution: '1K' });
    expect(drawings[3].prompt).toContain('图2（模特图2）');
    expect(drawings[4].prompt).toContain('默认创意情景：第 2/3 个，通勤路上情景');
    expect(useTryonStore.getState().tasks.map((t) => t.title)).toEqual([
      '模特图1 · 情景 1',
      '模特图1 · 情景 2',
      '模特图1 · 情景 3',
      '模特图2 · 情景 1',
      '模特图2 · 情景 2',
      '模特图2 · 情景 3',
    ]);
    expect(useStore.getState().runningTasks.filter((t) => String(t.taskNo).startsWith('TRY-'))).toHaveLength(
      6,
    );
    await finishAll();
    await until(() => expect(gallery()).toHaveLength(6));
    await until(() =>
      expect(useTryonStore.getState().tasks.every((t) => t.status === 'success' && t.savedPath)).toBe(true),
    );
    const fifth = useTryonStore.getState().tasks[4];
    const meta = pngText(fifth.savedPath!);
    expect(meta).toMatchObject({
      taskType: 'model_tryon',
      model_index: '1',
      scene_index: '1',
      scene_count: '3',
      scene_variant_label: '通勤路上情景',
      display_mode: 'clothing',
      display_mode_label: '服装穿搭',
      pairing_mode: 'standard',
      tryon_mode_label: '复用模特',
      aspect_ratio: '3:4',
    });
    expect(meta.size).toMatch(/^\d+x\d+$/);
  });

  it('tags results "未保存" without a shop, and opens the balance dialog on a refusal', async () => {
    useStore.setState({ currentProject: null });
    await fetch(service.url + '/__stand-in/task-failures', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        rules: [
          {
            taskType: 'model_tryon',
            after: 1,
            times: 5,
            stage: 'submit',
            status: 400,
            errorMessage: '积分不足，请充值后再试',
          },
        ],
      }),
    });
    useTryonStore
      .getState()
      .setTryonState({ modelSource: 'none', mode: 'feature_generation', reuseScene: false, sceneCount: 2 });
    await showPage(1, 0);
    await click(button('生成展示图（2张'));
    await until(() => expect(text()).toContain('请前往「账户充值」补充额度后重试'));
    const [ok, refused] = useTryonStore.getState().tasks;
    expect(refused).toMatchObject({ status: 'failed' });
    expect(refused.error).toContain('积分不足');
    expect(service.state.drawings[0].references.map((r: any) => r.type)).toEqual(['product']);
    await finishAll();
    await until(() => expect(useTryonStore.getState().tasks[0].status).toBe('success'));
    expect(useTryonStore.getState().tasks[0]).toMatchObject({ id: ok.id, error: UNSAVED_TEXT });
    expect(useTryonStore.getState().tasks[0].savedPath).toBeUndefined();
    await until(() => expect(text()).toContain('未保存'));
  });

  it('paired mode with three products and two models shows the count message and submits nothing', async () => {
    useTryonStore.getState().setTryonState({ pairingMode: 'paired' });
    await showPage(3, 2);
    expect(text()).toContain('配对模式要求商品图与模特图数量相等（当前商品 3 张 / 模特 2 张）');
    expect(button('生成展示图')?.disabled).toBe(true);
    expect(service.state.drawings).toHaveLength(0);
  });
});

/** Waits for a store's bound tasks and saves them, as the page does. */
function Saver({ store }: { store: TryonStoreApi }) {
  const tasks = store((s) => s.tasks);
  const saveOnce = useRef(createSaveOnce());
  useAdoptedTaskIds(store);
  useTaskListSync({
    tasks,
    idOf: (t) => t.id,
    taskNo: (id) => 'TRY-' + id,
    taskType: 'model_tryon',
    onSuccess: (task, running) =>
      saveOnce.current(task.id + ':' + running.id, () =>
        saveTryonResult(store, task, running, {
          rootPath: shopRoot,
          storeName: '换装店',
          drawingModel: 'm',
          state: store.getState(),
          size: { width: 768, height: 1024 },
          productUrls: [],
          warn: () => undefined,
        }),
      ),
    onFail: () => undefined,
  });
  return null;
}
describe('a folder batch across a store made again', { timeout: 120000 }, () => {
  it('keeps the submitted tasks (each saved once) and fails the unsubmitted ones, storing no picture data', async () => {
    const store = createTryonStore();
    const items: ScannedProduct[] = Array.from({ length: 8 }, (_, i) => ({
      name: '商品' + (i + 1) + '.png',
      url: '',
      size: 100,
      file: new File([new Uint8Array(solidPng(8, 8, [i * 30, 0, 0]))], '商品' + (i + 1) + '.png', {
        type: 'image/png',
      }),
    }));
    const base = {
      modelImage: { id: 'model-ai', url: '', name: 'AI 自动生成', role: 'model' as const },
      mode: 'feature_generation',
      modelIndex: 0,
      sceneIndex: 0,
      sceneCount: 1,
      sceneVariantLabel: '晨起家居情景',
      batch: true,
      batchEnabled: true,
    };
    const queued: TryonTask[] = items.map((item, k) => ({
      ...base,
      id: 'b' + k,
      title: item.name,
      status: 'queued',
      prompt: 'p' + k,
      productIndex: k,
      productName: item.name,
    }));
    store.getState().setTryonTasks(queued);
    let again: TryonStoreApi | null = null;
    const run = runFolderBatch({
      items,
      buildPrompt: (_i, k) => queued[k].prompt,
      productOf: (item) => ({ url: dataUrl(items.indexOf(item)) }),
      includeModelPixels: false,
      submitOne: async (_item, prompt, assets, k) => {
        const answer = await submitTryonPicture(store, queued[k], prompt, assets, {
          modelId: '1001',
          aspectRatio: '3:4',
          resolution: '1K',
        });
        // The page reloads after the third submission: the store is made again from local storage.
        if (k === 2) {
          again = createTryonStore();
          run.cancel();
        }
        return answer;
      },
    });
    const result = await run.promise;
    expect(result).toMatchObject({ ok: 3, cancelled: true });
    const reloaded = again as unknown as TryonStoreApi;
    expect(reloaded.getState().tasks.map((t) => [t.status, t.error ?? ''])).toEqual([
      ['running', ''],
      ['running', ''],
      ['running', ''],
      ...Array(5).fill(['failed', '提交未完成（页面已重载），请重生成']),
    ]);
    expect(localStorage.getItem(TRYON_STATE_KEY)).not.toContain('data:');
    // The old run's own settling never reaches the reloaded page's store.
    expect(
      settleBatchTasks(store.getState().tasks, result)
        .slice(3)
        .every((t) => t.error === '已取消，未提交'),
    ).toBe(true);

    view = await render(<Saver store={reloaded} />);
    await finishAll();
    await until(() => expect(gallery()).toHaveLength(3));
    await act(() => pollRunningTasks());
    await act(async () => new Promise((r) => setTimeout(r, 200)));
    expect(gallery()).toHaveLength(3);
    const saved = reloaded.getState().tasks.slice(0, 3);
    expect(saved.every((t) => t.status === 'success' && t.savedPath)).toBe(true);
    expect(pngText(saved[1].savedPath!)).toMatchObject({
      product_images: '商品2.png',
      product_name: '商品2.png',
    });
    expect(service.state.drawings.map((d: any) => d.references.length)).toEqual([1, 1, 1]);
  });
});

describe('a lost reply', { timeout: 120000 }, () => {
  it('keeps the card waiting on its placeholder, adopts the service task and saves its result', async () => {
    await fetch(service.url + '/__stand-in/task-failures', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ rules: [{ taskType: 'model_tryon', stage: 'reply', times: 1 }] }),
    });
    const store = createTryonStore();
    const card: TryonTask = {
      id: 'c1',
      title: '模特图1 · 情景 1',
      modelImage: { id: 'model-ai', url: '', name: 'AI 自动生成', role: 'model' },
      mode: 'image_to_image',
      status: 'queued',
      prompt: 'lost reply',
      modelIndex: 0,
      productIndex: -1,
      sceneIndex: 0,
      sceneCount: 1,
      sceneVariantLabel: '晨起家居情景',
    };
    store.getState().setTryonTasks([card]);
    view = await render(<Saver store={store} />);
    const answer = await submitTryonPicture(
      store,
      card,
      card.prompt,
      [{ url: dataUrl(3), type: 'product' }],
      {
        modelId: '1001',
        aspectRatio: '3:4',
        resolution: '1K',
      },
    );
    expect(String(answer.taskId)).toMatch(/^pending-/);
    expect(store.getState().tasks[0]).toMatchObject({ status: 'running', taskId: answer.taskId });
    for (let i = 0; i < 100 && typeof store.getState().tasks[0].taskId !== 'number'; i++) {
      await act(() => pollRunningTasks());
      await act(async () => new Promise((r) => setTimeout(r, 100)));
    }
    expect(store.getState().tasks[0].taskId).toBe(service.state.drawings[0].taskId);
    await finishAll();
    await until(() => expect(store.getState().tasks[0]).toMatchObject({ status: 'success' }));
    expect(store.getState().tasks[0].savedPath).toBeTruthy();
    expect(gallery()).toHaveLength(1);
  });
});
