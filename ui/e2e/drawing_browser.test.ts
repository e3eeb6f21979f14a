// The drawing workbenches in real Chromium against the stand-in (which serves the built interface); the
// shop folder is an origin-private folder handed to the browser back-end as its granted folder.
import { randomBytes } from 'node:crypto';
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng, encodePng } from '../../tests/service/lib/png.mjs';
import {
  afterPollerTicks,
  browserSuite,
  grantShopFolder,
  shopFileBytes,
  signInWithToken,
} from './support/browserPage';
import { GRID_CELLS, gridPng, pngText, quadrantPng, solidPng } from './support/png';
import { pollerOf } from './support/poll';

const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };
const suite = browserSuite('drawing');
const state = () => suite.service.state as any;

afterEach(() => {
  Object.assign(state().taskBehaviour, { durationMs: 300, scheduleMs: [], base64: false });
});

/** A signed-in page whose shop folder is an empty origin-private folder, granted unless `grant` is false. */
async function shopPage(username = 'seller', password = 'seller123', grant = true): Promise<Page> {
  const page = await suite.newPage({ width: 1600, height: 1100 });
  await signInWithToken(page, suite.service, SHOP, username, password);
  if (grant) await grantFolder(page);
  else
    await page.evaluate(async (rootPath) => {
      await (await navigator.storage.getDirectory()).getDirectoryHandle(rootPath, { create: true });
    }, SHOP.rootPath);
  return page;
}

/** Hands the shop's origin-private folder to the page as its granted folder (what the folder picker gives). */
const grantFolder = (page: Page) => grantShopFolder(page, SHOP.rootPath);
/** The files of a shop folder with their bytes as Base64; empty when it does not exist. */
const shopFiles = (page: Page, folder: string) => shopFileBytes(page, SHOP.rootPath, folder);

/** Submits the all-purpose run with every drawing held by the stand-in; answers its tasks in id order. */
async function submitHeld(page: Page, n = 3): Promise<any[]> {
  const before = new Set((state().tasks as Map<number, unknown>).keys());
  state().taskBehaviour.scheduleMs = Array(n).fill(600000);
  await poll(() => page.getByTestId('ap-submit').textContent()).not.toContain('生成中');
  await page.getByTestId('ap-submit').click();
  const mine = () =>
    [...(state().tasks as Map<number, any>).values()].filter(
      (t) => !before.has(t.id) && t.taskType === 'all_power_drawing',
    );
  await poll(() => mine().length, 60000).toBe(n);
  state().taskBehaviour.scheduleMs = [];
  await poll(() => page.getByTestId('ap-submit').textContent()).toContain('生成中');
  return mine().sort((a, b) => a.id - b.id);
}

const poll = pollerOf(30000, 100);

const pixel = (png: any, x: number, y: number) => {
  const i = (y * png.width + x) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
};
const decoded = (b64: string) => decodePng(Buffer.from(b64, 'base64'));

/** The drawing submissions the stand-in has seen. */
const drawings = () => (state().requests as any[]).filter((r) => r.path === '/tasks/drawing');

/**
 * Waits for `count` drawing submissions. A reference's own size may break a platform rule: the warning
 * lets it go anyway.
 */
async function drawingsPastWarning(page: Page, count: number) {
  await poll(async () => {
    const go = page.getByRole('button', { name: '仍要生成' });
    if (await go.isVisible().catch(() => false)) await go.click();
    return drawings().length;
  }, 60000).toBe(count);
}

async function chooseSelect(page: Page, testId: string, option: string) {
  await page.getByTestId(testId).click();
  await page
    .locator('.ant-select-dropdown:visible .ant-select-item-option')
    .filter({ hasText: option })
    .first()
    .click();
}

async function confirmCategory(page: Page, category?: string) {
  const dialog = page.locator('.ant-modal:visible').filter({ hasText: '选择作品分类' });
  await dialog.waitFor();
  if (category) await chooseSelect(page, 'pp-category', category);
  await dialog.locator('.ant-btn-primary').click();
  await dialog.waitFor({ state: 'hidden' });
}

