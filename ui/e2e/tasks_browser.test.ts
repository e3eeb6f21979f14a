// The task pages in real Chromium against the stand-in, which serves the built interface (the shop folder is
// an origin-private folder granted to the browser back-end): a batch read from a JSON file whose card
// reaches 100 % as its children finish, each result saved once; a workflow run made from a template, started
// and stepped through two nodes, where a reload makes no second run; model persons generated, saved with
// their labels, also when the page is left mid-run; and a task's results as one ZIP, extracted by unzip.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { readPngMetadata } from '../media/fileSystem/pngText';
import {
  afterPollerTicks,
  browserSuite,
  grantShopFolder,
  openSideMenuEntry,
  shopFileBytes,
  signInWithForm,
  toast,
} from './support/browserPage';
import { checkResultsZip, seedResultsTask } from './support/zipChecks';
import { pollerOf } from './support/poll';

const SHOP = { id: 1, name: '旗舰店', rootPath: 'amq-shop' };
const suite = browserSuite('tasks');

/** A signed-in seller inside a shop, on `path`. */
async function sellerOn(path: string): Promise<Page> {
  const page = await suite.newPage({ width: 1440, height: 900 });
  await signInWithForm(page, suite.service);
  await page.evaluate((shop) => localStorage.setItem('amq_current_project', JSON.stringify(shop)), SHOP);
  await grantShopFolder(page, SHOP.rootPath);
  await page.goto(suite.service.url + path);
  return page;
}

const poll = pollerOf(30000, 100);
const state = () => suite.service.state as any;

/** The files of a shop folder ("功能图/模特系统") with their bytes; empty when it does not exist. */
async function shopFiles(page: Page, folder: string): Promise<Record<string, Buffer>> {
  const files = await shopFileBytes(page, SHOP.rootPath, folder);
  return Object.fromEntries(Object.entries(files).map(([n, b]) => [n, Buffer.from(b, 'base64')]));
}

describe('batch drawings', () => {
  it('submits the entries of a JSON file as one batch whose card reaches 100 % as the children finish', async () => {
    const behaviour = suite.service.state.taskBehaviour as { durationMs: number };
    behaviour.durationMs = 600000;
    try {
      const page = await sellerOn('/batch-tasks');
      await page.getByRole('tab', { name: '提交批量任务' }).click();
      const file = join(suite.bundleDir, 'batch.json');
      writeFileSync(
        file,
        JSON.stringify([
          { prompt: 'orange cat asleep', width: 1024, height: 1024 },
          { width: 640 },
          { prompt: 'modern living room', width: 1920, height: 1080, image_url: 'http://127.0.0.1:1/x.png' },
        ]),
      );
      await page.locator('input[type="file"]').setInputFiles(file);
      await expect.poll(() => page.getByTestId('batch-entry').count()).toBe(2);
      await page.getByPlaceholder('例如：618促销主图批量生成').fill('两张图');
      await page.getByRole('button', { name: '提交批量任务' }).click();
      await expect.poll(() => page.getByText('批量任务已提交！共 2 个子任务').count()).toBe(1);
      const post = (suite.service.state.requests as Array<{ path: string; body: any }>).find(
        (r) => r.path === '/tasks/submit/batch',
      )!;
      expect(post.body.items.map((i: any) => [i.prompt, i.width, i.height, i.image_url])).toEqual([
        ['orange cat asleep', 1024, 1024, undefined],
        ['modern living room', 1920, 1080, undefined],
      ]);

      await page.getByRole('tab', { name: '批量任务列表' }).click();
      const card = page.getByTestId('batch-card').filter({ hasText: '两张图' });
      await card.getByText('查看详情').click();
      await expect.poll(() => card.getByText('任务 #2').count()).toBe(1);
      const batch = [...(suite.service.state.batches as Map<number, { taskIds: number[] }>).values()].at(-1)!;
      for (const id of batch.taskIds) (suite.service.state.tasks as Map<number, any>).get(id).finishNow();
      await expect.poll(() => card.getByText('2/2 已完成').count(), { timeout: 20000 }).toBe(1);
      await expect.poll(() => card.textContent()).toContain('100%');
      // Each child's result is saved once, by the poller, into the all-purpose folder.
      await poll(async () => Object.keys(await shopFiles(page, '功能图/全能绘图')), 30000).toHaveLength(2);
      await afterPollerTicks(page);
      expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toHaveLength(2);
    } finally {
      behaviour.durationMs = 300;
    }
  });
});

