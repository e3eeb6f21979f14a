// Every paid result saved exactly once, whatever the window does: the single-task drawing pages run through
// the shared table of disturbances (support/ledgerRows.ts) in real Chromium against the stand-in, with the
// shop folder an origin-private folder granted to the browser back-end.
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
import { browserSuite, shopPage } from './support/browserPage';
import { LEDGER_SCENARIOS, runLedgerRow, type LedgerPage, type LedgerTable } from './support/ledgerRows';
import { pngText, solidPng } from './support/png';

const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };
const suite = browserSuite('ledger');
const table: LedgerTable = {
  suite,
  rootPath: SHOP.rootPath,
  newPage: async () => {
    const page = await shopPage(suite, SHOP, { width: 1600, height: 1100 });
    if (process.env.LEDGER_DEBUG) page.on('console', (m) => console.log('[page]', m.text()));
    return page;
  },
};
const poll = <T>(probe: () => Promise<T> | T, timeout = 30000) =>
  expect.poll(probe, { timeout, interval: 100 });

const allPower: LedgerPage = {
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

const outpaint: LedgerPage = {
  name: 'outpainting',
  route: '/ecommerce/expand',
  taskType: 'outpaint',
  folder: '功能图/智能拓图',
  suffix: '.png',
  async prepare(page) {
    await page.getByTestId('expand-file').waitFor({ state: 'attached' });
    const line = page.getByTestId('expand-size-line');
    await page.waitForTimeout(300);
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

describe.each([allPower, outpaint])('$name: every paid result saved once', (row) => {
  it.each(LEDGER_SCENARIOS.map((s) => [s]))('%s', async (scenario) => {
    await runLedgerRow(table, row, scenario);
  });
});
