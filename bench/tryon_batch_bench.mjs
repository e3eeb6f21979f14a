// A 500-photo try-on folder batch on instant tasks, timed outside its pauses, beside 500 bare sequential
// calls of the same submission in the same run: the ratio is what the paced run, the prompts and the page
// slice's writes (one per state change, each storing the slice as held) add to the submissions themselves.
// Also the longest main-thread block during the batch, seen by a timer heartbeat. The submission is an
// in-process stand-in that answers a task id on the next timer turn.
// Bundled by tryon_batch_bench.sh (it imports the interface's TypeScript sources).
// Usage: node tryon_batch_bench.mjs [runs]
import './main_image_press_prelude.mjs';
import { runFolderBatch } from '../ui/ecommerce/tryOn/folderBatch.ts';
import { buildTryonPrompt } from '../ui/ecommerce/tryOn/tryonPrompts.ts';
import { TRYON_DEFAULTS, createTryonStore } from '../ui/ecommerce/tryOn/tryonState.ts';

const runs = Number(process.argv[2] ?? 5);
const N = 500;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

let nextId = 1;
const submit = () => new Promise((resolve) => setTimeout(() => resolve({ taskId: nextId++ }), 0));

const items = Array.from({ length: N }, (_, i) => ({
  name: '商品' + (i + 1) + '.png',
  url: 'asset://p' + i,
  size: 1,
}));
const state = {
  ...TRYON_DEFAULTS,
  pairingMode: 'multi_product',
  modelSource: 'none',
  mode: 'feature_generation',
};

async function batch() {
  localStorage.clear();
  const store = createTryonStore();
  const ctx = { state, productCount: N, folderMode: true };
  const tasks = items.map((item, k) => ({
    id: 'b' + k,
    title: item.name,
    modelImage: { id: 'model-ai', url: '', name: 'AI 自动生成', role: 'model' },
    mode: state.mode,
    status: 'queued',
    prompt: buildTryonPrompt(ctx, 0, 0, 1, k),
    modelIndex: 0,
    productIndex: k,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: '',
    batch: true,
    productName: item.name,
    productUrl: item.url,
  }));
  store.getState().setTryonTasks(tasks);
  let paused = 0;
  let longest = 0;
  let last = now();
  let beating = true;
  const beat = () => {
    const t = now();
    longest = Math.max(longest, t - last);
    last = t;
    if (beating) setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
  const t0 = now();
  const run = runFolderBatch({
    items,
    includeModelPixels: false,
    buildPrompt: (_i, k) => tasks[k].prompt,
    productOf: (item) => ({ url: item.url }),
    onProgress: () => undefined,
    submitOne: async (_item, prompt, _assets, k) => {
      store.getState().updateTryonTask(tasks[k].id, { status: 'running', prompt, error: undefined });
      const { taskId } = await submit();
      store.getState().updateTryonTask(tasks[k].id, { taskId });
      return { taskId };
    },
    // The pauses are counted, not waited for: the figure is the time outside them.
    sleep: async (ms) => {
      paused += ms;
    },
  });
  const result = await run.promise;
  const elapsed = now() - t0;
  beating = false;
  if (result.ok !== N) throw new Error('batch submitted ' + result.ok);
  return { elapsed, paused, longest, stored: (localStorage.getItem('amq_tryon_page_state') ?? '').length };
}

async function bare() {
  const t0 = now();
  for (let i = 0; i < N; i++) await submit();
  return now() - t0;
}

const b = [];
const r = [];
let longest = 0;
let stored = 0;
let paused = 0;
for (let i = 0; i < runs; i++) {
  const x = await batch();
  b.push(x.elapsed);
  longest = Math.max(longest, x.longest);
  stored = x.stored;
  paused = x.paused;
  r.push(await bare());
}
const mb = median(b);
const mr = median(r);
console.log(`batch of ${N} outside pauses: ${mb.toFixed(1)} ms (pauses skipped: ${paused} ms)`);
console.log(`${N} bare submissions: ${mr.toFixed(1)} ms`);
console.log(`ratio batch / bare: ${(mb / mr).toFixed(2)}`);
console.log(
  `longest main-thread block during the batch: ${longest.toFixed(1)} ms; stored slice ${stored} characters`,
);
