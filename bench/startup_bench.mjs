// Start-up of the desktop host beside a bare WebKitGTK window (bench/bare_webview.c) that loads a page with a
// trivial module script of the host entry's size: from process start until the page's first request to the
// service's address (the host: the interface's first service call; the bare window: one fetch from its
// script), as a plain HTTP server on STAND_IN_PORT sees it. One warm-up run of each, then RUNS (default 7)
// alternating runs of each with the same profile; prints the medians and their ratio, and the script weight
// the first screen loads before its first request: the entry and the start page's chunk (the shop list,
// START_PAGE_CHUNK), each with the modules it imports statically. Run under a display.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, posix } from 'node:path';
import { HostUser } from '../ui/e2e/support/host.ts';

// Bundled by startup_bench.sh into a temporary folder, run from the repository's root.
const root = process.cwd();
const host = process.env.AMBERMOOR_CLIENT ?? join(root, 'build/native/ambermoor-client');
const bare = process.env.BARE_WEBVIEW ?? join(root, 'build/bench/bare_webview');
const runs = Number(process.env.RUNS ?? 7);
const port = Number(process.env.STAND_IN_PORT || 18600);

// The first screen's scripts: the entry and the start page's chunk, with every module they import statically.
const dist = process.env.DIST ?? join(root, 'dist');
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const entry = /<script type="module"[^>]*src="\/([^"]+)"/.exec(html)[1];
const startPage = process.env.START_PAGE_CHUNK ?? 'ProjectList';
const startChunk = readdirSync(join(dist, 'assets')).find(
  (f) => f.startsWith(startPage + '-') && f.endsWith('.js'),
);
const sizeOf = (path) => statSync(join(dist, path)).size;
function withStaticImports(files) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const code = readFileSync(join(dist, file), 'utf8');
    for (const m of code.matchAll(/(?:^|[;}\s])import(?:[^'"`()]*?from)?\s*["']\.\/([^"']+\.js)["']/g))
      visit(posix.join(posix.dirname(file), m[1]));
  };
  files.forEach(visit);
  return [...seen];
}
const entryBytes = sizeOf(entry);
const firstScreen = withStaticImports([entry, ...(startChunk ? ['assets/' + startChunk] : [])]);
const firstScreenBytes = firstScreen.reduce((sum, p) => sum + sizeOf(p), 0);

// The bare page's script: a string of the entry's size, then one request.
const filler = 'x'.repeat(Math.max(0, entryBytes - 200));
const bareScript = `const filler = ${JSON.stringify(filler)};\nfetch('/first?' + filler.length);\n`;
const barePage =
  '<!doctype html><html><head><meta charset="utf-8"><title>bare</title>' +
  '<script type="module" src="/bare.js"></script></head><body><div id="root">bare</div></body></html>';

let waiting = null;
const server = createServer((req, res) => {
  res.setHeader('Access-Control-Allow-Origin', '*');
  if (req.url === '/bare.html') return res.end(barePage);
  if (req.url === '/bare.js') {
    res.setHeader('Content-Type', 'text/javascript');
    return res.end(bareScript);
  }
  // Any other request is the page's first service request (the host's interface asks its service).
  if (waiting) {
    waiting(performance.now());
    waiting = null;
  }
  res.statusCode = 404;
  res.end('{}');
});
await new Promise((r) => server.listen(port, '127.0.0.1', r));

const user = new HostUser();
await user.startBus();

async function once(binary, args) {
  const arrived = new Promise((r) => (waiting = r));
  const t0 = performance.now();
  const child = spawn(binary, args, { env: user.env(), stdio: 'ignore' });
  const exited = new Promise((r) => child.once('exit', r));
  const limit = setTimeout(() => waiting?.(NaN), 60000);
  const at = await arrived;
  clearTimeout(limit);
  child.kill('SIGTERM');
  const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(killer);
  return at - t0;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

try {
  const bareArgs = [`http://127.0.0.1:${port}/bare.html`];
  console.log(
    `[startup] first screen's scripts: entry ${(entryBytes / 1024).toFixed(0)} KB; with the start page ${startChunk ?? '(none)'} and their static imports ${firstScreen.length} files, ${(firstScreenBytes / 1024).toFixed(0)} KB`,
  );
  await once(host, []);
  await once(bare, bareArgs);
  const hostMs = [];
  const bareMs = [];
  for (let i = 0; i < runs; i++) {
    hostMs.push(await once(host, []));
    bareMs.push(await once(bare, bareArgs));
    console.log(
      `[startup] run ${i + 1}: host ${hostMs[i].toFixed(0)} ms, bare window ${bareMs[i].toFixed(0)} ms`,
    );
  }
  const h = median(hostMs);
  const b = median(bareMs);
  console.log(
    `[startup] medians of ${runs} alternating runs, process start to first service request: host ${h.toFixed(0)} ms, bare window ${b.toFixed(0)} ms; ratio ${(h / b).toFixed(2)}`,
  );
} finally {
  server.close();
}
// A window's web process may still be writing its shader cache into the user's folder just after the window
// ended: the removal is tried again until the folder is gone.
for (let attempt = 1; ; attempt++) {
  try {
    user.dispose();
    break;
  } catch (e) {
    if (attempt === 50) throw e;
    await new Promise((r) => setTimeout(r, 100));
  }
}
