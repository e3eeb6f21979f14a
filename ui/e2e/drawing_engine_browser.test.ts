// Every paid drawing of the drawing engine saved exactly once, whatever the window does: the page run
// through the shared table of disturbances (support/ledgerRows.ts) in real Chromium against the stand-in,
// by an administrator (the page is theirs), with the shop folder an origin-private folder.
import { describe, expect } from 'vitest';
import { browserSuite, grantShopFolder, signInWithToken } from './support/browserPage';
import { ledgerRowCases, type LedgerPage, type LedgerTable } from './support/ledgerRows';
import { pngText } from './support/png';
import { pollerOf } from './support/poll';

const SHOP = { id: 7, name: '引擎店', rootPath: 'amq-engine-shop' };
const suite = browserSuite('drawing-engine');
const state = () => suite.service.state as any;
const table: LedgerTable = {
  suite,
  rootPath: SHOP.rootPath,
  newPage: async () => {
    state().users.find((u: any) => u.username === 'admin').points.balance = 100000;
    const page = await suite.newPage({ width: 1600, height: 1100 });
    await signInWithToken(page, suite.service, SHOP, 'admin', 'admin123');
    await grantShopFolder(page, SHOP.rootPath);
    return page;
  },
};
const poll = pollerOf(30000, 100);

const PROMPT = '一只蓝色的保温杯';
const drawingTasks = () =>
  [...(state().tasks as Map<number, any>).values()].filter((t) => t.taskType === 'drawing').length;
const engine: LedgerPage = {
  name: 'drawing engine',
  route: '/drawing-engine',
  taskType: 'drawing',
  folder: '功能图/绘图引擎',
  suffix: '.png',
  async prepare(page) {
    await page.getByTestId('de-prompt').waitFor();
    await page.getByTestId('de-prompt').fill(PROMPT);
    await poll(() => page.getByTestId('de-submit').getAttribute('class')).not.toContain('loading');
  },
  async press(page, again) {
    const before = drawingTasks();
    const submit = page.getByTestId('de-submit');
    await submit.click({ timeout: again ? 1500 : undefined });
    // The page lists a run once its submission is answered: a leave before that loses the run from the
    // page's list (its picture is still saved once), so the rows disturb the page after it has the answer.
    if (!again)
      await poll(
        async () =>
          drawingTasks() > before && !/ant-btn-loading/.test((await submit.getAttribute('class')) ?? ''),
        60000,
      ).toBe(true);
  },
  checkFile(name, bytes) {
    const text = pngText(bytes);
    expect(text.prompt, name).toBe(PROMPT);
    expect(text.model, name).toBeTruthy();
    expect(text.size, name).toMatch(/^\d+x\d+$/);
  },
  async checkShown(page) {
    // Back on the page, the run's picture is shown.
    await poll(() => page.getByTestId('de-images').locator('img').count(), 60000).toBeGreaterThan(0);
  },
};

describe('drawing engine: every paid drawing saved once', () => {
  ledgerRowCases(table, engine);
});
