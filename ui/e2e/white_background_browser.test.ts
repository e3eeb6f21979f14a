// Every paid picture of the batch white-background page saved exactly once, whatever the window does: the
// page run through the shared table of disturbances (support/ledgerRows.ts) in real Chromium against the
// stand-in, with the shop folder an origin-private folder granted to the browser back-end.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
import { poll } from './support/browserShop';
import {
  LEDGER_SCENARIOS,
  cardsAllSucceeded,
  ledgerSuite,
  putPhotosOnce,
  runLedgerRow,
  type LedgerPage,
} from './support/ledgerRows';
import { solidPng } from './support/png';

const SHOP = { id: 9, name: '白底店', rootPath: 'amq-whitebg-shop' };
const { table } = ledgerSuite('white-background', SHOP);
const generate = (page: Page) => page.getByRole('button', { name: /生成白底图/ });

const whiteBg: LedgerPage = {
  name: 'batch white background',
  route: '/ecommerce/white-background',
  taskType: 'white_background',
  folder: '素材库/白底图',
  suffix: '.png',
  async prepare(page) {
    await putPhotosOnce(page, 'whitebg-sources', '待处理商品图（2/12）', [
      { name: 'cup1.png', mimeType: 'image/png', buffer: solidPng(64, 64, [200, 0, 0]) },
      { name: 'cup2.png', mimeType: 'image/png', buffer: solidPng(64, 64, [0, 0, 200]) },
    ]);
    await page.getByTestId('whitebg-instruction').fill('提取水杯');
    await poll(() => generate(page).getAttribute('class')).not.toContain('ant-btn-loading');
  },
  async press(page, again) {
    await generate(page).click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    expect(decodePng(bytes).width, name).toBeGreaterThan(0);
  },
  async checkShown(page) {
    // Back on the page, every card of the run shows its picture.
    expect(await cardsAllSucceeded(page, 'whitebg-card')).toBe(2);
  },
};

describe('batch white background: every paid picture saved once', () => {
  it.each(LEDGER_SCENARIOS.map((s) => [s]))('%s', async (scenario) => {
    await runLedgerRow(table, whiteBg, scenario);
  });
});
