// Shop folders and files inside the real desktop host under Xvfb (WebKitWebDriver): the native commands
// called from the page against a shop in a folder with a Chinese name (folders checked on disk, a real PNG
// saved, listed, read back and shown through the file server), then the page-side scenarios for the
// shop-folder layer and for EXIF orientation in WebKitGTK. One host launch serves the whole file.
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { GALLERY_DIRS, toPhysicalPath } from '@core/shop/featureRegistry';
import { HostDriver, HostUser, invokeInPage, waitFor, screenshotKeeper } from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { buildScenarioBundle } from './scenarios/buildScenarioBundle';
import type { OrientationReport } from './scenarios/orientationScenario';
import type { ScenarioReport } from './scenarios/projectFsScenario';

const user = new HostUser();
const driver = new HostDriver(user);
/** The folder the host's picker answers (its test switch), with a Chinese name. */
const pickedFolder = join(user.root, '我的店铺');
/** Width, height and colour of the saved picture: not square, so a swapped size shows. */
const PICTURE = { width: 7, height: 5, rgb: [200, 40, 120] as [number, number, number] };
const PICTURE_NAME = '白底 样张.png';

let session: WebDriverSession | undefined;
let bundle = '';
let pickFolderBefore: string | undefined;

beforeAll(async () => {
  mkdirSync(pickedFolder, { recursive: true });
  // The host inherits the driver's environment, which is read when the driver starts.
  pickFolderBefore = process.env.AMBERMOOR_TEST_PICK_FOLDER;
  process.env.AMBERMOOR_TEST_PICK_FOLDER = pickedFolder;
  const built = buildScenarioBundle();
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  bundle = await built;
  await waitFor('the entry page', async () =>
    (await session!.execute<boolean>("return !!document.querySelector('#root > *')")) ? true : undefined,
  );
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  if (pickFolderBefore === undefined) delete process.env.AMBERMOOR_TEST_PICK_FOLDER;
  else process.env.AMBERMOOR_TEST_PICK_FOLDER = pickFolderBefore;
});

const keepScreenshot = screenshotKeeper('files-desktop');

/** Injects the scenario bundle once and runs one scenario; its report. */
async function runScenario<T>(s: WebDriverSession, name: string, args: unknown[] = []): Promise<T> {
  if (!(await s.execute<boolean>('return !!window.__ambermoorScenarios'))) await s.execute(bundle);
  const reply = await s.executeAsync<{ ok?: T; err?: string }>(
    `const done = arguments[arguments.length - 1];
     window.__ambermoorScenarios[arguments[0]](...arguments[1]).then(
       (v) => done({ ok: v }), (e) => done({ err: String(e && e.stack || e) }));`,
    [name, args],
  );
  if (reply.err !== undefined) throw new Error(`${name}: ${reply.err}`);
  return reply.ok as T;
}

