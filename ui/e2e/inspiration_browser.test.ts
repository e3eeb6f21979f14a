// The inspiration detail-set page in real Chromium against the stand-in (which serves the built interface);
// the shop folder is an origin-private folder handed to the browser back-end. Twenty drawings are held by
// the stand-in and finished by the test, one by one, across a reload of the page.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { startService, type StandInService } from './standIn';

const REPO = resolve(__dirname, '../..');
const SHOP = { id: 9, name: '灵感店', rootPath: 'amq-inspiration' };

let service: StandInService;
let browser: Browser;
let bundleDir: string;
const contexts: BrowserContext[] = [];
const state = () => service.state as any;

beforeAll(async () => {
  bundleDir = mkdtempSync(join(tmpdir(), 'amq-inspiration-bundle-'));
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

describe('the inspiration detail-set page', () => {
  it('makes twenty pages one by one; a reload at eight loses none and the set reopened receives the rest', async () => {
    const page = await shopPage();
    await page.goto(`${service.url}/ecommerce/detail-inspiration`);
    await page.getByTestId('detail-inspiration-page').waitFor();
    await poll(() => page.getByTestId('enabled-count').textContent()).toBe('已选 8');
    await page.getByTestId('product-images-input').setInputFiles([
      { name: 'a.png', mimeType: 'image/png', buffer: solidPng(64, 64, [200, 60, 60]) },
      { name: 'b.png', mimeType: 'image/png', buffer: solidPng(64, 64, [60, 60, 200]) },
    ]);
    await page.getByText('商品图（2/8）').waitFor();
    await page.getByTestId('analyze').click();
    await page
      .locator('.ant-message-notice')
      .filter({ hasText: '灵感分析完成' })
      .first()
      .waitFor({ timeout: 30000 });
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
    await page.waitForTimeout(6000);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  }, 240000);
});
