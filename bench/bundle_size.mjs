// Size of the interface bundle as the host stores it (each file Brotli-compressed at the best quality, as
// the bundler does): the entry (the entry document, the entry script, the scripts and styles it loads
// before the first render) beside the whole bundle, and the entry's share. A figure to watch as pages land:
// the entry holds the shell and the core, every page comes in its own chunk.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const dist = resolve(process.argv[2] ?? join(root, 'dist'));

const stored = (file) =>
  brotliCompressSync(readFileSync(file), {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_LGWIN]: 22,
    },
  }).length;

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const linked = [...html.matchAll(/(?:src|href)="\/([^"]+\.(?:js|css))"/g)].map((m) => join(dist, m[1]));
const entry = [join(dist, 'index.html'), ...new Set(linked)];
const all = files(dist);
const sum = (list) => list.reduce((n, f) => n + stored(f), 0);
const entryBytes = sum(entry);
const allBytes = sum(all);
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

console.log(`[bundle] entry (${entry.length} files): ${kb(entryBytes)} stored`);
console.log(`[bundle] whole bundle (${all.length} files): ${kb(allBytes)} stored`);
console.log(`[bundle] entry / whole: ${(entryBytes / allBytes).toFixed(3)}`);
