// The gallery in the desktop host on a shop of about 5,000 files (single pictures, 100 image sets, 20 video
// sets): the media library's listing up to the display addresses of the panel's first screen, for one set
// folder and for all gallery folders, each as a ratio to the bare `list_files` of the same folders called
// from the same page in the same run; then the longest main-thread block while a script scrolls the open
// "功能库" page to its last card. Bundled by gallery_bench.sh (it imports the end-to-end support in
// TypeScript). Run under a display.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { HostDriver, HostUser, PAGE_ORIGIN, invokeInPage, waitFor } from '../ui/e2e/support/host.ts';
import { solidPng } from '../ui/e2e/support/png.ts';
import { startService } from '../tests/service/index.mjs';

const RUNS = Number(process.env.RUNS ?? 9);
const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const png = solidPng(16, 16, [120, 80, 40]);
const video = Buffer.from('not really a film');

/** The shop tree on disk; answers the number of files and the name of the last card of 全能绘图. */
function buildShop(root) {
  let files = 0;
  const put = (folder, name, bytes) => {
    const dir = join(root, '功能图', ...folder.split('/'));
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, name), bytes);
    files++;
  };
  const pad = (n, w = 5) => String(n).padStart(w, '0');
  // Single pictures, most of them in the all-purpose drawing folder.
  for (let i = 0; i < 2500; i++) put('全能绘图', `single-${pad(i)}.png`, png);
  for (const folder of ['智能融图', '白底图生成', '买家秀', '模特与展示', '超能主图']) {
    for (let i = 0; i < 250; i++) put(folder, `single-${pad(i)}.png`, png);
  }
  // 100 image sets of 10 pictures in the set folders, a fifth of their members moved into a sub-folder.
  const setFolders = ['主图海报', '详情页-灵感', '详情页-复刻', '详情页-替换', '超能详情'];
  for (let s = 0; s < 100; s++) {
    const folder = setFolders[s % setFolders.length];
    const images = [];
    for (let p = 1; p <= 10; p++) {
      const name = `套${pad(s, 3)}-第${p}页-${pad(p, 3)}.png`;
      put(p <= 2 ? `${folder}/归档` : folder, name, png);
      images.push({
        positionId: `page-${p}`,
        positionLabel: `第${p}页`,
        fileName: name,
        imageSeq: p,
        status: 'success',
      });
    }
    put(
      folder,
      `_set_g${pad(s, 3)}.json`,
      JSON.stringify({ groupId: `g${pad(s, 3)}`, title: `套图-${pad(s, 3)}`, images }),
    );
  }
  // 20 video sets of 5 shots (keyframe and clip each) with their final films.
  for (let v = 0; v < 20; v++) {
    const shots = [];
    for (let k = 1; k <= 5; k++) {
      const key = `v${pad(v, 2)}-s${k}`;
      put('MASS-半成品', `${key}.png`, png);
      put('MASS-半成品', `${key}.mp4`, video);
      shots.push({
        shotId: key,
        shotIndex: k,
        shotTitle: '分镜',
        files: { storyboardImage: `${key}.png`, shotVideo: `${key}.mp4` },
      });
    }
    put('商品视频', `final-${pad(v, 2)}.mp4`, video);
    put(
      'MASS-半成品',
      `_video_set_vs${pad(v, 2)}.json`,
      JSON.stringify({
        schema: 'ambermoor.video_set.v1',
        groupId: `vs${pad(v, 2)}`,
        title: `套视频-${pad(v, 2)}`,
        finalVideoFileName: `final-${pad(v, 2)}.mp4`,
        finalVideoStatus: 'success',
        shots,
      }),
    );
  }
  return { files, lastCard: `single-${pad(2499)}.png` };
}

/** The page-side scenarios as one classic script (gallery_bench.sh runs this from the repository's root). */
async function scenarioBundle() {
  const { build } = await import('vite');
  const result = await build({
    configFile: join(process.cwd(), 'vite.config.ts'),
    logLevel: 'warn',
    // A library build keeps `process.env.NODE_ENV` for its consumer; the page has no `process`.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      write: false,
      minify: false,
      lib: {
        entry: join(process.cwd(), 'ui/e2e/scenarios/entry.ts'),
        formats: ['iife'],
        name: 'ambermoorScenarioBundle',
        fileName: 'scenarios',
      },
    },
  });
  const chunk = (Array.isArray(result) ? result : [result])
    .flatMap((r) => r.output)
    .find((o) => o.type === 'chunk');
  return chunk.code;
}

const user = new HostUser();
const driver = new HostDriver(user);
const root = join(user.root, 'bench-shop');
const { files, lastCard } = buildShop(root);
const service = await startService({ port: STAND_IN_PORT });
let session;
try {
  const bundle = await scenarioBundle();
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await waitFor('the entry page', async () =>
    (await session.execute("return !!document.querySelector('#root > *')")) ? true : undefined,
  );
  await invokeInPage(session, 'ensure_project_dirs', { root_path: root, dirs: [] });

  const scenario = async (name, args) => {
    if (!(await session.execute('return !!window.__ambermoorScenarios'))) await session.execute(bundle);
    const reply = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ambermoorScenarios[arguments[0]](...arguments[1]).then((v) => done({ ok: v }), (e) => done({ err: String(e && e.stack || e) }));`,
      [name, args],
    );
    if (reply.err) throw new Error(reply.err);
    return reply.ok;
  };
  await session.setTimeouts({ script: 600000, pageLoad: 30000 });

  console.log(`== gallery listing in the desktop host, ${files} files, ${RUNS} runs (medians)`);
  for (const t of await scenario('galleryBenchScenario', [root, RUNS])) {
    console.log(
      `${t.view.padEnd(32)} ${String(t.items).padStart(5)} records  listImages+first screen ${t.listImagesMs.toFixed(1)} ms` +
        `  bare list_files of ${t.folders} folders ${t.listFilesMs.toFixed(1)} ms  ratio ${(t.listImagesMs / t.listFilesMs).toFixed(2)}`,
    );
  }

  // The open "功能库" page (the all-purpose drawing folder: 2,500 pictures), scrolled to its end.
  const login = await fetch(`http://127.0.0.1:${STAND_IN_PORT}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  const { access_token: token } = await login.json();
  await session.execute(
    `localStorage.setItem('amq_token', arguments[0]);
     localStorage.setItem('amq_current_project', JSON.stringify({ id: 1, name: '基准店', rootPath: arguments[1] }));`,
    [token, root],
  );
  await session.navigate(`${PAGE_ORIGIN}/gallery`);
  await waitFor(
    'the gallery grid',
    async () =>
      (await session.execute(
        'return document.querySelectorAll(\'[data-testid="gallery-card"]\').length > 10',
      ))
        ? true
        : undefined,
    30000,
  );
  const scroll = await scenario('galleryScrollScenario', [lastCard]);
  console.log(
    `scroll of 功能库 to its end: longest main-thread block ${scroll.longestBlockMs.toFixed(1)} ms` +
      ` (idle ${scroll.idleBlockMs.toFixed(1)} ms), last card reached ${scroll.reachedLast}, cards in the page ${scroll.cardsAtEnd}`,
  );
} finally {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  await service.close();
}
