// The product-video page's rows of the "every paid result saved exactly once" table: one description per
// asset (keyframes, clips, narration, music, the film) run through the shared disturbances (reload mid-run,
// leave and return mid-run, a dropped submission reply, a second run then a reload, the main button pressed
// twice). The work is held at the stand-in while the page is disturbed and let go by the row, so no row
// depends on the machine's speed. Each row then reads the shop folder back: the set file's slot of every
// paid asset "success" under its set name, the file there once holding the latest paid result of its slot,
// no loose copy, the set file's header whole; and what the page shows once it is back.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { LEDGER_SCENARIOS, type LedgerScenario, listShop } from './ledgerRows';
import { leaveAndReturn } from './setRows';
import { afterPollerTicks, shopFileBytes, toast } from './browserPage';
import type { StandInService } from '../standIn';
import { pollerOf } from './poll';

export { LEDGER_SCENARIOS, type LedgerScenario };

export const MASS_FOLDER = '功能图/MASS-半成品';
export const PAGE_ROUTE = '/media/image-to-video';

const poll = pollerOf(90000, 200);

/** A slot of a set file: a shot's role, or the set's narration or music. */
interface SetSlot {
  key: string;
  fileName: string;
  status: string;
}

/** One asset of the page as the rows drive it. */
export interface VideoAsset {
  name: 'keyframe' | 'clip' | 'speech' | 'music' | 'film';
  /** Brings a fresh page (open at the page's route) to where its button makes this asset. */
  prepare(page: Page): Promise<void>;
  /** Presses the asset's button once (`again`: a second press, which may find it busy and do nothing). */
  press(page: Page, again?: boolean): Promise<void>;
  /** What the page says once a press has submitted (its button is free again). */
  submittedText?: string;
  /** What the page says to a press while the asset is on its way (where its button takes the press). */
  refusal?: string;
  /** How many units one run makes (paid tasks, or the one film). */
  perRun: number;
  /** How many units a press sends before any of them has ended (keyframes go one after another). */
  atOnce: number;
  /** Waits until one run has ended on the page (its result saved and shown). */
  runEnded(page: Page): Promise<void>;
  /** The set file's slots of this asset. */
  slots(manifest: any): SetSlot[];
  /** Checks what the page shows for the slots that hold a result (by key). */
  checkShown(page: Page, filled: string[], manifest: any): Promise<void>;
}

/** A paid asset: a task of the stand-in, saved by the page or the runtime into its set slot. */
export interface TaskAsset extends VideoAsset {
  taskType: string;
  /** Whether a stand-in task of `taskType` is one of this asset's. */
  isMine(task: any): boolean;
  /** The slot key a task fills. */
  slotOf(task: any): string;
}

export interface VideoTable {
  service: () => StandInService;
  newPage(): Promise<Page>;
  rootPath: string;
}

/** The set files of the shop's MASS folder, parsed. */
export async function readSets(page: Page, rootPath: string): Promise<any[]> {
  const all = await shopFileBytes(page, rootPath, MASS_FOLDER, '.json');
  return Object.entries(all)
    .filter(([name]) => name.startsWith('_video_set_'))
    .map(([, b64]) => JSON.parse(Buffer.from(b64, 'base64').toString('utf8')));
}

async function resultBytes(task: any): Promise<Buffer> {
  const url = String(task.resultLocalPaths?.[0] ?? '');
  const res = await fetch(url);
  if (!res.ok) throw new Error(`result of task ${task.id} not served: ${res.status}`);
  return Buffer.from(await res.arrayBuffer());
}

/** Every set file's header whole: its id, title, time and file names. */
function expectHeaderWhole(manifest: any): void {
  expect(typeof manifest.groupId).toBe('string');
  expect(String(manifest.title ?? '')).not.toBe('');
  expect(Number.isNaN(Date.parse(manifest.createdAt))).toBe(false);
  expect(manifest.manifestFileName).toBe(`_video_set_${manifest.groupId}.json`);
  expect(Array.isArray(manifest.shots) && manifest.shots.length > 0).toBe(true);
  expect(typeof manifest.audio).toBe('object');
}

interface Work {
  /** Holds the asset's work at the stand-in (tasks, or the composition request). */
  hold(): void;
  /** Lets the held work end (and what comes after it run without holding). */
  release(): void;
  /** The next submission loses its reply (the service did take it). */
  dropNext(): void;
  /** How many units were submitted so far (tasks created, compositions asked for). */
  submitted(): number;
  /** Whether a whole run has been submitted and every unit of it has ended at the stand-in. */
  ended(): boolean;
}

function taskWork(state: any, asset: TaskAsset, since: number): Work {
  const mine = () =>
    [...(state.tasks as Map<number, any>).values()].filter(
      (t) => t.id >= since && t.taskType === asset.taskType && asset.isMine(t),
    );
  return {
    hold: () => {
      state.taskBehaviour.hold = true;
    },
    release: () => {
      state.taskBehaviour.hold = false;
      for (const t of mine()) t.finishNow?.();
    },
    dropNext: () => {
      state.taskFailures.push({
        taskType: asset.taskType,
        stage: 'reply',
        after: state.taskTypeCounts.get(asset.taskType) ?? 0,
        times: 1,
      });
    },
    submitted: () => mine().length,
    ended: () =>
      mine().length >= asset.perRun && mine().every((t) => t.status === 'completed' || t.status === 'failed'),
  };
}

