// The product-video page inside the real desktop host under Xvfb, against the stand-in as `make run` starts
// it (its clips made without sound, so a film's sound is only the narration and music it was given), with
// the real ffmpeg. A seller's way through it: a 6000×8000 product photo, storyboard, keyframes, clips,
// narration, music and the film (8 and 7 s shots on a model of 10 and 15 s: a 20 s film that plays in the
// window); a reload keeps the page; the set reopened from its card after the page's reset has its photo
// back and makes a new clip; in clone mode an H.264/AAC reference video is taken, a clone set without audio
// composes a silent film and one with its own narration a film with that narration only. Between them,
// keyframes drawn while the page is left and clips running while the window reloads: each paid asset saved
// once under its set's name, its entry in the set file "success" with that name, and what the page shows
// when it is back.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { ledgerSaved, reloadWindow, staysUnchanged } from './support/desktopLedger';
import { IN_PAGE, pageScript } from './support/pageScript';
import { solidPng } from './support/png';
import { signedInHost } from './support/signedInHost';
import type { WebDriverSession } from './support/webdriver';

const SHOP = '影像店';
const host = signedInHost({
  shop: { id: 5, name: SHOP },
  before: () =>
    // A seller's H.264/AAC reference video.
    execFileSync('ffmpeg', [
      ...['-y', '-hide_banner', '-loglevel', 'error'],
      ...['-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=25:duration=6'],
      ...['-f', 'lavfi', '-i', 'sine=frequency=440:duration=6'],
      ...['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', REFERENCE_VIDEO],
    ]),
  // The stand-in as `make run` starts it: its uploads and results have loopback addresses and no CORS
  // headers, so the page reads what it sends of them through the host.
  configure: (state) => (state.settings.silentClips = true),
  // The model of 10 and 15 s (capability row 1), chosen before the page opens.
  signedIn: (session) =>
    session.execute(
      `sessionStorage.setItem('pm_image-to-video', JSON.stringify({ selectedVideoModel: '1102', ratio: '16:9', resolution: '720p', duration: '10' }));`,
    ),
});
const { shopRoot, user, state } = host;
const TITLE = `套视频名-${SHOP}-产品演示-001`;
const REFERENCE_VIDEO = join(user.root, 'reference.mp4');

interface Sound {
  kind: 'speech' | 'music';
  frequency: number;
}
const sounds = () => host.service.state.sounds as Sound[];

const { run } = pageScript(
  [
    IN_PAGE.byId,
    `const buttonOf = (text, within = document) => [...within.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '').startsWith(text));`,
    `const rows = () => [...document.querySelectorAll('[data-testid^="shot-row-"]')];`,
    `const putFile = (id, name, type, b64) => {
       const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
       const dt = new DataTransfer();
       dt.items.add(new File([bytes], name, { type }));
       const input = byId(id);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };`,
  ],
  60000,
);

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 60000) {
  const notes: string[] = [];
  // The page's messages, to name what went wrong when the wait ends without the condition.
  await waitFor(
    what,
    async () => {
      const [ok, toasts] = await run<[unknown, string[]]>(
        s,
        `return [(() => { ${body} })(), [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent)]`,
        args,
      );
      for (const t of toasts) if (!notes.includes(t)) notes.push(t);
      return ok ? true : undefined;
    },
    ms,
  ).catch((e) => {
    throw new Error(`${(e as Error).message}; the page said: ${notes.join(' | ') || 'nothing'}`);
  });
}

const folder = (name: string) => join(shopRoot, '功能图', name);
const filesIn = (dir: string) => (existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : []);
const manifests = () =>
  filesIn(folder('MASS-半成品'))
    .filter((n) => n.startsWith('_video_set_'))
    .map((n) => JSON.parse(readFileSync(join(folder('MASS-半成品'), n), 'utf8')));
const manifestTitled = (title: string) => manifests().find((m) => m.title === title);
const setFiles = () => filesIn(folder('MASS-半成品')).filter((n) => n.startsWith('_video_set_'));
const readSet = (name: string) => JSON.parse(readFileSync(join(folder('MASS-半成品'), name), 'utf8'));
/** The set file made since `known` (set files named before it). */
const newSet = (known: Set<string>) => setFiles().find((n) => !known.has(n));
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
      { encoding: 'utf8' },
    ),
  );
  return { duration: Number(out.format.duration), types: out.streams.map((x: any) => x.codec_type).sort() };
}

/**
 * The loudest moment (dB) of a film's decoded sound, of all of it or only near `frequency` Hz (three narrow
 * band filters: the stand-in's other tones, faded in and out, leave nothing above -90 dB in the band).
 */