describe('workflows', () => {
  it('makes a run from a template once, starts it and completes two nodes; a reload makes no second run', async () => {
    const runs = () => (suite.service.state.workflows as unknown[]).length;
    const before = runs();
    const page = await sellerOn('/templates');
    await page
      .getByTestId('template-card')
      .filter({ hasText: '电商主图工作流' })
      .getByText('使用此模板')
      .click();
    await expect.poll(() => page.getByText('工作流已创建').count()).toBe(1);
    await page.waitForURL(`${suite.service.url}/workflow`);
    expect(runs()).toBe(before + 1);
    await page.getByRole('button', { name: '启动工作流' }).click();
    const node = (label: string) => page.getByTestId('workflow-node').filter({ hasText: label });
    await node('上传商品图').getByRole('button', { name: '完成' }).click();
    await expect.poll(() => node('商品分析').getByRole('button', { name: '完成' }).count()).toBe(1);
    await page.getByPlaceholder('{"result": "输出数据"}').fill('{"result": "ok"}');
    await node('商品分析').getByRole('button', { name: '完成' }).click();
    await expect.poll(() => node('生成主图').getByRole('button', { name: '完成' }).count()).toBe(1);
    const run = (
      suite.service.state.workflows as Array<{ outputs: Record<string, unknown>; progress: number }>
    ).at(-1)!;
    expect(run.outputs).toEqual({ n1: undefined, n2: { result: 'ok' } });
    expect(run.progress).toBe(40);

    const made = () =>
      (suite.service.state.requests as Array<{ path: string }>).filter((r) =>
        r.path.startsWith('/workflows/from-template/'),
      ).length;
    expect(made()).toBe(1);
    await page.reload();
    await page.getByTestId('workflow-list').waitFor();
    await page.goBack();
    await page.waitForTimeout(500);
    expect(runs()).toBe(before + 1);
  });
});

describe('model persons', () => {
  it('generates 青年 and 轻熟 × 2: cards fill one by one, four PNGs with their labels, also when left mid-run', async () => {
    state().functionEntries = { ...state().functionEntries, model_library: { is_open_to_users: true } };
    const behaviour = state().taskBehaviour as { durationMs: number };
    behaviour.durationMs = 600000;
    try {
      const page = await sellerOn('/home');
      await openSideMenuEntry(page, '模特系统');
      await page.waitForURL(`${suite.service.url}/ecommerce/model-library`);
      await page.getByTestId('model-library-page').waitFor();
      expect(await page.getByTestId('model-age-young_adult').getAttribute('class')).toContain('Active');
      expect(await page.getByTestId('model-age-mature_young').getAttribute('class')).toContain('Active');
      await page.getByTestId('model-per-age').click();
      await page.locator('.ant-select-item-option').filter({ hasText: '2张' }).click();
      await poll(() => page.getByTestId('model-total').textContent()).toBe('4张');
      await poll(() => page.getByTestId('model-generate').textContent()).toMatch(/^生成模特（\d+ 翎币）$/);
      const before = new Set((state().tasks as Map<number, unknown>).keys());
      await page.getByTestId('model-generate').click();
      await poll(() => toast(page, '已提交 4 个任务，结果生成后自动显示').count()).toBe(1);
      const cards = page.getByTestId('model-card');
      await poll(() => cards.count()).toBe(4);
      const mine = [...(state().tasks as Map<number, any>).values()].filter(
        (t) => !before.has(t.id) && t.taskType === 'model_library',
      );
      expect(mine).toHaveLength(4);
      const filled = () => page.locator('[data-testid="model-card"] img').count();

      // Cards fill one by one as their tasks finish.
      mine[0].finishNow();
      await poll(filled).toBe(1);
      mine[1].finishNow();
      await poll(filled).toBe(2);
      await poll(async () => Object.keys(await shopFiles(page, '功能图/模特系统'))).toHaveLength(2);

      // Leave mid-run; the other two finish meanwhile; come back.
      await page.getByRole('menuitem', { name: '首页' }).click();
      await page.waitForURL(`${suite.service.url}/home`);
      const finishedAt = Date.now();
      mine[2].finishNow();
      mine[3].finishNow();
      // Away from the page, the poller asks about them once more.
      const polledSince = () =>
        (state().requests as Array<{ path: string; at: number }>).some(
          (r) => r.path === '/tasks/batch-poll' && r.at > finishedAt,
        );
      await poll(polledSince, 30000).toBe(true);
      await openSideMenuEntry(page, '模特系统');
      await page.getByTestId('model-library-page').waitFor();
      await poll(async () => Object.keys(await shopFiles(page, '功能图/模特系统')), 40000).toHaveLength(4);
      await poll(filled, 20000).toBe(4);
      const files = await shopFiles(page, '功能图/模特系统');
      const labels = Object.values(files).map((bytes) => readPngMetadata(bytes));
      expect(labels.map((m) => m.ageLabel).sort()).toEqual(['轻熟-1', '轻熟-2', '青年-1', '青年-2'].sort());
      for (const m of labels) {
        expect(m).toMatchObject({ taskType: 'model_library', gender: '女', market: '自动', lens: '85mm' });
        expect(['young_adult', 'mature_young']).toContain(m.ageKey);
      }
      // Past a poller tick nothing went into the all-purpose folder.
      await afterPollerTicks(page);
      expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
      expect(Object.keys(await shopFiles(page, '功能图/模特系统'))).toHaveLength(4);
    } finally {
      behaviour.durationMs = 300;
    }
  });
});

describe('results ZIP', () => {
  it('downloads a Base64 result, a remote address and a local path as one folder, extracted by unzip', async () => {
    const fixture = seedResultsTask(suite.service);
    const page = await sellerOn('/results?taskId=' + fixture.taskId);
    await page.getByRole('button', { name: /下载全部 \(3\)/ }).click();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: '下载 ZIP' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('新品.zip');
    const dir = mkdtempSync(join(tmpdir(), 'amq-zip-'));
    try {
      await download.saveAs(join(dir, '新品.zip'));
      checkResultsZip(join(dir, '新品.zip'), fixture);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