function filmWork(service: StandInService): Work {
  const state = service.state as any;
  return {
    hold: () => service.switches.set({ path: '/media/compose-final-video', hold: true }),
    release: () => service.switches.reset(),
    dropNext: () => service.switches.set({ path: '/media/compose-final-video', drop: true, times: 1 }),
    // A held request is recorded only once it is let go: it counts as asked for while held.
    submitted: () => state.composeRequests.length + service.switches.heldCount(),
    ended: () => service.switches.heldCount() === 0,
  };
}

/** Runs one row of the table: the disturbance, then the shop folder and the page checked. */
export async function runVideoRow(
  table: VideoTable,
  asset: VideoAsset,
  scenario: LedgerScenario,
): Promise<void> {
  const service = table.service();
  const state = service.state as any;
  const paidAsset = 'taskType' in asset ? (asset as TaskAsset) : undefined;
  const page = await table.newPage();
  const behaviour = state.taskBehaviour;
  try {
    await page.goto(`${service.url}${PAGE_ROUTE}`);
    await asset.prepare(page);
    const since = state.nextTaskId as number;
    const work = paidAsset ? taskWork(state, paidAsset, since) : filmWork(service);
    const base = work.submitted();
    const submitted = (n: number) => poll(() => work.submitted() - base).toBeGreaterThanOrEqual(n);
    /** How many units were submitted when the document that sent them went away. */
    let atReload: number | undefined;
    /** Presses with the work held until `n` units are submitted, then reloads with them in flight. */
    const pressAndReload = async (n: number) => {
      work.hold();
      await asset.press(page);
      await submitted(n);
      atReload = work.submitted();
      await page.reload();
      work.release();
    };
    switch (scenario) {
      case 'reload mid-run':
        await pressAndReload(asset.atOnce);
        break;
      case 'leave and return mid-run':
        work.hold();
        await asset.press(page);
        await submitted(asset.atOnce);
        // Let go while the page is away: the results end and are saved with the page gone.
        await leaveAndReturn(page, async () => {
          work.release();
          await poll(() => work.ended()).toBe(true);
        });
        await page.waitForURL(new RegExp(`${PAGE_ROUTE}$`));
        break;
      case 'dropped submission reply':
        work.dropNext();
        await asset.press(page);
        await submitted(asset.atOnce);
        break;
      case 'second run then reload':
        await asset.press(page);
        await asset.runEnded(page);
        await pressAndReload(asset.perRun + asset.atOnce);
        break;
      case 'main button pressed twice':
        work.hold();
        await asset.press(page);
        await submitted(asset.atOnce);
        if (asset.submittedText)
          await poll(() => toast(page, asset.submittedText!).count()).toBeGreaterThan(0);
        await asset.press(page, true);
        if (asset.refusal) await poll(() => toast(page, asset.refusal!).count()).toBeGreaterThan(0);
        work.release();
        break;
    }
    if (paidAsset) await checkPaidRow(table, page, paidAsset, scenario, since, atReload);
    else await checkFilmRow(table, page, asset, scenario, base, atReload);
  } finally {
    behaviour.hold = false;
    state.taskFailures.length = 0;
    service.switches.reset();
    await page.close();
  }
}

