// The drawing workbenches inside the real desktop host under Xvfb (WebKitGTK, whose 2D canvas has no
// `filter`): the post-process editor's adjusted pixels, and an all-purpose drawing run of three variations
// saved as one set, checked on disk in the shop folder.
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng, encodePng } from '../../tests/service/lib/png.mjs';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor } from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', '绘图店');
let service: StandInService;
let session: WebDriverSession | undefined;
const state = () => service.state as any;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  service = await startService({ port: STAND_IN_PORT });
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  const login = await fetch(`http://127.0.0.1:${STAND_IN_PORT}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  const { access_token: token, user: who } = await login.json();
  await session.navigate(`${PAGE_ORIGIN}/login`);
  await waitFor('the entry page', async () =>
    (await session!.execute<boolean>("return !!document.querySelector('#root > *')")) ? true : undefined,
  );
  await session.execute(
    `localStorage.setItem('amq_token', arguments[0]);
     localStorage.setItem('amq_user_info', JSON.stringify(arguments[1] || {}));
     localStorage.setItem('amq_current_project', JSON.stringify({ id: 4, name: '绘图店', rootPath: arguments[2] }));`,
    [token, who, shopRoot],
  );
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  await service?.close();
});

const run = <T>(s: WebDriverSession, body: string, args: unknown[] = []) =>
  s.execute<T>(
    `const byId = (id) => document.querySelector('[data-testid="' + id + '"]');
     const setValue = (el, value) => {
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
       el.dispatchEvent(new Event('input', { bubbles: true }));
     };
     const putFiles = (id, files) => {
       const dt = new DataTransfer();
       for (const [name, b64] of files) {
         const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
         dt.items.add(new File([bytes], name, { type: 'image/png' }));
       }
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };
     const key = (el, k, code) => {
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
     const okDialog = (title) => {
       const m = [...document.querySelectorAll('.ant-modal-wrap')]
         .filter((x) => x.style.display !== 'none' && !x.className.includes('leave') && x.textContent.includes(title))
         .pop();
       const b = m && m.querySelector('.ant-btn-primary');
       if (b) b.click();
       return !!b;
     };
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 30000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}

const filesIn = (folder: string) => {
  const dir = join(shopRoot, folder);
  return existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : [];
};
const readPng = (folder: string, name: string) => decodePng(readFileSync(join(shopRoot, folder, name)));
const pixel = (png: any, x: number, y: number) => {
  const i = (y * png.width + x) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
};

function quadrantPng(w: number, h: number): Buffer {
  const data = Buffer.alloc(w * h * 3);
  const colours = [
    [100, 150, 200],
    [220, 40, 40],
    [40, 200, 60],
    [128, 128, 128],
  ];
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) data.set(colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)], (y * w + x) * 3);
  return encodePng({ width: w, height: h, channels: 3, data });
}
describe('the drawing workbenches inside the desktop host', () => {
  it(
    'saves adjusted pixels computed per pixel (the host canvas has no filter)',
    { timeout: 180000 },
    async () => {
      const s = session!;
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
      await until(s, 'the save dialog', "return okDialog('选择作品分类')");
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
      expect(state().materialsCreated[0]).toMatchObject({ name: adjName, fileType: 'image/png' });
      expect(state().materialsCreated[0].localPath).toContain(adjName);
    },
  );

  it(
    'draws three variations finishing out of order, saved one by one as one set',
    { timeout: 180000 },
    async () => {
      const s = session!;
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
      state().taskBehaviour.scheduleMs = [9000, 2000, 16000];
      await run(s, "byId('ap-submit').click()");
      const seen = new Set<string>();
      await waitFor(
        'three results',
        async () => {
          const t = await run<string>(s, "return byId('ap-position')?.textContent ?? ''");
          if (t) seen.add(t);
          return t === '3 / 3' ? true : undefined;
        },
        60000,
      );
      expect([...seen]).toEqual(expect.arrayContaining(['1 / 1', '2 / 2']));
      await waitFor(
        'the set files',
        async () => (filesIn('功能图/全能绘图').length === 3 ? true : undefined),
        30000,
      );
      const first = filesIn('功能图/全能绘图').sort();
      expect(first[0]).toMatch(/^超能-绘图店-.+-(默认尺寸|auto)-001-结果-001\.png$/);
      expect(first.map((n) => n.slice(-7))).toEqual(['001.png', '002.png', '003.png']);
      for (const n of first) {
        const bytes = readFileSync(join(shopRoot, '功能图/全能绘图', n));
        expect(bytes.includes(Buffer.from('[构图与视图要求]'))).toBe(true);
      }
    },
  );
});
