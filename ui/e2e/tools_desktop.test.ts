// The first image tools inside the real desktop host under Xvfb: outpainting, inpainting (on its page and
// from the gallery) and image analysis against the stand-in, their results checked on disk in the shop
// folder.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { INPAINT_COLOUR } from '../../tests/service/lib/pictures.mjs';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { solidPng, twoColourPng } from './support/png';
import { signedInHost } from './support/signedInHost';
import type { WebDriverSession } from './support/webdriver';

const host = signedInHost({
  shop: { id: 3, name: '工具店' },
  configure: (state) =>
    (state.functionEntries = { ...state.functionEntries, expand: { is_open_to_users: true } }),
});
const { shopRoot, state, filesIn } = host;

// A page's condition gets a minute, as in the other desktop suites: a full navigation in the host loads the
// page's chunk and its first listing, which takes tens of seconds on a loaded machine.
const { run, until } = pageScript([IN_PAGE.byId, IN_PAGE.setValue, IN_PAGE.putFile], 60000);

/**
 * Draws a box over the top-left corner of the picture in the inpainting editor, asks for a repaint and waits
 * until the stand-in has the request; the mask it was sent.
 */
async function inpaintCorner(s: WebDriverSession): Promise<any> {
  await run(
    s,
    `const layer = byId('inpaint-layer');
     const img = byId('inpaint-image').getBoundingClientRect();
     const at = (type, dx, dy) => layer.dispatchEvent(new PointerEvent(type, {
       bubbles: true, clientX: img.left + dx, clientY: img.top + dy, pointerId: 1 }));
     at('pointerdown', 10, 10); at('pointermove', 60, 60); at('pointermove', 110, 110); at('pointerup', 110, 110);
     setValue(byId('inpaint-prompt'), 'replace the corner');`,
  );
  const before = state().inpaints.length;
  await run(s, "byId('inpaint-submit').click()");
  await waitFor('the inpainting', async () => (state().inpaints.length > before ? true : undefined), 60000);
  return state().inpaints.at(-1);
}

/** Waits until the repaint `name` is saved in the shop folder `gallery`; the colours of its picture. */
async function savedRepaint(label: string, gallery: string, name: string) {
  await waitFor(label, async () => (filesIn(gallery).includes(name) ? true : undefined), 60000);
  return thousandSquare(join(shopRoot, gallery, name));
}

/** The RGB colour at (x, y) of a saved picture, once it is checked to be 1000×1000. */
function thousandSquare(file: string): (x: number, y: number) => number[] {
  const png = decodePng(readFileSync(file));
  expect([png.width, png.height]).toEqual([1000, 1000]);
  return (x, y) => [...png.data.subarray((y * 1000 + x) * 4, (y * 1000 + x) * 4 + 3)];
}