async function checkPaidRow(
  table: VideoTable,
  page: Page,
  asset: TaskAsset,
  scenario: LedgerScenario,
  since: number,
  atReload: number | undefined,
): Promise<void> {
  const state = table.service().state as any;
  const mine = () =>
    [...(state.tasks as Map<number, any>).values()].filter(
      (t) => t.id >= since && t.taskType === asset.taskType && asset.isMine(t),
    );
  const settled = () => mine().every((t) => t.status === 'completed' || t.status === 'failed');
  // Every paid task ends at the stand-in (a held one is let go by the row; later ones run on their own).
  await poll(settled).toBe(true);
  // The latest paid task of each slot is the one whose result the slot must hold.
  const latest = () => {
    const bySlot = new Map<string, any>();
    for (const t of mine().filter((t) => t.status === 'completed'))
      if ((bySlot.get(asset.slotOf(t))?.id ?? -1) < t.id) bySlot.set(asset.slotOf(t), t);
    return bySlot;
  };
  const look = async () => {
    const sets = await readSets(page, table.rootPath);
    const slots = sets.flatMap((m) => asset.slots(m));
    const files = await shopFileBytes(page, table.rootPath, MASS_FOLDER);
    return { sets, slots, files };
  };
  // Each slot with a paid result is "success" under its set name, and that file holds the result.
  const whole = async () => {
    if (!settled()) return 'tasks still running';
    const { slots, files } = await look();
    const missing: string[] = [];
    for (const [key, task] of latest()) {
      const slot = slots.find((s) => s.key === key);
      if (!slot || slot.status !== 'success') missing.push(`${key}: ${slot?.status ?? 'no slot'}`);
      else if (!files[slot.fileName]) missing.push(`${key}: no file ${slot.fileName}`);
      else if (!Buffer.from(files[slot.fileName], 'base64').equals(await resultBytes(task)))
        missing.push(`${key}: ${slot.fileName} is not task ${task.id}'s result`);
    }
    return missing.length === 0 ? 'whole' : missing.join('; ');
  };
  const waitWhole = () =>
    poll(whole, 120000)
      .toBe('whole')
      .catch(async (e) => {
        console.log('[videoRows]', asset.name, scenario, await listShop(page, table.rootPath));
        throw e;
      });
  await waitWhole();
  // Past more poller ticks nothing more is written, and the slots still hold their results.
  await afterPollerTicks(page);
  await waitWhole();
  const { sets, slots, files } = await look();
  for (const m of sets) expectHeaderWhole(m);
  const filled = [...latest().keys()];
  // Exactly one file per filled slot: no slot left without a result, no loose copy beside the set's names.
  const setNames = new Set(slots.map((s) => s.fileName));
  const ofAsset = Object.keys(files).filter((n) => setNames.has(n));
  expect(ofAsset.sort()).toEqual(
    slots
      .filter((s) => filled.includes(s.key))
      .map((s) => s.fileName)
      .sort(),
  );
  expect(Object.keys(files).filter((n) => n.startsWith('图生视频-'))).toEqual([]);
  for (const s of slots.filter((s) => !filled.includes(s.key))) expect(s.status).not.toBe('success');
  // Nothing was submitted by itself after the document went away.
  if (atReload !== undefined) expect(mine().length).toBe(atReload);
  // A press while the run was on its way paid for nothing more.
  const resent = mine().filter(
    (a) =>
      a.replyLost &&
      mine().some(
        (b) => b.id > a.id && !b.replyLost && JSON.stringify(a.params) === JSON.stringify(b.params),
      ),
  );
  const paid = mine().length - resent.length;
  if (scenario === 'main button pressed twice' || scenario === 'dropped submission reply')
    expect(paid).toBe(asset.perRun);
  // The page shows every saved result and nothing as still on its way.
  await asset.checkShown(page, filled, sets[0]);
  await poll(() => page.getByTestId('waiting-tasks').count()).toBe(0);
}

async function checkFilmRow(
  table: VideoTable,
  page: Page,
  asset: VideoAsset,
  scenario: LedgerScenario,
  base: number,
  atReload: number | undefined,
): Promise<void> {
  const state = table.service().state as any;
  const requests = () => (state.composeRequests as any[]).slice(base);
  const film = async () => {
    const [m] = await readSets(page, table.rootPath);
    return m ? asset.slots(m)[0] : undefined;
  };
  switch (scenario) {
    case 'reload mid-run': {
      // The film's answer went with the document: once the page is back nothing is asked again by
      // itself, the page is free to compose again and the set file stays whole without a film.
      const button = page.getByRole('button', { name: /合成完整视频/ });
      await poll(() => button.isEnabled()).toBe(true);
      expect(requests()).toHaveLength(atReload! - base);
      expect((await film())?.status).not.toBe('success');
      break;
    }
    case 'second run then reload': {
      // The first film stays recorded and shown; the second (cut by the reload) took a name of its own,
      // and nothing is asked again by itself once the page is back.
      await asset.checkShown(page, ['film'], undefined);
      expect(requests()).toHaveLength(atReload! - base);
      expect(requests().map((r) => r.output_file_name)).toEqual([
        expect.stringMatching(/-完整成片\.mp4$/),
        expect.stringMatching(/-完整成片-001\.mp4$/),
      ]);
      const first = await film();
      expect(first).toMatchObject({ status: 'success' });
      expect(first!.fileName).toBe(requests()[0].output_file_name);
      await asset.checkShown(page, [first!.key], undefined);
      break;
    }
    case 'dropped submission reply': {
      // A lost answer is told in words; the seller composes again, once.
      const lost = toast(page, '无法连接到服务，请检查网络后重试');
      const done = toast(page, '完整视频合成完成');
      await poll(async () => (await lost.count()) + (await done.count())).toBeGreaterThan(0);
      if ((await done.count()) === 0) {
        expect(await page.getByText('Network Error').count()).toBe(0);
        await asset.press(page);
      }
      await asset.runEnded(page);
      const f = await film();
      expect(f).toMatchObject({ status: 'success' });
      await asset.checkShown(page, [f!.key], undefined);
      break;
    }
    default: {
      // Leave and return, pressed twice: one composition, recorded once, shown once.
      await asset.runEnded(page);
      await afterPollerTicks(page);
      expect(requests()).toHaveLength(1);
      const f = await film();
      expect(f).toMatchObject({ status: 'success', fileName: requests()[0].output_file_name });
      await asset.checkShown(page, [f!.key], undefined);
    }
  }
  const [m] = await readSets(page, table.rootPath);
  expectHeaderWhole(m);
}
