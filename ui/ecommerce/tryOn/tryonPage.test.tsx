// The try-on page and its folder batch against the stand-in and a shop folder on disk: pictures submitted
// one after another, saved with their settings, tagged unsaved without a shop, the balance refusal, the
// optional analysis (what it is sent, its plan in the prompt box and the drawings), the locked scene count,
// the 1K-only switch, a typed folder path, the person step of a reference model before a batch, and a batch
// whose store is made again mid-run (as a reload does).
import { act, useRef } from 'react';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TWO_MODELS_THREE_SCENES } from '@test/tryonTitles';
import { getModelOptions } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { blobToDataUrl } from '@core/image/imageExif';
import { pollRunningTasks } from '@core/tasks/taskPoller';
import { setPngConverter } from '@core/tasks/unifiedSubmit';
import { UNSAVED_TEXT, createSaveOnce, useTaskListSync } from '@kit/taskList';
import { chunksOf } from '@test/pngFixtures';
import { untilPasses } from '@test/finders';
import { click, openOptions, settle, typeInto } from '@test/render';
import { shopPage } from '@test/shopPage';
import { inApp } from '@test/fixturesApp';
import { solidPng } from '../../e2e/support/png';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../../tests/service/lib/png.mjs';
import { BATCH_RUN_KEY } from './batchRecord';
import { useTryonSession } from './batchSession';
import EcommerceModelTryon from './EcommerceModelTryon';
import { runFolderBatch, settleBatchTasks } from './folderBatch';
import { type ScannedProduct } from './folderScan';
import { saveTryonResult, submitTryonPicture, useAdoptedTaskIds, type TryonStoreApi } from './tryonFlow';
import { MODELS_KEY, PRODUCTS_KEY } from './tryonPlan';
import { TRYON_STATE_KEY, createTryonStore, useTryonStore, type TryonTask } from './tryonState';
import { TRYON_DNA_PROMPT } from './tryonTexts';

vi.mock('@core/image/imageExif', async (load) => {
  const real: any = await load();
  return {
    ...real,
    normalizeReferenceImageWithExif: async (file: Blob) => ({ dataUrl: await real.blobToDataUrl(file) }),
  };
});

let firstTaskId = 0;
let startedAt = 0;

const dataUrl = (n: number) =>
  'data:image/png;base64,' + solidPng(8, 8, [n * 20, 100, 50]).toString('base64');
const image = (role: 'product' | 'model', n: number) => ({
  id: role + n,
  url: dataUrl(n),
  name: role + n + '.png',
  role,
});

// The shared set-up (stand-in, fake host, a fresh shop folder "换装店", toasts), then the page's own state.
const page = shopPage({ id: 3, name: '换装店' }, () => {
  useTryonStore.getState().clearTryonState();
  useTryonSession.getState().reset();
  firstTaskId = page.service.state.nextTaskId;
  startedAt = Date.now();
});
afterEach(async () => {
  await fetch(page.service.url + '/__stand-in/task-failures', { method: 'DELETE' });
});

const text = () => document.body.textContent ?? '';
/** The stand-in fails the next image analysis with this text. */
const failAnalysisOnce = (errorMessage: string) =>
  fetch(page.service.url + '/__stand-in/task-failures', {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ rules: [{ taskType: 'image_analysis', times: 1, errorMessage }] }),
  });
const toasted = () => page.toasted();
const until = (check: () => void, ms?: number) => untilPasses(check, ms);
const button = (label: string) =>
  [...document.querySelectorAll('button')].find((b) =>
    (b.textContent ?? '').replace(/\s/g, '').startsWith(label),
  );
