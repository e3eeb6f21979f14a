// The rows of the "every paid result saved exactly once" table, shared by the browser suites: one page
// description (how to open it, press its main button, where its files land, what a file must carry) is
// run through each disturbance (reload mid-run, leave and return mid-run, a dropped submission reply, a
// second run then a reload, the main button pressed twice). Every row asserts on the shop folder: one file
// per paid task (a task the stand-in created and finished), in its folder, with its metadata, and still
// one each past another poller tick; then what the page shows on return.
import type { Locator, Page } from 'playwright-core';
import { expect, it } from 'vitest';
import {
  afterPollerTicks,
  browserSuite,
  shopFileBytes,
  shopPage,
  type BrowserSuite,
  type Shop,
} from './browserPage';
import { pollerOf } from './poll';

export const LEDGER_SCENARIOS = [
  'reload mid-run',
  'leave and return mid-run',
  'dropped submission reply',
  'second run then reload',
  'main button pressed twice',
] as const;
export type LedgerScenario = (typeof LEDGER_SCENARIOS)[number];

export interface LedgerPage {
  name: string;
  /** The page's route. */
  route: string;
  /** The task type its paid tasks carry at the stand-in. */
  taskType: string;
  /** The shop folder its results land in ("功能图/全能绘图"). */
  folder: string;
  /** Only files of this suffix count. */
  suffix?: string;
  /** Brings the page to the point where its main button submits (the page is open at its route). */
  prepare(page: Page): Promise<void>;
  /** Presses the main button once (`again`: a second press right after, which may find it disabled). */
  press(page: Page, again?: boolean): Promise<void>;
  /** Checks one saved file (its name and bytes). */
  checkFile?(name: string, bytes: Buffer): void;
  /** Checks what the page shows once it is back and its work is done (after leave-and-return). */
  checkShown?(page: Page): Promise<void>;
  /** Checks the folder as a whole once every paid file is there (set files), given the paid task ids. */
  checkFolder?(page: Page, paidIds: number[]): Promise<void>;
}

export interface LedgerTable {
  /** The suite whose stand-in the rows read and steer. */
  suite: Pick<BrowserSuite, 'service'>;
  /** A signed-in page with the shop folder granted. */
  newPage(): Promise<Page>;
  rootPath: string;
  /** Stand-in task duration of these rows: long enough to disturb the run, short enough to be cheap. */
  durationMs?: number;
}

/** A browser suite named `name` whose rows run on pages of a seller signed in with `shop` open. */
export function ledgerSuite(name: string, shop: Shop): { suite: BrowserSuite; table: LedgerTable } {
  const suite = browserSuite(name);
  const newPage = () => shopPage(suite, shop, { width: 1600, height: 1100 });
  return { suite, table: { suite, rootPath: shop.rootPath, newPage } };
}

/**
 * The time of one row: a row may load the page twice and wait for two runs, each of several tasks that
 * reach the page on the poller's ticks, and its own waits for the folder alone (90 s, twice) exceed the
 * suites' default of 120 s on a loaded machine.
 */
const ROW_TIMEOUT_MS = 240000;

const poll = pollerOf(45000, 150);

/**
 * Puts `files` into the photo grid `gridTestId` unless the page still shows them (the text `shown`): the
 * photos stay on the page across runs, and a fresh page takes them from files.
 */
export async function putPhotosOnce(
  page: Page,
  gridTestId: string,
  shown: string,
  files: Parameters<Locator['setInputFiles']>[0],
): Promise<void> {
  const grid = page.getByTestId(gridTestId);
  await grid.waitFor();
  if ((await page.getByText(shown).count()) === 0) {
    await grid.getByTestId('grid-file').setInputFiles(files);
    await page.getByText(shown).waitFor();
  }
}

/** Waits until every card `testId` on the page shows its result; gives how many cards the page holds. */
export async function cardsAllSucceeded(page: Page, testId: string): Promise<number> {
  await poll(
    () => page.locator(`[data-testid="${testId}"]:not([data-status="success"])`).count(),
    60000,
  ).toBe(0);
  return page.getByTestId(testId).count();
}

/** Leaves the page inside the application (no document load) and comes back the same way. */
export async function leaveAndReturn(page: Page, route: string, awayMs = 0): Promise<void> {
  const go = (to: string) =>
    page.evaluate((path) => {
      history.pushState({}, '', path);
      dispatchEvent(new PopStateEvent('popstate'));
    }, to);
  await go('/home');
  await page.waitForURL(/\/home$/);
  // Away only once the home page has taken the page's place (the page has gone, not just its address).
  await page.getByTestId('home-page').waitFor();
  if (awayMs > 0) await page.waitForTimeout(awayMs);
  await go(route);
  await page.waitForURL(new RegExp(route.replace(/[/.]/g, '\\$&') + '$'));
}

/** Every file path under the shop folder (diagnostics of a failed row). */
export function listShop(page: Page, rootPath: string): Promise<string[]> {
  return page.evaluate(async (root) => {
    const out: string[] = [];
    const walk = async (dir: any, prefix: string) => {
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind === 'file') out.push(prefix + name);
        else await walk(handle, prefix + name + '/');
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(root), '');
    return out;
  }, rootPath);
}

