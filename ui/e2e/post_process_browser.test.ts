// Every paid result of the post-process page saved exactly once, whatever the window does: its cut-out
// run through the shared table of disturbances (support/ledgerRows.ts) in real Chromium against the
// stand-in, with the shop folder an origin-private folder granted to the browser back-end.
import { describe, expect } from 'vitest';
import { poll } from './support/browserShop';
import { ledgerRowCases, ledgerSuite, type LedgerPage } from './support/ledgerRows';
import { pngText, solidPng } from './support/png';

const SHOP = { id: 7, name: '后期店', rootPath: 'amq-post-shop' };
const { table } = ledgerSuite('post-process', SHOP);

const cutOut: LedgerPage = {
  name: 'post-process cut-out',
  route: '/postprocess',
  taskType: 'remove_bg',
  // The tools' folders keep their ids on disk.
  folder: '功能图/beijing-yichu',
  suffix: '.png',
  async prepare(page) {
    const url = page.getByTestId('pp-image-url');
    await url.waitFor();
    // The source stays in the form across runs; a fresh page takes it from a file.
    if (!(await url.inputValue())) {
      await page
        .getByTestId('pp-source-file')
        .setInputFiles({ name: 'cup.png', mimeType: 'image/png', buffer: solidPng(400, 400, [90, 120, 40]) });
      await poll(() => url.inputValue()).not.toBe('');
    }
    await poll(() => page.getByTestId('pp-submit').getAttribute('class')).not.toContain('loading');
  },
  async press(page, again) {
    await page.getByTestId('pp-submit').click({ timeout: again ? 1500 : undefined });
  },
  checkFile(name, bytes) {
    expect(name).toMatch(/^后期结果 \d+(-\d+)?\.png$/);
    const text = pngText(bytes);
    expect(text.operation, name).toBe('抠图');
    expect(text.name, name).toMatch(/^后期结果 \d+$/);
  },
  async checkShown(page) {
    // Back on the page, the card of the run shows its result.
    await poll(
      () => page.locator('[data-testid="pp-card"][data-status="success"]').count(),
      60000,
    ).toBeGreaterThan(0);
  },
};

describe('post-process: every paid result saved once', () => {
  ledgerRowCases(table, cutOut);
});
