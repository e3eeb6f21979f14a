// The main-image and poster set page inside the real desktop host under Xvfb: a set of eight generated,
// saved into 功能图/主图海报 with its metadata and manifest, a reload in the middle of a run, and one position
// regenerated in place.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { waitFor } from './support/host';
import { ledgerSaved, staysUnchanged } from './support/desktopLedger';
import { pngText } from './support/png';
import { MAIN_POSTER_KEYS, paidDrawings } from './support/setRows';
import type { WebDriverSession } from './support/webdriver';
import { analyseTwoPhotosAndSelectAll, openSetPage, setPageSuite } from './support/desktopSetPage';

const SHOP_KEYS = MAIN_POSTER_KEYS;
const setPage = setPageSuite({ id: 5, name: '套图店' }, '主图海报');
const { host, folder, script, run, until, pngs, manifestFiles, manifest, generatedSet } = setPage;
const state = host.state;

/** Waits for a set file not among `known` and then for `saved` of its slots to succeed; answers its name. */
async function newManifestWith(known: Set<string>, saved: number, what: string): Promise<string> {
  const name = await waitFor('the new manifest', async () => manifestFiles().find((n) => !known.has(n)));
  await waitFor(
    what,
    async () =>
      manifest(name).images.filter((x: any) => x.status === 'success').length === saved ? true : undefined,
    60000,
  );
  return name;
}

async function prepare(s: WebDriverSession) {
  await openSetPage(s, script, '/ecommerce/main-poster');
  await run(s, "[...document.querySelectorAll('a')].find((a) => a.textContent === '清空所有').click()");
  await until(s, 'an empty form', "return document.body.textContent.includes('商品图（0/8）')");
  await analyseTwoPhotosAndSelectAll(s, script, {
    button: "buttonOf('创意分析')",
    selectAll: 'select-all-positions',
    what: 'eight positions',
    count: 8,
  });
}

