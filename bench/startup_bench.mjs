// Start-up of the desktop host: from the moment WebKitWebDriver is asked for a session (which starts the
// host process) until the embedded page's load event has ended, as the page's own clock reports it.
// One warm-up run, then RUNS measured runs (default 7) with the same profile; prints each and the median.
// Run under a display (bench/startup_bench.sh wraps it in xvfb-run when there is none).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const binary = process.env.AMBERMOOR_CLIENT ?? join(root, 'build/native/ambermoor-client');
const runs = Number(process.env.RUNS ?? 7);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function wd(method, url, body) {
  const res = await fetch(url, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : undefined,
    body: body ? JSON.stringify(body) : undefined,
  });
  const reply = await res.json();
  if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

function freePort() {
  return new Promise((res) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

const dir = mkdtempSync(join(tmpdir(), 'ambermoor-bench-'));
const runtimeDir = join(dir, 'run');
mkdirSync(runtimeDir, { mode: 0o700 });
mkdirSync(join(dir, 'home'));
const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
  stdio: ['ignore', 'pipe', 'ignore'],
});
const busAddress = await new Promise((res) => createInterface({ input: bus.stdout }).once('line', res));
const port = await freePort();
const driverUrl = `http://127.0.0.1:${port}`;
const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
  env: {
    ...process.env,
    HOME: join(dir, 'home'),
    XDG_RUNTIME_DIR: runtimeDir,
    XDG_DATA_HOME: join(dir, 'data'),
    DBUS_SESSION_BUS_ADDRESS: busAddress.trim(),
    NO_AT_BRIDGE: '1',
    AMBERMOOR_AUTOMATION: '1',
  },
  stdio: 'ignore',
});

const cleanup = () => {
  driver.kill();
  bus.kill();
  rmSync(dir, { recursive: true, force: true });
};
for (const sig of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(sig, () => {
    cleanup();
    process.exit(130);
  });
}

try {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await wd('GET', `${driverUrl}/status`)).ready) break;
    } catch {
      await sleep(100);
    }
  }
  const loadedAt = `const n = performance.getEntriesByType('navigation')[0];
    return n && n.loadEventEnd > 0 ? performance.timeOrigin + n.loadEventEnd : null;`;
  const figures = [];
  for (let run = 0; run <= runs; run++) {
    const t0 = Date.now();
    const { sessionId } = await wd('POST', `${driverUrl}/session`, {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
    });
    const session = `${driverUrl}/session/${sessionId}`;
    let loaded = null;
    while (loaded === null) {
      loaded = await wd('POST', `${session}/execute/sync`, { script: loadedAt, args: [] });
      if (loaded === null) await sleep(20);
    }
    const pid = readFileSync(join(runtimeDir, 'ambermoor-tower.pid'), 'utf8').trim();
    await wd('DELETE', session);
    while (existsSync(`/proc/${pid}`)) await sleep(50);
    const ms = loaded - t0;
    if (run === 0) {
      console.log(`[startup] warm-up run (fresh profile): ${ms.toFixed(0)} ms`);
    } else {
      figures.push(ms);
      console.log(`[startup] run ${run}: ${ms.toFixed(0)} ms`);
    }
  }
  figures.sort((a, b) => a - b);
  const mid = figures.length >> 1;
  const median = figures.length % 2 ? figures[mid] : (figures[mid - 1] + figures[mid]) / 2;
  console.log(
    `[startup] median of ${figures.length} runs, process start to page loaded: ${median.toFixed(0)} ms`,
  );
} finally {
  cleanup();
}
