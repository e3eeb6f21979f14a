// A press of the main-image studio with all 18 directions at all 5 sizes (90 tasks) until every task is
// submitted, timed beside 90 concurrent bare calls of the same submission function in the same run: the
// ratio is what building the prompts, requests and entries adds to the submissions themselves. The
// submission is an in-process stand-in that answers a task id on the next timer turn, for both sides.
// Bundled by main_image_press_bench.sh (it imports the interface's TypeScript sources).
// Usage: node main_image_press_bench.mjs [runs]

// First: the page globals the sources read when they load.
import './main_image_press_prelude.mjs';
import { prepareMainImageState, useMainImageStore } from '../ui/ecommerce/mainImage/state.ts';
import { submitMainImages, MULTI_SIZE_RATIOS } from '../ui/ecommerce/mainImage/press.ts';
import { MAIN_IMAGE_STRATEGIES } from '../ui/ecommerce/mainImage/strategies.ts';
import { useStore } from '../ui/core/session/store.ts';

const runs = Number(process.argv[2] ?? 30);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function time(fn) {
  for (let i = 0; i < 3; i++) await fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

let nextId = 1;
const submit = () =>
  new Promise((resolve) => setTimeout(() => resolve({ taskId: nextId++, pointsConsumed: 10 }), 0));

// The press's messages go nowhere.
const quiet = () => undefined;
useStore.setState({ messageApi: { success: quiet, info: quiet, warning: quiet, error: quiet } });
prepareMainImageState();
const store = useMainImageStore.getState();
store.patchProduct({
  image: { id: 'p', url: 'https://img.example/cup.png', type: 'product', weight: 1 },
  drawingModel: 'nano-banana-2',
  sellingPoints: ['40H续航', '降噪', '快充', '防水'],
  analysis: {
    category: '蓝牙耳机',
    material: '铝合金',
    surfaceTechnique: '喷砂',
    shapeLanguage: '流线',
    colors: ['白色', '黑色'],
    targetAudience: '通勤白领',
    priceRange: '中高端',
    sellingPoints: [],
    visualKeywords: ['科技', '简约'],
    suitableStyles: ['极简'],
    suitableScenes: ['办公室'],
    ecommerceClickElements: [],
    platformSuggestions: [],
    riskElements: [],
    raw: '',
  },
});
store.patchOutput({
  abKeys: MAIN_IMAGE_STRATEGIES.map((s) => s.key),
  multiSizeEnabled: true,
  multiSizeRatios: [...MULTI_SIZE_RATIOS],
  sizeValue: { ratio: '1:1', resolution: '1K' },
});

const press = async () => {
  await submitMainImages(submit);
  if (useMainImageStore.getState().results.length !== 90) throw new Error('a press did not submit 90 tasks');
};
const bare = () => Promise.all(Array.from({ length: 90 }, () => submit({ taskType: 'main_image' })));

const bareMs = await time(bare);
const pressMs = await time(press);
console.log(
  `a press of 18 directions × 5 sizes until all 90 are submitted: ${pressMs.toFixed(2)} ms; ` +
    `90 concurrent bare submissions ${bareMs.toFixed(2)} ms; ratio ${(pressMs / bareMs).toFixed(1)}`,
);