describe('the main-image and poster set page inside the desktop host', () => {
  it('saves eight PNGs with their metadata and a manifest of eight slots, and regenerates one in place', async () => {
    const s = host.session;
    await prepare(s);
    const { name, m } = await generatedSet(s, 8, 90000);
    expect(m.images.map((x: any) => [x.positionId, x.status])).toEqual(SHOP_KEYS.map((k) => [k, 'success']));
    expect(m.images.every((x: any) => x.layout && typeof x.layout.id === 'string')).toBe(true);
    for (const slot of m.images) {
      const meta = pngText(join(folder, slot.fileName));
      expect(meta).toMatchObject({ position_id: slot.positionId, group_id: m.groupId, set_title: m.title });
    }

    // Regenerate 爆款 from its card's menu.
    const before = m.images.find((x: any) => x.positionId === 'hot_ctr').fileName;
    await run(
      s,
      "byId('set-card-hot_ctr').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 50, clientY: 50 }))",
    );
    await until(
      s,
      'the card menu',
      "const i = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((x) => x.textContent === '重新生成' && x.offsetParent); if (i) { i.click(); return true; }",
    );
    await waitFor(
      'the regenerated slot',
      async () => {
        const slot = manifest(name).images.find((x: any) => x.positionId === 'hot_ctr');
        return slot.fileName !== before ? true : undefined;
      },
      60000,
    );
    await until(
      s,
      'two versions',
      "return byId('set-card-hot_ctr')?.querySelectorAll('[aria-label^=\"版本\"]').length === 2",
    );
    expect(pngs()).toHaveLength(9);
  });

  it('finishes a run across a reload and reopens the whole set', async () => {
    const s = host.session;
    await prepare(s);
    // Five positions are held until the page has reloaded, so the reload falls between ✓3 and the rest
    // however slowly the first three are saved.
    const held = SHOP_KEYS.slice(3);
    for (const key of held) state().positionBehaviour.set(key, { durationMs: 600000 });
    const known = new Set(manifestFiles());
    const since = state().nextTaskId;
    await run(s, "byId('generate').click()");
    await until(s, '✓3', "return byId('set-success')?.textContent === '✓3'", [], 60000);
    await s.execute('location.reload()');
    await until(
      s,
      'an empty page',
      "return document.body.textContent.includes('生成结果将显示在这里')",
      [],
      30000,
    );
    // The empty page says that the set goes on in the background.
    await until(
      s,
      'the running notice',
      "return byId('background-sets')?.textContent.includes('仍在后台生成：已完成 0/5')",
    );
    const waiting = [...state().tasks.values()].filter(
      (t: any) => held.includes(t.params?.position_id) && t.status !== 'completed',
    );
    expect(waiting).toHaveLength(5);
    for (const t of waiting) t.finishNow();
    const name = await newManifestWith(known, 8, 'all eight slots');
    await expectSavedOnce(s, name, since);
    await until(s, 'the notice gone', "return !byId('background-sets')");
    await run(s, "buttonOf('加载历史套图').click()");
    await until(
      s,
      'the history entry',
      `const row = byId('history-' + arguments[0]); const b = row && [...row.querySelectorAll('button')].find((x) => x.textContent.includes('加载')); if (b) { b.click(); return true; }`,
      [manifest(name).groupId],
    );
    await until(s, '✓8', "return byId('set-success')?.textContent === '✓8'", [], 30000);
    state().positionBehaviour.clear();
  });

  it('keeps saving a run while the page is left, and shows it running on return', async () => {
    const s = host.session;
    await prepare(s);
    for (const key of SHOP_KEYS) state().positionBehaviour.set(key, { hold: true });
    const known = new Set(manifestFiles());
    const since = state().nextTaskId;
    const held = () =>
      [...state().tasks.values()].filter(
        (t: any) => t.id >= since && t.status !== 'completed' && t.finishNow,
      );
    await run(s, "byId('generate').click()");
    await waitFor('eight held drawings', async () => (held().length === 8 ? true : undefined), 30000);
    for (const t of held().slice(0, 2)) t.finishNow();
    await until(s, '✓2', "return byId('set-success')?.textContent === '✓2'", [], 30000);
    await run(s, "history.pushState({}, '', '/home'); dispatchEvent(new PopStateEvent('popstate'))");
    await until(s, 'the home page', "return location.pathname === '/home' && !byId('main-poster-page')");
    for (const t of held().slice(0, 3)) t.finishNow();
    const name = await newManifestWith(known, 5, 'five saved while away');
    await run(
      s,
      "history.pushState({}, '', '/ecommerce/main-poster'); dispatchEvent(new PopStateEvent('popstate'))",
    );
    await until(s, '✓5 on return', "return byId('set-success')?.textContent === '✓5'", [], 30000);
    await until(s, 'three running', "return byId('set-running')?.textContent === '3 进行中'");
    for (const t of held()) t.finishNow();
    await until(s, '✓8', "return byId('set-success')?.textContent === '✓8'", [], 60000);
    await expectSavedOnce(s, name, since);
    state().positionBehaviour.clear();
  });
});

/**
 * The set's eight slots filled by the eight drawings paid since `since`, each recorded saved in the
 * page's ledger, and nothing written again a poller tick later.
 */
async function expectSavedOnce(s: WebDriverSession, name: string, since: number) {
  expectWhole(name, 8);
  const paid = paidDrawings(state(), since);
  expect(paid).toHaveLength(8);
  const slots = manifest(name).images.map((x: any) => Number(x.taskId));
  expect([...slots].sort()).toEqual([...paid].sort());
  await ledgerSaved(s, paid);
  await staysUnchanged('the set folder', () => [pngs().sort(), manifest(name).images]);
  expectWhole(name, 8);
}

/** The set file's header whole and each of its slots filled by a file of the folder named once. */
function expectWhole(name: string, count: number) {
  const m = manifest(name);
  expect(m).toMatchObject({ groupId: name.slice(5, -5), taskType: 'main_poster' });
  expect(Number.isNaN(Date.parse(m.createdAt))).toBe(false);
  expect(m.title).toMatch(/-\d{3}$/);
  expect(m.platform).toBeTruthy();
  expect(m.images.filter((x: any) => x.status === 'success')).toHaveLength(count);
  const files = m.images.map((x: any) => x.fileName);
  expect(new Set(files).size).toBe(count);
  for (const f of files) expect(pngText(join(folder, f))).toMatchObject({ group_id: m.groupId });
  // No picture of the set outside its slots.
  const stem = m.title as string;
  expect(
    pngs()
      .filter((n) => n.startsWith(stem))
      .sort(),
  ).toEqual([...files].sort());
}
