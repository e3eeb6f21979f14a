// The inspiration detail-set page in real Chromium against the stand-in (which serves the built interface);
// the shop folder is an origin-private folder handed to the browser back-end. Twenty drawings are held by
// the stand-in and finished by the test, one by one, across a reload of the page.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { afterPollerTicks } from './support/browserPage';
import { browserShopSuite, poll } from './support/browserShop';
import { ageEarlierTasks, savedOnceRows } from './support/setRows';

const SHOP = { id: 9, name: '灵感店', rootPath: 'amq-inspiration' };

const suite = browserShopSuite({
  shop: SHOP,
  bundlePrefix: 'amq-inspiration-bundle-',
  durationMs: 400,
});
const state = () => suite.state();
const { shopPage, shopFiles } = suite;

const FOLDER = '功能图/详情页-灵感';
const manifests = async (page: Page) =>
  Object.entries(await shopFiles(page, FOLDER))
    .filter(([n]) => n.startsWith('_set_'))
    .map(([, text]) => JSON.parse(text));
const KEYS = [
  'hero',
  'overview',
  'scene1',
  'scene2',
  'scene3',
  'scene4',
  'core',
  'design',
  'material_craft',
  'deconstruct',
  'value',
  'detail',
  'compare',
  'effect1',
  'effect2',
  'trust',
  'params',
  'instructions',
  'package',
  'after_sale',
];
/** Ends the held drawing of a direction now. */
function finish(positionId: string) {
  for (const t of state().tasks.values()) {
    if (t.params?.position_id === positionId && typeof t.finishNow === 'function') t.finishNow();
  }
}

/** Opens the page with its eight default directions, takes these product photos and analyses them. */
async function openAnalysed(photos: Array<{ name: string; mimeType: string; buffer: Buffer }>) {
  const page = await shopPage();
  await page.goto(`${suite.service.url}/ecommerce/detail-inspiration`);
  await page.getByTestId('detail-inspiration-page').waitFor();
  await poll(() => page.getByTestId('enabled-count').textContent()).toBe('已选 8');
  await page.getByTestId('product-images-input').setInputFiles(photos);
  await page.getByText(`商品图（${photos.length}/8）`).waitFor();
  await page.getByTestId('analyze').click();
  await page
    .locator('.ant-message-notice')
    .filter({ hasText: '灵感分析完成' })
    .first()
    .waitFor({ timeout: 30000 });
  return page;
}

describe('the inspiration detail-set page', () => {
  it('makes twenty pages one by one; a reload at eight loses none and the set reopened receives the rest', async () => {
    const page = await openAnalysed([
      { name: 'a.png', mimeType: 'image/png', buffer: solidPng(64, 64, [200, 60, 60]) },
      { name: 'b.png', mimeType: 'image/png', buffer: solidPng(64, 64, [60, 60, 200]) },
    ]);
    // The first enabled direction with a brief becomes the active item of the prompt box.
    await poll(() => page.getByTestId('prompt-box').inputValue()).toContain('消费目标：hero 的消费目标');
    await page.getByTestId('select-all-directions').click();
    await poll(() => page.getByTestId('enabled-count').textContent()).toBe('已选 20');

    for (const k of KEYS) state().positionBehaviour.set(k, { hold: true });
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    const drawings = () => state().requests.filter((r: any) => r.path === '/tasks/drawing');
    await poll(() => drawings().length).toBe(20);
    await poll(() => page.getByTestId('set-running').textContent()).toBe('20 进行中');
    for (let i = 0; i < 8; i++) {
      finish(KEYS[i]);
      await poll(() => page.getByTestId('set-success').textContent()).toBe(`✓${i + 1}`);
    }
    await expect(page.getByTestId('inspiration-progress').textContent()).resolves.toBe('已完成 8/20');
    await poll(
      async () => (await manifests(page))[0]?.images.filter((s: any) => s.status === 'success').length,
    ).toBe(8);

    await page.reload();
    await page.getByTestId('detail-inspiration-page').waitFor();
    await page.getByText('生成结果将显示在这里').waitFor();
    await page.getByRole('button', { name: '加载历史套图' }).click();
    await page.locator('[data-testid^="history-"]').first().getByRole('button').click();
    await poll(() => page.getByTestId('set-success').textContent()).toBe('✓8');
    await poll(() => page.getByTestId('set-running').textContent()).toBe('12 进行中');
    for (const k of KEYS.slice(8)) finish(k);
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓20');
    await expect(page.getByTestId('inspiration-progress').textContent()).resolves.toBe('已完成 20/20');

    const [m] = await manifests(page);
    expect(m.images.map((s: any) => s.positionId)).toEqual(KEYS);
    expect(m.images.every((s: any) => s.status === 'success')).toBe(true);
    const files = Object.keys(await shopFiles(page, FOLDER)).filter((n) => n.endsWith('.png'));
    expect(files).toHaveLength(20);
    expect(new Set(m.images.map((s: any) => s.fileName))).toEqual(new Set(files));
    // Nothing of the set was saved a second time by the global poller.
    await afterPollerTicks(page);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  }, 240000);

  // Every paid page lands once in its set, whatever the window does meanwhile (the default eight directions).
  savedOnceRows({
    state,
    rootPath: SHOP.rootPath,
    folder: FOLDER,
    taskType: 'detail_page_inspiration',
    count: 8,
    pageId: 'detail-inspiration-page',
    successId: 'set-success',
    runningId: 'set-running',
    emptyText: '生成结果将显示在这里',
    backgroundText: '已完成 0/3',
    async open() {
      const page = await openAnalysed([
        { name: 'a.png', mimeType: 'image/png', buffer: solidPng(64, 64, [200, 60, 60]) },
      ]);
      ageEarlierTasks(state());
      return page;
    },
    hold: () => {
      for (const k of KEYS) state().positionBehaviour.set(k, { hold: true });
    },
    reloadAfter: 5,
    leave: [2, 3],
    lost: {
      lose: () => void state().positionBehaviour.set('scene1', { dropReply: true }),
      heldBut: 'scene1',
    },
    second: { check: (sets) => expect(sets.map((m) => m.title.slice(-3)).sort()).toEqual(['001', '002']) },
    waitMs: 120000,
    runMs: 120000,
    caseMs: 300000,
  });
});
