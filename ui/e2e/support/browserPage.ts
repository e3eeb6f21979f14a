// The set-up the browser suites share: the interface built into a temporary folder and served by the
// stand-in, one headless Chromium, pages in contexts of their own (closed after each test), a seller signed
// in by token, and a shop folder that is an origin-private folder handed to the browser back-end as its
// granted folder.
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import {
  chromium,
  type Browser,
  type BrowserContext,
  type BrowserContextOptions,
  type Locator,
  type Page,
} from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import WebSocket from 'ws';
import { startService, type StandInService } from '../standIn';
import { SHARED_BUNDLE_ENV } from './bundleSetup';

const REPO = resolve(__dirname, '../../..');

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-sync',
];

/** Chromium's command line with QUIC and component updates off too. */
export const QUIET_CHROMIUM_ARGS = [...CHROMIUM_ARGS, '--disable-quic', '--disable-component-update'];

export interface Shop {
  id: number;
  name: string;
  rootPath: string;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface BrowserSuite {
  /** The stand-in serving the built interface (set once the suite has started). */
  readonly service: StandInService;
  readonly browser: Browser;
  /** The temporary folder holding the built interface (removed after the suite). */
  readonly bundleDir: string;
  /** A page in a fresh context, closed after the test. */
  newPage(viewport?: Viewport): Promise<Page>;
}

/**
 * A private copy of the built interface in a new temporary folder named after `name` (the caller removes it):
 * copied from the run's one build (bundleSetup.ts), or built here when the suite runs without it.
 */
export async function builtBundle(name: string): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), `amq-${name}-bundle-`));
  const shared = process.env[SHARED_BUNDLE_ENV];
  if (shared) {
    cpSync(shared, dir, { recursive: true });
    return dir;
  }
  await build({
    configFile: join(REPO, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir: dir, emptyOutDir: true },
  });
  return dir;
}

export interface ChromiumSuiteOptions {
  /** Chromium's command line (default `CHROMIUM_ARGS`). */
  args?: string[];
  /** When the suite's contexts are closed: after each test (default) or after the last. */
  closeContexts?: 'each' | 'all';
  /** Resets the stand-in's switches after each test (default true). */
  resetSwitches?: boolean;
}

export interface ChromiumSuite<S extends StandInService = StandInService> {
  /** The stand-in serving the built interface (set once the suite has started). */
  readonly service: S;
  readonly browser: Browser;
  /** The temporary folder holding the built interface (removed after the suite). */
  readonly bundleDir: string;
  /** A context of the suite's browser, closed with the suite's contexts. */
  newContext(options: BrowserContextOptions): Promise<BrowserContext>;
}

/**
 * Registers the suite's hooks: before all, builds the interface (into a temporary folder named after
 * `name`), starts the stand-in serving it and launches Chromium; after each test, resets the stand-in's
 * switches and closes the test's contexts (or, as told, the contexts after the last test); after all,
 * closes the browser and the stand-in and removes the bundle.
 */
export function chromiumSuite<S extends StandInService = StandInService>(
  name: string,
  options: ChromiumSuiteOptions = {},
): ChromiumSuite<S> {
  const { args = CHROMIUM_ARGS, closeContexts = 'each', resetSwitches = true } = options;
  let service: S | undefined;
  let browser: Browser | undefined;
  let bundleDir = '';
  const contexts: BrowserContext[] = [];
  const closeAll = async () => {
    while (contexts.length > 0) await contexts.pop()!.close();
  };

  beforeAll(async () => {
    bundleDir = await builtBundle(name);
    service = (await startService({ port: 0, staticDir: bundleDir })) as S;
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  });

  afterEach(async () => {
    if (resetSwitches) service?.switches.reset();
    if (closeContexts === 'each') await closeAll();
  });

  afterAll(async () => {
    await closeAll();
    await browser?.close();
    await service?.close();
    if (bundleDir) rmSync(bundleDir, { recursive: true, force: true });
  });

  const started = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`the browser suite has not started its ${what} yet`);
    return value;
  };
  return {
    get service() {
      return started(service, 'stand-in');
    },
    get browser() {
      return started(browser, 'browser');
    },
    get bundleDir() {
      return started(bundleDir || undefined, 'bundle');
    },
    async newContext(contextOptions) {
      const context = await started(browser, 'browser').newContext(contextOptions);
      contexts.push(context);
      return context;
    },
  };
}