describe('the all-purpose drawing page', () => {
  it(
    'draws three variations finishing out of order, saved one by one as a set; a run left and rejoined saves once',
    { timeout: 120000 },
    async () => {
      const page = await shopPage();
      await page.goto(`${suite.service.url}/all-power-drawing`);
      await page.getByTestId('ap-prompt').waitFor();
      await page.getByTestId('ap-asset-file').setInputFiles([
        { name: 'a.png', mimeType: 'image/png', buffer: solidPng(300, 300, [200, 60, 60]) },
        { name: 'b.png', mimeType: 'image/png', buffer: solidPng(300, 300, [60, 60, 200]) },
      ]);
      await poll(() => page.locator('[data-asset]').count()).toBe(2);
      await page.getByTestId('ap-prompt').fill('@2 的配色，@1 的造型');
      await chooseSelect(page, 'ap-layout', '道具设定图');
      await poll(() => page.locator('[data-switch].ant-btn-primary').count()).toBe(6);
      await page.locator('input[data-testid="ap-count"], [data-testid="ap-count"] input').first().fill('3');
      // The test ends each task itself: out of order, each result shown before the next one ends.
      const first = await submitHeld(page);
      const body0 = () => (state().requests as any[]).filter((r) => r.path === '/tasks/drawing').at(-1).body;
      for (const [k, i] of [1, 0, 2].entries()) {
        first[i].finishNow();
        await poll(() => page.getByTestId('ap-position').textContent()).toBe(`${k + 1} / ${k + 1}`);
      }
      await poll(async () => Object.keys(await shopFiles(page, '功能图/全能绘图')).length, 30000).toBe(3);
      const files = await shopFiles(page, '功能图/全能绘图');
      const names = Object.keys(files).sort();
      expect(names[0]).toMatch(/^超能-浏览器店-.+-默认尺寸-001-结果-001\.png$/);
      expect(names.map((n) => n.slice(-7))).toEqual(['001.png', '002.png', '003.png']);
      // The model is named by its catalogue model name, in the set title and in the metadata alike.
      const model = body0().model;
      const modelName = state().models.find(
        (m: any) => String(m.id) === String(model) || m.model_name === model,
      ).model_name;
      expect(names[0]).toContain('-' + modelName + '-');
      for (const n of names) {
        const bytes = Buffer.from(files[n], 'base64');
        expect(pngText(bytes).model).toBe(modelName);
        expect(bytes.includes(Buffer.from('[构图与视图要求]'))).toBe(true);
        expect(bytes.includes(Buffer.from('画面用途/布局类型：道具设定图'))).toBe(true);
      }
      // The prompt referred to the second picture first, by its own hosted address.
      const body = (state().requests as any[]).filter((r) => r.path === '/tasks/drawing').at(-1).body;
      expect(body.prompt).toMatch(/\[ref:[^\]]+\] 的配色，\[ref:[^\]]+\] 的造型/);

      // A second run, left while it runs and opened again from the menu: saved once, as set 002.
      const second = await submitHeld(page);
      await page.getByRole('menuitem', { name: '首页' }).click();
      await page.waitForURL(`${suite.service.url}/home`);
      for (const t of second) t.finishNow();
      await poll(async () => Object.keys(await shopFiles(page, '功能图/全能绘图')).length, 30000).toBe(6);
      await page.getByRole('menuitem', { name: '全能绘图' }).click();
      await page.waitForURL(`${suite.service.url}/all-power-drawing`);
      const set2 = Object.keys(await shopFiles(page, '功能图/全能绘图')).filter((n) =>
        n.includes('-002-结果-'),
      );
      expect(set2.sort().map((n) => n.slice(-7))).toEqual(['001.png', '002.png', '003.png']);
      await poll(() => page.getByTestId('ap-position').textContent()).toBe('3 / 3');
      // A poller tick later nothing was saved again.
      await afterPollerTicks(page);
      expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toHaveLength(6);
    },
  );
});