describe('shop files inside the desktop host', () => {
  it('picks the folder, creates the shop, saves, lists, shows and reads back a picture', async () => {
    const s = session!;
    expect(await invokeInPage(s, 'pick_folder')).toEqual({ ok: pickedFolder });
    expect(await invokeInPage(s, 'create_project_structure', { root_path: pickedFolder })).toEqual({
      ok: null,
    });

    for (const folder of ['作品库', '素材库', '功能图', '视频', '草稿', '用户数据']) {
      expect(statSync(join(pickedFolder, folder)).isDirectory(), folder).toBe(true);
    }
    // The host's gallery folders are the ones the interface maps its gallery ids to.
    const galleries = GALLERY_DIRS.map((id) => toPhysicalPath(`gallery/${id}`).split('/')[1]);
    expect(galleries).toHaveLength(17);
    expect(readdirSync(join(pickedFolder, '功能图')).sort()).toEqual([...galleries].sort());
    const meta = JSON.parse(readFileSync(join(pickedFolder, '用户数据', 'projectMeta.json'), 'utf8'));
    expect(meta).toMatchObject({ rootPath: pickedFolder, version: '1.0' });
    expect([...meta.galleryDirs].sort()).toEqual([...GALLERY_DIRS].sort());

    const png = solidPng(PICTURE.width, PICTURE.height, PICTURE.rgb);
    const saved = await invokeInPage(s, 'save_file', {
      req: {
        root_path: pickedFolder,
        category: 'gallery/baidi-tu',
        file_name: PICTURE_NAME,
        data: Array.from(png),
      },
    });
    const onDisk = join(pickedFolder, '功能图', '白底图生成', PICTURE_NAME);
    expect(saved).toEqual({ ok: onDisk });
    expect(readFileSync(onDisk).equals(png)).toBe(true);

    const listed = await invokeInPage(s, 'list_files', {
      root_path: pickedFolder,
      category: 'gallery/baidi-tu',
    });
    expect(listed).toEqual({ ok: [{ name: PICTURE_NAME, size: png.length, is_dir: false }] });

    // Shown from the file server in an <img>, its pixels read back through a canvas (the server allows
    // the page's origin, so the canvas is not tainted).
    const port = (await invokeInPage(s, 'get_file_server_port')).ok as number;
    const shown = await s.executeAsync<Record<string, unknown>>(
      `const done = arguments[arguments.length - 1];
       const img = document.createElement('img');
       img.crossOrigin = 'anonymous';
       img.style.cssText = 'position:fixed;left:20px;top:20px;width:140px;height:100px;z-index:99999;image-rendering:pixelated';
       img.onload = () => {
         const canvas = document.createElement('canvas');
         canvas.width = img.naturalWidth;
         canvas.height = img.naturalHeight;
         const ctx = canvas.getContext('2d');
         ctx.drawImage(img, 0, 0);
         try {
           const px = [...ctx.getImageData(3, 2, 1, 1).data];
           done({ width: img.naturalWidth, height: img.naturalHeight, px });
         } catch (e) {
           done({ error: String(e) });
         }
       };
       img.onerror = () => done({ error: 'load failed' });
       img.src = arguments[0];
       document.body.appendChild(img);`,
      [`http://127.0.0.1:${port}/${encodeURIComponent(onDisk)}`],
    );
    expect(shown).toEqual({ width: PICTURE.width, height: PICTURE.height, px: [...PICTURE.rgb, 255] });
    await keepScreenshot(s, 'saved-picture');

    const read = await s.executeAsync<{ ok?: number[]; err?: unknown }>(
      `const done = arguments[arguments.length - 1];
       window.__AMBERMOOR_IPC__.invoke('read_file', arguments[0]).then(
         (v) => done({ ok: Array.from(v) }), (e) => done({ err: e }));`,
      [{ root_path: pickedFolder, category: 'gallery/baidi-tu', file_name: PICTURE_NAME }],
    );
    expect(read.err).toBeUndefined();
    expect(Buffer.from(read.ok!).equals(png)).toBe(true);
  });

  it("saves and reads a few MB through the host's loopback call road, with the replies of the scheme", async () => {
    const s = session!;
    const root = join(user.root, '大文件 店铺');
    expect(await invokeInPage(s, 'create_project_structure', { root_path: root })).toEqual({ ok: null });
    const size = 5 * 1024 * 1024 + 7;
    const byteAt = (i: number) => (i * 131 + (i >> 12)) & 255;
    const where = { root_path: root, category: 'gallery/baidi-tu', file_name: '大 片段.bin' };
    const reply = await s.executeAsync<{
      saved?: unknown;
      read?: { length: number; wrong: number };
      roads?: string[];
      refusedByRoad?: unknown;
      refusedByScheme?: unknown;
      err?: unknown;
    }>(
      `const done = arguments[arguments.length - 1];
       const [where, size] = arguments;
       const ipc = window.__AMBERMOOR_IPC__;
       const byteAt = ${byteAt.toString()};
       const data = new Uint8Array(size);
       for (let i = 0; i < size; i++) data[i] = byteAt(i);
       (async () => {
         const saved = await ipc.invoke('save_file', { req: { ...where, data } });
         const bytes = await ipc.invoke('read_file', where, { bytesReply: true });
         let wrong = 0;
         for (let i = 0; i < bytes.length; i++) if (bytes[i] !== byteAt(i)) wrong++;
         // A refusal reads the same by either road.
         const outside = { ...where, category: '../..' };
         const refusedByRoad = await ipc.invoke('save_file', { req: { ...outside, data: data.subarray(0, 3) } })
           .then(() => 'saved', (e) => e);
         const refusedByScheme = await ipc.invoke('save_file', { req: { ...outside, data: [1, 2, 3] } })
           .then(() => 'saved', (e) => e);
         const roads = performance.getEntriesByType('resource').map((e) => e.name)
           .filter((n) => n.includes('__ambermoor_call__'));
         return { saved, read: { length: bytes.length, wrong }, roads, refusedByRoad, refusedByScheme };
       })().then(done, (e) => done({ err: String(e) }));`,
      [where, size],
    );
    expect(reply.err).toBeUndefined();
    const onDisk = join(root, '功能图', '白底图生成', '大 片段.bin');
    expect(reply.saved).toBe(onDisk);
    const file = readFileSync(onDisk);
    expect(file.length).toBe(size);
    let wrong = 0;
    for (let i = 0; i < size; i++) if (file[i] !== byteAt(i)) wrong++;
    expect(wrong).toBe(0);
    expect(reply.read).toEqual({ length: size, wrong: 0 });
    // Both byte calls went by the road, whose address carries nothing but its path.
    const port = (await invokeInPage(s, 'get_file_server_port')).ok as number;
    expect(reply.roads!.length).toBeGreaterThanOrEqual(2);
    for (const road of reply.roads!) expect(road).toBe(`http://127.0.0.1:${port}/__ambermoor_call__`);
    expect(typeof reply.refusedByRoad).toBe('string');
    expect(reply.refusedByRoad).toBe(reply.refusedByScheme);
    expect(existsSync(join(root, '..', '..', '大 片段.bin'))).toBe(false);
  });

  it('runs the shop-folder scenario against the native commands', async () => {
    const root = join(user.root, '场景 店铺');
    const report = await runScenario<ScenarioReport>(session!, 'projectFsScenario', [root]);
    expect(report.failures).toEqual([]);
    expect(report.saved).toEqual([
      join(root, '功能图', '白底图生成', 'product.png'),
      join(root, '功能图', '白底图生成', 'product-001.png'),
    ]);
    expect(existsSync(join(root, '用户数据', 'projectMeta.json'))).toBe(true);
  });

  it('turns JPEG orientations 1 to 8 upright in WebKitGTK, in their upright size', async () => {
    const report = await runScenario<OrientationReport>(session!, 'orientationScenario');
    expect(report.failures).toEqual([]);
    expect(report.checked).toBe(26);
    // WebKitGTK, like Chromium, applies the tag itself (image-orientation: from-image) to the decoded size
    // and to canvas drawing; the conversion must then not apply it again.
    expect(report.decoder).toEqual({ sizeUpright: true, drawsUpright: true });
  });
});
