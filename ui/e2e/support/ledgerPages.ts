// The single-task drawing pages of the "every paid result saved exactly once" table, one suite per page so
// that no file of the table runs alone for long: how each page is opened, pressed and checked, and the suite
// that runs it through the shared disturbances (support/ledgerRows.ts) in real Chromium against its own
// stand-in, with the shop folder an origin-private folder granted to the browser back-end.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { INPAINT_COLOUR } from '../../../tests/service/lib/pictures.mjs';
import { browserSuite, shopPage } from './browserPage';
import { LEDGER_SCENARIOS, runLedgerRow, type LedgerPage, type LedgerTable } from './ledgerRows';
import { pngText, solidPng, twoColourPng } from './png';
import { pollerOf } from './poll';

const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };

const poll = pollerOf(30000, 100);

export const allPower: LedgerPage = {
  name: 'all-purpose drawing',
  route: '/all-power-drawing',
  taskType: 'all_power_drawing',
  folder: '功能图/全能绘图',
  suffix: '.png',
  async prepare(page) {
    await page.getByTestId('ap-prompt').waitFor();
    await page.getByTestId('ap-prompt').fill('一只白色的杯子');
    await poll(() => page.getByTestId('ap-submit').textContent()).not.toContain('生成中');
  },
  async press(page, again) {
    await page.getByTestId('ap-submit').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    // Named in the run's set, with the run's model and size (never a loose img_ file).
    expect(name).toMatch(/^超能-.+-结果-\d+(-\d+)?\.png$/);
    const text = pngText(bytes);
    expect(text.prompt).toContain('一只白色的杯子');
    expect(text.model).toBeTruthy();
  },
  async checkShown(page) {
    // Back on the page, the run's result is shown (a display address of the saved file).
    await poll(() => page.getByTestId('ap-submit').textContent()).not.toContain('生成中');
    await poll(() => page.locator('img[src^="blob:"], img[src*="read-image"]').count()).toBeGreaterThan(0);
  },
};

export const outpaint: LedgerPage = {
  name: 'outpainting',
  route: '/ecommerce/expand',
  taskType: 'outpaint',
  folder: '功能图/智能拓图',
  suffix: '.png',
  async prepare(page) {
    await page.getByTestId('expand-file').waitFor({ state: 'attached' });
    // A source already on the page (a second run on the same page) is kept; a fresh page gets one.
    const line = page.getByTestId('expand-size-line');
    if ((await line.count()) === 0 || !(await line.textContent())?.includes('原图 800×800')) {
      await page.getByTestId('expand-file').setInputFiles({
        name: 'cup.png',
        mimeType: 'image/png',
        buffer: solidPng(800, 800, [200, 120, 40]),
      });
      await poll(() => page.getByTestId('expand-size-line').textContent()).toContain('原图 800×800');
    }
    await poll(() => page.getByTestId('expand-generate').isEnabled()).toBe(true);
  },
  async press(page, again) {
    await page.getByTestId('expand-generate').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    expect(name).toMatch(/^outpaint_\d+(-\d+)?\.png$/);
    const png = decodePng(bytes);
    expect(png.width).toBeGreaterThan(800);
  },
  async checkShown(page) {
    // The outpaint left running is shown when it finishes, and the button is free again.
    await poll(() => page.getByTestId('expand-generate').isEnabled()).toBe(true);
    // The preview holds the result (the source's blue pads are gone from the size line).
    await poll(() => page.getByTestId('expand-size-line').textContent()).not.toContain('蓝色');
  },
};

/** Puts the two-colour picture into the inpainting page; gives the shown picture's box once it is loaded. */
export async function putInpaintSource(page: Page) {
  await page
    .getByTestId('inpaint-file')
    .setInputFiles({ name: 'two.png', mimeType: 'image/png', buffer: twoColourPng() });
  const image = page.getByTestId('inpaint-image');
  await poll(() => image.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(1000);
  return (await image.boundingBox())!;
}

/** Boxes the shown picture's top-left corner, 10 to 110 display pixels, on the inpainting page. */
export async function boxTopLeftCorner(page: Page, box: { x: number; y: number }): Promise<void> {
  await page.mouse.move(box.x + 10, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + 110, box.y + 110, { steps: 5 });
  await page.mouse.up();
}

export const inpaint: LedgerPage = {
  name: 'inpainting',
  route: '/ecommerce/inpaint',
  taskType: 'inpaint',
  folder: '功能图/局部修复',
  suffix: '.png',
  async prepare(page) {
    await boxTopLeftCorner(page, await putInpaintSource(page));
    await page.getByTestId('inpaint-prompt').fill('replace the corner');
  },
  async press(page, again) {
    await page.getByTestId('inpaint-submit').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    // The composed repaint at the source's size, also when the runtime saved it (never the raw 1008²).
    expect(name).toMatch(/^two_inpaint_\d+\.png$/);
    const png = decodePng(bytes);
    expect([png.width, png.height]).toEqual([1000, 1000]);
    const at = (x: number, y: number) => [...png.data.subarray((y * 1000 + x) * 4, (y * 1000 + x) * 4 + 3)];
    expect(at(100, 100)).toEqual(INPAINT_COLOUR);
    expect(at(900, 900)).toEqual([30, 30, 220]);
    expect(at(400, 600)).toEqual([220, 30, 30]);
  },
};

export const analysis: LedgerPage = {
  name: 'image analysis',
  route: '/analysis/image',
  taskType: 'image_analysis',
  folder: '功能图/image-analysis',
  suffix: '.md',
  async prepare(page) {
    await page.getByTestId('analysis-file').setInputFiles({
      name: 'cup.png',
      mimeType: 'image/png',
      buffer: solidPng(64, 64, [200, 120, 40]),
    });
    await poll(() => page.getByTestId('analysis-preview').count()).toBe(1);
  },
  async press(page, again) {
    await page.getByTestId('analysis-submit').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    // One log holding the paid analysis (the stand-in's report text).
    expect(name).toMatch(/^analysis_\d+(-\d+)?\.md$/);
    expect(bytes.toString('utf8')).toContain('[AI]');
  },
  async checkShown(page) {
    await poll(() => page.getByTestId('analysis-report').count()).toBeGreaterThan(0);
  },
};

/** A suite of its own (named `ledger-<suiteName>`) running `row` through every disturbance under `title`. */
export function ledgerPageSuite(suiteName: string, title: string, row: LedgerPage): void {
  const suite = browserSuite(`ledger-${suiteName}`, { taskSocket: true });
  const table: LedgerTable = {
    suite,
    rootPath: SHOP.rootPath,
    newPage: async () => {
      const page = await shopPage(suite, SHOP, { width: 1600, height: 1100 });
      if (process.env.LEDGER_DEBUG) page.on('console', (m) => console.log('[page]', m.text()));
      return page;
    },
  };
  describe(title, () => {
    it.each(LEDGER_SCENARIOS.map((s) => [s]))('%s', async (scenario) => {
      await runLedgerRow(table, row, scenario);
    });
  });
}
