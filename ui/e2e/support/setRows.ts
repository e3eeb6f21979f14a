// The shared checks of the set pages' rows that reload, leave, lose a reply, run twice or press twice: the
// drawings the stand-in was paid for, each held until the test lets it finish; the page left and entered
// again inside the document; and the shop folder read back as a whole (every paid picture exactly once, in
// its folder, with its metadata, in its set slot; every set file's header whole; no set number twice).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { shopFileBytes, shopFileNames } from './browserPage';
import { MAIN_IMAGE_POSITIONS } from '../../test/setPositions';
import { pngText } from './png';

/** The positions of the main-image and poster set page, in their order. */
export const MAIN_POSTER_KEYS = MAIN_IMAGE_POSITIONS;

/** The ids of the drawings (tasks with a picture) created since `since` that finished successfully. */
export function paidDrawings(state: any, since: number): number[] {
  return [...state.tasks.values()]
    .filter((t: any) => t.id >= since && t.picture !== undefined && t.status === 'completed')
    .map((t: any) => t.id);
}

/**
 * Moves every task the stand-in holds out of the window in which a placeholder cut by a reload adopts a
 * listed task: each row starts in a fresh browser, whose ledger does not know the earlier rows' tasks (a
 * seller's own ledger would), so without this a cut placeholder could adopt an earlier row's task.
 */
export function ageEarlierTasks(state: any): void {
  const longAgo = new Date(Date.now() - 600000).toISOString();
  for (const t of (state.tasks as Map<number, any>).values()) t.createdAt = longAgo;
}

/** The drawings created since `since` that are still held. */
export const heldDrawings = (state: any, since: number): any[] =>
  [...state.tasks.values()].filter(
    (t: any) =>
      t.id >= since &&
      t.picture !== undefined &&
      typeof t.finishNow === 'function' &&
      t.status !== 'completed',
  );

/** Ends the held drawings of the given positions (all held ones without a list). */
export function finishDrawings(state: any, since: number, positionIds?: string[]): void {
  for (const t of heldDrawings(state, since))
    if (!positionIds || positionIds.includes(String(t.params?.position_id))) t.finishNow();
}

/**
 * Once every one of `positions` directions is paid for (the one whose reply was lost too), ends the held
 * drawings of all but `lost`.
 */
export async function finishAllButLost(state: any, since: number, positions: number, lost: string) {
  await expect
    .poll(() => new Set(heldDrawings(state, since).map((t) => t.params?.position_id)).size, {
      timeout: 120000,
      interval: 150,
    })
    .toBe(positions);
  const others = heldDrawings(state, since)
    .map((t) => String(t.params?.position_id))
    .filter((id) => id !== lost);
  finishDrawings(state, since, others);
}

/** Leaves the page for another one of the same document, then comes back to it through the history. */
export async function leaveAndReturn(page: Page, whileAway: () => Promise<void> | void, away = '/home') {
  const back = await page.evaluate((away) => {
    const here = location.pathname + location.search;
    history.pushState({}, '', away);
    dispatchEvent(new PopStateEvent('popstate'));
    return here;
  }, away);
  await page.waitForFunction((away) => location.pathname === away, away);
  // Away only once the home page has taken the page's place (the page has gone, not just its address).
  if (away === '/home') await page.getByTestId('home-page').waitFor();
  await whileAway();
  await page.evaluate((back) => {
    history.pushState({}, '', back);
    dispatchEvent(new PopStateEvent('popstate'));
  }, back);
}

export interface SetFolder {
  sets: any[];
  pictures: string[];
}

export async function readSetFolder(page: Page, rootPath: string, folder: string): Promise<SetFolder> {
  const texts = await shopFileBytes(page, rootPath, folder, '.json');
  const sets = Object.entries(texts)
    .filter(([n]) => n.startsWith('_set_'))
    .map(([, b64]) => JSON.parse(Buffer.from(b64, 'base64').toString('utf8')));
  const pictures = (await shopFileNames(page, rootPath, folder)).filter((n) => /\.(png|jpe?g)$/i.test(n));
  return { sets, pictures };
}

