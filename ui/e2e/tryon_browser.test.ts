// The try-on page in real Chromium against the stand-in (which serves the built interface): two model photos
// and three scenes fill six cards model-major, saved into the shop; a folder of product photos chosen with
// the browser's directory input runs as a paced batch that is stopped in its first pause.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TWO_MODELS_THREE_SCENES } from '../test/tryonTitles';
import {
  browserSuite,
  countWithStatus,
  shopFileNames,
  shopPage as signedInShopPage,
  toast,
  putGridFiles,
} from './support/browserPage';
import { pngFile } from './support/png';
import { writeTryonFolder } from './support/tryonFolder';
import { pollerOf } from './support/poll';

const SHOP = { id: 9, name: '换装店', rootPath: 'amq-tryon-shop' };
const suite = browserSuite('tryon');
let folderDir: string;

beforeAll(() => {
  // 25 product photos, a text file and an 11 MiB picture.
  folderDir = join(mkdtempSync(join(tmpdir(), 'amq-tryon-folder-')), '夏季新品');
  writeTryonFolder(folderDir);
});

afterAll(() => {
  if (folderDir) rmSync(resolve(folderDir, '..'), { recursive: true, force: true });
});

const shopPage = () => signedInShopPage(suite, SHOP);
/** The PNG names of a shop folder ("功能图/模特与展示"); empty when it does not exist. */
const shopPngs = (page: Page, folder: string) => shopFileNames(page, SHOP.rootPath, folder, '.png');
const poll = pollerOf(60000, 200);
const state = () => suite.service.state as any;
const tryonDrawings = () => state().drawings.filter((d: any) => d.taskType === 'model_tryon');

describe('try-on page', () => {
  it('two models and three scenes: six cards, model-major, each saved into the shop', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/model-tryon`);
    await putGridFiles(page, 'tryon-product', [pngFile('dress.png', [200, 0, 0])]);
    await putGridFiles(page, 'tryon-model', [pngFile('m1.png', [0, 200, 0]), pngFile('m2.png', [0, 0, 200])]);
    await poll(() => page.getByText('模特图（2/20）').count()).toBe(1);
    await page.getByText('锁定场景').click();
    await page.getByTestId('tryon-scenes').click();
    await page.locator('.ant-select-item-option').filter({ hasText: '3 个' }).click();
    const before = tryonDrawings().length;
    await page.getByRole('button', { name: /生成展示图（6 张/ }).click();
    await poll(() => tryonDrawings().length).toBe(before + 6);
    await poll(() => countWithStatus(page, 'tryon-card', 'success')).toBe(6);
    expect(await page.getByTestId('tryon-card-title').allTextContents()).toEqual(TWO_MODELS_THREE_SCENES);
    for (const d of tryonDrawings().slice(before))
      expect(d.references.map((r: any) => r.type)).toEqual(['product', 'style']);
    await poll(async () => (await shopPngs(page, '功能图/模特与展示')).length).toBe(6);
  });

  it('a browser folder batch: 25 photos recognised, stopped in the first pause, none stored as data', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/model-tryon`);
    await page.getByTestId('tryon-pairing').getByText('多商品').click();
    await page.getByTestId('tryon-source').getByText('生成模特').click();
    await page.getByTestId('tryon-folder-switch').click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByTestId('tryon-folder-browse').click();
    await (await chooser).setFiles(folderDir);
    await poll(() => toast(page, '已识别 25 张商品图，跳过 2 个非图片/超大文件').count()).toBe(1);
    await poll(() => page.getByTestId('tryon-batch-row').count()).toBe(25);
    // One photo switched off.
    await page.getByTestId('tryon-batch-row').nth(2).getByRole('switch').click();
    await poll(() => page.getByRole('button', { name: /批量提交 24 张/ }).count()).toBe(1);
    // The results wait until the stop; the stop lands in the pause after the 20th.
    state().taskBehaviour.durationMs = 600000;
    const before = tryonDrawings().length;
    await page.getByRole('button', { name: /批量提交 24 张/ }).click();
    await page.getByRole('button', { name: '开始批量' }).click();
    await poll(() => page.getByTestId('tryon-progress').textContent()).toContain('第 1 批');
    await poll(() => tryonDrawings().length - before, 120000).toBe(20);
    await page.getByTestId('tryon-progress').getByRole('button', { name: /停/ }).click();
    await poll(() => toast(page, '已停止：成功提交 20 张，剩余未提交；已提交的任务会继续执行').count()).toBe(
      1,
    );
    expect(tryonDrawings().length - before).toBe(20);
    const names = tryonDrawings()
      .slice(before)
      .map((d: any) => d.prompt.match(/商品图第 (\d+) 张/)?.[1]);
    expect(names.slice(0, 3)).toEqual(['1', '2', '3']);
    await poll(() => countWithStatus(page, 'tryon-batch-row', 'failed')).toBe(5);
    // A photo left unsubmitted is submitted on its own, its file read again.
    await page.getByRole('button', { name: '重新提交这一张' }).first().click();
    await poll(() => tryonDrawings().length - before).toBe(21);
    expect(tryonDrawings().at(-1).references).toEqual([
      { url: expect.stringMatching(/\/media\/uploads\//), type: 'product' },
    ]);
    await poll(() => countWithStatus(page, 'tryon-batch-row', 'failed')).toBe(4);
    for (const d of tryonDrawings().slice(before)) state().tasks.get(d.taskId)?.finishNow();
    state().taskBehaviour.durationMs = 300;
    await poll(async () => (await shopPngs(page, '功能图/模特与展示')).length, 120000).toBe(21);
    await poll(() => countWithStatus(page, 'tryon-batch-row', 'success'), 60000).toBe(21);
    const stored = await page.evaluate(() => localStorage.getItem('amq_tryon_page_state') ?? '');
    expect(stored).not.toContain('data:');
    expect(JSON.parse(stored).tasks.filter((t: any) => t.productName === '商品03.png')[0].error).toBe(
      '已关闭，未提交',
    );
    // Its own waits for the twenty submissions and the 21 files may take two minutes each on a loaded machine.
  }, 360000);
});
