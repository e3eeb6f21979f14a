// Bytes between the page and the desktop host, in the real host: `save_file` of 1, 20 and 100 MB called
// from the page beside a plain write of the same bytes, `read_file` of those files beside `cat`, and the
// metadata read of a PNG with a 50 MB text chunk beside the same read of a PNG without it. Each figure is the
// median of RUNS runs (default 3); prints the times and the ratios. Run under a display
// (bench/host_bytes_bench.sh wraps it in xvfb-run when there is none).
import { spawn, spawnSync } from 'node:child_process';
import {
  closeSync,
  fsyncSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  rmSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { crc32, deflateSync } from 'node:zlib';
import { randomFillSync } from 'node:crypto';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const binary = process.env.AMBERMOOR_CLIENT ?? join(root, 'build/native/ambermoor-client');
const runs = Number(process.env.RUNS ?? 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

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

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
/** A 512×512 grey PNG with a prompt text chunk, and optionally a further text chunk of `extra` bytes. */
function png(extra) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(512, 0);
  ihdr.writeUInt32BE(512, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const rows = Buffer.alloc(512 * (512 * 3 + 1), 0x80);
  for (let y = 0; y < 512; y++) rows[y * (512 * 3 + 1)] = 0;
  const parts = [
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('tEXt', Buffer.from('prompt\0a red cup on a table', 'latin1')),
  ];
  if (extra > 0)
    parts.push(chunk('tEXt', Buffer.concat([Buffer.from('notes\0'), Buffer.alloc(extra, 0x61)])));
  parts.push(chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

const dir = mkdtempSync(join(tmpdir(), 'ambermoor-bytes-bench-'));
const runtimeDir = join(dir, 'run');
const shop = join(dir, 'home', '店铺');
mkdirSync(runtimeDir, { mode: 0o700 });
mkdirSync(shop, { recursive: true });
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

// One timed call in the page; answers its milliseconds and the reply's size.
const timedCall = `const done = arguments[arguments.length - 1];
  const [cmd, args, size] = arguments;
  if (size) {
    const data = new Uint8Array(size);
    for (let i = 0; i < size; i += 65536) crypto.getRandomValues(data.subarray(i, Math.min(size, i + 65536)));
    args.req.data = data;
  }
  // The commands that answer bytes are marked as ui/core/host marks them.
  const options = cmd === 'save_file' ? undefined : { bytesReply: true };
  const t0 = performance.now();
  window.__AMBERMOOR_IPC__.invoke(cmd, args, options).then(
    (v) => done({ ms: performance.now() - t0, size: v && v.length !== undefined ? v.length : 0 }),
    (e) => done({ error: String(e) }));`;

try {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await wd('GET', `${driverUrl}/status`)).ready) break;
    } catch {
      await sleep(100);
    }
  }
  const { sessionId } = await wd('POST', `${driverUrl}/session`, {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
  });
  const session = `${driverUrl}/session/${sessionId}`;
  await wd('POST', `${session}/timeouts`, { script: 600000 });
  while (
    !(await wd('POST', `${session}/execute/sync`, { script: 'return !!window.__AMBERMOOR_IPC__', args: [] }))
  )
    await sleep(50);
  const call = async (cmd, args, size = 0) => {
    const r = await wd('POST', `${session}/execute/async`, { script: timedCall, args: [cmd, args, size] });
    if (r.error) throw new Error(`${cmd}: ${r.error}`);
    return r;
  };
  const where = (name) => ({ root_path: shop, category: '', file_name: name });
  const devNull = openSync('/dev/null', 'w');

  for (const mb of [1, 20, 100]) {
    const size = mb * 1024 * 1024;
    const name = `clip-${mb}.bin`;
    const saves = [];
    const writes = [];
    const synced = [];
    const reads = [];
    const cats = [];
    const plain = Buffer.alloc(size);
    randomFillSync(plain);
    for (let run = 0; run <= runs; run++) {
      const saved = await call('save_file', { req: { ...where(name), data: null } }, size);
      const t0 = performance.now();
      writeFileSync(join(shop, `plain-${mb}.bin`), plain);
      const written = performance.now() - t0;
      // The same with the flush to disk that save_file makes before its rename.
      const t2 = performance.now();
      const fd = openSync(join(shop, `synced-${mb}.bin`), 'w');
      writeSync(fd, plain);
      fsyncSync(fd);
      closeSync(fd);
      const flushed = performance.now() - t2;
      const read = await call('read_file', where(name));
      if (read.size !== size) throw new Error(`read_file answered ${read.size} bytes`);
      const t1 = performance.now();
      spawnSync('cat', [join(shop, name)], { stdio: ['ignore', devNull, 'ignore'] });
      const catted = performance.now() - t1;
      if (run === 0) continue; // warm-up
      saves.push(saved.ms);
      writes.push(written);
      synced.push(flushed);
      reads.push(read.ms);
      cats.push(catted);
    }
    const [s, w, f, r, c] = [saves, writes, synced, reads, cats].map(median);
    console.log(
      `[bytes] ${String(mb).padStart(3)} MB  save_file ${s.toFixed(1)} ms, plain write ${w.toFixed(1)} ms, ratio ${(s / w).toFixed(2)}` +
        ` (plain write + fsync ${f.toFixed(1)} ms, ratio ${(s / f).toFixed(2)})` +
        `  |  read_file ${r.toFixed(1)} ms, cat ${c.toFixed(1)} ms, ratio ${(r / c).toFixed(2)}`,
    );
  }
  closeSync(devNull);

  writeFileSync(join(shop, 'plain.png'), png(0));
  writeFileSync(join(shop, 'notes.png'), png(50 * 1024 * 1024));
  const meta = async (name) => {
    const ms = [];
    for (let run = 0; run <= runs; run++) {
      const r = await call('read_png_text_chunks', where(name));
      if (run > 0) ms.push(r.ms);
    }
    return median(ms);
  };
  const without = await meta('plain.png');
  const withNotes = await meta('notes.png');
  console.log(
    `[bytes] PNG metadata read: with a 50 MB text chunk ${withNotes.toFixed(1)} ms, without ${without.toFixed(1)} ms, ratio ${(withNotes / without).toFixed(1)}`,
  );
  await wd('DELETE', session);
} finally {
  cleanup();
}
