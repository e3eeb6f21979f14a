// The main-image and poster set page in real Chromium against the stand-in (which serves the built
// interface); the shop folder is an origin-private folder handed to the browser back-end.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { startService, type StandInService } from './standIn';

const REPO = resolve(__dirname, '../..');
const SHOP = { id: 9, name: '套图店', rootPath: 'amq-sets' };
const SHOP_KEYS = [
  'hero_scene',
  'selling_detail',
  'use_case',
  'brand_kv',
  'comparison',
  'function',
  'combo',
  'hot_ctr',
];

let service: StandInService;
let browser: Browser;
let bundleDir: string;
const contexts: BrowserContext[] = [];
const state = () => service.state as any;

beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'amq-sets-bundle-'));
  await build({
    configFile: join(REPO, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir: bundleDir, emptyOutDir: true },
  });
  service = await startService({ port: 0, staticDir: bundleDir });
  state().taskBehaviour.durationMs = 400;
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
  state().positionBehaviour.clear();
  while (contexts.length > 0) await contexts.pop()!.close();
});

afterAll(async () => {
  await browser?.close();
  await service?.close();
  if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
});

async function shopPage(): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1100 }, locale: 'zh-CN' });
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
      ).getDirectoryHandle(shop.rootPath, { create: true });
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

/** The names and texts of a shop folder's files (JSON files as text, others by size). */
async function shopFiles(page: Page, folder: string): Promise<Record<string, string>> {
  return page.evaluate(
    async ({ root, folder }) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
      try {
        for (const part of folder.split('/')) dir = await dir.getDirectoryHandle(part);
      } catch {
        return {};
      }
      const out: Record<string, string> = {};
      for await (const [name, handle] of (dir as any).entries()) {
        if (handle.kind !== 'file') continue;
        const file = await handle.getFile();
        out[name] = name.endsWith('.json') ? await file.text() : String(file.size);
      }
      return out;
    },
    { root: SHOP.rootPath, folder },
  );
}

const poll = <T>(probe: () => Promise<T> | T, timeout = 30000) =>
  expect.poll(probe, { timeout, interval: 150 });
const manifests = async (page: Page) =>
  Object.entries(await shopFiles(page, '功能图/主图海报'))
    .filter(([n]) => n.startsWith('_set_'))
    .map(([, text]) => JSON.parse(text));

async function prepare(page: Page) {
  await page.goto(`${service.url}/ecommerce/main-poster`);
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
    for (const key of SHOP_KEYS.slice(3)) state().positionBehaviour.set(key, { durationMs: 6000 });
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('set-success').textContent(), 30000).toBe('✓3');
    await page.reload();
    await page.getByTestId('main-poster-page').waitFor();
    await page.getByText('生成结果将显示在这里').waitFor();
    await poll(
      async () => (await manifests(page))[0]?.images.filter((s: any) => s.status === 'success').length,
      60000,
    ).toBe(8);
    await page.getByRole('button', { name: '加载历史套图' }).click();
    await page.locator('[data-testid^="history-"]').first().getByRole('button').click();
    await poll(() => page.getByTestId('set-success').textContent(), 30000).toBe('✓8');
    const files = Object.keys(await shopFiles(page, '功能图/主图海报')).filter((n) => n.endsWith('.png'));
    expect(files).toHaveLength(8);
    // Nothing of the set was saved a second time by the global poller.
    await page.waitForTimeout(6000);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  });
});
