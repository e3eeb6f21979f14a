// The gallery pages in real Chromium against the stand-in (which serves the built interface): the shop
// folder is an origin-private folder handed to the browser back-end as its granted folder. Import, preview,
// an inert Markdown report, the hand-over of "添加商品图" from "作品库", and a folder of 5,000 records that
// the virtualised grid shows with a bounded number of cards down to the last one.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { startService, type StandInService } from './standIn';

const REPO = resolve(__dirname, '../..');
const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };
const MANY = 5000;

let service: StandInService;
let browser: Browser;
let bundleDir: string;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'amq-gallery-bundle-'));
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
  while (contexts.length > 0) await contexts.pop()!.close();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
});

interface Seed {
  /** Folder path inside the shop ("作品库/主图") to file name and content (Base64 or text). */
  files: Array<{ folder: string; name: string; base64?: string; text?: string }>;
  /** A folder filled with `count` copies of one small picture. */
  many?: { folder: string; count: number; base64: string };
}

/** A signed-in page whose granted shop folder is an origin-private folder holding the seed. */
async function shopPage(seed: Seed): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'zh-CN' });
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
    async ({ token, user, shop, seed }) => {
      localStorage.setItem('amq_token', token);
      localStorage.setItem('amq_user_info', JSON.stringify(user ?? {}));
      localStorage.setItem('amq_current_project', JSON.stringify(shop));
      localStorage.setItem(
        'amq_projects',
        JSON.stringify([
          { ...shop, userId: 1, platform: 'taobao', category: '', createdAt: '', updatedAt: '' },
        ]),
      );
      const origin = await navigator.storage.getDirectory();
      const root = await origin.getDirectoryHandle(shop.rootPath, { create: true });
      const dirOf = async (path: string) => {
        let dir = root;
        for (const part of path.split('/').filter(Boolean))
          dir = await dir.getDirectoryHandle(part, { create: true });
        return dir;
      };
      const bytes = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const write = async (dir: FileSystemDirectoryHandle, name: string, data: Uint8Array | string) => {
        const file = await (await dir.getFileHandle(name, { create: true })).createWritable();
        await file.write(data as FileSystemWriteChunkType);
        await file.close();
      };
      for (const f of seed.files)
        await write(await dirOf(f.folder), f.name, f.base64 ? bytes(f.base64) : (f.text ?? ''));
      if (seed.many) {
        const dir = await dirOf(seed.many.folder);
        const data = bytes(seed.many.base64);
        const names = Array.from({ length: seed.many.count }, (_, i) => `p${String(i).padStart(5, '0')}.png`);
        for (let i = 0; i < names.length; i += 200)
          await Promise.all(names.slice(i, i + 200).map((n) => write(dir, n, data)));
      }
      // The browser back-end's stored grant (idb-keyval's default store).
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
    { token, user, shop: SHOP, seed },
  );
  return page;
}

const b64 = (buf: Buffer) => buf.toString('base64');
/** The first visit of a page loads its chunk and the catalogue: a generous wait. */
const poll = <T>(probe: () => Promise<T> | T) => expect.poll(probe, { timeout: 30000, interval: 100 });
const cards = (page: Page) => page.getByTestId('gallery-card');
const toast = (page: Page, text: string) => page.locator('.ant-message-notice').filter({ hasText: text });

describe('the gallery pages in a browser', () => {
  it('imports a picture, previews it, and renders a Markdown report without running its script', async () => {
    const report =
      '# 图片分析报告\n\n**卖点**: 保温\n\n<script>window.__ran = "script"</script>\n<img src="x" onerror="window.__ran = \'onerror\'">\n';
    const page = await shopPage({ files: [{ folder: '作品库/主图', name: 'report.md', text: report }] });
    await page.goto(`${service.url}/materials`);
    await poll(() => page.getByText('暂无图片').count()).toBe(1);

    // The background menu's "导入图片" fills the hidden file chooser.
    await page.getByText('暂无图片').click({ button: 'right' });
    await page.getByRole('menuitem', { name: '导入图片' }).click();
    await page.locator('input[type=file]').setInputFiles({
      name: '杯子.png',
      mimeType: 'image/png',
      buffer: solidPng(30, 20, [10, 120, 200]),
    });
    await poll(() => toast(page, '已导入').count()).toBe(1);
    await poll(() => cards(page).count()).toBe(1);
    const name = await cards(page).first().getAttribute('data-name');
    expect(name).toMatch(/^\d+_杯子\.png$/);
    const onDisk = await page.evaluate(async (n) => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('amq-shop');
      const dir = await (await root.getDirectoryHandle('素材库')).getDirectoryHandle('主体素材');
      return (await (await dir.getFileHandle(n!)).getFile()).size;
    }, name);
    expect(onDisk).toBe(solidPng(30, 20, [10, 120, 200]).length);

    await cards(page).first().click();
    const preview = page.getByTestId('preview-image');
    await poll(() => preview.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(30);
    await page.keyboard.press('Escape');

    await page.goto(`${service.url}/library`);
    await poll(() => cards(page).count()).toBe(1);
    await cards(page).first().click();
    const rendered = page.getByTestId('markdown-preview');
    await poll(() => rendered.locator('strong').textContent()).toBe('卖点');
    expect(await rendered.locator('script').count()).toBe(0);
    expect(await rendered.locator('img').getAttribute('onerror')).toBeNull();
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as unknown as { __ran?: string }).__ran ?? null)).toBeNull();
  });

  it('hands a picture of "作品库" to the all-purpose drawing page as a product reference', async () => {
    const page = await shopPage({
      files: [{ folder: '作品库/服装', name: 'shirt.png', base64: b64(solidPng(8, 8, [200, 0, 0])) }],
    });
    await page.goto(`${service.url}/library`);
    await poll(() => cards(page).count()).toBe(1);
    await cards(page).first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: '添加商品图' }).click();
    await page.waitForURL(`${service.url}/all-power-drawing`);
    await poll(() => toast(page, '已发送到参考图，跳转到全能绘图').count()).toBe(1);
    const refs = await page.evaluate(() => JSON.parse(localStorage.getItem('amq_reference_images') ?? '[]'));
    expect(refs).toHaveLength(1);
    expect(refs[0]).toMatchObject({ type: 'product', weight: 1, rawMatch: '' });
    expect(refs[0].url).toMatch(/^blob:/);
  });

  it('shows 5,000 records with a bounded number of cards and reaches the last by scrolling', async () => {
    const page = await shopPage({
      files: [],
      many: { folder: '作品库/服装', count: MANY, base64: b64(solidPng(4, 4, [0, 160, 0])) },
    });
    await page.goto(`${service.url}/library`);
    await poll(() => cards(page).count()).toBeGreaterThan(10);
    const shown = await cards(page).count();
    expect(shown).toBeLessThan(200);
    const grid = page.getByTestId('gallery-grid');
    const last = `p${String(MANY - 1).padStart(5, '0')}.png`;
    for (let i = 0; i < 40 && (await page.locator(`[data-name="${last}"]`).count()) === 0; i++) {
      await grid.evaluate((el) => el.scrollBy(0, el.clientHeight * 20));
      await page.waitForTimeout(50);
    }
    await poll(() => page.locator(`[data-name="${last}"]`).count()).toBe(1);
    expect(await cards(page).count()).toBeLessThan(200);
    // The last card's picture is read from the granted folder once it is in view.
    await poll(() =>
      page
        .locator(`[data-name="${last}"] img`)
        .evaluate((img: HTMLImageElement) => img.src.startsWith('blob:') && img.complete),
    ).toBe(true);
  });
});