describe('the folder authorisation of the all-purpose drawing page', () => {
  it(
    'asks for the shop folder when none is granted, and saves every waiting result once it is',
    { timeout: 120000 },
    async () => {
      const page = await shopPage('seller', 'seller123', false);
      await page.goto(`${suite.service.url}/all-power-drawing`);
      await page.getByTestId('ap-prompt').waitFor();
      await page.getByTestId('ap-prompt').fill('一只白色的杯子');
      const dialog = page.locator('.ant-modal:visible').filter({ hasText: '需要授权保存目录' });
      const count = page.locator('input[data-testid="ap-count"], [data-testid="ap-count"] input').first();

      // Refused (no folder to grant): nothing is saved.
      await page.getByTestId('ap-submit').click();
      await dialog.waitFor();
      expect(await dialog.textContent()).toContain('图片已生成，但未选择店铺目录，尚未自动保存到图库。');
      await dialog.getByRole('button', { name: '授权目录并保存' }).click();
      await page.getByText('未选择店铺目录，图片未自动保存').first().waitFor();
      await dialog.waitFor({ state: 'hidden' });

      // Two results wait for the folder; granted, both are saved as one set.
      await count.fill('2');
      await poll(() => page.getByTestId('ap-submit').textContent()).not.toContain('生成中');
      await page.getByTestId('ap-submit').click();
      await poll(() => page.getByTestId('ap-position').textContent()).toBe('2 / 2');
      await dialog.waitFor();
      await grantFolder(page);
      await dialog.getByRole('button', { name: '授权目录并保存' }).click();
      await page.getByText('已授权目录，图片已自动保存到图库').first().waitFor();
      await poll(async () => Object.keys(await shopFiles(page, '功能图/全能绘图')).length).toBe(2);
      const saved = Object.keys(await shopFiles(page, '功能图/全能绘图')).sort();
      expect(saved.map((n) => n.slice(-10))).toEqual(['结果-001.png', '结果-002.png']);
    },
  );
});

