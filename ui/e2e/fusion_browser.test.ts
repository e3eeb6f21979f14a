// Every paid picture of the product fusion page saved exactly once and in its set slot, whatever the
// window does: the page run through the shared table of disturbances (support/ledgerRows.ts) in real
// Chromium against the stand-in, with the shop folder an origin-private folder granted to the browser
// back-end.
import type { Page } from 'playwright-core';
import { describe, expect } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FUSION_SINGLE_QUOTES } from '../../tests/service/lib/sceneAnswers.mjs';
import { toast, putGridFiles } from './support/browserPage';
import { poll } from './support/browserShop';
import { cardsAllSucceeded, ledgerRowCases, ledgerSuite, type LedgerPage } from './support/ledgerRows';
import { pngFile, pngText } from './support/png';
import { expectSlotsOfPaid } from './support/setRows';

const SHOP = { id: 9, name: '融图店', rootPath: 'amq-fusion-shop' };
const { suite, table } = ledgerSuite('fusion', SHOP);
const state = () => suite.service.state as any;
const generate = (page: Page) => page.getByRole('button', { name: /生成智能融图/ });
const FOLDER = '功能图/智能融图';

const fusion: LedgerPage = {
  name: 'product fusion',
  route: '/ecommerce/change-bg',
  taskType: 'main_poster',
  folder: FOLDER,
  suffix: '.png',
  async prepare(page) {
    // The photos and the analysis stay on the page across runs; a fresh page takes them anew.
    if ((await generate(page).isEnabled()) && (await page.getByText('商品图（1/8）').count()) === 1) return;
    await putGridFiles(page, 'fusion-products', pngFile('a.png', [200, 0, 0]));
    await putGridFiles(page, 'fusion-backgrounds', pngFile('s1.png', [0, 0, 200]));
    await page.getByText('商品图（1/8）').waitFor();
    await page.getByText('背景|参考图（1/20）').waitFor();
    state().answerQueues.set('image_analysis', [FUSION_SINGLE_QUOTES]);
    await page.getByRole('button', { name: /商品融合分析/ }).click();
    await poll(() => toast(page, '商品融合分析完成').count(), 60000).toBeGreaterThan(0);
    await poll(() => generate(page).isEnabled()).toBe(true);
  },
  async press(page, again) {
    await generate(page).click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    const text = pngText(bytes);
    expect(text.taskType, name).toBe('product_fusion');
    expect(text.prompt, name).toBeTruthy();
  },
  async checkShown(page) {
    expect(await cardsAllSucceeded(page, 'fusion-card')).toBeGreaterThan(0);
  },
  async checkFolder(page, paidIds) {
    // Every paid picture fills its own success slot of a whole set file; no file is outside a slot.
    await expectSlotsOfPaid(page, SHOP.rootPath, FOLDER, paidIds);
  },
};

describe('product fusion: every paid picture saved once in its set', () => {
  ledgerRowCases(table, fusion);
});