export interface BrowserSuiteOptions {
  /**
   * The page's task websocket reaches this suite's stand-in. The one build of the run cannot name each
   * suite's port, so without this the socket fails and every task is followed by polling, after the
   * client's listening time; suites that do not test that fallback save those seconds per task.
   */
  taskSocket?: boolean;
}

/** A suite whose pages count the page's repeating timers and wait 60 s by default. */
export function browserSuite(name: string, options: BrowserSuiteOptions = {}): BrowserSuite {
  const suite = chromiumSuite(name);
  return {
    get service() {
      return suite.service;
    },
    get browser() {
      return suite.browser;
    },
    get bundleDir() {
      return suite.bundleDir;
    },
    async newPage(viewport = { width: 1440, height: 1000 }) {
      const context = await suite.newContext({ viewport, locale: 'zh-CN' });
      await countPollerTicks(context);
      if (options.taskSocket) await routeTaskSocket(context, suite.service.url);
      // Waits for what a page shows get twice Playwright's 30 s: a machine running every suite at once
      // can be that slow, and a passing wait ends as soon as its condition holds.
      context.setDefaultTimeout(60000);
      return context.newPage();
    },
  };
}

/** Connects every task websocket the pages of `context` open to the stand-in at `serviceUrl`. */
async function routeTaskSocket(context: BrowserContext, serviceUrl: string): Promise<void> {
  await context.routeWebSocket(/\/tasks\/ws\/[^/]+$/, (route) => {
    const id = new URL(route.url()).pathname.split('/').pop()!;
    const server = new WebSocket(`${serviceUrl.replace(/^http/, 'ws')}/tasks/ws/${id}`);
    const early: string[] = [];
    route.onMessage((m) => {
      if (server.readyState === WebSocket.OPEN) server.send(m);
      else early.push(String(m));
    });
    server.on('open', () => {
      for (const m of early.splice(0)) server.send(m);
    });
    server.on('message', (data) => route.send(String(data)));
    server.on('close', (code, reason) => void route.close({ code, reason: String(reason) }).catch(() => {}));
    server.on('error', () => void route.close().catch(() => {}));
    route.onClose(() => server.close());
  });
}

/** Makes `shop` the page's current shop in its storage, as entering it from the shop list does. */
export async function setCurrentShop(page: Page, shop: Shop): Promise<void> {
  await page.evaluate((s) => localStorage.setItem('amq_current_project', JSON.stringify(s)), shop);
}

/**
 * Signs `username` in through the service and leaves the page on the login page with the token, the user and
 * `shop` (the current and only shop) in its storage, as the interface keeps them after signing in.
 */