function levelOf(file: string, frequency?: number): number {
  const band = frequency ? `bandpass=f=${frequency}:width_type=q:w=15,`.repeat(3) : '';
  const result = execFileSync(
    'sh',
    [
      '-c',
      'ffmpeg -hide_banner -nostats -i "$1" -vn -af "$2volumedetect" -f null - 2>&1',
      'level',
      file,
      band,
    ],
    { encoding: 'utf8' },
  );
  const m = /max_volume: (-?[\d.]+|-inf) dB/.exec(result);
  if (!m) throw new Error(`no level of ${file}: ${result}`);
  return m[1] === '-inf' ? -Infinity : Number(m[1]);
}

/** Clicks "合成完整视频" and waits for a new film, asking the page for its button text meanwhile. */
async function compose(s: WebDriverSession): Promise<{ film: string; seen: string[] }> {
  await until(
    s,
    'the composition button enabled',
    "const b = buttonOf('合成完整视频'); return b && !b.disabled",
  );
  const before = new Set(filesIn(folder('商品视频')));
  await run(s, "buttonOf('合成完整视频').click()");
  const seen: string[] = [];
  const film = await waitFor(
    'the film',
    async () => {
      // Each answer comes from the page while the host composes on its command thread.
      const text = await run<string>(
        s,
        "return [...document.querySelectorAll('button')].map((b) => b.textContent).find((t) => /合成/.test(t)) ?? ''",
      );
      seen.push(text);
      const made = filesIn(folder('商品视频')).find((n) => !before.has(n) && n.endsWith('.mp4'));
      return made && /合成完整视频/.test(text) ? made : undefined;
    },
    180000,
  );
  return { film: join(folder('商品视频'), film), seen };
}

/** Draws the active set's keyframes and makes its clips, waiting until every row shows its clip. */
async function keyframesAndClips(s: WebDriverSession, count: number): Promise<void> {
  await until(s, 'the storyboard rows', `return rows().length === ${count}`);
  await run(s, "buttonOf('绘制选中的关键帧').click()");
  await until(
    s,
    'every keyframe',
    'return rows().length > 0 && rows().every((r) => r.querySelector(\'[data-testid^="preview-"] img\'))',
    [],
    300000,
  );
  await run(s, "buttonOf('生成选中视频').click()");
  // A clip is on disk before the page files it under its shot: compose only once every row shows its clip,
  // or the film would hold the shots filed so far.
  await until(
    s,
    'every clip filed under its shot',
    "return rows().every((r) => r.querySelector('[data-testid^=\"preview-\"] video') && !r.textContent.includes('视频生成中'))",
    [],
    300000,
  );
}

/** Presses a global-audio button and waits for the sound to be saved into the set as its narration or music. */
async function audio(s: WebDriverSession, button: string, title: string, key: string): Promise<Sound> {
  const before = sounds().length;
  await run(s, `buttonOf(arguments[0]).click()`, [button]);
  await waitFor(
    `the ${key} of ${title}`,
    async () => (manifestTitled(title)?.audio?.[key] === 'success' ? true : undefined),
    120000,
  );
  expect(sounds().length).toBe(before + 1);
  return sounds()[before];
}

/** Opens a set from its gallery card's menu ("加载视频套装到编辑区"). */
async function loadFromCard(s: WebDriverSession, title: string): Promise<void> {
  await until(
    s,
    'the set card',
    `const card = [...byId('mass-gallery-panel').querySelectorAll('[data-testid="gallery-card"]')].find((c) => (c.dataset.name || '').includes(arguments[0]));
     if (!card) return false;
     card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 200, clientY: 200 }));
     return true;`,
    [title],
  );
  await until(
    s,
    'the load entry',
    `const item = [...document.querySelectorAll('[data-testid="pointer-menu"] .ant-menu-item')].find((i) => i.textContent.includes('加载视频套装到编辑区'));
     if (item) item.click();
     return !!item;`,
  );
}

const PRESENT = -50;
const ABSENT = -70;
let productSounds: { narration: Sound; music: Sound };