/**
 * Waits until every paid drawing since `since` fills a "success" slot of a set file, then checks the
 * folder as a whole: `count` paid pictures, each file once and in exactly one slot (no loose file, no
 * copy), each slot naming its own task, each picture with its metadata, each set file's header whole, and
 * no set title twice.
 */
export async function expectSetsWhole(
  page: Page,
  o: {
    state: () => any;
    since: number;
    rootPath: string;
    folder: string;
    taskType: string;
    count: number;
    sets: number;
    /**
     * A submission's connection was closed before its reply: the browser may have sent it again on its
     * own, so the stand-in holds more paid tasks than the page could know of; every task of a slot is
     * still a paid one, and no picture is there twice.
     */
    resent?: boolean;
  },
): Promise<SetFolder> {
  const successSlots = (f: SetFolder) =>
    f.sets
      .flatMap((m) => (Array.isArray(m.images) ? m.images : []))
      .filter((s: any) => s.status === 'success');
  // The checks below read the folder as the last look found it: a set file that the page was writing at a
  // look is left out of that look (its temporary file is renamed away), so the set count waits too.
  let f: SetFolder = { sets: [], pictures: [] };
  await expect
    .poll(
      async () => {
        f = await readSetFolder(page, o.rootPath, o.folder);
        const paid = paidDrawings(o.state(), o.since).length;
        return [
          o.resent ? Math.min(paid, o.count) : paid,
          successSlots(f).length,
          f.pictures.length,
          f.sets.length,
        ];
      },
      { timeout: 180000, interval: 250 },
    )
    .toEqual([o.count, o.count, o.count, o.sets]);
  for (const m of f.sets) {
    expect(typeof m.groupId).toBe('string');
    expect(Number.isNaN(Date.parse(m.createdAt))).toBe(false);
    expect(String(m.title ?? m.productTitle ?? '')).not.toBe('');
    expect(m.taskType).toBe(o.taskType);
    expect(m.images.every((s: any) => s.status === 'success')).toBe(true);
  }
  const titles = f.sets.map((m) => m.title ?? m.productTitle);
  expect(new Set(titles).size).toBe(titles.length);
  const slots = successSlots(f);
  const named = slots.map((s: any) => String(s.fileName).split(/[\\/]/).pop());
  expect([...named].sort()).toEqual([...f.pictures].sort());
  const taskIds = slots.map((s: any) => Number(s.taskId));
  expect(new Set(taskIds).size).toBe(taskIds.length);
  if (o.resent) expect(paidDrawings(o.state(), o.since)).toEqual(expect.arrayContaining(taskIds));
  else expect([...taskIds].sort()).toEqual(paidDrawings(o.state(), o.since).sort());
  const bytes = await shopFileBytes(page, o.rootPath, o.folder, '.png');
  for (const name of f.pictures) {
    const meta = pngText(Buffer.from(bytes[name], 'base64'));
    expect(Object.keys(meta).length, name).toBeGreaterThan(0);
  }
  return f;
}

/** Ends the `n` oldest held drawings (pages whose drawings carry no position id). */
export function finishOldest(state: any, since: number, n: number): void {
  for (const t of heldDrawings(state, since)
    .sort((a, b) => a.id - b.id)
    .slice(0, n))
    t.finishNow();
}

/**
 * The set folder as a whole for a row whose page has a shop folder of its own: every set file's header
 * whole, no set title twice, every picture in exactly one success slot, and the success slots' tasks
 * exactly the paid ones (`paidIds`).
 */