/** Runs one row: the disturbance on the page, then the shop folder and the page checked. */
export async function runLedgerRow(
  table: LedgerTable,
  row: LedgerPage,
  scenario: LedgerScenario,
): Promise<void> {
  const state = table.suite.service.state as any;
  const tasks = () =>
    [...(state.tasks as Map<number, any>).values()].filter((t) => t.taskType === row.taskType);
  const before = new Set(tasks().map((t) => t.id));
  const mine = () => tasks().filter((t) => !before.has(t.id));
  const files = async (page: Page) =>
    Object.entries(await shopFileBytes(page, table.rootPath, row.folder, row.suffix ?? ''));
  const behaviour = state.taskBehaviour;
  const oldDuration = behaviour.durationMs;
  behaviour.durationMs = table.durationMs ?? 4000;
  const page = await table.newPage();
  try {
    const existing = new Set((await files(page)).map(([n]) => n));
    await page.goto(`${table.suite.service.url}${row.route}`);
    await row.prepare(page);
    const submitted = async (n: number) => poll(() => mine().length).toBeGreaterThanOrEqual(n);
    switch (scenario) {
      case 'reload mid-run':
        await row.press(page);
        await submitted(1);
        await page.reload();
        break;
      case 'leave and return mid-run':
        await row.press(page);
        await submitted(1);
        await leaveAndReturn(page, row.route, 500);
        break;
      case 'dropped submission reply':
        // The next task of the type loses its reply (the stand-in counts a type's tasks from its start).
        state.taskFailures.push({
          taskType: row.taskType,
          stage: 'reply',
          after: state.taskTypeCounts.get(row.taskType) ?? 0,
          times: 1,
        });
        await row.press(page);
        await submitted(1);
        await poll(() => mine().some((t) => t.replyLost)).toBe(true);
        break;
      case 'second run then reload': {
        await row.press(page);
        await submitted(1);
        // The first run's files are all there (its tasks counted at each look: a page may submit them
        // one after the other).
        await poll(async () => (await files(page)).length - existing.size === mine().length).toBe(true);
        await row.prepare(page);
        const firstRun = mine().length;
        await row.press(page);
        await submitted(firstRun + 1);
        await page.reload();
        break;
      }
      case 'main button pressed twice':
        await row.press(page);
        await row.press(page, true).catch(() => undefined);
        await submitted(1);
        break;
    }
    // Every paid task finishes at the stand-in, and each has its one file in the page's folder.
    await poll(() => mine().every((t) => t.status === 'completed' || t.status === 'failed'), 60000).toBe(
      true,
    );
    // A submission whose connection was closed before its reply may have been sent again by the browser
    // on its own: the task of the lost reply then has a twin (the same request) whose reply the page got,
    // and the page cannot know of it; every other paid task has its file.
    const sameRequest = (a: any, b: any) => JSON.stringify(a.params) === JSON.stringify(b.params);
    const resent = () =>
      mine().filter(
        (a) => a.replyLost && mine().some((b) => b.id > a.id && !b.replyLost && sameRequest(a, b)),
      );
    const paid = () =>
      mine().filter((t) => t.status === 'completed').length -
      resent().filter((t) => t.status === 'completed').length;
    const fresh = async () => (await files(page)).filter(([n]) => !existing.has(n));
    // Files and paid tasks are counted at each look: a page submitting one task after another may still
    // be submitting (also while it is away), and its later tasks finish and are saved later.
    const settled = () => mine().every((t) => t.status === 'completed' || t.status === 'failed');
    const balanced = async () => {
      const n = (await fresh()).length;
      return settled() && n === paid() ? n : `${n} files, ${paid()} paid`;
    };
    const whole = () =>
      poll(async () => typeof (await balanced()) === 'number', 90000)
        .toBe(true)
        .catch(async (e) => {
          console.log('[ledgerRows]', await balanced(), await listShop(page, table.rootPath));
          throw e;
        });
    await whole();
    // Past another poller tick nothing more is written than was paid for.
    await afterPollerTicks(page, 1);
    await whole();
    const saved = await fresh();
    expect(saved.length).toBe(paid());
    expect(paid()).toBeGreaterThan(0);
    for (const [name, b64] of saved) row.checkFile?.(name, Buffer.from(b64, 'base64'));
    await row.checkFolder?.(
      page,
      mine()
        .filter((t) => t.status === 'completed' && !resent().includes(t))
        .map((t) => t.id),
    );
    if (scenario === 'leave and return mid-run') await row.checkShown?.(page);
  } finally {
    behaviour.durationMs = oldDuration;
    state.taskFailures.length = 0;
    await page.close();
  }
}

/**
 * Declares one case per disturbance of the table for a page; the `open` ones (faults not yet mended) stand
 * as skipped, so the table stays whole.
 */
export function ledgerRowCases(
  table: LedgerTable,
  row: LedgerPage,
  open: readonly LedgerScenario[] = [],
): void {
  const run = async (scenario: LedgerScenario) => runLedgerRow(table, row, scenario);
  it.each(LEDGER_SCENARIOS.filter((s) => !open.includes(s)).map((s) => [s]))('%s', run, ROW_TIMEOUT_MS);
  it.skip.each(open.map((s) => [s]))('%s', run);
}