describe('the canvas post-process editor', () => {
  it('saves adjusted, cropped and tiled pixels computed per pixel', { timeout: 90000 }, async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/all-power-drawing`);
    const editor = page.getByTestId('drawing-post-process');
    await editor.waitFor();
    await editor.evaluate((el: HTMLElement) => (el.style.width = '300px'));
    await page
      .getByTestId('pp-file')
      .setInputFiles({ name: 'shop.png', mimeType: 'image/png', buffer: quadrantPng(600, 400) });

    // Adjust: brightness 120, contrast 80, saturation 50.
    for (const [id, key, n] of [
      ['pp-brightness', 'ArrowRight', 20],
      ['pp-contrast', 'ArrowLeft', 20],
      ['pp-saturation', 'ArrowLeft', 50],
    ] as const) {
      await page.getByTestId(id).locator('.ant-slider-handle').focus();
      for (let i = 0; i < n; i++) await page.keyboard.press(key);
    }
    await poll(() => page.getByTestId('pp-brightness').textContent()).toContain('120%');
    await poll(() => page.getByTestId('pp-saturation').textContent()).toContain('50%');
    await page.getByTestId('pp-adjust-save').click();
    await confirmCategory(page, '海报图');
    await poll(async () => Object.keys(await shopFiles(page, '作品库/海报图'))).toHaveLength(1);
    const [adjName, adjBytes] = Object.entries(await shopFiles(page, '作品库/海报图'))[0];
    expect(adjName).toMatch(/^调整_\d+_\d+\.png$/);
    const adj = decoded(adjBytes);
    expect([adj.width, adj.height]).toEqual([600, 400]);
    pixel(adj, 20, 20).forEach((v, i) => expect(Math.abs(v - [142, 166, 190][i])).toBeLessThanOrEqual(1));
    await poll(() => state().materialsCreated.length).toBe(1);
    expect(state().materialsCreated[0]).toMatchObject({
      name: adjName,
      fileType: 'image/png',
      fileSize: Buffer.from(adjBytes, 'base64').length,
    });
    expect(state().materialsCreated[0].localPath).toContain(adjName);

    // Crop: a 3:2 drag of 90×90 display pixels inside the top-left quadrant.
    await page
      .getByTestId('pp-file')
      .setInputFiles({ name: 'shop.png', mimeType: 'image/png', buffer: quadrantPng(600, 400) });
    await page.getByRole('tab', { name: '裁切' }).click();
    await editor.getByRole('button', { name: '3:2', exact: true }).click();
    const overlay = page.getByTestId('pp-overlay');
    await poll(async () => (await overlay.boundingBox())?.width ?? 0).toBeGreaterThan(290);
    const box = (await overlay.boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + 110, box.y + 95, { steps: 6 });
    await page.mouse.up();
    await poll(() => page.getByTestId('pp-selection').textContent()).toBe('选择区域: 90×60');
    await page.getByTestId('pp-crop-save').click();
    await confirmCategory(page);
    await poll(async () => Object.keys(await shopFiles(page, '作品库/服装'))).toHaveLength(1);
    const [cropName, cropBytes] = Object.entries(await shopFiles(page, '作品库/服装'))[0];
    expect(cropName).toMatch(/^裁切_\d+_\d+\.png$/);
    const crop = decoded(cropBytes);
    expect([crop.width, crop.height]).toEqual([180, 120]);
    expect(pixel(crop, 0, 0)).toEqual([100, 150, 200]);
    expect(pixel(crop, 179, 119)).toEqual([100, 150, 200]);

    // Tiles 2-1 and 1-2 of a 3×2 grid on 1000×500.
    await page
      .getByTestId('pp-file')
      .setInputFiles({ name: 'grid.png', mimeType: 'image/png', buffer: gridPng() });
    await page.getByRole('tab', { name: '宫格' }).click();
    await editor.getByRole('button', { name: '2×3', exact: true }).click();
    await poll(async () => (await overlay.boundingBox())?.height ?? 0).toBeGreaterThan(140);
    const g = (await page.getByTestId('pp-overlay').boundingBox())!;
    await page.mouse.click(g.x + 150, g.y + 37);
    await page.mouse.click(g.x + 50, g.y + 112);
    await poll(() => page.getByTestId('pp-grid-chosen').textContent()).toBe('已选: (2-1) (1-2)');
    await page.getByTestId('pp-grid-selected').click();
    const dialog = page.locator('.ant-modal:visible').filter({ hasText: '保存 2 张到作品库' });
    await dialog.waitFor();
    await dialog.locator('.ant-btn-primary').click();
    await poll(async () =>
      Object.keys(await shopFiles(page, '作品库/服装')).filter((n) => n.startsWith('宫格_')),
    ).toHaveLength(2);
    const tiles = Object.entries(await shopFiles(page, '作品库/服装')).filter(([n]) => n.startsWith('宫格_'));
    for (const [name, b64] of tiles) {
      const png = decoded(b64);
      expect([png.width, png.height]).toEqual([333, 250]);
      const want = name.startsWith('宫格_2-1_') ? GRID_CELLS[1] : GRID_CELLS[3];
      expect(name).toMatch(/^宫格_(2-1|1-2)_\d+_\d+\.png$/);
      expect(pixel(png, 0, 0)).toEqual(want);
      expect(pixel(png, 332, 249)).toEqual(want);
    }
  });
});

describe('the post-process page', () => {
  it(
    'sends a repaint with the box drawn on its preview as a mask of the submission size',
    { timeout: 90000 },
    async () => {
      const page = await shopPage();
      await page.goto(`${suite.service.url}/postprocess`);
      await page.getByTestId('pp-mode').getByText('局部重绘').click();
      await page
        .getByTestId('pp-source-file')
        .setInputFiles({ name: 'p.png', mimeType: 'image/png', buffer: solidPng(400, 300, [90, 120, 40]) });
      const pad = page.getByTestId('mask-input');
      await poll(async () => (await pad.boundingBox())?.width ?? 0).toBeGreaterThan(100);
      await page.getByRole('button', { name: '矩形', exact: true }).click();
      const b = (await pad.boundingBox())!;
      await page.mouse.move(b.x + b.width * 0.25, b.y + b.height * 0.25);
      await page.mouse.down();
      await page.mouse.move(b.x + b.width * 0.5, b.y + b.height * 0.5, { steps: 8 });
      await page.mouse.up();
      await page.getByTestId('pp-mask-prompt').fill('换成红色');
      const before = state().inpaints.length;
      await page.getByTestId('pp-submit').click();
      await poll(() => state().inpaints.length, 60000).toBe(before + 1);
      const mask = state().inpaints.at(-1);
      const sent = (state().requests as any[]).filter((r) => r.path === '/tasks/submit/inpaint').at(-1).body;
      // The mask has the submission's size, white where the box covers a quarter to a half of the preview.
      expect([mask.width, mask.height]).toEqual([sent.width, sent.height]);
      expect(mask.grey).toBe(0);
      expect(mask.white).toBeGreaterThan(0);
      expect(mask.box.x0 / mask.width).toBeGreaterThan(0.2);
      expect(mask.box.x1 / mask.width).toBeLessThan(0.55);
      expect(mask.box.y0 / mask.height).toBeGreaterThan(0.2);
      expect(sent.image_url).toMatch(/\/media\/uploads\//);
    },
  );
});

describe('the drawing engine', () => {
  it('sends a seller away with its message', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/drawing-engine`);
    await page.getByText('无权访问：该功能仅限管理员使用').first().waitFor();
    await poll(() => new URL(page.url()).pathname).not.toBe('/drawing-engine');
  });

  it(
    'sends an in-page reference as a PNG data URL when its upload PUT fails',
    { timeout: 150000 },
    async () => {
      const admin = state().users.find((u: any) => u.username === 'admin');
      admin.points.balance = 100000;
      const before = drawings().length;
      // A Base64-only answer is shown from an in-page (blob) address.
      state().taskBehaviour.base64 = true;
      const page = await shopPage('admin', 'admin123');
      await page.goto(`${suite.service.url}/drawing-engine`);
      await page.getByTestId('de-prompt').waitFor();
      await page.getByTestId('de-prompt').fill('一只蓝色的杯子');
      await page.getByTestId('de-submit').click();
      const shown = page.getByTestId('de-images').locator('img').first();
      await poll(() => shown.getAttribute('src'), 90000).toMatch(/^blob:/);
      await shown.click({ button: 'right' });
      await page.getByText('已添加到参考图').first().waitFor();

      state().taskBehaviour.base64 = false;
      suite.service.switches.set({ path: '/media/presigned', status: 500 });
      const uploads = state().presignedUploads.length;
      await page.getByTestId('de-prompt').fill('换成红色');
      await page.getByTestId('de-submit').click();
      await drawingsPastWarning(page, before + 2);
      expect(state().presignedUploads.length).toBe(uploads + 1);
      const first = drawings()[before].body;
      const body = drawings().at(-1).body;
      const data: string = body.image_data_urls?.[0] ?? '';
      expect(data).toMatch(/^data:image\/png;base64,/);
      const png = decoded(data.slice(data.indexOf(',') + 1));
      expect([png.width, png.height]).toEqual([first.width, first.height]);
      // The data URL itself went on to the service as an upload it can read.
      expect(body.reference_images[0].url).toMatch(/\/media\/uploads\//);
    },
  );

  it(
    'names an "@1" reference of 3 MB in the prompt and the saved metadata by reference, not by its bytes',
    { timeout: 150000 },
    async () => {
      const admin = state().users.find((u: any) => u.username === 'admin');
      admin.points.balance = 100000;
      // Noise does not compress: about 3 MB of PNG.
      const w = 1000;
      const noise = randomBytes(w * w * 3);
      const big = encodePng({ width: w, height: w, channels: 3, data: noise });
      expect(big.length).toBeGreaterThan(2_900_000);
      const page = await shopPage('admin', 'admin123');
      await page.goto(`${suite.service.url}/drawing-engine`);
      await page.getByTestId('de-prompt').waitFor();
      await page
        .getByTestId('ref-strip-file')
        .setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: big });
      await page.getByTestId('de-prompt').fill('@1 的杯子换成蓝色');
      const before = drawings().length;
      await page.getByTestId('de-submit').click();
      await drawingsPastWarning(page, before + 1);
      const body = drawings().at(-1).body;
      expect(body.prompt.length).toBeLessThan(500);
      expect(body.prompt).toContain('的杯子换成蓝色');
      expect(body.prompt).not.toContain('base64');
      expect(body.reference_images).toHaveLength(1);
      const saved = async () => Object.values(await shopFiles(page, '功能图/绘图引擎'));
      // The browser's shop folder may show the new file before its text is in it: wait for the whole file.
      const savedText = async () => {
        const files = await saved();
        return files.length === 1 ? pngText(Buffer.from(files[0], 'base64')) : null;
      };
      await poll(async () => (await savedText())?.prompt, 90000).toBe(body.prompt);
      expect(await saved()).toHaveLength(1);
      const text = (await savedText())!;
      const metadataBytes = Object.entries(text).reduce((n, [k, v]) => n + Buffer.byteLength(k + v), 0);
      expect(metadataBytes).toBeLessThan(2048);
    },
  );

  it(
    "sends an administrator's brushed repaint as a binary mask of the submission size",
    { timeout: 150000 },
    async () => {
      const nano = state().models.find((m: any) => m.model_name === 'nano-banana-2');
      (suite.service as any).seed({
        models: [
          {
            ...nano,
            id: 1031,
            model_name: 'repaint-pro',
            display_name: '重绘模型',
            alias: '',
            brand_alias: '',
            is_default: false,
            capabilities: ['text2img', 'inpaint'],
            sort_order: 3,
          },
        ],
      } as any);
      const admin = state().users.find((u: any) => u.username === 'admin');
      admin.points.balance = 100000;
      const page = await shopPage('admin', 'admin123');
      await page.goto(`${suite.service.url}/drawing-engine`);
      await page.getByTestId('de-prompt').waitFor();
      await chooseSelect(page, 'de-model', '重绘模型');
      await page
        .getByTestId('ref-strip-file')
        .setInputFiles({ name: 'p.png', mimeType: 'image/png', buffer: solidPng(400, 400, [90, 120, 40]) });
      await page.locator('[data-mode="inpaint"]').click();
      const pad = page.getByTestId('mask-input');
      await pad.waitFor();
      await poll(async () => (await pad.boundingBox())?.width ?? 0).toBeGreaterThan(100);
      const b = (await pad.boundingBox())!;
      await page.mouse.move(b.x + 40, b.y + 40);
      await page.mouse.down();
      await page.mouse.move(b.x + 120, b.y + 90, { steps: 12 });
      await page.mouse.up();
      await page.getByTestId('de-prompt').fill('把杯子换成红色');
      const before = state().inpaints.length;
      await page.getByTestId('de-submit').click();
      // The reference's own size breaks the main-image rule: the warning lets it go anyway.
      await page.getByRole('button', { name: '仍要生成' }).click();
      await poll(() => state().inpaints.length, 90000).toBe(before + 1);
      const mask = state().inpaints.at(-1);
      const sent = (state().requests as any[]).filter((r) => r.path === '/tasks/submit/inpaint').at(-1).body;
      // Mask, request and source picture have one size: the source's (400×400).
      expect([sent.width, sent.height]).toEqual([400, 400]);
      expect([mask.width, mask.height]).toEqual([sent.width, sent.height]);
      expect(mask.grey).toBe(0);
      expect(mask.white).toBeGreaterThan(0);
      expect(mask.box.x0).toBeGreaterThan(0);
    },
  );
});