describe('product video inside the desktop host', () => {
  it('a large photo, storyboard, keyframes, clips, narration and music make a 20 s film that plays', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/media/image-to-video`);
    await until(s, 'the product-video page', "return byId('product-images-input')");
    // A 6000×8000 photo takes seconds to take in: the card shows its busy sign in drawn frames meanwhile.
    await run(
      s,
      `window.__busyFrames = 0;
       const tick = () => {
         if (byId('product-images-busy')) window.__busyFrames++;
         if (!byId('product-images').querySelector('img')) requestAnimationFrame(tick);
       };
       requestAnimationFrame(tick);
       putFile('product-images-input', 'cup.png', 'image/png', arguments[0]);`,
      [solidPng(6000, 8000, [200, 120, 40]).toString('base64')],
    );
    await until(
      s,
      'the product photo',
      "return byId('product-images').querySelectorAll('img').length === 1 && !byId('product-images-busy')",
      [],
      120000,
    );
    expect(await run<number>(s, 'return window.__busyFrames')).toBeGreaterThan(0);

    await run(s, "buttonOf('生成分镜').click()");
    await keyframesAndClips(s, 2);
    const clips = host.service.state.requests.filter((r) => r.path === '/tasks/submit/image-to-video');
    expect(clips.map((r) => (r.body as any).duration)).toEqual([10, 10]);

    const narration = await audio(s, '生成语音', TITLE, 'globalAudioStatus');
    const music = await audio(s, '生成音乐', TITLE, 'globalMusicStatus');
    expect([narration.kind, music.kind]).toEqual(['speech', 'music']);
    productSounds = { narration, music };

    const { film, seen } = await compose(s);
    expect(film.endsWith(`${TITLE}-完整成片.mp4`)).toBe(true);
    // The page answered every script while the host composed; a busy button shows the shots done so far.
    expect(seen.length).toBeGreaterThan(0);
    for (const t of seen.filter((x) => x.includes('合成中'))) expect(t).toMatch(/合成中 \d\/2/);
    const p = probe(film);
    expect(p.types).toEqual(['audio', 'video']);
    expect(Math.abs(p.duration - 20)).toBeLessThanOrEqual(0.2);
    expect(levelOf(film, narration.frequency)).toBeGreaterThan(PRESENT);
    expect(levelOf(film, music.frequency)).toBeGreaterThan(PRESENT);
    expect(manifestTitled(TITLE).finalVideoStatus).toBe('success');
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
    );
  }, 600000);

  it('a reload keeps the page; reopened from its card after a reset, the set has its photo and makes a clip', async () => {
    const s = host.session;
    // The old document is marked, so the checks below read the reloaded one.
    await run(s, 'window.__beforeReload = true; location.reload()');
    // The storyboard, its keyframes and clips, the works and the photo are back after the reload.
    await until(
      s,
      'the page as it was',
      `return !window.__beforeReload && rows().length === 2 && byId('work-card') && byId('product-images').querySelectorAll('img').length === 1 &&
         rows().every((r) => r.querySelector('[data-testid^="preview-"] video'))`,
    );
    // The page's own reset starts it empty.
    await run(s, 'window.__beforeReset = true; document.querySelector(\'[aria-label="刷新页面"]\').click()');
    await until(
      s,
      'the empty page',
      "return !window.__beforeReset && byId('mass-gallery-panel') && !byId('storyboard-table') && byId('product-images') && !byId('product-images').querySelector('img')",
    );
    await loadFromCard(s, TITLE);
    await until(
      s,
      'the set with its photo',
      "return rows().length === 2 && byId('product-images').querySelectorAll('img').length === 1",
    );
    // A new clip for the first shot (refused without a photo before): saved in the set under a numbered
    // name; the model takes one image, the keyframe.
    const before = host.service.state.requests.filter(
      (r) => r.path === '/tasks/submit/image-to-video',
    ).length;
    await run(s, "buttonOf('生成视频', rows()[0]).click()");
    await waitFor(
      'the new clip in the set',
      async () =>
        manifestTitled(TITLE)?.shots?.[0]?.files?.shotVideo?.endsWith('-视频片段-001.mp4') ? true : undefined,
      180000,
    );
    const sent = host.service.state.requests.filter((r) => r.path === '/tasks/submit/image-to-video');
    expect(sent.length).toBe(before + 1);
    expect((sent.at(-1)!.body as any).reference_images.map((r: any) => r.type)).toEqual(['keyframe']);
    await until(s, 'the row with its new clip', "return !rows()[0].textContent.includes('视频生成中')");
    const { film } = await compose(s);
    expect(film.endsWith(`${TITLE}-完整成片-001.mp4`)).toBe(true);
    expect(Math.abs(probe(film).duration - 20)).toBeLessThanOrEqual(0.2);
    expect(manifestTitled(TITLE).finalVideoFileName).toBe(`${TITLE}-完整成片-001.mp4`);
    // The first clip, made again, stays beside the set as a single file, not as a second (virtual) set.
    // The works panel lists the folder again after the film is saved: its cards are read once it has.
    const cardNames = `[...byId('mass-gallery-panel').querySelectorAll('[data-testid="gallery-card"]')].map((c) => c.dataset.name || '')`;
    await until(s, 'the set among the works', `return ${cardNames}.includes(arguments[0])`, [TITLE]);
    const cards = await run<string[]>(s, `return ${cardNames}`);
    expect(cards).toContain(TITLE);
    expect(cards.filter((n) => n.includes('虚拟'))).toEqual([]);
  }, 600000);

  let shownSet = '';
  it('draws both keyframes of a new set while the page is left: each saved once into its set slot, shown on return', async () => {
    const s = host.session;
    // The page's own reset empties it of the set shown before.
    await run(s, 'window.__beforeReset = true; document.querySelector(\'[aria-label="刷新页面"]\').click()');
    await until(
      s,
      'the empty page',
      "return !window.__beforeReset && byId('mass-gallery-panel') && !byId('storyboard-table')",
    );
    await run(s, "putFile('product-images-input', 'kettle.png', 'image/png', arguments[0])", [
      solidPng(400, 400, [40, 160, 90]).toString('base64'),
    ]);
    await until(s, 'the product photo', "return byId('product-images').querySelectorAll('img').length === 1");
    const knownSets = new Set(setFiles());
    await run(s, "buttonOf('生成分镜').click()");
    await until(s, 'two storyboard rows', 'return rows().length === 2');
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
    expect(added().filter((n) => !n.includes('-商品图'))).toEqual([...names].sort());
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

  it('clips running while the window reloads: each saved once into its slot; the page comes back with its set', async () => {
    const s = host.session;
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
        "return rows().length === 2 && rows().every((r) => r.textContent.includes('视频生成中'))",
      );
      await reloadWindow(s);
      // A reload keeps the page: its storyboard is back.
      await until(s, 'the storyboard back', 'return rows().length === 2');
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
    await until(
      s,
      'the set card',
      `return [...byId('mass-gallery-panel').querySelectorAll('[data-testid="gallery-card"]')].some((c) => (c.dataset.name || '').includes(arguments[0]))`,
      [title],
    );
  }, 300000);

  it('clone mode takes an MP4 reference; a set without audio is silent, one with its own narration has it', async () => {
    const s = host.session;
    await run(s, "[...document.querySelectorAll('label')].find((l) => l.textContent === '视频复刻').click()");
    await until(s, 'the reference-video card', "return byId('reference-videos-input')");
    await run(s, "putFile('reference-videos-input', 'reference.mp4', 'video/mp4', arguments[0])", [
      readFileSync(REFERENCE_VIDEO).toString('base64'),
    ]);
    await until(s, 'the reference video', "return byId('reference-videos').querySelector('video')");

    const cloneSet = async () => {
      const known = new Set(manifests().map((m) => m.title));
      await until(s, 'the clone button', "const b = buttonOf('分解成分镜'); return b && !b.disabled");
      await run(s, "buttonOf('分解成分镜').click()");
      const title = await waitFor(
        'the clone set',
        async () => manifests().find((m) => !known.has(m.title))?.title as string | undefined,
        120000,
      );
      const analysis = host.service.state.requests.filter(
        (r) => r.path === '/tasks/submit/video-clone-analysis',
      );
      expect((analysis.at(-1)!.body as any).params.video_duration_seconds).toBe(6);
      // The set file is written before the page shows the set: wait for its rows, without keyframes yet.
      await until(
        s,
        'the clone set shown',
        `return rows().length === 2 && rows().every((r) => !r.querySelector('[data-testid^="preview-"] img, [data-testid^="preview-"] video')) &&
           rows()[0].textContent.includes('落座')`,
      );
      return title;
    };

    // A clone set without narration or music of its own: its film carries no sound of the first set.
    const silentTitle = await cloneSet();
    await keyframesAndClips(s, 2);
    const silent = await compose(s);
    expect(silent.film).toContain(silentTitle);
    const quiet = probe(silent.film);
    if (quiet.types.includes('audio')) expect(levelOf(silent.film)).toBeLessThan(-80);

    // A second clone set with its own narration: its film has that narration, not the first set's sounds.
    const ownTitle = await cloneSet();
    await keyframesAndClips(s, 2);
    const own = await audio(s, '生成语音', ownTitle, 'globalAudioStatus');
    const voiced = await compose(s);
    expect(voiced.film).toContain(ownTitle);
    expect(probe(voiced.film).types).toEqual(['audio', 'video']);
    expect(levelOf(voiced.film, own.frequency)).toBeGreaterThan(PRESENT);
    expect(levelOf(voiced.film, productSounds.narration.frequency)).toBeLessThan(ABSENT);
    expect(levelOf(voiced.film, productSounds.music.frequency)).toBeLessThan(ABSENT);
  }, 900000);
});

/** Whether a file is a whole PNG (its signature and its closing chunk). */
function isPng(path: string): boolean {
  const b = readFileSync(path);
  return b.subarray(1, 4).toString() === 'PNG' && b.subarray(-8, -4).toString() === 'IEND';
}
