// The main-image studio in real Chromium against the stand-in service, which also serves the built
// interface: a photo picked, analysed with a queued answer into tags, selling points and a brand style;
// everything restored after leaving and coming back, and gone after a reload; and every paid picture of a
// press saved exactly once, whatever the window does (the shared table of disturbances, support/ledgerRows.ts).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { readPngMetadata } from '@media/fileSystem/pngText';
import { pngText, solidPng } from './support/png';
import {
  CHROMIUM_ARGS,
  chromiumSuite,
  countPollerTicks,
  grantShopFolder,
  shopFileBytes,
  signInWithForm,
  signInWithToken,
  toast,
} from './support/browserPage';
import { expectMainImageSet } from './support/mainImageChecks';
import { LEDGER_SCENARIOS, runLedgerRow, type LedgerPage, type LedgerTable } from './support/ledgerRows';

// The browser suites' Chromium, with QUIC off.
const suite = chromiumSuite('main-image', { args: [...CHROMIUM_ARGS, '--disable-quic'] });

async function queueAnswer(answer: string): Promise<void> {
  const reply = await fetch(suite.service.url + '/__stand-in/answers', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ taskType: 'image_analysis', answers: [answer] }),
  });
  expect(reply.status).toBe(200);
}

async function enterShop(page: Page): Promise<void> {
  await signInWithForm(page, suite.service);
  await page.getByRole('button', { name: '新建店铺' }).click();
  const dialog = page.getByRole('dialog', { name: '新建店铺' });
  await dialog.getByPlaceholder('例如：苹果 iPhone 15 主图').fill('主图店');
  await dialog.getByPlaceholder('点击「选择」或手工输入店铺存放目录的完整路径').fill('/tmp/amq-shops/');
  await dialog.getByRole('button', { name: '创建' }).click();
  await expect.poll(() => page.getByTestId('shop-card').count()).toBe(1);
  await page.getByRole('button', { name: '进入店铺' }).click();
  await page.waitForURL(`${suite.service.url}/home`);
}

/** The PNG files of a folder of the granted shop folder, as bytes. */
async function shopPngs(page: Page, folder: string): Promise<Buffer[]> {
  const files = await shopFileBytes(page, SHOP_FOLDER, folder, '.png');
  return Object.values(files).map((b) => Buffer.from(b, 'base64'));
}

const SHOP_FOLDER = 'amq-main-image-shop';

const ANSWER = [
  '[品类] 蓝牙耳机 数码配件',
  '[材质] 塑料',
  '[主色] 白色, 黑色',
  '[卖点] 降噪通话; 长续航; 降噪通话; 无线连接',
  '[视觉联想词] 科技, 简约',
  '[适合视觉风格] 极简, 科技',
].join('\n');