export async function expectSlotsOfPaid(
  page: Page,
  rootPath: string,
  folder: string,
  paidIds: number[],
): Promise<SetFolder> {
  const f = await readSetFolder(page, rootPath, folder);
  const slots = f.sets.flatMap((m) => {
    expect(typeof m.groupId).toBe('string');
    expect(String(m.title ?? m.productTitle ?? '')).not.toBe('');
    expect(Array.isArray(m.images)).toBe(true);
    return m.images.filter((s: any) => s.status === 'success');
  });
  const titles = f.sets.map((m) => m.title ?? m.productTitle);
  expect(new Set(titles).size).toBe(titles.length);
  const named = slots.map((s: any) => String(s.fileName).split(/[\\/]/).pop());
  expect([...named].sort()).toEqual([...f.pictures].sort());
  const ids = slots.map((s: any) => Number(s.taskId));
  expect([...ids].sort()).toEqual([...paidIds].sort());
  return f;
}

/** A set page as the saved-once rows drive it: its own texts, test ids, counts and waits. */
export interface SavedOncePage {
  state: () => any;
  rootPath: string;
  /** The set folder ("功能图/主图海报"). */
  folder: string;
  /** The task type the set files name. */
  taskType: string;
  /** The pictures one run pays for. */
  count: number;
  /** The test id of the page's frame. */
  pageId: string;
  /** The test id of the count of finished pictures ("✓5"). */
  successId: string;
  /** The test id of the count of running pictures ("3 进行中"), where the page shows one. */
  runningId?: string;
  /** The page's text while it is empty after a reload, where it is checked. */
  emptyText?: string;
  /** What the background notice says after the reload in the middle of a run. */
  backgroundText: string;
  /** Opens a fresh page with its photos (and analysis) and selection, ready to generate. */
  open: () => Promise<Page>;
  /** Holds the drawings of the runs to come; answers what lets them go, when anything must. */
  hold: () => (() => void) | void;
  /** Ends `n` more held drawings (by default the oldest). */
  finishNext?: (since: number, n: number) => void;
  /** The drawings that end before the reload in the middle of a run. */
  reloadAfter: number;
  /** The drawings that end before the page is left, and while it is away. */
  leave: [before: number, away: number];
  lost: {
    /** Makes the stand-in lose one submission's reply; answers what restores it, when anything must. */
    lose: () => (() => void) | void;
    /** The direction of the lost reply when the run is held and every other one ends first. */
    heldBut?: string;
    /** Further checks once the page shows the whole set. */
    check?: () => void;
  };
  second: {
    /** The first run is held too, and let go at once. */
    firstHeld?: boolean;
    /** Further checks of the two set files. */
    check?: (sets: any[]) => void;
    /** The background notice has gone once both sets are whole. */
    backgroundGone?: boolean;
  };
  /** A wait on the page or the stand-in. */
  waitMs: number;
  /** A wait for a whole run of drawings that are not held. */
  runMs: number;
  /** A case's limit. */
  caseMs: number;
  /** The rows this suite runs (all by default): a long page's rows spread over suites that run side by side. */
  rows?: readonly SavedOnceRow[];
}

/** The saved-once rows by name. */
export type SavedOnceRow = 'reload' | 'leave' | 'lost' | 'second' | 'twice';

/**
 * The rows in which every paid picture of a set page must land once in its set, whatever the window does
 * meanwhile: a reload in the middle of a run, the page left and entered again, a lost submission reply, a
 * second run with a reload in its middle, and the main button pressed twice.
 */
