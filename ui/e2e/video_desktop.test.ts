// The product-video page inside the real desktop host under Xvfb, against the stand-in, with the real
// ffmpeg: a storyboard of 8 and 7 s shots on a model of 10 and 15 s becomes two 10 s clips and a 20 s film in
// 功能图/商品视频; the set loaded back from its card composes a second, numbered film. Then keyframes drawn
// while the page is left, and clips running while the window reloads: each paid asset saved once under its
// set's name, its entry in the set file "success" with that name, and what the page shows when it is back.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor } from './support/host';
import { ledgerSaved, reloadWindow, staysUnchanged } from './support/desktopLedger';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const SHOP = '影像店';
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', SHOP);
const TITLE = `套视频名-${SHOP}-产品演示-001`;
let service: StandInService;
let session: WebDriverSession | undefined;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  // The stand-in as `make run` starts it: its uploads and results have loopback addresses and no CORS
  // headers, so the page reads what it sends of them through the host.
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
     localStorage.setItem('amq_current_project', JSON.stringify({ id: 5, name: arguments[3], rootPath: arguments[2] }));
     // The model of 10 and 15 s (capability row 1), chosen before the page opens.
     sessionStorage.setItem('pm_image-to-video', JSON.stringify({ selectedVideoModel: '1102', ratio: '16:9', resolution: '720p', duration: '10' }));`,
    [token, who, shopRoot, SHOP],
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
     const buttonOf = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '').startsWith(text));
     const putFile = (id, name, b64) => {
       const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
       const dt = new DataTransfer();
       dt.items.add(new File([bytes], name, { type: 'image/png' }));
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 60000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}

const folder = (name: string) => join(shopRoot, '功能图', name);
const filesIn = (dir: string) => (existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : []);
const manifest = () => {
  const name = filesIn(folder('MASS-半成品')).find((n) => n.startsWith('_video_set_'));
  return name ? JSON.parse(readFileSync(join(folder('MASS-半成品'), name), 'utf8')) : null;
};
const setFiles = () => filesIn(folder('MASS-半成品')).filter((n) => n.startsWith('_video_set_'));
const readSet = (name: string) => JSON.parse(readFileSync(join(folder('MASS-半成品'), name), 'utf8'));
/** The set file made since `known` (set files named before it). */
const newSet = (known: Set<string>) => setFiles().find((n) => !known.has(n));
const state = () => service.state as any;
/** The stand-in's tasks of a type created since the id `since`. */
const tasksSince = (since: number, taskType: string) =>
  [...(state().tasks as Map<number, any>).values()].filter((t) => t.id >= since && t.taskType === taskType);
/** The shots of a set file as "file:state" of one role. */
const roleStates = (name: string, role: string) =>
  readSet(name).shots.map((x: any) => `${x.files[role]}:${x.statuses[role]}`);

function probe(file: string) {
  const out = JSON.parse(
    execFileSync(
      'ffprobe',
      ['-v', 'error', '-show_entries', 'format=duration:stream=codec_type', '-of', 'json', file],
      {
        encoding: 'utf8',
      },
    ),
  );
  return { duration: Number(out.format.duration), types: out.streams.map((s: any) => s.codec_type).sort() };
}

/** Clicks "合成完整视频" and waits for the film, asking the page for its button text meanwhile. */
async function compose(s: WebDriverSession, film: string): Promise<string[]> {
  await until(
    s,
    'the composition button enabled',
    "const b = buttonOf('合成完整视频'); return b && !b.disabled",
  );
  await run(s, "buttonOf('合成完整视频').click()");
  const seen: string[] = [];
  await waitFor(
    'the film',
    async () => {
      // Each answer comes from the page while the host composes on its command thread.
      const text = await run<string>(
        s,
        "return [...document.querySelectorAll('button')].map((b) => b.textContent).find((t) => /合成/.test(t)) ?? ''",
      );
      seen.push(text);
      return existsSync(join(folder('商品视频'), film)) && /合成完整视频/.test(text) ? true : undefined;
    },
    180000,
  );
  return seen;
}

describe('product video inside the desktop host', () => {
  it('composes the storyboard into a 20 s film with picture and sound', async () => {
    const s = session!;
    await s.navigate(`${PAGE_ORIGIN}/media/image-to-video`);
    await until(s, 'the product-video page', "return byId('product-images-input')");
    await run(s, "putFile('product-images-input', 'cup.png', arguments[0])", [
      solidPng(400, 400, [200, 120, 40]).toString('base64'),
    ]);
    await until(s, 'the product photo', "return byId('product-images').querySelectorAll('img').length === 1");
    await run(s, "buttonOf('生成分镜').click()");
    await until(
      s,
      'two storyboard rows',
      'return document.querySelectorAll(\'[data-testid^="shot-row-"]\').length === 2',
    );

    await run(s, "buttonOf('绘制选中的关键帧').click()");
    await until(
      s,
      'two keyframes',
      "return byId('preview-1')?.querySelector('img') && byId('preview-2')?.querySelector('img')",
      [],
      120000,
    );
    await run(s, "buttonOf('生成选中视频').click()");
    await waitFor(
      'two clips',
      async () =>
        filesIn(folder('MASS-半成品')).filter((n) => n.endsWith('-视频片段.mp4')).length === 2
          ? true
          : undefined,
      180000,
    );
    // A clip is on disk before the page files it under its shot: compose only once neither row is still
    // generating, or the film would hold the shots filed so far.
    await until(
      s,
      'both clips filed under their shots',
      `const rows = [...document.querySelectorAll('[data-testid^="shot-row-"]')];
       return rows.length === 2 && rows.every((r) => !r.textContent.includes('视频生成中'))`,
    );
    const clips = service.state.requests.filter((r) => r.path === '/tasks/submit/image-to-video');
    expect(clips.map((r) => (r.body as any).duration)).toEqual([10, 10]);

    const film = `${TITLE}-完整成片.mp4`;
    const seen = await compose(s, film);
    // The page answered every script while the host composed; a busy button shows the shots done so far.
    expect(seen.length).toBeGreaterThan(0);
    for (const t of seen.filter((x) => x.includes('合成中'))) expect(t).toMatch(/合成中 \d\/2/);
    const p = probe(join(folder('商品视频'), film));
    expect(p.types).toEqual(['audio', 'video']);
    expect(Math.abs(p.duration - 20)).toBeLessThanOrEqual(0.2);
    const m = manifest();
    expect([m.finalVideoStatus, m.finalVideoFileName]).toEqual(['success', film]);
    // The film plays in the window: the web view decodes its H.264 and AAC.
    await run(
      s,
      `const v = byId('work-card').querySelector('video');
       v.muted = true;
       v.play().catch(() => undefined);`,
    );
    await until(
      s,
      'the film playing',
      "const v = byId('work-card').querySelector('video'); return v.readyState >= 4 && v.currentTime > 0.5",
      [],
      60000,
    );
  }, 400000);

  it('loads the set back from its card and composes it again under a numbered name', async () => {
    const s = session!;
    // A reload starts the page empty (page memory is cleared by a reload).
    await reloadWindow(s);
    await until(
      s,
      'the page after the reload',
      "return byId('mass-gallery-panel') && !byId('storyboard-table')",
    );
    await until(
      s,
      'the set card',
      `const card = [...byId('mass-gallery-panel').querySelectorAll('[data-testid="gallery-card"]')].find((c) => (c.dataset.name || '').includes(arguments[0]));
       if (!card) return false;
       card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 200, clientY: 200 }));
       return true;`,
      [TITLE],
    );
    await until(
      s,
      'the load entry',
      `const item = [...document.querySelectorAll('[data-testid="pointer-menu"] .ant-menu-item')].find((i) => i.textContent.includes('加载视频套装到编辑区'));
       if (item) item.click();
       return !!item;`,
    );
    await until(
      s,
      'the loaded rows',
      'return document.querySelectorAll(\'[data-testid^="shot-row-"]\').length === 2',
    );
    await compose(s, `${TITLE}-完整成片-001.mp4`);
    expect(
      Math.abs(probe(join(folder('商品视频'), `${TITLE}-完整成片-001.mp4`)).duration - 20),
    ).toBeLessThanOrEqual(0.2);
    expect(manifest().finalVideoFileName).toBe(`${TITLE}-完整成片-001.mp4`);
  }, 400000);

  let shownSet = '';
  it('draws both keyframes of a new set while the page is left: each saved once into its set slot, shown on return', async () => {
    const s = session!;
    // A reload empties the page of the set shown before.
    await s.navigate(`${PAGE_ORIGIN}/media/image-to-video`);
    await until(s, 'the product-video page', "return byId('product-images-input')");
    await reloadWindow(s);
    await until(s, 'the empty page', "return byId('mass-gallery-panel') && !byId('storyboard-table')");
    await run(s, "putFile('product-images-input', 'kettle.png', arguments[0])", [
      solidPng(400, 400, [40, 160, 90]).toString('base64'),
    ]);
    await until(s, 'the product photo', "return byId('product-images').querySelectorAll('img').length === 1");
    const knownSets = new Set(setFiles());
    await run(s, "buttonOf('生成分镜').click()");
    await until(
      s,
      'two storyboard rows',
      'return document.querySelectorAll(\'[data-testid^="shot-row-"]\').length === 2',
    );
    shownSet = await waitFor('the new set file', async () => newSet(knownSets));
    const before = new Set(filesIn(folder('MASS-半成品')));
    const since = state().nextTaskId;
    state().taskBehaviour.hold = true;
    try {
      await run(s, "buttonOf('绘制选中的关键帧').click()");
      await waitFor('the first keyframe', async () =>
        tasksSince(since, 'drawing').length === 1 ? true : undefined,
      );
      await run(s, "history.pushState({}, '', '/home'); dispatchEvent(new PopStateEvent('popstate'))");
      await until(s, 'the home page', "return location.pathname === '/home' && !byId('image-to-video')");
      tasksSince(since, 'drawing')[0].finishNow();
      // The run goes on while the page is away: the second keyframe is drawn from the first.
      await waitFor(
        'the second keyframe',
        async () => (tasksSince(since, 'drawing').length === 2 ? true : undefined),
        60000,
      );
      tasksSince(since, 'drawing')[1].finishNow();
    } finally {
      state().taskBehaviour.hold = false;
    }
    const keyframes = tasksSince(since, 'drawing');
    await waitFor(
      'both keyframes in the set file',
      async () =>
        roleStates(shownSet, 'storyboardImage').every((x: string) => x.endsWith(':success'))
          ? true
          : undefined,
      60000,
    );
    await ledgerSaved(
      s,
      keyframes.map((t) => t.id),
    );
    // Each keyframe once, under the name its slot gives, beside nothing else new but the set's files.
    const title = readSet(shownSet).title as string;
    const names = roleStates(shownSet, 'storyboardImage').map((x: string) => x.split(':')[0]);
    expect(names.every((n: string) => n.startsWith(title + '-分镜0'))).toBe(true);
    const added = () =>
      filesIn(folder('MASS-半成品'))
        .filter((n) => !before.has(n) && !n.startsWith('_'))
        .sort();
    expect(added()).toEqual([...names].sort());
    for (const n of names) expect(isPng(join(folder('MASS-半成品'), n)), n).toBe(true);
    await run(
      s,
      "history.pushState({}, '', '/media/image-to-video'); dispatchEvent(new PopStateEvent('popstate'))",
    );
    await until(
      s,
      'both keyframes shown on return',
      "return byId('preview-1')?.querySelector('img') && byId('preview-2')?.querySelector('img')",
    );
    await staysUnchanged('the half-finished folder', added);
  }, 300000);

  it('clips running while the window reloads: the runtime saves each once into its slot; the page comes back empty with the set card', async () => {
    const s = session!;
    expect(shownSet).not.toBe('');
    const before = new Set(filesIn(folder('MASS-半成品')));
    const since = state().nextTaskId;
    state().taskBehaviour.hold = true;
    try {
      await run(s, "buttonOf('生成选中视频').click()");
      await waitFor('two clips submitted', async () =>
        tasksSince(since, 'image_to_video').length === 2 ? true : undefined,
      );
      await until(
        s,
        'both rows generating',
        `const rows = [...document.querySelectorAll('[data-testid^="shot-row-"]')];
         return rows.length === 2 && rows.every((r) => r.textContent.includes('视频生成中'))`,
      );
      await reloadWindow(s);
      await until(s, 'the empty page', "return byId('mass-gallery-panel') && !byId('storyboard-table')");
      for (const t of tasksSince(since, 'image_to_video')) t.finishNow();
    } finally {
      state().taskBehaviour.hold = false;
    }
    const clips = tasksSince(since, 'image_to_video');
    await waitFor(
      'both clips in the set file',
      async () =>
        roleStates(shownSet, 'shotVideo').every((x: string) => x.endsWith(':success')) ? true : undefined,
      120000,
    );
    await ledgerSaved(
      s,
      clips.map((t) => t.id),
    );
    const title = readSet(shownSet).title as string;
    const names = roleStates(shownSet, 'shotVideo').map((x: string) => x.split(':')[0]);
    expect(names.every((n: string) => n.startsWith(title + '-分镜0') && n.endsWith('-视频片段.mp4'))).toBe(
      true,
    );
    const added = () =>
      filesIn(folder('MASS-半成品'))
        .filter((n) => !before.has(n) && !n.startsWith('_'))
        .sort();
    expect(added()).toEqual([...names].sort());
    for (const n of names) expect(probe(join(folder('MASS-半成品'), n)).duration).toBeGreaterThan(0);
    await staysUnchanged('the half-finished folder', added);
    // The reloaded page starts empty; the set is there to be loaded from its card.
    await until(
      s,
      'the set card',
      `return [...byId('mass-gallery-panel').querySelectorAll('[data-testid="gallery-card"]')].some((c) => (c.dataset.name || '').includes(arguments[0]))`,
      [title],
    );
    expect(await run<boolean>(s, "return !byId('storyboard-table')")).toBe(true);
  }, 300000);
});

/** Whether a file is a whole PNG (its signature and its closing chunk). */
function isPng(path: string): boolean {
  const b = readFileSync(path);
  return b.subarray(1, 4).toString() === 'PNG' && b.subarray(-8, -4).toString() === 'IEND';
}
