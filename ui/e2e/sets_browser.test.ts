// The main-image and poster set page in real Chromium against the stand-in (which serves the built
// interface); the shop folder is an origin-private folder handed to the browser back-end.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { afterPollerTicks } from './support/browserPage';
import { browserShopSuite, poll } from './support/browserShop';
import {
  ageEarlierTasks,
  finishDrawings,
  heldDrawings,
  MAIN_POSTER_KEYS,
  savedOnceRows,
} from './support/setRows';

const SHOP = { id: 9, name: '套图店', rootPath: 'amq-sets' };
const SHOP_KEYS = MAIN_POSTER_KEYS;

const suite = browserShopSuite({
  shop: SHOP,
  bundlePrefix: 'amq-sets-bundle-',
  durationMs: 400,
});
const state = () => suite.state();
const { shopPage, shopFiles } = suite;

const manifests = async (page: Page) =>
  Object.entries(await shopFiles(page, '功能图/主图海报'))
    .filter(([n]) => n.startsWith('_set_'))
    .map(([, text]) => JSON.parse(text));

async function prepare(page: Page) {
  await page.goto(`${suite.service.url}/ecommerce/main-poster`);
  await page.getByTestId('main-poster-page').waitFor();
  await page.getByTestId('product-images-input').setInputFiles([
    { name: 'a.png', mimeType: 'image/png', buffer: solidPng(64, 64, [200, 60, 60]) },
    { name: 'b.png', mimeType: 'image/png', buffer: solidPng(64, 64, [60, 60, 200]) },
  ]);
  await page.getByText('商品图（2/8）').waitFor();
  await page.getByRole('button', { name: /创意分析（/ }).click();
  await page
    .locator('.ant-message-notice')
    .filter({ hasText: '灵感分析完成' })
    .first()
    .waitFor({ timeout: 30000 });
}

describe('the main-image and poster set page', () => {
  it('analyses two photos, takes an edited brief, generates all eight positions and shows ✓8', async () => {
    const page = await shopPage();
    await prepare(page);
    // Edit the brief of 完整海报图: its new focus goes into that position's drawing prompt.
    await page.getByTestId('structure-item').click();
    await page.locator('.ant-select-item-option').filter({ hasText: '完整海报图' }).first().click();
    const box = page.getByTestId('prompt-box');
    await poll(() => box.inputValue()).toContain('视觉焦点：hero_scene 视觉焦点');
    const text = (await box.inputValue()).replace(
      '视觉焦点：hero_scene 视觉焦点',
      '视觉焦点：杯盖上的一滴水珠',
    );
    await box.fill(text);
    await box.blur();
    await page.getByTestId('select-all-positions').click();
    await poll(() => page.getByTestId('enabled-count').textContent()).toBe('已选 8');
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓8');
    const drawings = state()
      .requests.filter((r: any) => r.path === '/tasks/drawing')
      .map((r: any) => r.body);
    expect(drawings.map((b: any) => b.position_id).sort()).toEqual([...SHOP_KEYS].sort());
    expect(drawings.find((b: any) => b.position_id === 'hero_scene').prompt).toContain('杯盖上的一滴水珠');
    const [m] = await manifests(page);
    expect(m.images.map((s: any) => s.status)).toEqual(Array(8).fill('success'));
  });

  it('loses no finished image to a reload: the rest lands in the set, reopened from 加载历史套图', async () => {
    const page = await shopPage();
    await prepare(page);
    await page.getByTestId('select-all-positions').click();
    // Three finish before the reload, the five others only after it.
    const since = state().nextTaskId as number;
    state().taskBehaviour.hold = true;
    try {
      await page.getByTestId('generate').click();
      await poll(() => heldDrawings(state(), since).length).toBe(8);
      finishDrawings(state(), since, SHOP_KEYS.slice(0, 3));
      await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓3');
      await page.reload();
      await page.getByTestId('main-poster-page').waitFor();
      await page.getByText('生成结果将显示在这里').waitFor();
      finishDrawings(state(), since);
    } finally {
      state().taskBehaviour.hold = false;
    }
    await poll(
      async () => (await manifests(page))[0]?.images.filter((s: any) => s.status === 'success').length,
      60000,
    ).toBe(8);
    // The notice of the set finished in the background goes once every slot is in its set file; the
    // buttons below it move up then, so they are pressed after it has gone.
    await poll(() => page.getByTestId('background-sets').count()).toBe(0);
    await page.getByRole('button', { name: '加载历史套图' }).click();
    await page.locator('[data-testid^="history-"]').first().getByRole('button').click();
    await poll(() => page.getByTestId('set-success').textContent(), 30000).toBe('✓8');
    const files = Object.keys(await shopFiles(page, '功能图/主图海报')).filter((n) => n.endsWith('.png'));
    expect(files).toHaveLength(8);
    // Nothing of the set was saved a second time by the global poller.
    await afterPollerTicks(page);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  });

  // Every paid picture lands once in its set, whatever the window does meanwhile.
  savedOnceRows({
    state,
    rootPath: SHOP.rootPath,
    folder: '功能图/主图海报',
    taskType: 'main_poster',
    count: 8,
    pageId: 'main-poster-page',
    successId: 'set-success',
    runningId: 'set-running',
    emptyText: '生成结果将显示在这里',
    backgroundText: '仍在后台生成：已完成',
    async open() {
      const page = await shopPage();
      await prepare(page);
      await page.getByTestId('select-all-positions').click();
      ageEarlierTasks(state());
      return page;
    },
    hold: () => {
      for (const key of SHOP_KEYS) state().positionBehaviour.set(key, { hold: true });
    },
    // The drawings end in the order of the positions.
    finishNext: (since, n) => {
      const held = new Set(heldDrawings(state(), since).map((t) => String(t.params?.position_id)));
      finishDrawings(state(), since, SHOP_KEYS.filter((k) => held.has(k)).slice(0, n));
    },
    reloadAfter: 3,
    leave: [2, 3],
    lost: { lose: () => void state().positionBehaviour.set('use_case', { dropReply: true }) },
    second: { check: (sets) => expect(sets.map((m) => m.title.slice(-3)).sort()).toEqual(['001', '002']) },
    waitMs: 30000,
    runMs: 60000,
    caseMs: 120000,
  });
});