export function savedOnceRows(p: SavedOncePage): void {
  const { state } = p;
  const poll = <T>(probe: () => Promise<T> | T, timeout = p.waitMs) =>
    expect.poll(probe, { timeout, interval: 150 });
  const success = (page: Page, n: number, timeout = p.waitMs) =>
    poll(() => page.getByTestId(p.successId).textContent(), timeout).toBe(`✓${n}`);
  const finishNext = p.finishNext ?? ((since: number, n: number) => finishOldest(state(), since, n));
  const whole = (page: Page, since: number, runs = 1, resent = false) =>
    expectSetsWhole(page, {
      state,
      since,
      rootPath: p.rootPath,
      folder: p.folder,
      taskType: p.taskType,
      count: p.count * runs,
      sets: runs,
      resent,
    });
  const start = async () => {
    const page = await p.open();
    return { page, since: state().nextTaskId as number };
  };
  const held = async (run: () => Promise<void>) => {
    const release = p.hold();
    try {
      await run();
    } finally {
      release?.();
    }
  };
  const generate = (page: Page) => page.getByTestId('generate').click();
  /** Some of a held run end, the window reloads, then the rest are let finish. */
  const reloadMidRun = async (page: Page, since: number) => {
    await poll(() => heldDrawings(state(), since).length).toBe(p.count);
    finishNext(since, p.reloadAfter);
    await success(page, p.reloadAfter);
    await page.reload();
    await page.getByTestId(p.pageId).waitFor();
    // The page starts empty and says that the set goes on in the background.
    if (p.emptyText) await page.getByText(p.emptyText).waitFor();
    await poll(() => page.getByTestId('background-sets').textContent()).toContain(p.backgroundText);
    finishDrawings(state(), since);
  };
  const row = (name: SavedOnceRow, title: string, body: () => Promise<void>) => {
    if (!p.rows || p.rows.includes(name)) it(title, body, p.caseMs);
  };

  describe('every paid picture saved exactly once', () => {
    row('reload', 'a reload in the middle of a run', async () => {
      const { page, since } = await start();
      await held(async () => {
        await generate(page);
        await reloadMidRun(page, since);
      });
      await whole(page, since);
      await page.getByTestId('background-sets').waitFor({ state: 'detached' });
    });

    row('leave', 'the page left and entered again in the middle of a run', async () => {
      const { page, since } = await start();
      const [before, away] = p.leave;
      await held(async () => {
        await generate(page);
        await poll(() => heldDrawings(state(), since).length).toBe(p.count);
        finishNext(since, before);
        await success(page, before);
        await leaveAndReturn(page, async () => {
          finishNext(since, away);
          await poll(() => heldDrawings(state(), since).length).toBe(p.count - before - away);
        });
        // Back on the page: the running set with what arrived meanwhile.
        await page.getByTestId(p.pageId).waitFor();
        await success(page, before + away);
        if (p.runningId)
          await poll(() => page.getByTestId(p.runningId!).textContent()).toBe(
            `${p.count - before - away} 进行中`,
          );
        finishDrawings(state(), since);
      });
      await success(page, p.count);
      await whole(page, since);
    });

    row('lost', 'a submission whose reply is lost', async () => {
      const { page, since } = await start();
      const restore = p.lost.lose();
      try {
        const heldBut = p.lost.heldBut;
        if (heldBut) {
          state().taskBehaviour.hold = true;
          try {
            await generate(page);
            await finishAllButLost(state(), since, p.count, heldBut);
            await success(page, p.count - 1);
            // The picture of the lost reply still arrives once its task ends.
            finishDrawings(state(), since);
          } finally {
            state().taskBehaviour.hold = false;
          }
        } else await generate(page);
        await whole(page, since, 1, true);
      } finally {
        restore?.();
      }
      await success(page, p.count, p.runMs);
      p.lost.check?.();
    });

    row('second', 'a second run, then a reload in its middle', async () => {
      const { page, since } = await start();
      if (p.second.firstHeld) {
        await held(async () => {
          await generate(page);
          await poll(() => heldDrawings(state(), since).length).toBe(p.count);
          finishDrawings(state(), since);
        });
      } else await generate(page);
      await success(page, p.count, p.runMs);
      const second = state().nextTaskId as number;
      await held(async () => {
        await generate(page);
        await reloadMidRun(page, second);
      });
      // Two sets, each picture in its own set.
      const f = await whole(page, since, 2);
      p.second.check?.(f.sets);
      if (p.second.backgroundGone) await page.getByTestId('background-sets').waitFor({ state: 'detached' });
    });

    row('twice', 'the main button pressed twice', async () => {
      const { page, since } = await start();
      await page.getByTestId('generate').dblclick();
      await success(page, p.count, p.runMs);
      // One run: the paid pictures of one run in one set.
      await whole(page, since);
    });
  });
}