async function finishAll() {
  for (const d of page.service.state.drawings) page.service.state.tasks.get(d.taskId)?.finishNow();
  await act(() => pollRunningTasks());
}
const gallery = () => {
  try {
    return readdirSync(join(page.shopRoot, '功能图', '模特与展示')).filter((n) => n.endsWith('.png'));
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
  await page.show(inApp(<EcommerceModelTryon />));
}

/**
 * Product photos of these names in a new folder on disk (the n-th one coloured by n), the host's scan of
 * that folder answering them and its asset addresses answered from disk; the photos go up as read (a canvas
 * re-encoding never finishes here). The folder's path.
 */
function photosOnDisk(folder: string, names: string[]) {
  const dir = join(page.host.dir, folder);
  mkdirSync(dir);
  const images = names.map((name, i) => {
    const path = join(dir, name);
    writeFileSync(path, solidPng(8, 8, [(i + 1) * 40, 10, 10]));
    return { name, path, size: 100 };
  });
  page.host.answer = (cmd) => (cmd === 'scan_folder_images' ? { images, skipped: [] } : undefined);
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const asset = 'asset://localhost/';
    if (!url.startsWith(asset)) return realFetch(input, init);
    return new Response(readFileSync(decodeURIComponent(url.slice(asset.length))), {
      headers: { 'content-type': 'image/png' },
    });
  });
  setPngConverter((blob) => blobToDataUrl(blob));
  return dir;
}

