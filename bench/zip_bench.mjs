// The results page's ZIP of 30 PNGs of 2 MB each (stored, not deflated), timed beside making one Blob of the
// same bytes in the same run. Bundled by zip_bench.sh (it imports the interface's TypeScript sources).
// Usage: node zip_bench.mjs [runs]
import { exportResultsZip } from '../ui/tasks/results/resultsZip.ts';

const runs = Number(process.argv[2] ?? 5);
const COUNT = 30;
const SIZE = 2 * 1024 * 1024;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

/** Median milliseconds of `fn` over `runs` runs, after one warm-up run. */
async function time(fn) {
  await fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

// PNG-signed buffers of noise: what a PNG's compressed data looks like to a deflater.
const images = Array.from({ length: COUNT }, (_, n) => {
  const bytes = new Uint8Array(SIZE);
  let x = 2463534242 + n;
  for (let i = 0; i < SIZE; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = x & 0xff;
  }
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0);
  return bytes;
});
const entries = images.map((_, i) => `https://cdn.example.test/result_${i + 1}.png`);
const byAddress = new Map(entries.map((e, i) => [e, images[i]]));

const zip = await time(async () => {
  let shown = '';
  const { blob } = await exportResultsZip({
    task: { productName: '新品' },
    entries,
    fetchImage: async (address) => byAddress.get(address),
    onProgress: (done, total) => (shown = `${done} / ${total}`),
  });
  if (blob.size < COUNT * SIZE || shown !== `${COUNT} / ${COUNT}`) throw new Error('short archive');
});
const blob = await time(async () => {
  const b = new Blob(images);
  if (b.size !== COUNT * SIZE) throw new Error('short blob');
});
console.log(
  `ZIP of ${COUNT} × 2 MB PNG: ${zip.toFixed(1)} ms; one Blob of the same bytes ${blob.toFixed(2)} ms; ratio ${(zip / blob).toFixed(1)}`,
);
