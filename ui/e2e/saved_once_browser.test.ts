// Every paid result saved exactly once, whatever the window does, in real Chromium against the stand-in:
// the model-person generator, the try-on page and its folder batch reloaded and left mid-run, a lost
// submission reply, a second run then a reload, and the main button pressed twice. Each row reads the shop
// folder back: every paid task's file once, in its folder, with its metadata; and what the page shows on
// return.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readPngMetadata } from '../media/fileSystem/pngText';
import {
  afterPollerTicks,
  browserSuite,
  shopFileBytes,
  shopPage as signedInShopPage,
  toast,
  putGridFiles,
} from './support/browserPage';
import { solidPng } from './support/png';
import { ageEarlierTasks, leaveAndReturn } from './support/setRows';
import { pollerOf } from './support/poll';

const SHOP = { id: 11, name: '一次店', rootPath: 'amq-saved-once-shop' };
const suite = browserSuite('saved-once');
const state = () => suite.service.state as any;
const poll = pollerOf(60000, 200);
let folderDir: string;

beforeAll(() => {
  folderDir = join(mkdtempSync(join(tmpdir(), 'amq-saved-once-folder-')), '六件');
  mkdirSync(folderDir);
  for (let i = 1; i <= 6; i++)
    writeFileSync(join(folderDir, '件' + i + '.png'), solidPng(16, 16, [i * 30, 90, 40]));
});
afterAll(() => {
  if (folderDir) rmSync(resolve(folderDir, '..'), { recursive: true, force: true });
});

/** The PNG files of a shop folder with their text metadata. */
async function savedPngs(page: Page, folder: string): Promise<Array<Record<string, string>>> {
  const files = await shopFileBytes(page, SHOP.rootPath, folder, '.png');
  return Object.values(files).map(
    (b64) => readPngMetadata(Buffer.from(b64, 'base64')) as Record<string, string>,
  );
}
const tasksOf = (type: string, since: Set<number>) =>
  [...(state().tasks as Map<number, any>).values()].filter((t) => t.taskType === type && !since.has(t.id));
const known = () => new Set((state().tasks as Map<number, unknown>).keys());
/** Ends the tasks now; the page (or the runtime) sees them at the poller's next tick. */
const finish = (tasks: any[]) => tasks.forEach((t) => t.finishNow?.());

async function longTasks<T>(run: () => Promise<T>): Promise<T> {
  state().taskBehaviour.durationMs = 600000;
  try {
    return await run();
  } finally {
    state().taskBehaviour.durationMs = 300;
  }
}

/** The time of a row whose tasks the stand-in holds: two page loads and several waits of up to 120 s. */
const HELD_ROW_MS = 300000;
const waitFor = <T>(probe: () => Promise<T> | T) => poll(probe, 120000);

/**
 * Runs a row with every task held at the stand-in until the row ends it (`finishNow`), so no task
 * finishes before the disturbance whatever the machine's load. Earlier rows' tasks are moved out of the
 * window in which a placeholder of a lost reply adopts a listed task (a fresh browser's ledger does not
 * know them).
 */
async function heldTasks<T>(run: () => Promise<T>): Promise<T> {
  ageEarlierTasks(state());
  state().taskBehaviour.hold = true;
  try {
    return await run();
  } finally {
    state().taskBehaviour.hold = false;
    state().taskFailures.length = 0;
  }
}

/**
 * The next task of the type (or the one after the next `after`) is created and charged, and the reply to
 * its submission is lost.
 */
function loseNextReply(taskType: string, after = 0): void {
  state().taskFailures.push({ taskType, stage: 'reply', after, times: 1 });
  state().taskTypeCounts.clear();
}

/**
 * A task whose submission reply was lost and which the browser then sent again on its own: the twin (the
 * same request) got its reply and the page follows that one; the page cannot know of the first.
 */
const resent = (tasks: any[]) =>
  tasks.filter(
    (a) =>
      a.replyLost &&
      tasks.some((b) => b.id > a.id && !b.replyLost && JSON.stringify(a.params) === JSON.stringify(b.params)),
  );

/** Ends the type's held tasks as they come (a resent twin may come later) until every one has ended. */
const settle = (type: string, since: Set<number>) =>
  waitFor(() => {
    const list = tasksOf(type, since);
    finish(list);
    return list.length > 0 && list.every((t) => t.status === 'completed' || t.status === 'failed');
  }).toBe(true);

