// The try-on folder batch inside the real desktop host under Xvfb, against the stand-in: the host's folder
// picker and scan (25 PNGs, a text file, an 11 MiB picture), one photo switched off, the progress bar, a
// stop in the first pause, twenty PNGs named after their photos, and a reload that loses none of them and
// saves none twice; then short batches whose window reloads, or whose page is left, mid-batch: every paid
// picture saved once, named after its photo, and what the page shows when it is back.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readPngMetadata } from '../media/fileSystem/pngText';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { ledgerSaved, reloadWindow, staysUnchanged } from './support/desktopLedger';
import { IN_PAGE, pageScript } from './support/pageScript';
import { ageEarlierTasks } from './support/setRows';
import { writeTryonFolder } from './support/tryonFolder';
import type { WebDriverSession } from './support/webdriver';
import { signedInHost } from './support/signedInHost';

const host = signedInHost({
  shop: { id: 4, name: '换装店' },
  before: () => writeTryonFolder(folder),
  pickFolder: () => folder,
});
const { state, filesIn } = host;
const folder = join(host.user.home, '夏季新品');
const savedFolder = '功能图/模特与展示';
const saved = join(host.shopRoot, savedFolder);

const { run, until } = pageScript(
  [
    IN_PAGE.byId,
    IN_PAGE.all,
    IN_PAGE.flat,
    IN_PAGE.button,
    `const choose = (group, label) => [...byId(group).querySelectorAll('label')].find((l) => flat(l.textContent) === label).click();`,
    `const text = () => document.body.textContent || '';`,
  ],
  60000,
);
const pngs = () => filesIn(savedFolder).filter((n) => n.endsWith('.png'));
const tryonDrawings = () => state().drawings.filter((d: any) => d.taskType === 'model_tryon');

/** The PNGs saved since `known` with their metadata. */
const savedSince = (known: Set<string>) =>
  pngs()
    .filter((n) => !known.has(n))
    .map((n) => readPngMetadata(readFileSync(join(saved, n))) as Record<string, string>);

/** Several products from a folder with generated models: the folder switched on and browsed (the host's picker). */
async function browseFolder(s: WebDriverSession) {
  await run(s, "choose('tryon-pairing', '多商品')");
  await until(s, 'the folder switch', "return byId('tryon-folder-switch')");
  await run(s, "choose('tryon-source', '生成模特')");
  await run(s, "byId('tryon-folder-switch').click()");
  await until(s, 'the browse button', "return byId('tryon-folder-browse')");
  await run(s, "byId('tryon-folder-browse').click()");
}

/**
 * The page reset, the picked folder scanned again and all but its first `on` photos switched off; the
 * stand-in holds every drawing until the test ends it and every submission until the test lets it through.
 */
async function prepareShortBatch(s: WebDriverSession, on: number) {
  await s.navigate(`${PAGE_ORIGIN}/ecommerce/model-tryon`);
  await until(s, 'the try-on page', "return byId('tryon-pairing')");
  await run(s, "document.querySelector('[aria-label=重置页面]').click()");
  await until(s, 'the reset page', "return text().includes('页面已重置') && !byId('tryon-folder-switch')");
  await browseFolder(s);
  await until(s, 'the 25 preview rows', "return all('tryon-batch-row').length === 25");
  await run(
    s,
    "all('tryon-batch-row').slice(arguments[0]).forEach((r) => r.querySelector('[role=switch]').click())",
    [on],
  );
  await until(s, `the ${on}-photo button`, 'return !!button(arguments[0])', [`批量提交${on}张`]);
  ageEarlierTasks(state());
  state().taskBehaviour.durationMs = 600000;
  host.service.switches.set({ path: '/tasks/drawing', method: 'POST', hold: true });
  await run(s, 'button(arguments[0]).click()', [`批量提交${on}张`]);
  await until(s, 'the confirmation', "return !!button('开始批量')");
  await run(s, "button('开始批量').click()");
}

/** Lets the held submission through and waits until the stand-in has `n` try-on drawings. */
async function letOneThrough(n: number) {
  await waitFor('a held submission', async () =>
    host.service.switches.heldCount() === 1 ? true : undefined,
  );
  host.service.switches.release();
  await waitFor(`${n} try-on drawings`, async () => (tryonDrawings().length === n ? true : undefined));
}

