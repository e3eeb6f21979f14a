// The drawing workbenches inside the real desktop host under Xvfb (WebKitGTK, whose 2D canvas has no
// `filter`): the post-process editor's adjusted pixels, and all-purpose drawing runs saved as sets, checked on
// disk in the shop folder: three variations finishing out of order, a run left and rejoined, and a run whose
// window reloads mid-run (each paid variation saved once, in its set, with its model and size).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { ledgerSaved, reloadWindow, staysUnchanged } from './support/desktopLedger';
import { GRID_CELLS, gridPng, pngText, quadrantPng, solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { signedInHost } from './support/signedInHost';

const DRAW_DIR = '功能图/全能绘图';
const host = signedInHost({ shop: { id: 4, name: '绘图店' } });
const state = host.state;
const DRAWING_PAGE = `const key = (el, k, code) => {
       const e = new KeyboardEvent('keydown', { key: k, code: k, bubbles: true, cancelable: true });
       Object.defineProperty(e, 'keyCode', { get: () => code });
       Object.defineProperty(e, 'which', { get: () => code });
       el.dispatchEvent(e);
     };
     const mouse = (el, type, dx, dy, button = 0) => {
       const r = el.getBoundingClientRect();
       el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button, clientX: r.left + dx, clientY: r.top + dy }));
     };
     const choose = (id, text) => {
       const sel = byId(id);
       const target = sel.querySelector('.ant-select-selector, .ant-select-content, input') || sel;
       target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
       const o = [...document.querySelectorAll('.ant-select-item-option')].find((x) => x.textContent === text);
       if (o) o.click();
       return !!o;
     };
     const tab = (label) => {
       const t = [...document.querySelectorAll('.ant-tabs-tab-btn')].find((x) => x.textContent === label);
       if (t) t.click();
       return !!t && !!t.closest('.ant-tabs-tab-active');
     };
     const editorButton = (label) => {
       const b = [...byId('drawing-post-process').querySelectorAll('button')].find((x) => x.textContent === label);
       if (b) b.click();
       return !!b && b.className.includes('ant-btn-primary');
     };
     // The OK button of the open dialog with this title: one still opening or already closing is left
     // alone (its button may belong to content that is not the current one).
     const okDialog = (title) => {
       const m = [...document.querySelectorAll('.ant-modal')]
         .filter((x) => !/appear|enter|leave/.test(x.className) && x.closest('.ant-modal-wrap')?.style.display !== 'none' && x.textContent.includes(title))
         .pop();
       const b = m && m.querySelector('.ant-btn-primary');
       if (b) b.click();
       return !!b;
     };
     const dialogOpen = (title) =>
       [...document.querySelectorAll('.ant-modal')].some(
         (x) => !/leave/.test(x.className) && x.closest('.ant-modal-wrap')?.style.display !== 'none' && x.textContent.includes(title),
       );`;
const { run, until } = pageScript([IN_PAGE.byId, IN_PAGE.setValue, IN_PAGE.putFiles, DRAWING_PAGE], 30000);

const filesIn = host.filesIn;
const readPng = (folder: string, name: string) => decodePng(readFileSync(join(host.shopRoot, folder, name)));
const pixel = (png: any, x: number, y: number) => {
  const i = (y * png.width + x) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
};

/** Confirms the dialog with this title once it is fully open, and waits until it has closed. */
async function confirm(s: WebDriverSession, what: string, title: string) {
  await until(s, what, 'return okDialog(arguments[0])', [title]);
  await until(s, what + ' closed', 'return !dialogOpen(arguments[0])', [title]);
}

/** Waits for n files of a shop folder; a timeout names what the page showed meanwhile (messages, dialogs). */
async function savedFiles(s: WebDriverSession, what: string, folder: string, prefix: string, n: number) {
  const names = () => filesIn(folder).filter((x) => x.startsWith(prefix));
  await waitFor(
    what,
    async () => {
      if (names().length === n) return true;
      const shown = await run<string[]>(
        s,
        `return [...document.querySelectorAll('.ant-message-notice, .ant-modal-wrap')]
           .filter((e) => e.offsetParent || getComputedStyle(e).display !== 'none')
           .map((e) => e.textContent.slice(0, 80))`,
      );
      throw new Error(`${names().length} files; the page shows ${JSON.stringify(shown)}`);
    },
    30000,
  );
  return names();
}

/** Submits the page's run with every drawing held by the stand-in; answers its `n` tasks. */
async function submitHeld(s: WebDriverSession, n = 3): Promise<any[]> {
  const before = new Set((state().tasks as Map<number, unknown>).keys());
  state().taskBehaviour.scheduleMs = Array(n).fill(600000);
  // A run ends (the button leaves its loading state) only once its last file is written and registered.
  await until(s, 'the submit button', "return !byId('ap-submit').textContent.includes('生成中')");
  await run(s, "byId('ap-submit').click()");
  const mine = () =>
    [...(state().tasks as Map<number, any>).values()].filter(
      (t) => !before.has(t.id) && t.taskType === 'all_power_drawing',
    );
  await waitFor(`${n} submissions`, async () => (mine().length === n ? true : undefined), 60000);
  state().taskBehaviour.scheduleMs = [];
  await until(s, 'the run', "return byId('ap-submit').textContent.includes('生成中')");
  return mine().sort((a, b) => a.id - b.id);
}

/** Opens a side-menu entry by a click, without a reload. */
async function openEntry(s: WebDriverSession, label: string, path: string) {
  await until(
    s,
    'the menu entry ' + label,
    `const entry = [...document.querySelectorAll('[role="menuitem"]')].find((e) => e.textContent.trim() === arguments[0]);
     if (entry) entry.click();
     return !!entry;`,
    [label],
  );
  await until(s, 'the page ' + path, 'return location.pathname === arguments[0]', [path]);
}

describe('the drawing workbenches inside the desktop host', () => {
  it(
    'saves adjusted, cropped and tiled pixels computed per pixel (the host canvas has no filter)',
    { timeout: 180000 },
    async () => {
      const s = host.session;
      await s.navigate(`${PAGE_ORIGIN}/all-power-drawing`);
      await until(s, 'the editor', "return byId('drawing-post-process')");
      await run(s, "byId('drawing-post-process').style.width = '300px'");
      await run(s, "putFiles('pp-file', [['shop.png', arguments[0]]])", [
        quadrantPng(600, 400).toString('base64'),
      ]);
      // One key at a time, as a person presses them.
      for (const [id, k, code, n] of [
        ['pp-brightness', 'ArrowRight', 39, 20],
        ['pp-contrast', 'ArrowLeft', 37, 20],
        ['pp-saturation', 'ArrowLeft', 37, 50],
      ] as const) {
        for (let i = 0; i < n; i++) {
          await run(
            s,
            "const h = byId(arguments[0]).querySelector('.ant-slider-handle'); h.focus(); key(h, arguments[1], arguments[2])",
            [id, k, code],
          );
        }
      }
      await until(
        s,
        'the adjusted values',
        "return byId('pp-brightness').textContent.includes('120%') && byId('pp-contrast').textContent.includes('80%') && byId('pp-saturation').textContent.includes('50%')",
      );
      await run(s, "byId('pp-adjust-save').click()");
      await until(s, 'the category 海报图', "return choose('pp-category', '海报图')");
      await confirm(s, 'the save dialog', '选择作品分类');
      await waitFor(
        'the adjusted file',
        async () => (filesIn('作品库/海报图').length === 1 ? true : undefined),
        30000,
      );
      const [adjName] = filesIn('作品库/海报图');
      expect(adjName).toMatch(/^调整_\d+_\d+\.png$/);
      const adj = readPng('作品库/海报图', adjName);
      expect([adj.width, adj.height]).toEqual([600, 400]);
      pixel(adj, 20, 20).forEach((v, i) => expect(Math.abs(v - [142, 166, 190][i])).toBeLessThanOrEqual(1));
      await waitFor('the materials register', async () =>
        state().materialsCreated.length === 1 ? true : undefined,
      );
      expect(state().materialsCreated[0]).toMatchObject({
        name: adjName,
        fileType: 'image/png',
        fileSize: readFileSync(join(host.shopRoot, '作品库/海报图', adjName)).length,
      });
      expect(state().materialsCreated[0].localPath).toContain(adjName);

      // Crop: a 3:2 drag of 90×90 display pixels inside the top-left quadrant.
      await run(s, "putFiles('pp-file', [['shop.png', arguments[0]]])", [
        quadrantPng(600, 400).toString('base64'),
      ]);
      await until(s, 'the crop tab', "return tab('裁切')");
      await until(s, 'the ratio 3:2', "return editorButton('3:2')");
      await until(s, 'the crop stage', "return byId('pp-overlay')?.getBoundingClientRect().width > 290");
      await run(
        s,
        `const o = byId('pp-overlay');
         mouse(o, 'mousedown', 20, 5);
         for (let i = 1; i <= 6; i++) mouse(o, 'mousemove', 20 + 15 * i, 5 + 15 * i);
         mouse(o, 'mouseup', 110, 95);`,
      );
      await until(s, 'the selection', "return byId('pp-selection').textContent === '选择区域: 90×60'");
      await run(s, "byId('pp-crop-save').click()");
      await confirm(s, 'the crop dialog', '选择作品分类');
      const [cropName] = await savedFiles(s, 'the cropped file', '作品库/服装', '裁切_', 1);
      expect(cropName).toMatch(/^裁切_\d+_\d+\.png$/);
      const crop = readPng('作品库/服装', cropName);
      expect([crop.width, crop.height]).toEqual([180, 120]);
      expect(pixel(crop, 0, 0)).toEqual([100, 150, 200]);
      expect(pixel(crop, 179, 119)).toEqual([100, 150, 200]);

      // Tiles 2-1 and 1-2 of a 3×2 grid on 1000×500.
      await run(s, "putFiles('pp-file', [['grid.png', arguments[0]]])", [gridPng().toString('base64')]);
      await until(s, 'the grid tab', "return tab('宫格')");
      await until(s, 'the grid 2×3', "return editorButton('2×3')");
      // The stage of the 2:1 grid picture (150 px high at 300 px), not the 3:2 one before it (200 px).
      await until(
        s,
        'the grid stage',
        "const h = byId('pp-overlay')?.getBoundingClientRect().height; return h > 140 && h < 160",
      );
      await run(
        s,
        `const o = byId('pp-overlay');
         mouse(o, 'click', 150, 37);
         mouse(o, 'click', 50, 112);`,
      );
      await until(s, 'two tiles chosen', "return byId('pp-grid-chosen').textContent === '已选: (2-1) (1-2)'");
      await run(s, "byId('pp-grid-selected').click()");
      await confirm(s, 'the tiles dialog', '保存 2 张到作品库');
      for (const name of await savedFiles(s, 'the tile files', '作品库/服装', '宫格_', 2)) {
        expect(name).toMatch(/^宫格_(2-1|1-2)_\d+_\d+\.png$/);
        const png = readPng('作品库/服装', name);
        expect([png.width, png.height]).toEqual([333, 250]);
        const want = name.startsWith('宫格_2-1_') ? GRID_CELLS[1] : GRID_CELLS[3];
        expect(pixel(png, 0, 0)).toEqual(want);
        expect(pixel(png, 332, 249)).toEqual(want);
      }
    },
  );

  it(
    'draws three variations finishing out of order, saved one by one as one set; a run left and rejoined saves once',
    { timeout: 240000 },
    async () => {
      const s = host.session;
      await s.navigate(`${PAGE_ORIGIN}/all-power-drawing`);
      await until(s, 'the page', "return byId('ap-asset-file')");
      await run(s, "putFiles('ap-asset-file', [['a.png', arguments[0]], ['b.png', arguments[1]]])", [
        solidPng(300, 300, [200, 60, 60]).toString('base64'),
        solidPng(300, 300, [60, 60, 200]).toString('base64'),
      ]);
      await until(s, 'two assets', "return document.querySelectorAll('[data-asset]').length === 2");
      await run(s, "setValue(byId('ap-prompt'), '@2 的配色，@1 的造型')");
      await until(s, 'the layout', "return choose('ap-layout', '道具设定图')");
      await until(
        s,
        'its switches',
        "return document.querySelectorAll('[data-switch].ant-btn-primary').length === 6",
      );
      await run(
        s,
        "setValue(byId('ap-count').tagName === 'INPUT' ? byId('ap-count') : byId('ap-count').querySelector('input'), '3')",
      );
      // The test ends each task itself, so the results arrive in the order it chooses however slowly the
      // host runs.
      const position = () => run<string>(s, "return byId('ap-position')?.textContent ?? ''");
      const drawings = await submitHeld(s);
      for (const [k, i] of [1, 0, 2].entries()) {
        drawings[i].finishNow();
        await waitFor(
          `result ${k + 1}`,
          async () => ((await position()) === `${k + 1} / ${k + 1}` ? true : undefined),
          30000,
        );
      }
      await waitFor(
        'the set files',
        async () => (filesIn('功能图/全能绘图').length === 3 ? true : undefined),
        30000,
      );
      const first = filesIn('功能图/全能绘图').sort();
      expect(first[0]).toMatch(/^超能-绘图店-.+-(默认尺寸|auto)-001-结果-001\.png$/);
      expect(first.map((n) => n.slice(-7))).toEqual(['001.png', '002.png', '003.png']);
      for (const n of first) {
        const bytes = readFileSync(join(host.shopRoot, '功能图/全能绘图', n));
        expect(bytes.includes(Buffer.from('[构图与视图要求]'))).toBe(true);
      }

      // A second run, left while it runs and opened again from the menu: saved once, as set 002.
      const second = await submitHeld(s);
      await openEntry(s, '首页', '/home');
      for (const t of second) t.finishNow();
      await waitFor(
        'the second set saved while away',
        async () => (filesIn('功能图/全能绘图').length === 6 ? true : undefined),
        30000,
      );
      await openEntry(s, '全能绘图', '/all-power-drawing');
      await waitFor('the second run shown', async () => ((await position()) === '3 / 3' ? true : undefined));
      const set2 = filesIn('功能图/全能绘图').filter((n) => n.includes('-002-结果-'));
      expect(set2.sort().map((n) => n.slice(-7))).toEqual(['001.png', '002.png', '003.png']);
      for (const n of set2) expectRunMetadata(n);
      // Recorded saved, and a poller tick later nothing was saved again.
      await ledgerSaved(
        s,
        second.map((t) => t.id),
      );
      await staysUnchanged('the drawing folder', () => filesIn(DRAW_DIR).sort());
      expect(filesIn(DRAW_DIR)).toHaveLength(6);
    },
  );

  it(
    'a run whose window reloads mid-run: each paid variation saved once in its set by the runtime; the page comes back empty',
    { timeout: 180000 },
    async () => {
      const s = host.session;
      await s.navigate(`${PAGE_ORIGIN}/all-power-drawing`);
      await until(s, 'the page', "return byId('ap-prompt')");
      await run(s, "setValue(byId('ap-prompt'), '一只白色的保温杯放在木桌上')");
      await run(
        s,
        "setValue(byId('ap-count').tagName === 'INPUT' ? byId('ap-count') : byId('ap-count').querySelector('input'), '2')",
      );
      const known = new Set(filesIn(DRAW_DIR));
      const drawings = await submitHeld(s, 2);
      await reloadWindow(s);
      await until(
        s,
        'the page after the reload, empty',
        "return byId('ap-prompt') && document.body.textContent.includes('生成结果将显示在这里')",
      );
      for (const t of drawings) t.finishNow();
      const fresh = () => filesIn(DRAW_DIR).filter((n) => !known.has(n));
      await waitFor('both variations saved', async () => (fresh().length === 2 ? true : undefined), 60000);
      // The set's own names (the third set of the folder), never loose img_ files.
      expect(fresh().sort()).toEqual([
        expect.stringMatching(/^超能-绘图店-.+-003-结果-001\.png$/),
        expect.stringMatching(/^超能-绘图店-.+-003-结果-002\.png$/),
      ]);
      for (const n of fresh()) {
        expectRunMetadata(n);
        expect(pngText(join(host.shopRoot, DRAW_DIR, n)).prompt).toContain('一只白色的保温杯放在木桌上');
      }
      expect(drawings.every((t) => t.status === 'completed')).toBe(true);
      await ledgerSaved(
        s,
        drawings.map((t) => t.id),
      );
      await staysUnchanged('the drawing folder', () => filesIn(DRAW_DIR).sort());
      expect(fresh()).toHaveLength(2);
      // The reloaded page stays empty: the run was not its own any more.
      expect(
        await run<boolean>(
          s,
          "return document.body.textContent.includes('生成结果将显示在这里') && !byId('ap-submit').textContent.includes('生成中')",
        ),
      ).toBe(true);
    },
  );
});

/** A file of a run carries the model and the size its set name says. */
function expectRunMetadata(name: string) {
  const m = name.match(/^超能-绘图店-(.+)-(.+)-\d{3}-结果-\d{3}\.png$/);
  expect(m, name).not.toBeNull();
  const text = pngText(join(host.shopRoot, DRAW_DIR, name));
  expect(text.model).toBe(m![1]);
  if (m![2] === '默认尺寸') expect(text.size ?? '').toBe('');
  else expect(text.size).toBe(m![2]);
}
