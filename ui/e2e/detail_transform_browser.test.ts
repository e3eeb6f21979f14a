// The detail-set transform pages in real Chromium against the stand-in (which serves the built interface);
// the shop folder is an origin-private folder handed to the browser back-end.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { browserShopSuite, poll } from './support/browserShop';
import { expectSlotsOfPaid, ageEarlierTasks, savedOnceRows } from './support/setRows';
import { LEDGER_SCENARIOS, runLedgerRow, type LedgerPage } from './support/ledgerRows';
import { pngText } from './support/png';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FACTS_IN_FENCE, detailPlan } from '../../tests/service/lib/detailAnswers.mjs';

const SHOP = { id: 9, name: '详情店', rootPath: 'amq-detail' };

const suite = browserShopSuite({
  shop: SHOP,
  bundlePrefix: 'amq-detail-bundle-',
  durationMs: 400,
  afterEachTest: (s) => s.answerQueues.clear(),
});
const state = () => suite.state();
const { shopPage, shopFiles } = suite;

const pictures = (colours: Array<[number, number, number]>, prefix: string) =>
  colours.map((c, i) => ({
    name: `${prefix}${i + 1}.png`,
    mimeType: 'image/png',
    buffer: solidPng(64, 96, c),
  }));
const drawings = (type: string) =>
  state()
    .requests.filter((r: any) => r.path === '/tasks/drawing' && r.body?.taskType === type)
    .map((r: any) => r.body);

async function open(page: Page, route: string, products: number, references: number) {
  await page.goto(`${suite.service.url}${route}`);
  await page.getByTestId('detail-set-page').waitFor();
  await page.getByTestId('product-images-input').setInputFiles(
    pictures(
      [
        [200, 60, 60],
        [60, 60, 200],
      ].slice(0, products) as Array<[number, number, number]>,
      'p',
    ),
  );
  await page.getByText(`商品图（${products}/8）`).waitFor();
  await page.getByTestId('reference-images-input').setInputFiles(
    pictures(
      (
        [
          [60, 200, 60],
          [200, 200, 60],
          [60, 200, 200],
        ] as Array<[number, number, number]>
      ).slice(0, references),
      'r',
    ),
  );
}

/** Opens 详情页-复刻 with one product photo and two reference pages, analysed into a plan of two pages. */
async function openAnalysedReplica(page: Page) {
  await open(page, '/ecommerce/detail-replica', 1, 2);
  state().answerQueues.set('image_analysis', [FACTS_IN_FENCE, JSON.stringify(detailPlan(2))]);
  await page.getByTestId('analyze').click();
  await page
    .locator('.ant-message-notice')
    .filter({ hasText: '复刻分析完成，已识别 2 张参考详情页' })
    .first()
    .waitFor({ timeout: 60000 });
}