/** The paid tasks that must have their file: the completed ones less a resent twin's first. */
const owed = (type: string, since: Set<number>) => {
  const list = tasksOf(type, since);
  const twins = resent(list);
  return list.filter((t) => t.status === 'completed' && !twins.includes(t)).length;
};

describe('model-person generator', () => {
  const MODEL_DIR = '功能图/模特系统';
  const openPage = async (page: Page) => {
    await page.goto(`${suite.service.url}/ecommerce/model-library`);
    await page.getByTestId('model-library-page').waitFor();
    await poll(() => page.getByTestId('model-generate').textContent()).toMatch(/^生成模特（\d+ 翎币）$/);
  };

  beforeAll(() => {
    state().functionEntries = { ...state().functionEntries, model_library: { is_open_to_users: true } };
  });

  it('reload mid-run, then a second run and a reload: every task saved once with its labels, shown on return', async () => {
    await longTasks(async () => {
      const page = await signedInShopPage(suite, SHOP);
      await openPage(page);
      const before = known();
      // Pressed twice: one run of two.
      await page.getByTestId('model-generate').dblclick();
      await poll(() => tasksOf('model_library', before).length).toBe(2);
      await poll(() => page.getByTestId('model-card').count()).toBe(2);
      await page.reload();
      await page.getByTestId('model-library-page').waitFor();
      // The page comes back with its running cards; the tasks finish and are saved once.
      await poll(() => page.locator('[data-testid="model-card"][data-status="running"]').count()).toBe(2);
      finish(tasksOf('model_library', before));
      await poll(async () => (await savedPngs(page, MODEL_DIR)).length).toBe(2);
      await poll(() => page.locator('[data-testid="model-card"] img').count()).toBe(2);
      expect(tasksOf('model_library', before)).toHaveLength(2);

      // A second run, reloaded mid-run.
      const second = known();
      await page.getByTestId('model-generate').click();
      await poll(() => tasksOf('model_library', second).length).toBe(2);
      await page.reload();
      await page.getByTestId('model-library-page').waitFor();
      finish(tasksOf('model_library', second));
      await poll(async () => (await savedPngs(page, MODEL_DIR)).length).toBe(4);
      await poll(() => page.locator('[data-testid="model-card"] img').count()).toBe(2);
      // Past two poller ticks nothing is written again.
      await afterPollerTicks(page);
      const saved = await savedPngs(page, MODEL_DIR);
      expect(saved).toHaveLength(4);
      expect(saved.map((m) => m.ageLabel).sort()).toEqual(['轻熟', '轻熟', '青年', '青年']);
      for (const m of saved) expect(m).toMatchObject({ taskType: 'model_library', gender: '女' });
    });
  });

  // One run of two people, disturbed; each paid task's file once, both labels, both cards with a picture.
  const disturbances: Array<[string, (page: Page, before: Set<number>) => Promise<void>]> = [
    [
      'left and entered again mid-run',
      async (page, before) => {
        await page.getByTestId('model-generate').click();
        await waitFor(() => tasksOf('model_library', before).length).toBe(2);
        await waitFor(() => page.locator('[data-testid="model-card"][data-status="running"]').count()).toBe(
          2,
        );
        // One task finishes while the page is away: the runtime saves it.
        await leaveAndReturn(page, async () => {
          finish(tasksOf('model_library', before).slice(0, 1));
          await waitFor(async () => (await savedPngs(page, MODEL_DIR)).length).toBe(1);
        });
        await page.getByTestId('model-library-page').waitFor();
        await waitFor(() => page.locator('[data-testid="model-card"] img').count()).toBe(1);
      },
    ],
    [
      'a lost submission reply',
      async (page, before) => {
        loseNextReply('model_library');
        await page.getByTestId('model-generate').click();
        await waitFor(() => tasksOf('model_library', before).length).toBeGreaterThanOrEqual(2);
        await waitFor(() => tasksOf('model_library', before).some((t) => t.replyLost)).toBe(true);
      },
    ],
  ];

  it.each(disturbances)(
    '%s: every paid task saved once with its labels, shown on return',
    async (_, disturb) => {
      await heldTasks(async () => {
        const page = await signedInShopPage(suite, SHOP);
        await openPage(page);
        const before = known();
        await disturb(page, before);
        await settle('model_library', before);
        await waitFor(async () => (await savedPngs(page, MODEL_DIR)).length).toBe(
          owed('model_library', before),
        );
        await waitFor(() => page.locator('[data-testid="model-card"] img').count()).toBe(2);
        // Past two poller ticks nothing is written again.
        await afterPollerTicks(page);
        const tasks = tasksOf('model_library', before);
        expect(tasks.length - resent(tasks).length).toBe(2);
        expect(owed('model_library', before)).toBe(2);
        const saved = await savedPngs(page, MODEL_DIR);
        expect(saved.map((m) => m.ageLabel).sort()).toEqual(['轻熟', '青年']);
        for (const m of saved) expect(m).toMatchObject({ taskType: 'model_library', gender: '女' });
      });
    },
    HELD_ROW_MS,
  );
});

