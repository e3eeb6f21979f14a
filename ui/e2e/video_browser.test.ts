// The product-video page in real Chromium against the stand-in (which serves the built interface); the shop
// folder is an origin-private folder handed to the browser back-end as its granted folder. The final
// composition goes to the service, as a plain browser has no ffmpeg.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { startService, type StandInService } from './standIn';

const REPO = resolve(__dirname, '../..');
const SHOP = { id: 8, name: '视频店', rootPath: 'amq-video-shop' };

let service: StandInService;
let browser: Browser;
let bundleDir: string;
const contexts: BrowserContext[] = [];
const state = () => service.state as any;

beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'amq-video-bundle-'));
  await build({
    configFile: join(REPO, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir: bundleDir, emptyOutDir: true },
  });
  service = await startService({ port: 0, staticDir: bundleDir });
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-sync',
    ],
  });
});

afterEach(async () => {
  service.switches.reset();
  while (contexts.length > 0) await contexts.pop()!.close();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
});

/** A signed-in page whose granted shop folder is an empty origin-private folder. */
async function shopPage(): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'zh-CN' });
  contexts.push(context);
  const page = await context.newPage();
  const login = await fetch(`${service.url}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  const { access_token: token, user } = await login.json();
  await page.goto(`${service.url}/login`);
  await page.evaluate(
    async ({ token, user, shop }) => {
      localStorage.setItem('amq_token', token);
      localStorage.setItem('amq_user_info', JSON.stringify(user ?? {}));
      localStorage.setItem('amq_current_project', JSON.stringify(shop));
      localStorage.setItem(
        'amq_projects',
        JSON.stringify([
          { ...shop, userId: 1, platform: 'taobao', category: '', createdAt: '', updatedAt: '' },
        ]),
      );
      const root = await (
        await navigator.storage.getDirectory()
      ).getDirectoryHandle(shop.rootPath, {
        create: true,
      });
      await new Promise<void>((done, fail) => {
        const open = indexedDB.open('keyval-store');
        open.onupgradeneeded = () => open.result.createObjectStore('keyval');
        open.onerror = () => fail(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('keyval', 'readwrite');
          tx.objectStore('keyval').put(root, 'projectFs:dirHandle:default');
          tx.oncomplete = () => done();
          tx.onerror = () => fail(tx.error);
        };
      });
    },
    { token, user, shop: SHOP },
  );
  return page;
}

/** The names of the files in a shop folder ("功能图/MASS-半成品"). */
async function shopFiles(page: Page, folder: string): Promise<string[]> {
  return page.evaluate(
    async ({ root, folder }) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
      try {
        for (const part of folder.split('/')) dir = await dir.getDirectoryHandle(part);
      } catch {
        return [];
      }
      const out: string[] = [];
      for await (const [name, handle] of (dir as any).entries()) if (handle.kind === 'file') out.push(name);
      return out.sort();
    },
    { root: SHOP.rootPath, folder },
  );
}

const poll = <T>(probe: () => Promise<T> | T, timeout = 60000) =>
  expect.poll(probe, { timeout, interval: 200 });
const toast = (page: Page, text: string) => page.locator('.ant-message-notice').filter({ hasText: text });
const button = (page: Page, name: RegExp) => page.getByRole('button', { name });

describe('product video in the browser', () => {
  it('plans, draws keyframes, makes clips and posts the composition with physical paths', async () => {
    const page = await shopPage();
    await page.goto(`${service.url}/media/image-to-video`);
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
    await page.waitForTimeout(6000);
    expect(await shopFiles(page, '功能图/全能绘图')).toEqual([]);
  });

  it('clone mode hides the directions, the total duration and the director settings', async () => {
    const page = await shopPage();
    await page.goto(`${service.url}/media/image-to-video`);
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