describe('image tools inside the desktop host', () => {
  it('outpaints an 800×800 picture to 16:9 and saves one copy into 功能图/智能拓图', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/expand`);
    await until(s, 'the outpainting page', "return byId('expand-file')");
    await run(s, "putFile('expand-file', 'cup.png', arguments[0])", [
      solidPng(800, 800, [200, 120, 40]).toString('base64'),
    ]);
    await until(
      s,
      'the size line',
      "return (byId('expand-size-line')?.textContent ?? '').includes('800×800')",
    );
    await run(
      s,
      "[...byId('expand-mode').querySelectorAll('label')].find((l) => l.textContent === '预设').click()",
    );
    await until(s, 'the preset select', "return byId('expand-preset')");
    await run(
      s,
      "byId('expand-preset').querySelector('.ant-select-selector, .ant-select-content, input')?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))",
    );
    await until(
      s,
      'the 16:9 preset',
      `const o = [...document.querySelectorAll('.ant-select-item-option')].find((x) => x.textContent.includes('16:9'));
       if (o) o.click();
       return (byId('expand-size-line')?.textContent ?? '').includes('1422×800');`,
    );
    const before = state().outpaints.length;
    await run(s, "byId('expand-generate').click()");
    await waitFor(
      'the outpainting',
      async () => (state().outpaints.length > before ? true : undefined),
      60000,
    );
    expect(state().outpaints.at(-1)).toMatchObject({ width: 1424, height: 800, left: 311, right: 311 });
    await waitFor(
      'the saved file',
      async () => (filesIn('功能图/智能拓图').length === 1 ? true : undefined),
      60000,
    );
    const [name] = filesIn('功能图/智能拓图');
    expect(name).toMatch(/^outpaint_\d+\.png$/);
    const png = decodePng(readFileSync(join(shopRoot, '功能图/智能拓图', name)));
    expect([png.width, png.height]).toEqual([1424, 800]);
    await until(
      s,
      'the panel listing the outpainting',
      `return !!document.querySelector('[data-testid="gallery-card"][data-name="' + arguments[0] + '"]')`,
      [name],
    );
    await new Promise((r) => setTimeout(r, 6000));
    expect(filesIn('功能图/全能绘图')).toEqual([]);
  });

  it('repaints a boxed corner with a black-and-white mask and saves the composed result beside its name', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/inpaint`);
    await until(s, 'the inpainting page', "return byId('inpaint-file')");
    await run(s, "putFile('inpaint-file', 'two.png', arguments[0])", [twoColourPng().toString('base64')]);
    await until(
      s,
      'the picture',
      "const i = byId('inpaint-image'); return i && i.complete && i.naturalWidth === 1000",
    );
    const mask = await inpaintCorner(s);
    expect(mask).toMatchObject({ width: 1008, height: 1008, grey: 0 });
    expect(mask.box.x1).toBeLessThan(260);
    const at = await savedRepaint('the saved repaint', '功能图/局部修复', 'two_inpaint_1.png');
    expect(at(100, 100)).toEqual(INPAINT_COLOUR);
    expect(at(400, 100)).toEqual([220, 30, 30]);
    expect(at(900, 900)).toEqual([30, 30, 220]);
  });

  it('repaints a gallery picture opened for editing and saves the result beside its source', async () => {
    const s = host.session;
    const folder = join(shopRoot, '功能图', '全能绘图');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'shelf.png'), twoColourPng());
    await s.navigate(`${PAGE_ORIGIN}/gallery`);
    await until(
      s,
      'the gallery card',
      'return !!document.querySelector(\'[data-testid="gallery-card"][data-name="shelf.png"]\')',
    );
    // The menu is opened again until its entry can be used: a menu opened before the catalogue's prices and
    // switches arrived shows the entry disabled, as a seller would see it, and reopening it shows it enabled.
    await until(
      s,
      'the inpainting entry',
      `const item = [...document.querySelectorAll('[role="menuitem"]')].find((m) => m.textContent.startsWith('局部重绘'));
       if (item && item.getAttribute('aria-disabled') !== 'true') {
         item.click();
         return true;
       }
       document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
       const card = document.querySelector('[data-testid="gallery-card"][data-name="shelf.png"]');
       const r = card.getBoundingClientRect();
       card.dispatchEvent(new MouseEvent('contextmenu', {
         bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 20 }));
       return false;`,
    );
    await until(
      s,
      'the picture in the editor',
      "const i = byId('inpaint-image'); return i && i.complete && i.naturalWidth === 1000",
    );
    // The dialog's opening animation has ended (the picture no longer moves) before the box is drawn.
    await until(
      s,
      'the dialog at rest',
      "return !document.querySelector('.ant-zoom-appear, .ant-zoom-enter, .ant-zoom-appear-active, .ant-zoom-enter-active')",
    );
    await new Promise((r) => setTimeout(r, 300));
    await inpaintCorner(s);
    const at = await savedRepaint('the repaint beside its source', '功能图/全能绘图', 'shelf_inpaint_1.png');
    expect(at(100, 100)).toEqual(INPAINT_COLOUR);
    expect(at(900, 900)).toEqual([30, 30, 220]);
    expect(filesIn('功能图/局部修复')).not.toContain('shelf_inpaint_1.png');
  }, 300000);

  it('analyses a picture without running the script in its report and logs it into 功能图/image-analysis', async () => {
    const s = host.session;
    state().answerQueues.set('image_analysis', [
      '引言\n\n## 外观\n杯身<script>window.__ran = 1</script><img src="x" onerror="window.__ran = 2">\n## 配色\n暖色',
    ]);
    await s.navigate(`${PAGE_ORIGIN}/analysis/image`);
    await until(s, 'the analysis page', "return byId('analysis-file')");
    await run(s, "putFile('analysis-file', 'cup.png', arguments[0])", [
      solidPng(64, 64, [20, 160, 90]).toString('base64'),
    ]);
    await until(s, 'the preview', "return byId('analysis-preview')");
    await run(s, "byId('analysis-submit').click()");
    await until(
      s,
      'the report sections',
      "return byId('analysis-report').querySelectorAll('.ant-collapse-item').length === 2",
      [],
      60000,
    );
    expect(await run(s, 'return window.__ran === undefined')).toBe(true);
    await waitFor(
      'the log',
      async () => (filesIn('功能图/image-analysis').length === 1 ? true : undefined),
      30000,
    );
    const [log] = filesIn('功能图/image-analysis');
    expect(readFileSync(join(shopRoot, '功能图/image-analysis', log), 'utf8')).toContain('[AI] 引言');
  });
});
