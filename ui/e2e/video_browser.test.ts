// The product-video page in real Chromium against the stand-in (which serves the built interface); the shop
// folder is an origin-private folder handed to the browser back-end as its granted folder. The final
// composition goes to the service, as a plain browser has no ffmpeg. The rows of every paid result saved
// exactly once are in video_<asset>_browser.test.ts.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import {
  afterPollerTicks,
  browserSuite,
  shopFileNames,
  shopPage as signedInShopPage,
  toast,
} from './support/browserPage';
import { solidPng } from './support/png';
import { SHOP } from './support/videoAssets';
import { pollerOf } from './support/poll';

const suite = browserSuite('video', { taskSocket: true });
const state = () => suite.service.state as any;
const shopPage = () => signedInShopPage(suite, SHOP, { width: 1600, height: 1000 });
/** The names of the files in a shop folder ("功能图/MASS-半成品"). */
const shopFiles = (page: Page, folder: string) => shopFileNames(page, SHOP.rootPath, folder);
const poll = pollerOf(60000, 200);
const button = (page: Page, name: RegExp) => page.getByRole('button', { name });

describe('product video in the browser', () => {
  it('plans, draws keyframes, makes clips and posts the composition with physical paths', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/media/image-to-video`);
    await page.getByTestId('product-images-input').setInputFiles({
      name: 'cup.png',
      mimeType: 'image/png',
      buffer: solidPng(400, 400, [200, 120, 40]),
    });
    await poll(() => page.getByTestId('product-images').locator('img').count()).toBe(1);
    await button(page, /^生成分镜/).click();
    await poll(() => page.locator('[data-testid^="shot-row-"]').count()).toBe(2);
    const mass = await shopFiles(page, '功能图/MASS-半成品');
    expect(mass).toContain('套视频名-视频店-产品演示-001-文件分镜表.json');
    expect(await button(page, /合成完整视频/).isDisabled()).toBe(true);

    await button(page, /^绘制选中的关键帧/).click();
    await poll(() => toast(page, '已按顺序完成 2/2 个关键帧').count()).toBe(1);
    await poll(() => page.getByTestId('preview-1').locator('img').count()).toBe(1);

    await button(page, /^生成选中视频/).click();
    await poll(async () => !(await button(page, /合成完整视频/).isDisabled()), 90000).toBe(true);
    await poll(
      async () =>
        (await shopFiles(page, '功能图/MASS-半成品')).filter((n) => n.endsWith('-视频片段.mp4')).length,
      90000,
    ).toBe(2);
    // Both rows show their clip (the file is written before its row and its set file are updated).
    await poll(() => page.getByRole('button', { name: '视频生成中…' }).count(), 30000).toBe(0);

    const before = state().composeRequests.length;
    await button(page, /合成完整视频/).click();
    await poll(() => state().composeRequests.length).toBe(before + 1);
    const req = state().composeRequests.at(-1);
    expect(req.output_category).toBe('功能图/商品视频');
    expect(req.output_file_name).toBe('套视频名-视频店-产品演示-001-完整成片.mp4');
    expect(req.shots.map((s: any) => s.video_path)).toEqual([
      '功能图/MASS-半成品/套视频名-视频店-产品演示-001-分镜01-工位开盖-视频片段.mp4',
      '功能图/MASS-半成品/套视频名-视频店-产品演示-001-分镜02-保温结果-视频片段.mp4',
    ]);
    await poll(() => toast(page, '完整视频合成完成').count()).toBe(1);
    await poll(() => page.getByTestId('work-card').count()).toBe(1);
    // The keyframes were the page's own: no copy in the all-purpose folder after a poller tick.
    await afterPollerTicks(page);
    expect(await shopFiles(page, '功能图/全能绘图')).toEqual([]);
  });

  it('fits its three columns into a 1280×800 window', async () => {
    const page = await signedInShopPage(suite, SHOP, { width: 1280, height: 800 });
    await page.goto(`${suite.service.url}/media/image-to-video`);
    await page.getByTestId('right-column').waitFor();
    for (const id of ['left-column', 'middle-column', 'right-column']) {
      const box = (await page.getByTestId(id).boundingBox())!;
      expect(box.width).toBeGreaterThan(200);
      expect(box.x + box.width).toBeLessThanOrEqual(1280);
    }
  });

  it('clone mode hides the directions, the total duration and the director settings', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/media/image-to-video`);
    await page.getByTestId('directions-card').waitFor();
    expect(await page.getByText('高级导演参数').isVisible()).toBe(true);
    await page.getByText('视频复刻', { exact: true }).click();
    await page.getByTestId('reference-videos').waitFor();
    expect(await page.getByTestId('directions-card').count()).toBe(0);
    expect(await page.getByTestId('total-duration').count()).toBe(0);
    expect(await page.getByText('高级导演参数').count()).toBe(0);
    expect(await button(page, /^分解成分镜/).isDisabled()).toBe(true);
  });
});