describe('the detail-set transform pages', () => {
  it('详情页-替换 with two products, three templates and an empty prompt: ✓3 and a sorted set file', async () => {
    const page = await shopPage();
    await open(page, '/ecommerce/detail-replace', 2, 3);
    await page.getByText('自有详情页模板（3/20）').waitFor();
    await page.getByText('💡 快速替换模式').waitFor();
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓3');
    const bodies = drawings('detail_replace');
    expect(bodies).toHaveLength(3);
    for (const b of bodies) {
      expect(b.reference_images).toHaveLength(3);
      expect(b).toMatchObject({ template_image_index: 3, prompt_mode: 'fast_replace' });
    }
    const files = await shopFiles(page, '功能图/详情页-替换');
    const manifest = JSON.parse(Object.entries(files).find(([n]) => n.startsWith('_set_'))![1]);
    expect(manifest.images.map((s: any) => s.positionId)).toEqual(['page-1', 'page-2', 'page-3']);
    expect(manifest.images.map((s: any) => s.fileName).sort()).toEqual(
      Object.keys(files)
        .filter((n) => n.endsWith('.png'))
        .sort(),
    );
  });

  it('详情页-复刻: analyse, edit page 2, generate: the edited text reaches page 2 only', async () => {
    const page = await shopPage();
    await openAnalysedReplica(page);
    await page.getByTestId('page-select').click();
    await page.locator('.ant-select-item-option').filter({ hasText: '第2页 Page2' }).first().click();
    const box = page.getByTestId('prompt-box');
    await poll(() => box.inputValue()).toContain('页面类型：Page2');
    await box.fill('第二页专属文案：SECOND-PAGE-ONLY');
    await box.blur();
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓2');
    const bodies = drawings('detail_replica');
    const second = bodies.find((b: any) => b.replica_page_index === 2);
    const first = bodies.find((b: any) => b.replica_page_index === 1);
    expect(second.prompt).toContain('第二页专属文案：SECOND-PAGE-ONLY');
    expect(first.prompt).not.toContain('SECOND-PAGE-ONLY');
    expect(first.prompt).toContain('页面类型：Page1');
    expect(first.reference_images).toHaveLength(1);
  });

  // Every paid page of 详情页-替换 (quick replace of three templates) lands once in its set, whatever the
  // window does meanwhile; the stand-in holds every drawing until the row lets it finish.
  savedOnceRows({
    state,
    rootPath: SHOP.rootPath,
    folder: '功能图/详情页-替换',
    taskType: 'detail_page_replace',
    count: 3,
    pageId: 'detail-set-page',
    successId: 'set-success',
    runningId: 'set-running',
    backgroundText: '已完成 0/2',
    async open() {
      const page = await shopPage();
      await open(page, '/ecommerce/detail-replace', 1, 3);
      await page.getByText('自有详情页模板（3/20）').waitFor();
      ageEarlierTasks(state());
      return page;
    },
    hold: () => {
      state().taskBehaviour.hold = true;
      return () => (state().taskBehaviour.hold = false);
    },
    reloadAfter: 1,
    leave: [1, 1],
    lost: {
      lose: () => {
        const after = state().taskTypeCounts.get('detail_replace') ?? 0;
        state().taskFailures.push({ taskType: 'detail_replace', stage: 'reply', after: after + 1, times: 1 });
        return () => (state().taskFailures.length = 0);
      },
      check: () => expect(drawings('detail_replace').length).toBeGreaterThanOrEqual(3),
    },
    second: { check: (sets) => expect(new Set(sets.map((m) => m.title)).size).toBe(2) },
    waitMs: 30000,
    runMs: 60000,
    caseMs: 120000,
  });
});

// Every paid page of 详情页-复刻 (two reference pages replicated) lands once in its set slot, whatever the
// window does: the page run through the shared table of disturbances.
describe('详情页-复刻: every paid page saved once in its set', () => {
  const FOLDER = '功能图/详情页-复刻';
  const replica: LedgerPage = {
    name: '详情页-复刻',
    route: '/ecommerce/detail-replica',
    taskType: 'detail_replica',
    folder: FOLDER,
    suffix: '.png',
    async prepare(page) {
      // The photos and the analysis stay on the page across runs; a fresh page takes them anew.
      if ((await page.getByText('商品图（1/8）').count()) === 0) {
        await openAnalysedReplica(page);
        ageEarlierTasks(state());
      }
      // A run still going ends first (its running count gone or at nought).
      await poll(async () => {
        const running = page.getByTestId('set-running');
        return (await running.count()) === 0 || /^0 /.test((await running.textContent()) ?? '');
      }).toBe(true);
    },
    async press(page, again) {
      await page.getByTestId('generate').click({ timeout: again ? 1500 : undefined });
    },
    checkFile(name, bytes) {
      expect(Object.keys(pngText(bytes)).length, name).toBeGreaterThan(0);
    },
    async checkShown(page) {
      await poll(() => page.getByTestId('set-success').textContent(), 60000).toBe('✓2');
    },
    async checkFolder(page, paidIds) {
      const f = await expectSlotsOfPaid(page, SHOP.rootPath, FOLDER, paidIds);
      for (const m of f.sets) expect(m.taskType).toBe('detail_page_replica');
    },
  };
  it.each(LEDGER_SCENARIOS.map((s) => [s]))(
    '%s',
    async (scenario) => {
      await runLedgerRow({ suite, rootPath: SHOP.rootPath, newPage: shopPage }, replica, scenario);
    },
    150000,
  );
});
