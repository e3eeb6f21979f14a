// The set-page suites' browser setup: the built interface served by a stand-in on a free port, one headless
// Chromium, a signed-in page per test whose shop folder is an origin-private folder handed to the browser
// back-end, and a reading of that folder's files.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { startService, type StandInService } from '../standIn';

const REPO = resolve(__dirname, '../../..');

export interface BrowserShop {
  id: number;
  name: string;
  rootPath: string;
}

export interface BrowserShopSuite {
  /** The running stand-in (set in beforeAll). */
  readonly service: StandInService;
  /** The stand-in's state, untyped for the suites' own probes. */
  state(): any;
  /** A new signed-in page of its own context, on the login address, with the shop chosen. */
  shopPage(): Promise<Page>;
  /** The names and texts of a shop folder's files (JSON files as text, others by size). */
  shopFiles(page: Page, folder: string): Promise<Record<string, string>>;
}

/**
 * Registers the suite's hooks: the bundle built and the stand-in started (its tasks taking `durationMs`)
 * before all, the stand-in's switches and position behaviour reset and the test's contexts closed after
 * each (after `afterEachTest`), everything stopped and the bundle removed after all.
 */
export function browserShopSuite(options: {
  shop: BrowserShop;
  bundlePrefix: string;
  durationMs: number;
  viewport?: { width: number; height: number };
  afterEachTest?: (state: any) => void;
}): BrowserShopSuite {
  const { shop } = options;
  let service: StandInService;
  let browser: Browser;
  let bundleDir = '';
  const contexts: BrowserContext[] = [];
  const state = () => service.state as any;

  beforeAll(async () => {
    bundleDir = mkdtempSync(join(tmpdir(), options.bundlePrefix));
    await build({
      configFile: join(REPO, 'vite.config.ts'),
      logLevel: 'error',
      build: { outDir: bundleDir, emptyOutDir: true },
    });
    service = await startService({ port: 0, staticDir: bundleDir });
    state().taskBehaviour.durationMs = options.durationMs;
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
    options.afterEachTest?.(state());
    while (contexts.length > 0) await contexts.pop()!.close();
  });

  afterAll(async () => {
    await browser?.close();
    await service?.close();
    if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
  });

  async function shopPage(): Promise<Page> {
    const context = await browser.newContext({
      viewport: options.viewport ?? { width: 1600, height: 1100 },
      locale: 'zh-CN',
    });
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
      { token, user, shop },
    );
    return page;
  }

  function shopFiles(page: Page, folder: string): Promise<Record<string, string>> {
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
      { root: shop.rootPath, folder },
    );
  }

  return {
    get service() {
      return service;
    },
    state,
    shopPage,
    shopFiles,
  };
}

/** Polls a probe every 150 ms until its expectation holds or `timeout` passes. */
export const poll = <T>(probe: () => Promise<T> | T, timeout = 30000) =>
  expect.poll(probe, { timeout, interval: 150 });