describe('try-on', () => {
  const TRYON_DIR = '功能图/模特与展示';
  const drawings = (before: number) =>
    state()
      .drawings.filter((d: any) => d.taskType === 'model_tryon')
      .slice(before);
  const tryonCount = () => state().drawings.filter((d: any) => d.taskType === 'model_tryon').length;
  const finishDrawings = (list: any[]) => list.forEach((d) => state().tasks.get(d.taskId)?.finishNow());
  const pngFile = (name: string, rgb: [number, number, number]) => ({
    name,
    mimeType: 'image/png',
    buffer: solidPng(64, 64, rgb),
  });

  const generate = (page: Page) => page.getByRole('button', { name: /生成展示图（1 张/ });
  /** The single try-on page with one product picture and generated models, ready to generate. */
  const openSingle = async () => {
    const page = await signedInShopPage(suite, SHOP);
    await page.goto(`${suite.service.url}/ecommerce/model-tryon`);
    await putGridFiles(page, 'tryon-product', [pngFile('coat.png', [120, 0, 0])]);
    await poll(() => page.getByText('商品图（1/8）').count()).toBe(1);
    await page.getByTestId('tryon-source').getByText('生成模特').click();
    return page;
  };

  it('single: left and reloaded mid-run, each picture saved once with its settings and shown on return', async () => {
    await longTasks(async () => {
      const page = await openSingle();
      const before = tryonCount();
      await generate(page).click();
      await poll(() => drawings(before).length).toBe(1);
      // Left mid-run; the task finishes meanwhile; back again.
      await page.getByRole('menuitem', { name: '首页' }).click();
      await page.waitForURL(`${suite.service.url}/home`);
      finishDrawings(drawings(before));
      await page.goBack();
      await poll(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(1);
      await poll(() => page.locator('[data-testid="tryon-card"][data-status="success"]').count()).toBe(1);

      // A second run, reloaded mid-run: the card is back and its picture saved once.
      const second = tryonCount();
      await generate(page).click();
      await poll(() => drawings(second).length).toBe(1);
      await page.reload();
      await poll(() => page.locator('[data-testid="tryon-card"][data-status="running"]').count()).toBe(1);
      finishDrawings(drawings(second));
      await poll(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(2);
      await poll(() => page.locator('[data-testid="tryon-card"][data-status="success"]').count()).toBe(1);
      await afterPollerTicks(page);
      const saved = await savedPngs(page, TRYON_DIR);
      expect(saved).toHaveLength(2);
      for (const m of saved)
        expect(m).toMatchObject({ taskType: 'model_tryon', tryon_mode: 'feature_generation' });
      expect(tryonCount() - before).toBe(2);
    });
  });

  // One picture paid for once, disturbed at its submission: its file once, its card a success.
  const disturbances: Array<[string, (page: Page, before: Set<number>) => Promise<void>]> = [
    [
      'a lost submission reply',
      async (page, before) => {
        loseNextReply('model_tryon');
        await generate(page).click();
        await waitFor(() => tasksOf('model_tryon', before).some((t) => t.replyLost)).toBe(true);
      },
    ],
    ['the main button pressed twice', (page) => generate(page).dblclick()],
  ];

  it.each(disturbances)(
    'single: %s, the picture saved once with its settings and shown',
    async (_, disturb) => {
      await heldTasks(async () => {
        const page = await openSingle();
        const before = known();
        await disturb(page, before);
        await waitFor(() => tasksOf('model_tryon', before).length).toBeGreaterThanOrEqual(1);
        await settle('model_tryon', before);
        await waitFor(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(
          owed('model_tryon', before),
        );
        await waitFor(() => page.locator('[data-testid="tryon-card"][data-status="success"]').count()).toBe(
          1,
        );
        // Past two poller ticks nothing is written again, and nothing more was submitted.
        await afterPollerTicks(page);
        const tasks = tasksOf('model_tryon', before);
        expect(tasks.length - resent(tasks).length).toBe(1);
        expect(owed('model_tryon', before)).toBe(1);
        const saved = await savedPngs(page, TRYON_DIR);
        expect(saved).toHaveLength(1);
        expect(saved[0]).toMatchObject({ taskType: 'model_tryon', tryon_mode: 'feature_generation' });
      });
    },
    HELD_ROW_MS,
  );
});

describe('try-on folder batch', () => {
  const TRYON_DIR = '功能图/模特与展示';
  const PHOTOS = Array.from({ length: 6 }, (_, i) => '件' + (i + 1) + '.png');
  const switches = () => suite.service.switches;
  const tryons = (since: Set<number>) => tasksOf('model_tryon', since);
  const finished = (page: Page) =>
    page.locator(
      '[data-testid="tryon-batch-row"][data-status="success"], [data-testid="tryon-card"][data-status="success"]',
    );

  /** The try-on page in multi-product mode with the folder of six photos scanned, ready to start. */
  async function openBatch(): Promise<Page> {
    const page = await signedInShopPage(suite, SHOP);
    await page.goto(`${suite.service.url}/ecommerce/model-tryon`);
    await page.getByTestId('tryon-pairing').getByText('多商品').click();
    await page.getByTestId('tryon-source').getByText('生成模特').click();
    await page.getByTestId('tryon-folder-switch').click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByTestId('tryon-folder-browse').click();
    await (await chooser).setFiles(folderDir);
    await waitFor(() => page.getByTestId('tryon-batch-row').count()).toBe(6);
    return page;
  }

  /**
   * "批量提交 6 张", then "开始批量" in its confirmation. `twice`: the start pressed twice in a row with
   * the keyboard (a mouse's second click falls on the closing dialog, which takes no pointer; a key goes
   * to the focused button until the dialog has gone).
   */
  async function startBatch(page: Page, twice = false): Promise<void> {
    await page.getByRole('button', { name: /^批量提交 6 张/ }).click();
    const start = page.getByRole('button', { name: '开始批量' });
    if (!twice) return start.click();
    await start.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
  }

  /** The batch's run has ended in the page: its button no longer counts submissions. */
  const batchEnded = (page: Page) =>
    waitFor(() => page.getByTestId('tryon-generate').textContent()).toMatch(/^批量提交 6 张/);

  /** From now on every try-on submission waits at the stand-in until the row lets it go on. */
  const holdSubmissions = () => switches().set({ path: '/tasks/drawing', method: 'POST', hold: true });
  const oneHeld = () => waitFor(() => switches().heldCount()).toBe(1);
  /** Lets the held submission go on and waits until the stand-in has `n` try-on tasks since `since`. */
  async function letThrough(since: Set<number>, n: number): Promise<void> {
    await oneHeld();
    switches().release();
    await waitFor(() => tryons(since).length).toBe(n);
  }

  /**
   * A held batch of six: two submissions let through, the page reloaded while the third is held; the third
   * reaches the service after its page has gone (taken and paid, its reply lost) and the other three never
   * go out. The reloaded page says what was cut, and the three paid cards wait again.
   */
  async function reloadAfterTwo(page: Page, since: Set<number>): Promise<void> {
    await letThrough(since, 1);
    await letThrough(since, 2);
    await oneHeld();
    await page.reload();
    await page.getByTestId('tryon-pairing').waitFor();
    switches().reset();
    await waitFor(() => tryons(since).length).toBe(3);
    const note = page.getByTestId('tryon-batch-cut');
    await waitFor(() => note.count()).toBe(1);
    // The third counts as submitted when the old document still saw its request fail (its reply lost,
    // the service may have taken it), else as cut.
    const text = (await note.textContent()) ?? '';
    const m = text.match(
      /^上次的文件夹批量被页面重载中断：共 6 张，已提交 (\d) 张（已保存 0 张，其余 \1 张完成后自动保存），(?:(\d) 张提交时被中断（若服务已受理，结果同样自动保存），)?未提交 3 张（未补提，可重新批量提交）$/,
    );
    expect(m, text).not.toBeNull();
    expect(Number(m![1]) + Number(m![2] ?? 0)).toBe(3);
    await waitFor(() =>
      page
        .locator(
          '[data-testid="tryon-batch-row"][data-status="running"], [data-testid="tryon-card"][data-status="running"]',
        )
        .count(),
    ).toBe(3);
  }

  /**
   * A row's disturbance of a batch of six; it ends once no further photo will be submitted, and answers
   * the photos paid for (a name twice when two runs paid for it) and how many finished cards the page
   * shows once they are done.
   */
  type BatchDisturbance = (page: Page, since: Set<number>) => Promise<{ photos: string[]; shown: number }>;
  const rows: Array<[string, BatchDisturbance]> = [
    [
      'reloaded after two submissions with a third in flight',
      async (page, since) => {
        holdSubmissions();
        await startBatch(page);
        await reloadAfterTwo(page, since);
        return { photos: PHOTOS.slice(0, 3), shown: 3 };
      },
    ],
    [
      'left after two submissions and entered again',
      async (page, since) => {
        holdSubmissions();
        await startBatch(page);
        await letThrough(since, 1);
        await letThrough(since, 2);
        // The batch goes on while the page is away; three pictures finish meanwhile and the runtime saves
        // them.
        await leaveAndReturn(page, async () => {
          switches().reset();
          await waitFor(() => tryons(since).length).toBe(6);
          finish(tryons(since).slice(0, 3));
          await waitFor(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(3);
        });
        await waitFor(() => page.getByTestId('tryon-batch-row').count()).toBe(6);
        return { photos: PHOTOS, shown: 6 };
      },
    ],
    [
      "the third photo's submission reply lost",
      async (page, since) => {
        loseNextReply('model_tryon', 2);
        await startBatch(page);
        await waitFor(() => tryons(since).some((t) => t.replyLost)).toBe(true);
        await batchEnded(page);
        return { photos: PHOTOS, shown: 6 };
      },
    ],
    [
      'run once, then run again and reloaded mid-batch',
      async (page, since) => {
        await startBatch(page);
        await batchEnded(page);
        await settle('model_tryon', since);
        await waitFor(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(6);
        const second = known();
        holdSubmissions();
        await startBatch(page);
        await reloadAfterTwo(page, second);
        return { photos: [...PHOTOS, ...PHOTOS.slice(0, 3)], shown: 3 };
      },
    ],
    [
      'its start pressed twice',
      async (page) => {
        await startBatch(page, true);
        await batchEnded(page);
        return { photos: PHOTOS, shown: 6 };
      },
    ],
  ];

  it.each(rows)(
    '%s: every paid picture saved once, named after its photo, and shown',
    async (_, disturb) => {
      await heldTasks(async () => {
        const page = await openBatch();
        const before = known();
        try {
          const { photos, shown } = await disturb(page, before);
          await settle('model_tryon', before);
          await waitFor(async () => (await savedPngs(page, TRYON_DIR)).length).toBe(
            owed('model_tryon', before),
          );
          const paid = () => tryons(before).length - resent(tryons(before)).length;
          expect(paid()).toBe(photos.length);
          await waitFor(() => finished(page).count()).toBe(shown);
          // Past two poller ticks nothing is written again, and no photo went out later.
          await afterPollerTicks(page);
          expect(paid()).toBe(photos.length);
          expect(owed('model_tryon', before)).toBe(photos.length);
          const saved = await savedPngs(page, TRYON_DIR);
          expect(saved.map((m) => m.product_name).sort()).toEqual([...photos].sort());
          for (const m of saved)
            expect(m).toMatchObject({
              taskType: 'model_tryon',
              pairing_mode: 'multi_product',
              product_index: String(PHOTOS.indexOf(m.product_name)),
            });
          expect(await finished(page).count()).toBe(shown);
          expect(await toast(page, '请重新').count()).toBe(0);
        } finally {
          switches().reset();
        }
      });
    },
    HELD_ROW_MS,
  );
});
