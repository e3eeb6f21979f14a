// The set-page suites' browser setup, on the browser suites' shared one: the built interface served by a
// stand-in on a free port, one headless Chromium, a signed-in page per test whose shop folder is an
// origin-private folder handed to the browser back-end, and a reading of that folder's files.
import type { Page } from 'playwright-core';
import { afterEach, beforeAll } from 'vitest';
import type { StandInService } from '../standIn';
import { browserSuite, readShopFolder, shopPage as signedInShopPage, type Shop } from './browserPage';
import { pollerOf } from './poll';

export type BrowserShop = Shop;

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
  const suite = browserSuite(options.bundlePrefix.replace(/^amq-/, '').replace(/-bundle-?$/, ''));
  const state = () => suite.service.state as any;

  beforeAll(() => {
    state().taskBehaviour.durationMs = options.durationMs;
  });

  afterEach(() => {
    state().positionBehaviour.clear();
    options.afterEachTest?.(state());
  });

  const shopPage = () => signedInShopPage(suite, shop, options.viewport ?? { width: 1600, height: 1100 });

  const shopFiles = (page: Page, folder: string) =>
    readShopFolder(page, shop.rootPath, folder, 'jsonTextElseSize');

  return {
    get service() {
      return suite.service;
    },
    state,
    shopPage,
    shopFiles,
  };
}

/** Polls a probe every 150 ms until its expectation holds or `timeout` passes. */
export const poll = pollerOf(30000, 150);