describe('try-on page', { timeout: 120000 }, () => {
  it('submits two models × three scenes one after another, model-major, and saves each with its settings', async () => {
    useTryonStore.getState().setTryonState({ reuseScene: false, sceneCount: 3, productType: 'clothing' });
    page.service.switches.set({ path: '/tasks/drawing', method: 'POST', delayMs: 150 });
    await showPage(1, 2);
    await click(button('生成展示图（6张'));
    await until(() => expect(toasted()).toContain('已提交 6 个绘图任务，结果到达后自动显示'), 60000);
    const posts = page.service.state.requests.filter((r: any) => r.path === '/tasks/drawing');
    expect(posts).toHaveLength(6);
    // Each submission went out after the previous reply.
    for (let i = 1; i < 6; i++) expect(posts[i].at - posts[i - 1].at).toBeGreaterThanOrEqual(140);
    const drawings = page.service.state.drawings;
    expect(drawings.map((d: any) => d.taskType)).toEqual(Array(6).fill('model_tryon'));
    expect(drawings[0].references.map((r: any) => r.type)).toEqual(['product', 'style']);
    expect(drawings[0].imageUrl).toBeNull();
    expect(drawings[0].extra).toMatchObject({ quality: 'high', aspect_ratio: '3:4', resolution: '1K' });
    expect(drawings[3].prompt).toContain('图2（模特图2）');
    expect(drawings[4].prompt).toContain('默认创意情景：第 2/3 个，通勤路上情景');
    expect(useTryonStore.getState().tasks.map((t) => t.title)).toEqual(TWO_MODELS_THREE_SCENES);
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
    await fetch(page.service.url + '/__stand-in/task-failures', {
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
    expect(page.service.state.drawings[0].references.map((r: any) => r.type)).toEqual(['product']);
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
    expect(page.service.state.drawings).toHaveLength(0);
  });
});

const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`);
const shownIn = (id: string) =>
  byId(id)?.querySelector('.ant-select-content, .ant-select-selection-item')?.textContent;
const isDisabled = (id: string) => !!byId(id)?.className.includes('ant-select-disabled');
const promptBox = () => byId('tryon-prompt') as HTMLTextAreaElement;
/** This test's tasks of a type and analysis requests. */
const tasksOfType = (type: string) =>
  [...page.service.state.tasks.values()].filter(
    (t: any) => t.taskType === type && t.id >= firstTaskId,
  ) as any[];
const analysisBodies = () =>
  page.service.state.requests
    .filter((r: any) => r.path === '/prompts/image-analysis' && r.at >= startedAt)
    .map((r: any) => r.body);
const colourOf = (url: string) => {
  const bytes = url.startsWith('data:')
    ? Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')
    : page.service.state.uploads.get(url.split('/').pop()!).bytes;
  return [...decodePng(bytes).data.subarray(0, 3)];
};
/** Finishes the newest task of a type and lets the poller tell the page. */
async function finishNewest(type: string) {
  const task = tasksOfType(type).at(-1);
  // The stand-in holds the task as soon as the submission arrives; the poller follows it only once the
  // client has read the reply, so one poll before that would find nothing to poll.
  await until(() =>
    expect(useStore.getState().runningTasks.some((t) => String(t.id) === String(task.id))).toBe(true),
  );
  task.finishNow();
  await act(() => pollRunningTasks());
  return task;
}
async function pressEnter(el: Element | null) {
  await act(async () => {
    for (const type of ['keydown', 'keyup'])
      el!.dispatchEvent(new KeyboardEvent(type, { key: 'Enter', code: 'Enter', bubbles: true }));
  });
}
/** A plan of the given scenes, fenced as models answer. */
const plan = (scenes: Array<Record<string, string>>) =>
  '```json\n' +
  JSON.stringify({
    productFidelity: '白色纯棉短袖T恤，圆领',
    modelFeatures: '短发女性，清爽',
    sceneStrategies: scenes,
    referenceFeatures: '同款气质的新模特',
  }) +
  '\n```';
const TWO_SCENES = plan([
  { sceneRole: '通勤', scene: '地铁站台' },
  { sceneRole: '午后', scene: '街角咖啡馆' },
]);

describe('the try-on analysis', { timeout: 120000 }, () => {
  it('sends the photos and the facts, puts the plan into the prompt box, follows its scene count and draws its scenes', async () => {
    useTryonStore.getState().setTryonState({
      reuseScene: false,
      sceneCount: 3,
      productType: 'clothing',
      prompt: '纯棉短袖T恤，白色',
    });
    page.service.state.answerQueues.set('image_analysis', [TWO_SCENES]);
    await showPage(1, 1);
    await click(byId('tryon-analyze'));
    await until(() => expect(tasksOfType('image_analysis')).toHaveLength(1));
    const [body] = analysisBodies();
    expect(body.images.map(colourOf)).toEqual([colourOf(dataUrl(1)), colourOf(dataUrl(5))]);
    expect(body).toMatchObject({ output_language: 'zh', business_scene: 'ecommerce_model_tryon' });
    expect(body.prompt).toContain('【用户补充事实 — 最高优先级】');
    expect(body.prompt).toContain('用户输入内容：纯棉短袖T恤，白色');
    expect(body.prompt).toContain('每张模特图需要生成 3 个差异化创意情景');
    await finishNewest('image_analysis');
    await until(() => expect(toasted()).toContain('分析仅输出 2 个创意情景（设定 3 个），已同步为 2 个'));
    expect(promptBox().value).toContain('【商品保真】白色纯棉短袖T恤，圆领');
    expect(promptBox().value).toContain(
      '【创意情景策略】情景1：职责=通勤；场景=地铁站台\n情景2：职责=午后；场景=街角咖啡馆',
    );
    expect(shownIn('tryon-scenes')).toBe('2 个');

    await click(button('生成展示图（2张'));
    await until(() => expect(page.service.state.drawings).toHaveLength(2));
    const [first, second] = page.service.state.drawings;
    expect(first.prompt).toContain('图片分析定制情景：第 1/2 个，职责=通勤；场景=地铁站台');
    expect(second.prompt).toContain('图片分析定制情景：第 2/2 个，职责=午后；场景=街角咖啡馆');
    expect(first.prompt).toContain('【用户可编辑提示词消费规则】');
    // The strategy section itself is left out of the wrapped prompt box text.
    expect(first.prompt).not.toContain('情景2：职责=午后');
  });

  it.each([
    {
      name: 'facts over 250 characters are left out',
      prompt: '棉'.repeat(251),
      answer: plan([{ sceneRole: '通勤', scene: '地铁站台' }]),
      said: ['输入内容 251 字，超过 250 字上限，本次不作为「用户补充事实」参与分析', '图片分析完成'],
    },
    {
      name: 'an earlier analysis in the box is no facts; an empty answer changes nothing',
      prompt: '【商品保真】旧的分析',
      answer: '',
      said: ['图片分析未返回文本'],
    },
    {
      name: 'a failing analysis shows its text',
      prompt: '',
      fail: '分析模型繁忙，请稍后再试',
      said: ['分析模型繁忙，请稍后再试'],
    },
    {
      name: 'a reused model without a model photo is refused',
      prompt: '',
      models: 0,
      said: ['请先上传模特图'],
    },
  ])('$name', async (c) => {
    useTryonStore.getState().setTryonState({ prompt: c.prompt });
    if (c.answer !== undefined) page.service.state.answerQueues.set('image_analysis', [c.answer]);
    if (c.fail) await failAnalysisOnce(c.fail);
    await showPage(1, c.models ?? 1);
    await click(byId('tryon-analyze'));
    if (c.models === 0) {
      await until(() => expect(toasted()).toEqual(c.said));
      expect(tasksOfType('image_analysis')).toHaveLength(0);
      return;
    }
    await until(() => expect(tasksOfType('image_analysis')).toHaveLength(1));
    expect(analysisBodies()[0].prompt).not.toContain('【用户补充事实');
    await finishNewest('image_analysis');
    await until(() => expect(toasted()).toEqual(expect.arrayContaining(c.said)));
    expect(useTryonStore.getState().analyzing).toBe(false);
    if (c.answer === '' || c.fail) expect(promptBox().value).toBe(c.prompt);
  });
});

describe('the try-on controls', { timeout: 120000 }, () => {
  it('a locked scene shows one scene, disabled, whatever the count holds; unlocked the count returns', async () => {
    useTryonStore.getState().setTryonState({ reuseScene: true, sceneCount: 3 });
    await showPage(1, 2);
    expect(shownIn('tryon-scenes')).toBe('1 个');
    expect(isDisabled('tryon-scenes')).toBe(true);
    expect(button('生成展示图（2张')).toBeTruthy();
    await click([...document.querySelectorAll('label')].find((l) => l.textContent === '锁定场景'));
    expect(shownIn('tryon-scenes')).toBe('3 个');
    expect(isDisabled('tryon-scenes')).toBe(false);
    expect(button('生成展示图（6张')).toBeTruthy();
  });

  it.each([
    { model: 'gpt-image-2', stored: '4K', shown: '1K', disabled: ['2K', '4K'] },
    { model: 'nano-banana-2', stored: '4K', shown: '4K', disabled: [] },
  ])('$model with $stored chosen shows $shown', async (c) => {
    const option = getModelOptions('image').find((o) => (o._modelName ?? o.value) === c.model)!;
    useStore.setState({ selectedDrawingModel: option.value } as any);
    useTryonStore.getState().setTryonState({ resolution: c.stored });
    await showPage(1, 1);
    expect(shownIn('tryon-resolution')).toBe(c.shown);
    await until(() => expect(useTryonStore.getState().resolution).toBe(c.shown));
    const options = await openOptions(byId('tryon-resolution'));
    expect(options.filter((o) => o.disabled).map((o) => o.text)).toEqual(c.disabled);
    await click(button('生成展示图（1张'));
    await until(() => expect(page.service.state.drawings).toHaveLength(1));
    expect(page.service.state.drawings[0].extra.resolution).toBe(c.shown);
  });
});

describe('the folder batch of the try-on page', { timeout: 120000 }, () => {
  const FOLDER = '/data/商品';
  const scanned = (n: number, skipped: Array<{ name: string; reason: string }> = []) => ({
    images: Array.from({ length: n }, (_, i) => ({
      name: `商品${i + 1}.png`,
      path: `${FOLDER}/商品${i + 1}.png`,
      size: 100,
    })),
    skipped,
  });
  const rows = () => document.querySelectorAll('[data-testid="tryon-batch-row"]').length;
  async function showFolderBatch(models: number, source: string) {
    useTryonStore.getState().setTryonState({
      pairingMode: 'multi_product',
      modelSource: source,
      mode: source === 'uploaded' ? 'image_to_image' : 'feature_generation',
    });
    useTryonSession.getState().set({ folderBatch: true });
    await showPage(0, models);
  }
  async function typePath(path: string) {
    await typeInto(byId('tryon-folder-path'), path);
    await pressEnter(byId('tryon-folder-path'));
    await settle(50);
  }
  afterEach(() => {
    page.host.answer = () => undefined;
    vi.restoreAllMocks();
    setPngConverter(null);
  });

  const EMPTY_TEXT = `文件夹 "${FOLDER}" 第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）`;
  it.each([
    {
      name: 'images and skipped files',
      scan: scanned(2, [
        { name: '说明.txt', reason: 'not_image' },
        { name: '大图.png', reason: 'too_large' },
        { name: '坏链接', reason: 'unreadable' },
      ]),
      said: ['已识别 2 张商品图，跳过 2 个非图片/超大文件'],
      rows: 2,
    },
    {
      name: 'only skipped files',
      scan: scanned(0, [{ name: '说明.txt', reason: 'not_image' }]),
      said: [],
      rows: 0,
    },
    { name: 'an empty folder', scan: scanned(0), said: [EMPTY_TEXT], rows: 0 },
    { name: 'a failing scan', scan: 'fail', said: [EMPTY_TEXT], rows: 0 },
    {
      name: 'more than 500 images',
      scan: scanned(501),
      said: ['识别到 501 张，超过单次上限 500 张，请分批处理'],
      rows: 501,
    },
    {
      name: 'a browser',
      scan: 'browser',
      said: ['网页版暂不支持直接输入路径，请使用「浏览」按钮选目录'],
      rows: 0,
    },
  ] as const)(
    'a typed path: $name',
    async (c) => {
      page.host.answer = (cmd) => {
        if (cmd !== 'scan_folder_images') return undefined;
        if (c.scan === 'fail') throw new Error('无法读取目录');
        return c.scan;
      };
      await showFolderBatch(0, 'none');
      const callsBefore = page.host.calls.length;
      const ipc = window.__AMBERMOOR_IPC__;
      if (c.scan === 'browser') delete window.__AMBERMOOR_IPC__;
      try {
        await typePath(`  ${FOLDER}  `);
      } finally {
        window.__AMBERMOOR_IPC__ = ipc;
      }
      await until(() => expect(toasted()).toEqual(c.said));
      expect(rows()).toBe(c.rows);
      const scans = page.host.calls.slice(callsBefore).filter((k) => k.cmd === 'scan_folder_images');
      if (c.scan === 'browser') expect(scans).toHaveLength(0);
      else expect(JSON.stringify(scans.at(-1)?.args)).toContain(`"${FOLDER}"`);
      // An emptied path forgets the scan.
      await typePath('');
      expect(rows()).toBe(0);
    },
    // Five hundred and one rows in jsdom take minutes on a loaded machine.
    300000,
  );

  it.each([
    {
      name: 'its text becomes the prompt and the batch goes on',
      answer: '女性，25-30 岁，鹅蛋脸，黑色长直发',
      said: '模特 DNA 分析完成，开始批量提交',
      drawn: 2,
    },
    {
      name: 'an empty text stops the batch',
      answer: '',
      said: '模特 DNA 分析未返回文本，批量已中止',
      drawn: 0,
    },
    {
      name: 'a failing analysis stops the batch',
      fail: '分析模型繁忙，请稍后再试',
      said: '分析模型繁忙，请稍后再试',
      drawn: 0,
    },
  ])('the person step of a reference model: $name', async (c) => {
    const dir = photosOnDisk('photos-' + Date.now(), ['商品1.png', '商品2.png']);
    if (c.answer !== undefined) page.service.state.answerQueues.set('image_analysis', [c.answer]);
    if (c.fail) await failAnalysisOnce(c.fail);
    await showFolderBatch(1, 'ai_reference');
    await typePath(dir);
    expect(rows()).toBe(2);
    await click(button('批量提交2张'));
    await click(button('开始批量'));
    await until(() => expect(tasksOfType('image_analysis')).toHaveLength(1));
    expect(byId('tryon-progress')?.textContent).toContain('正在分析模特 DNA…');
    const [body] = analysisBodies();
    expect(body.images.map(colourOf)).toEqual([colourOf(dataUrl(5))]);
    expect(body).toMatchObject({
      prompt: TRYON_DNA_PROMPT,
      output_language: 'zh',
      business_scene: 'ecommerce_model_tryon_batch_dna',
    });
    tasksOfType('image_analysis')[0].finishNow();
    await until(() => expect(toasted()).toContain(c.said), 20000);
    if (c.drawn > 0) {
      await until(() => expect(toasted()).toContain('已批量提交 2 张绘图任务，结果到达后自动显示'), 20000);
      expect(promptBox().value).toBe(c.answer);
      expect(page.service.state.drawings).toHaveLength(2);
      for (const d of page.service.state.drawings) {
        expect(d.prompt).toContain(c.answer);
        // A reference model's pixels are never sent.
        expect(d.references.map((r: any) => r.type)).toEqual(['product']);
      }
    } else {
      await until(() => expect(useTryonSession.getState().running).toBe(false));
      await settle(200);
      expect(page.service.state.drawings).toHaveLength(0);
      expect(useTryonStore.getState().analysisText).toBe('');
    }
  });
});

describe('a folder batch whose document goes away', { timeout: 120000 }, () => {
  afterEach(() => {
    page.host.answer = () => undefined;
    vi.restoreAllMocks();
    setPngConverter(null);
  });

  it.each(['beforeunload', 'pagehide'])(
    '%s mid-batch: nothing more is submitted and the record stays for the next document',
    async (event) => {
      // Three photos; the second submission is held at the service while the document goes away.
      const dir = photosOnDisk('leaving-' + event, ['件1.png', '件2.png', '件3.png']);
      useTryonStore.getState().setTryonState({
        pairingMode: 'multi_product',
        modelSource: 'none',
        mode: 'feature_generation',
      });
      useTryonSession.getState().set({ folderBatch: true });
      await showPage(0, 0);
      await typeInto(byId('tryon-folder-path'), dir);
      await pressEnter(byId('tryon-folder-path'));
      await until(() => expect(document.querySelectorAll('[data-testid="tryon-batch-row"]')).toHaveLength(3));
      await click(button('批量提交3张'));
      await click(button('开始批量'));
      await until(() => expect(page.service.state.drawings).toHaveLength(1));
      page.service.switches.set({ path: '/tasks/drawing', method: 'POST', hold: true });
      await until(() => expect(page.service.switches.heldCount()).toBe(1));
      window.dispatchEvent(new Event(event));
      page.service.switches.reset();
      await until(() => expect(page.service.state.drawings).toHaveLength(2));
      await settle(500);
      // The third photo never went out, and the batch was not ended or summed up by this document.
      expect(page.service.state.drawings).toHaveLength(2);
      const record = JSON.parse(localStorage.getItem(BATCH_RUN_KEY) ?? 'null');
      expect(record).toMatchObject({ total: 3, begun: 2 });
      expect(toasted().filter((t) => /批量完成|已批量提交|已停止/.test(t))).toEqual([]);
    },
  );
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
          rootPath: page.shopRoot,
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

    await page.show(<Saver store={reloaded} />);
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
    expect(page.service.state.drawings.map((d: any) => d.references.length)).toEqual([1, 1, 1]);
  });
});

describe('a lost reply', { timeout: 120000 }, () => {
  it('keeps the card waiting on its placeholder, adopts the service task and saves its result', async () => {
    await fetch(page.service.url + '/__stand-in/task-failures', {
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
    await page.show(<Saver store={store} />);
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
    expect(store.getState().tasks[0].taskId).toBe(page.service.state.drawings[0].taskId);
    await finishAll();
    await until(() => expect(store.getState().tasks[0]).toMatchObject({ status: 'success' }));
    expect(store.getState().tasks[0].savedPath).toBeTruthy();
    expect(gallery()).toHaveLength(1);
  });
});
