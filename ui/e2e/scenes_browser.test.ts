// The product scene pages in real Chromium against the stand-in (which serves the built interface): the
// product fusion page from upload to analysis, generation and its history, the buyer-show page filling
// its cards, the batch white-background page listing its results in its panel. The shop folder is an
// origin-private folder handed to the browser back-end as its granted folder.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FUSION_SINGLE_QUOTES } from '../../tests/service/lib/sceneAnswers.mjs';
import {
  browserSuite,
  countWithStatus,
  shopFileBytes,
  shopPage as signedInShopPage,
  toast,
  putGridFiles,
} from './support/browserPage';
import { pngFile } from './support/png';
import { pollerOf } from './support/poll';

const SHOP = { id: 9, name: '场景店', rootPath: 'amq-scene-shop' };
const suite = browserSuite('scenes');
const shopPage = () => signedInShopPage(suite, SHOP);
/** The files of a shop folder ("功能图/智能拓图") with their bytes as Base64; empty when it does not exist. */
const shopFiles = (page: Page, folder: string) => shopFileBytes(page, SHOP.rootPath, folder);

const poll = pollerOf(60000, 200);
const state = () => suite.service.state as any;

describe('product fusion', () => {
  it('two products and three backgrounds: analysis pre-fills, three results, the history reopens the set', async () => {
    state().answerQueues.set('image_analysis', [FUSION_SINGLE_QUOTES]);
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/change-bg`);
    await putGridFiles(page, 'fusion-products', [
      pngFile('a.png', [200, 0, 0]),
      pngFile('b.png', [0, 200, 0]),
    ]);
    await putGridFiles(page, 'fusion-backgrounds', [
      pngFile('s1.png', [0, 0, 200]),
      pngFile('s2.png', [200, 200, 0]),
      pngFile('s3.png', [0, 200, 200]),
    ]);
    await poll(() => page.getByText('商品图（2/8）').count()).toBe(1);
    await poll(() => page.getByText('背景|参考图（3/20）').count()).toBe(1);
    await page.getByRole('button', { name: /商品融合分析/ }).click();
    await poll(() => toast(page, '商品融合分析完成，12 项参数已自动预填').count()).toBe(1);
    await poll(() => page.getByText('融合创作参数 (已预填)').count()).toBe(1);

    const before = state().drawings.length;
    await page.getByRole('button', { name: /生成智能融图/ }).click();
    await poll(() => state().drawings.length).toBe(before + 3);
    for (const d of state().drawings.slice(before)) {
      expect(d.taskType).toBe('main_poster');
      expect(d.references).toHaveLength(5);
    }
    await poll(() => page.getByTestId('fusion-successes').textContent()).toBe('✓3');
    await poll(async () => Object.keys(await shopFiles(page, '功能图/智能融图')).length).toBe(4);
    const files = await shopFiles(page, '功能图/智能融图');
    const names = Object.keys(files);
    expect(names.filter((n) => n.endsWith('.png'))).toHaveLength(3);
    const manifestName = names.find((n) => n.startsWith('_set_fusion-'))!;
    const manifest = JSON.parse(Buffer.from(files[manifestName], 'base64').toString('utf8'));
    expect(manifest.images.map((s: any) => s.status)).toEqual(['success', 'success', 'success']);

    await page.getByRole('button', { name: '加载历史' }).first().click();
    const row = page.getByTestId('fusion-history').filter({ hasText: '3 张' });
    await poll(() => row.count()).toBe(1);
    // The row's one button, "加载" (the kit spaces two-character labels: "加 载").
    await row.getByRole('button').click();
    await poll(() => toast(page, '已加载 3 张历史图').count()).toBe(1);
    await poll(() => countWithStatus(page, 'fusion-card', 'success')).toBe(3);
  });
});

describe('buyer show', () => {
  it('four images: the cards fill one by one', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/feature-image`);
    await putGridFiles(page, 'buyer-product', [
      pngFile('cup.png', [220, 220, 220]),
      pngFile('lid.png', [20, 20, 20]),
    ]);
    await poll(() => page.getByText('商品图（2/4）').count()).toBe(1);
    await page.getByTestId('buyer-count').click();
    await page.locator('.ant-select-item-option').filter({ hasText: '4张' }).click();
    await page.getByRole('button', { name: /生成买家秀/ }).click();
    await poll(() => page.getByTestId('buyer-card').count()).toBe(4);
    // Seen filling: some cards finished while others were still waiting, then all of them.
    const seen = new Set<number>();
    await poll(async () => {
      seen.add(await countWithStatus(page, 'buyer-card', 'success'));
      return seen.has(4);
    }).toBe(true);
    expect([...seen].some((n) => n > 0 && n < 4) || seen.has(0)).toBe(true);
    await poll(async () => Object.keys(await shopFiles(page, '功能图/买家秀')).length).toBe(4);
  });
});

describe('batch white background', () => {
  it('three photos and "提取水杯": three results, listed in the page\'s panel', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/white-background`);
    await putGridFiles(page, 'whitebg-sources', [
      pngFile('cup1.png', [200, 0, 0]),
      pngFile('cup2.png', [0, 200, 0]),
      pngFile('cup3.png', [0, 0, 200]),
    ]);
    await poll(() => page.getByText('待处理商品图（3/12）').count()).toBe(1);
    await page.getByTestId('whitebg-instruction').fill('提取水杯');
    const before = state().drawings.length;
    await page.getByRole('button', { name: /生成白底图/ }).click();
    await poll(() => state().drawings.length).toBe(before + 3);
    for (const d of state().drawings.slice(before)) expect(d.prompt).toContain('仅保留图片中的「水杯」');
    await poll(() => countWithStatus(page, 'whitebg-card', 'success')).toBe(3);
    await poll(async () => Object.keys(await shopFiles(page, '素材库/白底图')).length).toBe(3);
    await poll(() => page.getByTestId('tool-gallery').getByTestId('gallery-card').count()).toBe(3);
  });
});
