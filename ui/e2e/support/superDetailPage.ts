// The super detail page's browser suites: each test file's stand-in suite (which serves the built interface;
// the shop folder is an origin-private folder handed to the browser back-end), picture drops, and the
// saved-once rows, spread over suites that run side by side.
import type { Page } from 'playwright-core';
import { solidPng } from './png';
import { browserShopSuite, poll } from './browserShop';
import { savedOnceRows, type SavedOnceRow } from './setRows';

export const SHOP = { id: 11, name: '详情店', rootPath: 'amq-super' };
export const FOLDER = '功能图/超能详情';

/** The stand-in and browser of one test file, with the page's waits. */
export function superDetailSuite() {
  const suite = browserShopSuite({
    shop: SHOP,
    bundlePrefix: 'amq-super-bundle-',
    durationMs: 300,
    viewport: { width: 1700, height: 1100 },
  });
  const state = () => suite.state();
  const toast = (page: Page, text: string) =>
    page.locator('.ant-message-notice').filter({ hasText: text }).first().waitFor({ timeout: 60000 });
  const analysisPrompts = () =>
    state()
      .requests.filter((r: any) => r.path === '/prompts/image-analysis')
      .map((r: any) => String(r.body?.prompt ?? r.body?.user_prompt ?? ''));
  return { suite, state, toast, analysisPrompts, shopPage: suite.shopPage, shopFiles: suite.shopFiles };
}
export type SuperDetailSuite = ReturnType<typeof superDetailSuite>;

/** Drops picture files onto an element of the page the way a file manager does. */
export async function dropPictures(page: Page, testId: string, colours: Array<[number, number, number]>) {
  const files = colours.map((c, i) => ({
    name: `p${i}.png`,
    b64: solidPng(48, 48, c).toString('base64'),
  }));
  const dt = await page.evaluateHandle((files) => {
    const dt = new DataTransfer();
    for (const f of files) {
      const bytes = Uint8Array.from(atob(f.b64), (ch) => ch.charCodeAt(0));
      dt.items.add(new File([bytes], f.name, { type: 'image/png' }));
    }
    return dt;
  }, files);
  await page.getByTestId(testId).dispatchEvent('drop', { dataTransfer: dt });
}

// Every paid picture of a twenty-direction set lands once in its set file, whatever the window does
// meanwhile; the stand-in holds every drawing until the row lets it finish. Two runs of twenty pictures:
// on a loaded machine the first run alone has taken over three minutes.
export function superDetailRows(s: SuperDetailSuite, rows: readonly SavedOnceRow[]): void {
  savedOnceRows({
    state: s.state,
    rows,
    rootPath: SHOP.rootPath,
    folder: FOLDER,
    taskType: 'detail_page',
    count: 20,
    pageId: 'detail-page',
    successId: 'grid-success',
    emptyText: '设置参数并生成后，套图将在此显示',
    backgroundText: '已完成 0/15',
    async open() {
      const page = await s.shopPage();
      await page.goto(`${s.suite.service.url}/ecommerce/detail-page`);
      await page.getByTestId('detail-page').waitFor();
      await dropPictures(page, 'product-card', [[200, 60, 60]]);
      await page.getByTestId('product-slot-0').locator('img').waitFor();
      await page.getByTestId('analyze').click();
      await s.toast(page, 'AI 分析完成，已应用：');
      await page.getByTestId('select-all').click();
      await poll(() => page.getByTestId('structure-count').textContent(), 120000).toBe(
        '（勾选决定生成数量: 20张）',
      );
      return page;
    },
    hold: () => {
      s.state().taskBehaviour.hold = true;
      return () => (s.state().taskBehaviour.hold = false);
    },
    reloadAfter: 5,
    leave: [4, 6],
    lost: {
      lose: () => void s.state().positionBehaviour.set('kv', { dropReply: true }),
      heldBut: 'kv',
    },
    second: { firstHeld: true, backgroundGone: true },
    waitMs: 120000,
    runMs: 300000,
    caseMs: 600000,
  });
}