export async function signInWithToken(
  page: Page,
  service: StandInService,
  shop: Shop,
  username = 'seller',
  password = 'seller123',
): Promise<void> {
  const login = await fetch(`${service.url}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  const { access_token: token, user } = await login.json();
  await page.goto(`${service.url}/login`);
  await page.evaluate(
    ({ token, user, shop }) => {
      localStorage.setItem('amq_token', token);
      localStorage.setItem('amq_user_info', JSON.stringify(user ?? {}));
      localStorage.setItem('amq_current_project', JSON.stringify(shop));
      localStorage.setItem(
        'amq_projects',
        JSON.stringify([
          { ...shop, userId: 1, platform: 'taobao', category: '', createdAt: '', updatedAt: '' },
        ]),
      );
    },
    { token, user, shop },
  );
}

/** Fills the login page's form and presses its button. */
export async function submitSignInForm(
  page: Page,
  username = 'seller',
  password = 'seller123',
): Promise<void> {
  await page.getByPlaceholder('手机号或邮箱').fill(username);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByTestId('login-submit').click();
}

/** Signs in through the login page's form and waits for the shop list. */
export async function signInWithForm(
  page: Page,
  service: StandInService,
  username = 'seller',
  password = 'seller123',
): Promise<void> {
  await page.goto(`${service.url}/login`);
  await submitSignInForm(page, username, password);
  await page.waitForURL(`${service.url}/projects`);
}

/**
 * Hands the origin-private folder `rootPath` (made when missing) to the page as its granted shop folder, as
 * the folder picker's grant is stored by the browser back-end (idb-keyval's default store).
 */
export async function grantShopFolder(page: Page, rootPath: string): Promise<void> {
  await page.evaluate(async (rootPath) => {
    const root = await (
      await navigator.storage.getDirectory()
    ).getDirectoryHandle(rootPath, { create: true });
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
  }, rootPath);
}

/** A page of a seller signed in by token whose granted shop folder is the (empty) origin-private folder. */
export async function shopPage(suite: BrowserSuite, shop: Shop, viewport?: Viewport): Promise<Page> {
  const page = await suite.newPage(viewport);
  await signInWithToken(page, suite.service, shop);
  await grantShopFolder(page, shop.rootPath);
  return page;
}

/** How a folder's files are read back: their bytes as Base64, nothing (names only), or JSON text else size. */
export type FolderReading = 'base64' | 'none' | 'jsonTextElseSize';

/**
 * The files of a folder ("功能图/智能拓图") of the origin-private folder `rootPath` whose names end in
 * `suffix`, each with what `reading` takes of it; empty when the folder does not exist.
 */
export async function readShopFolder(
  page: Page,
  rootPath: string,
  folder: string,
  reading: FolderReading,
  suffix = '',
): Promise<Record<string, string>> {
  return page.evaluate(
    async ({ root, folder, suffix, reading }) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
      try {
        for (const part of folder.split('/')) dir = await dir.getDirectoryHandle(part);
      } catch {
        return {};
      }
      const out: Record<string, string> = {};
      for await (const [name, handle] of (dir as any).entries()) {
        if (handle.kind !== 'file' || !name.endsWith(suffix)) continue;
        if (reading === 'none') {
          out[name] = '';
          continue;
        }
        if (reading === 'jsonTextElseSize') {
          const file = await handle.getFile();
          out[name] = name.endsWith('.json') ? await file.text() : String(file.size);
          continue;
        }
        let bytes: Uint8Array;
        try {
          bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
        } catch {
          // A temporary file of a write in progress, renamed away meanwhile.
          continue;
        }
        let bin = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
          bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        out[name] = btoa(bin);
      }
      return out;
    },
    { root: rootPath, folder, suffix, reading },
  );
}

/**
 * The files of a folder ("功能图/智能拓图") of the origin-private folder `rootPath`, with their bytes as
 * Base64, of the names ending in `suffix`; empty when the folder does not exist.
 */
export const shopFileBytes = (page: Page, rootPath: string, folder: string, suffix = '') =>
  readShopFolder(page, rootPath, folder, 'base64', suffix);

/** The names of the files of a folder of the origin-private folder `rootPath` ending in `suffix`, sorted. */
export const shopFileNames = async (page: Page, rootPath: string, folder: string, suffix = '') =>
  Object.keys(await readShopFolder(page, rootPath, folder, 'none', suffix)).sort();

/** Puts files into the file input of the picture grid with this test id. */
export const putGridFiles = (
  page: Page,
  gridTestId: string,
  files: Parameters<Locator['setInputFiles']>[0],
) => page.getByTestId(gridTestId).getByTestId('grid-file').setInputFiles(files);

/** How many of the page's elements with this test id are in this `data-status`. */
export const countWithStatus = (page: Page, testId: string, status: string) =>
  page.locator(`[data-testid="${testId}"][data-status="${status}"]`).count();

/** A page message holding `text`. */
export const toast = (page: Page, text: string) =>
  page.locator('.ant-message-notice').filter({ hasText: text });

/**
 * Opens an entry of a side-menu group ("电商快捷") by a click. The group's title tells its state at once
 * (`aria-expanded`), while its list still slides open or shut under a motion class: the title is clicked only
 * while the group is shut, and the entry only once the group is open and at rest, so a click never lands on an
 * entry whose list is closing.
 */
export async function openSideMenuEntry(page: Page, label: string, group = '电商快捷'): Promise<void> {
  const title = page.locator('.ant-menu-submenu-title').filter({ hasText: group });
  const list = page.locator('li.ant-menu-submenu').filter({ has: title }).locator(':scope > ul');
  const entry = list.getByRole('menuitem', { name: label });
  await title.waitFor();
  await expect
    .poll(
      async () => {
        if ((await title.getAttribute('aria-expanded')) !== 'true') {
          await title.click();
          return 'opening';
        }
        const sliding = /motion/.test((await list.getAttribute('class')) ?? '');
        return !sliding && (await entry.isVisible()) ? 'open' : 'sliding';
      },
      { timeout: 30000, interval: 200 },
    )
    .toBe('open');
  await entry.click();
}

/**
 * Clicks an entry of a menu opened at the pointer (right click) through its sub-menus: each sub-menu row is
 * hovered until its sub-menu is open and no longer moving, then the next row is used.
 */
export async function openPointerMenuEntry(page: Page, path: Array<string | RegExp>): Promise<void> {
  for (let i = 0; i + 1 < path.length; i++) {
    const row = page.getByRole('menuitem', { name: path[i] });
    const next = page.getByRole('menuitem', { name: path[i + 1] });
    const popup = page.locator('.ant-menu-submenu-popup').filter({ has: next });
    await expect
      .poll(
        async () => {
          if ((await row.getAttribute('aria-expanded')) !== 'true') {
            await row.hover();
            return 'opening';
          }
          if ((await popup.count()) !== 1) return 'opening';
          const moving = /-(appear|enter|leave)/.test((await popup.getAttribute('class')) ?? '');
          return !moving && (await next.isVisible()) ? 'open' : 'sliding';
        },
        { timeout: 30000, interval: 200 },
      )
      .toBe('open');
  }
  await page.getByRole('menuitem', { name: path[path.length - 1] }).click();
}

/** The global task poller's period (its `TICK_MS`). */
export const POLLER_TICK_MS = 5000;

// Counts the runs of every repeating timer of the page, so a test can wait for the task poller's next ticks
// instead of guessing how long they take.
const COUNT_INTERVAL_TICKS = `(() => {
  const ticks = new Map();
  window.__intervalTicks = ticks;
  const set = window.setInterval.bind(window);
  const clear = window.clearInterval.bind(window);
  window.setInterval = (fn, ms, ...args) => {
    if (typeof fn !== 'function') return set(fn, ms, ...args);
    const id = set((...a) => {
      try {
        return fn(...a);
      } finally {
        const t = ticks.get(id);
        if (t) t.runs += 1;
      }
    }, ms, ...args);
    ticks.set(id, { ms: Number(ms), runs: 0 });
    return id;
  };
  window.clearInterval = (id) => {
    ticks.delete(id);
    clear(id);
  };
})();`;

/** Makes the context's pages count their repeating timers' runs, which `afterPollerTicks` reads. */
export async function countPollerTicks(context: BrowserContext): Promise<void> {
  await context.addInitScript(COUNT_INTERVAL_TICKS);
}

/**
 * Waits until every repeating timer with the task poller's period has run `ticks` more times: past that, the
 * poller has looked at the running tasks (and started any save of theirs) at least that often.
 */
export async function afterPollerTicks(page: Page, ticks = 2): Promise<void> {
  const runs = () =>
    page.evaluate((ms) => {
      const all = (window as unknown as { __intervalTicks: Map<number, { ms: number; runs: number }> })
        .__intervalTicks;
      return [...all].filter(([, t]) => t.ms === ms).map(([id, t]) => [id, t.runs] as [number, number]);
    }, POLLER_TICK_MS);
  // The layout starts the poller once its module has loaded, which a busy machine can take seconds to do.
  let start = new Map<number, number>();
  await expect
    .poll(async () => (start = new Map(await runs())).size, {
      message: 'the page runs no task poller',
      timeout: 60000,
      interval: 250,
    })
    .toBeGreaterThan(0);
  await expect
    .poll(
      async () => {
        const now = new Map(await runs());
        return [...start].every(([id, n]) => !now.has(id) || now.get(id)! >= n + ticks);
      },
      { timeout: POLLER_TICK_MS * ticks + 60000, interval: 250 },
    )
    .toBe(true);
}
