// One change of the main-image studio's state (a selling point typed) with 90 stored results holding full
// prompts, timed beside the same change with no results in the same run: every change rewrites the whole
// state. Bundled by main_image_state_bench.sh (it imports the interface's TypeScript sources).
// Usage: node main_image_state_bench.mjs [runs]

import { prepareMainImageState, useMainImageStore } from '../ui/ecommerce/mainImage/state.ts';

// The studio writes to the page's storage (read only when used, after these lines); an in-memory one stands in.
function memoryStorage() {
  const map = new Map();
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    key: (i) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
  };
}
globalThis.localStorage = memoryStorage();
globalThis.sessionStorage = memoryStorage();


const runs = Number(process.argv[2] ?? 200);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function time(fn) {
  for (let i = 0; i < 5; i++) fn(i);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    fn(i);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

// A full main-image prompt of about 3 KB, as a press stores with each result.
const prompt = Array.from(
  { length: 24 },
  (_, i) =>
    `第${i + 1}段：minimalist pure white background, isolated product, clean studio shot, sharp focus, ` +
    '商品为316不锈钢保温杯，杯身喷砂质感，一键弹盖，保持商品外形、颜色、材质与参考图完全一致。',
).join('\n');
const results = Array.from({ length: 90 }, (_, i) => ({
  id: `${1000 + i}-0`,
  taskId: 1000 + i,
  url: `http://127.0.0.1:47531/%2Fshop%2F%E5%8A%9F%E8%83%BD%E5%9B%BE%2Fmain-${i}.png`,
  localPath: `/shop/功能图/超能主图/main-${i}.png`,
  label: `高级艺术-${['1:1', '3:4', '4:3', '16:9', '9:16'][i % 5]}`,
  prompt,
  status: 'success',
}));

prepareMainImageState();
const change = (i) => useMainImageStore.getState().patchProduct({ sellingPoints: ['卖点' + i] });

useMainImageStore.getState().setMembers({ results: [] });
const empty = time(change);
useMainImageStore.getState().setMembers({ results });
const full = time(change);
const stored = localStorage.getItem('amq_main_image_state').length;
console.log(
  `one change, 90 results with full prompts (${Math.round(stored / 1024)} K characters stored): ` +
    `${full.toFixed(3)} ms; no results ${empty.toFixed(3)} ms; ratio ${(full / empty).toFixed(1)}`,
);
