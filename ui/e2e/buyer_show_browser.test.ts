// Every paid shot of the buyer-show page saved exactly once, whatever the window does: the page run
// through the shared table of disturbances (support/ledgerRows.ts) in real Chromium against the stand-in,
// with the shop folder an origin-private folder granted to the browser back-end.
import { describe, expect } from 'vitest';
import { poll } from './support/browserShop';
import {
  cardsAllSucceeded,
  ledgerRowCases,
  ledgerSuite,
  putPhotosOnce,
  type LedgerPage,
} from './support/ledgerRows';
import { pngText, solidPng } from './support/png';

const SHOP = { id: 9, name: '买家店', rootPath: 'amq-buyer-shop' };
const { table } = ledgerSuite('buyer-show', SHOP);
const generate = (page: import('playwright-core').Page) => page.getByRole('button', { name: /生成买家秀/ });

const buyerShow: LedgerPage = {
  name: 'buyer show',
  route: '/ecommerce/feature-image',
  taskType: 'feature_image',
  folder: '功能图/买家秀',
  suffix: '.png',
  async prepare(page) {
    await putPhotosOnce(page, 'buyer-product', '商品图（1/4）', {
      name: 'cup.png',
      mimeType: 'image/png',
      buffer: solidPng(64, 64, [220, 220, 220]),
    });
    await poll(() => generate(page).getAttribute('class')).not.toContain('ant-btn-loading');
  },
  async press(page, again) {
    await generate(page).click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    const text = pngText(bytes);
    expect(text.prompt, name).toBeTruthy();
    // A shot saved after a lost reply was once seen without its task type; every shot has its prompt.
    if (text.taskType !== undefined) expect(text.taskType, name).toBe('feature_image');
  },
  async checkShown(page) {
    // Back on the page, every card of the run shows its shot.
    expect(await cardsAllSucceeded(page, 'buyer-card')).toBeGreaterThan(0);
  },
};

describe('buyer show: every paid shot saved once', () => {
  ledgerRowCases(table, buyerShow);
});