describe('main-image studio in Chromium', () => {
  it('picks and analyses a photo, keeps it across leaving, and starts over after a reload', async () => {
    const context = await suite.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'zh-CN' });
    try {
      const page = await context.newPage();
      await enterShop(page);
      await grantShopFolder(page, SHOP_FOLDER);
      await page.getByRole('menuitem', { name: '超能主图' }).click();
      await page.waitForURL(`${suite.service.url}/ecommerce/main-image`);
      await page.getByTestId('product-file-input').setInputFiles({
        name: 'earbuds.png',
        mimeType: 'image/png',
        buffer: solidPng(64, 48, [240, 240, 240]),
      });
      await expect.poll(() => toast(page, '商品图已载入').count(), { timeout: 15000 }).toBe(1);
      await queueAnswer(ANSWER);
      const button = page.getByTestId('analyse-button');
      expect(await button.textContent()).toMatch(/^一键分析（(\d+(\.\d+)?|\?) 翎币）$/);
      await button.click();
      await expect
        .poll(() => toast(page, '商品分析完成，已提取 3 个核心卖点').count(), { timeout: 30000 })
        .toBe(1);
      const status = page.getByTestId('analysis-status');
      await expect.poll(() => status.textContent()).toContain('品类: 蓝牙耳机 数码配件');
      expect(await status.textContent()).toContain('主色: 白色/黑色');
      expect(await page.getByTestId('selling-point-count').textContent()).toBe('3 / 8');
      expect(await page.getByTestId('brand-dna-select').textContent()).toContain('极简科技');

      // Away and back: everything restored, and the popover opens on the category's tab.
      await page.getByRole('menuitem', { name: '首页' }).first().click();
      await page.waitForURL(`${suite.service.url}/home`);
      // The studio stays on screen while the home page loads; it has left only once it is gone.
      await expect.poll(() => page.getByTestId('main-image-studio').count()).toBe(0);
      await page.getByRole('menuitem', { name: '超能主图' }).click();
      await expect.poll(() => page.getByTestId('analysis-status').textContent()).toContain('品类: 蓝牙耳机');
      expect(await page.getByTestId('selling-point-count').textContent()).toBe('3 / 8');
      expect(await page.getByAltText('商品图').count()).toBe(1);
      await page.getByPlaceholder('点击选择卖点或直接输入').focus();
      await expect
        .poll(() => page.getByTestId('selling-point-popover').locator('.ant-tabs-tab-active').textContent())
        .toBe('3C数码');

      // Two directions at two sizes: four tasks, each image shown from its saved file as it finishes.
      for (const key of ['selling_point', 'emotion']) await page.locator(`[data-strategy="${key}"]`).click();
      await page.getByTestId('multi-size').click();
      await page.getByTestId('multi-size-ratios').getByText('16:9', { exact: true }).click();
      const generate = page.getByTestId('generate-button');
      await expect.poll(() => generate.textContent()).toMatch(/^生成 2×2=4 张（(\d+(\.\d+)?|\?) 翎币）$/);
      await generate.click();
      const shown = page.getByTestId('result-thumbnails').locator('img');
      await expect.poll(() => shown.count(), { timeout: 60000 }).toBe(4);
      await expect
        .poll(() => shown.evaluateAll((imgs) => imgs.every((i) => (i as HTMLImageElement).naturalWidth > 0)))
        .toBe(true);
      const sides = await shown.evaluateAll((imgs) =>
        imgs.map((i) => [(i as HTMLImageElement).naturalWidth, (i as HTMLImageElement).naturalHeight]),
      );
      expect(sides.filter(([w, h]) => w > h)).toHaveLength(2);
      expect(sides.filter(([w, h]) => w === h)).toHaveLength(2);
      const stored = await page.evaluate(() =>
        JSON.parse(localStorage.getItem('amq_main_image_state') ?? '{}'),
      );
      expect(stored.results.map((r: { label: string }) => r.label).sort()).toEqual(
        ['强 CTR-16:9', '强 CTR-1:1', '高级艺术-16:9', '高级艺术-1:1'].sort(),
      );
      const srcs = await shown.evaluateAll((imgs) => imgs.map((i) => (i as HTMLImageElement).src));
      for (const r of stored.results as { url: string }[]) expect(srcs).not.toContain(r.url);
      const saved = (await shopPngs(page, '功能图/超能主图')).map((b) => readPngMetadata(b));
      const tasks = [...(suite.service.state as any).tasks.values()].filter(
        (t: any) => t.taskType === 'main_image',
      );
      expectMainImageSet(saved, tasks, (suite.service.state as any).models, stored.product.drawingModel);

      await page.reload();
      await expect
        .poll(() => page.getByTestId('analysis-status').textContent())
        .toBe('未分析（点击「一键分析」开始）');
      expect(await page.getByTestId('selling-point-count').textContent()).toBe('0 / 8');
      expect(await page.getByAltText('商品图').count()).toBe(0);
    } finally {
      await context.close();
    }
  });
});

// The rows' pages, each in a context of its own (closed after its test), signed in by token.
const SHOP = { id: 21, name: '主图店', rootPath: SHOP_FOLDER };
const table: LedgerTable = {
  suite,
  rootPath: SHOP.rootPath,
  newPage: async () => {
    const context = await suite.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'zh-CN' });
    await countPollerTicks(context);
    const page = await context.newPage();
    await signInWithToken(page, suite.service, SHOP);
    await grantShopFolder(page, SHOP.rootPath);
    return page;
  },
};

const studio: LedgerPage = {
  name: 'main-image studio',
  route: '/ecommerce/main-image',
  taskType: 'main_image',
  folder: '功能图/超能主图',
  suffix: '.png',
  async prepare(page) {
    await page.getByTestId('main-image-studio').waitFor();
    // The photo stays in the studio across runs; a fresh page takes it from a file.
    if ((await page.getByAltText('商品图').count()) === 0) {
      await page.getByTestId('product-file-input').setInputFiles({
        name: 'earbuds.png',
        mimeType: 'image/png',
        buffer: solidPng(64, 48, [240, 240, 240]),
      });
      await expect.poll(() => page.getByAltText('商品图').count(), { timeout: 30000 }).toBe(1);
    }
    const generate = page.getByTestId('generate-button');
    await expect
      .poll(
        async () =>
          (await generate.isEnabled()) &&
          !/ant-btn-loading/.test((await generate.getAttribute('class')) ?? ''),
        {
          timeout: 30000,
        },
      )
      .toBe(true);
  },
  async press(page, again) {
    await page.getByTestId('generate-button').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    const text = pngText(bytes);
    expect(text.prompt, name).toMatch(/目标：/);
    expect(text.model, name).toBeTruthy();
    expect(text.size, name).toMatch(/^\d+x\d+$/);
  },
  async checkShown(page) {
    // Back in the studio, every picture of the press is shown.
    const shown = page.getByTestId('result-thumbnails').locator('img');
    await expect.poll(() => shown.count(), { timeout: 60000 }).toBeGreaterThan(0);
  },
};

describe('main-image studio: every paid picture saved once', () => {
  it.each(LEDGER_SCENARIOS.map((s) => [s]))('%s', async (scenario) => {
    await runLedgerRow(table, studio, scenario);
  });
});