/** Ends the three paid drawings since `before` and waits until the page has saved them and noted them saved. */
async function finishThreePaid(s: WebDriverSession, known: Set<string>, before: number, what: string) {
  const paid = tryonDrawings().slice(before);
  for (const d of paid) state().tasks.get(d.taskId)?.finishNow();
  await waitFor(what, async () => (savedSince(known).length === 3 ? true : undefined), 60000);
  await ledgerSaved(
    s,
    paid.map((d: any) => d.taskId),
  );
}

/** The try-on folder stays as it is, with the first three photos' pictures once each and no other drawing. */
async function expectThreeSavedOnce(known: Set<string>, before: number) {
  await staysUnchanged('the try-on folder', () => pngs().sort());
  expect(
    savedSince(known)
      .map((m) => m.product_name)
      .sort(),
  ).toEqual(['商品01.png', '商品02.png', '商品03.png']);
  expect(tryonDrawings()).toHaveLength(before + 3);
}

function endHolds() {
  host.service.switches.reset();
  state().taskBehaviour.durationMs = 300;
}

/**
 * Runs `steps` on a batch of `count` photos once its first submission is through, then ends the holds;
 * `known` holds the folder's PNGs and `before` the number of try-on drawings from before the batch.
 */
async function shortBatch(
  count: number,
  steps: (s: WebDriverSession, known: Set<string>, before: number) => Promise<void>,
) {
  const s = host.session;
  const known = new Set(pngs());
  const before = tryonDrawings().length;
  try {
    await prepareShortBatch(s, count);
    await letOneThrough(before + 1);
    await steps(s, known, before);
  } finally {
    endHolds();
  }
}

