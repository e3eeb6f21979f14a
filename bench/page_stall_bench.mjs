// The page's event loop beside a film composition, measured in the page inside the real host: a 50 ms
// timer in the host's own page records the longest gap between two of its ticks beyond the 50 ms asked
// for, while compose_final_video (called from that page as the product-video page calls it) composes the
// six-shot film of compose_bench.sh, and for as long again with the host idle. RUNS (default 3) of each;
// prints the longest stall of each kind in milliseconds. Bundled by compose_bench.sh, run under a display.
// Usage: node page_stall_bench.mjs <shop root prepared by compose_bench.sh>
import { join } from 'node:path';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor } from '../ui/e2e/support/host.ts';

const shop = process.argv[2];
const runs = Number(process.env.RUNS ?? 3);
if (!shop) {
  console.error('usage: page_stall_bench.mjs <shop root>');
  process.exit(2);
}

const shots = [1, 2, 3, 4, 5, 6].map((i) => ({
  index: i,
  title: `镜头${i}`,
  video_path: join(shop, 'clips', `shot${i}.mp4`),
}));
const request = (n) => ({
  root_path: shop,
  shots,
  global_narration_path: join(shop, 'audio', 'narration.m4a'),
  background_music_path: join(shop, 'audio', 'music.mp3'),
  output_file_name: `page-stall-${n}`,
  bgm_volume: 0.3,
});

// The timer, and a promise-returning wait for `ms` or for a composition, both in the page.
const TIMER = `
  window.__stall = { worst: 0, ticks: 0 };
  let last = performance.now();
  clearInterval(window.__stallTimer);
  window.__stallTimer = setInterval(() => {
    const now = performance.now();
    window.__stall.worst = Math.max(window.__stall.worst, now - last - 50);
    window.__stall.ticks++;
    last = now;
  }, 50);`;

const user = new HostUser();
const driver = new HostDriver(user);
let session;
try {
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await session.setTimeouts({ script: 600000, pageLoad: 60000 });
  await session.navigate(`${PAGE_ORIGIN}/login`);
  await waitFor('the entry page', async () =>
    (await session.execute("return !!document.querySelector('#root > *')")) ? true : undefined,
  );

  // The page's own start-up work (its chunks, its first requests) is left to settle first.
  await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     setTimeout(done, 5000);`,
  );
  const composing = [];
  const idle = [];
  for (let i = 0; i < runs; i++) {
    const busy = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       ${TIMER}
       const t0 = performance.now();
       window.__AMBERMOOR_IPC__.invoke('compose_final_video', { req: arguments[0] }).then(
         () => done({ ms: performance.now() - t0, worst: window.__stall.worst, ticks: window.__stall.ticks }),
         (e) => done({ error: String(e && (e.message || e)) }));`,
      [request(i)],
    );
    if (busy.error) throw new Error(`compose_final_video failed: ${busy.error}`);
    const quiet = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       ${TIMER}
       setTimeout(() => done({ worst: window.__stall.worst, ticks: window.__stall.ticks }), arguments[0]);`,
      [Math.round(busy.ms)],
    );
    composing.push(busy.worst);
    idle.push(quiet.worst);
    console.log(
      `[page-stall] run ${i + 1}: composition ${(busy.ms / 1000).toFixed(2)} s, longest stall ${busy.worst.toFixed(0)} ms over ${busy.ticks} ticks; idle as long: ${quiet.worst.toFixed(0)} ms over ${quiet.ticks} ticks`,
    );
  }
  const most = (xs) => Math.max(0, ...xs).toFixed(0);
  console.log(`longest 50 ms timer stall in the host's page, idle:            ${most(idle)} ms`);
  console.log(
    `longest 50 ms timer stall in the host's page, while composing: ${most(composing)} ms (goal: at most 250 ms)`,
  );
} finally {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
}