describe('try-on folder batch inside the desktop host', () => {
  // Its waits alone may take four minutes on a loaded machine, beyond the suites' two.
  it('scans the picked folder, stops in the first pause, saves twenty named PNGs and keeps them over a reload', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/model-tryon`);
    await until(s, 'the try-on page', "return byId('tryon-pairing')");
    await browseFolder(s);
    await until(
      s,
      'the scan message',
      "return text().includes('已识别 25 张商品图，跳过 2 个非图片/超大文件')",
    );
    await until(s, 'the 25 preview rows', "return all('tryon-batch-row').length === 25");
    expect(await run<string>(s, "return byId('tryon-folder-path').value")).toBe(folder);
    // One photo off.
    await run(s, "all('tryon-batch-row')[2].querySelector('[role=switch]').click()");
    await until(s, 'the 24-photo button', "return !!button('批量提交24张')");
    state().taskBehaviour.durationMs = 600000;
    await run(s, "button('批量提交24张').click()");
    await until(s, 'the confirmation', "return !!button('开始批量')");
    await run(s, "button('开始批量').click()");
    await until(
      s,
      'the progress bar of the first chunk',
      "return !!byId('tryon-progress')?.querySelector('.ant-progress') && text().includes('第 1 批')",
    );
    await waitFor(
      'twenty submissions',
      async () => (tryonDrawings().length === 20 ? true : undefined),
      120000,
    );
    await run(s, "[...byId('tryon-progress').querySelectorAll('button')].pop().click()");
    await until(s, 'the stop message', "return text().includes('已停止：成功提交 20 张，剩余未提交')");
    expect(tryonDrawings()).toHaveLength(20);
    // The fourth submitted photo is the fifth file (the third is off), read from its own path.
    expect(tryonDrawings()[3].prompt).toContain('商品图第 4 张');

    for (const d of tryonDrawings()) state().tasks.get(d.taskId)?.finishNow();
    state().taskBehaviour.durationMs = 300;
    await waitFor('twenty saved PNGs', async () => (pngs().length === 20 ? true : undefined), 120000);
    const names = pngs()
      .map((n) => readPngMetadata(readFileSync(join(saved, n))).product_name)
      .sort();
    expect(names).toEqual(
      Array.from({ length: 25 }, (_, i) => '商品' + String(i + 1).padStart(2, '0') + '.png')
        .filter((n) => n !== '商品03.png')
        .slice(0, 20),
    );

    await s.navigate(`${PAGE_ORIGIN}/ecommerce/model-tryon`);
    await until(s, 'the page after the reload', "return byId('tryon-pairing')");
    // The reloaded page settles its cards (saved, cut by the reload); the kept state shows it once written.
    await until(
      s,
      'the settled cards in the kept state',
      `const tasks = JSON.parse(localStorage.getItem('amq_tryon_page_state') || '{}').tasks || [];
       return tasks.filter((t) => t.status === 'success' && t.savedPath).length === 20 &&
         tasks.filter((t) => t.error === '已取消，未提交').length === 4;`,
    );
    const stored = JSON.parse(
      await run<string>(s, "return localStorage.getItem('amq_tryon_page_state') || '{}'"),
    );
    const tasks = stored.tasks as any[];
    expect(tasks.filter((t) => t.status === 'success' && t.savedPath)).toHaveLength(20);
    expect(tasks.filter((t) => t.error === '已取消，未提交')).toHaveLength(4);
    expect(tasks.find((t) => t.productName === '商品03.png').error).toBe('已关闭，未提交');
    expect(JSON.stringify(stored)).not.toContain('data:');
    expect(pngs()).toHaveLength(20);
  }, 360000);

  it('a batch of four reloaded after two submissions and a third in flight: the three paid saved once, the page says what was cut', async () => {
    await shortBatch(4, async (s, known, before) => {
      await letOneThrough(before + 2);
      await waitFor('the third submission in flight', async () =>
        host.service.switches.heldCount() === 1 ? true : undefined,
      );
      await reloadWindow(s);
      await until(s, 'the page after the reload', "return byId('tryon-pairing')");
      // The third reaches the service after its page is gone: taken and paid, its reply lost.
      host.service.switches.reset();
      await waitFor('three try-on drawings', async () =>
        tryonDrawings().length === before + 3 ? true : undefined,
      );
      await until(s, 'the cut note', "return byId('tryon-batch-cut')");
      // The third counts as submitted when the old document still saw its request fail (its reply lost, the
      // service may have taken it), else as cut; the fourth never went out.
      const note = await run<string>(s, "return byId('tryon-batch-cut').textContent");
      const m = note.match(
        /^上次的文件夹批量被页面重载中断：共 4 张，已提交 (\d) 张（已保存 0 张，其余 \1 张完成后自动保存），(?:(\d) 张提交时被中断（若服务已受理，结果同样自动保存），)?未提交 1 张（未补提，可重新批量提交）$/,
      );
      expect(m, note).not.toBeNull();
      expect(Number(m![1]) + Number(m![2] ?? 0)).toBe(3);
      // The photo that never went out says so (not a failed request of the document that went away).
      await until(
        s,
        'the unsent photo marked in the kept state',
        `const tasks = JSON.parse(localStorage.getItem('amq_tryon_page_state') || '{}').tasks || [];
         return tasks.find((t) => t.productName === '商品04.png')?.error === '提交未完成（页面已重载），请重生成';`,
      );
      await finishThreePaid(s, known, before, 'three saved PNGs');
      // Each paid picture once, named after its own photo; the fourth photo never went out.
      await expectThreeSavedOnce(known, before);
      // The reloaded page shows the three pictures finished.
      await until(
        s,
        'three finished cards',
        `return document.querySelectorAll('[data-testid="tryon-batch-row"][data-status="success"], [data-testid="tryon-card"][data-status="success"]').length === 3`,
      );
      expect(await run<boolean>(s, "return text().includes('请重新')")).toBe(false);
    });
  }, 240000);

  it('a batch of three left after its first submission: the rest submitted and all saved once while away, shown finished on return', async () => {
    await shortBatch(3, async (s, known, before) => {
      await run(s, "history.pushState({}, '', '/home'); dispatchEvent(new PopStateEvent('popstate'))");
      await until(s, 'the home page', "return location.pathname === '/home' && !byId('tryon-pairing')");
      host.service.switches.reset();
      await waitFor(
        'three try-on drawings',
        async () => (tryonDrawings().length === before + 3 ? true : undefined),
        60000,
      );
      await finishThreePaid(s, known, before, 'three saved while away');
      await run(
        s,
        "history.pushState({}, '', '/ecommerce/model-tryon'); dispatchEvent(new PopStateEvent('popstate'))",
      );
      await until(
        s,
        'three finished rows on return',
        `return document.querySelectorAll('[data-testid="tryon-batch-row"][data-status="success"]').length === 3`,
      );
      await expectThreeSavedOnce(known, before);
      for (const m of savedSince(known)) expect(m).toMatchObject({ taskType: 'model_tryon' });
    });
  }, 240000);
});
