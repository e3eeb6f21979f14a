// Tolerant readers of model answers on long damaged answers, timed beside JSON.parse of the same content in
// the same run. Bundled by json_bench.sh (it imports the interface's TypeScript sources).
// Usage: node json_bench.mjs [runs]
import {
  balanceBrackets,
  parseAnalysisJson,
  removeTrailingCommas,
  repairListSlips,
} from '../ui/kit/json/index.ts';

const runs = Number(process.argv[2] ?? 30);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

/** Median milliseconds of `fn` over `runs` runs, after three warm-up runs. */
function time(fn) {
  for (let i = 0; i < 3; i++) fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

function report(label, size, subject, baseline) {
  const a = time(subject);
  const b = time(baseline);
  console.log(
    `${label} (${Math.round(size / 1024)} KB): ${a.toFixed(2)} ms; JSON.parse ${b.toFixed(3)} ms; ratio ${(a / b).toFixed(1)}`,
  );
}

// A set-page analysis: product profile, style description and 64 direction briefs, about 60 KB in UTF-8.
function setPageAnswer() {
  const brief = (k) => ({
    goal: `第${k}页消费目标：让买家一眼确认保温杯在通勤、办公和户外场景中的长效保温与轻便携带价值`,
    consumerIntent: '确认保温时长、容量和杯盖密封是否满足一整天的使用',
    productFactsToUse: ['316不锈钢内胆', '12小时保温', '一键弹盖', '500ml容量', '食品级硅胶密封圈'],
    visualFocus: '杯身喷砂质感与弹盖结构特写，光线明亮均匀，突出金属光泽与防滑纹理',
    styleApplication: '沿用参考图的浅木色桌面、自然窗光和低饱和配色，保持整套统一的视觉系统',
    compositionSuggestion: '商品占画面三分之二，左侧留白放置标题，右下角放置容量与保温时长的数字信息',
    textStrategy: '标题「12小时长效保温」，副标题「一键弹盖 单手即开」，数字信息使用大字号',
    avoid: ['不重复首屏的正面全景', '不出现暗调或剪影', '不虚构认证和销量'],
  });
  const directions = {};
  for (let k = 1; k <= 64; k++) directions[`direction_${k}`] = brief(k);
  return {
    product: {
      productName: '轻享系列保温杯',
      category: '保温杯',
      sellingPoints: ['12小时保温', '一键弹盖', '316不锈钢内胆'],
      specs: [{ name: '容量', value: '500', unit: 'ml' }],
    },
    styleDNA: { scene: '通勤与办公桌面', lighting: '明亮自然窗光', color: '浅木色与米白' },
    directions,
  };
}

const setPage = JSON.stringify(setPageAnswer());
// Cut after the last complete member, as an answer that ran out of output: the reader closes the brackets.
const cut = setPage.slice(0, setPage.lastIndexOf(',"textStrategy"') + 1);
const repaired = removeTrailingCommas(balanceBrackets(repairListSlips(cut)));
if (parseAnalysisJson(cut) !== JSON.stringify(JSON.parse(repaired)))
  throw new Error('set-page answer not repaired');
report(
  'parseAnalysisJson, set-page answer cut after a member',
  Buffer.byteLength(cut),
  () => parseAnalysisJson(cut),
  () => JSON.parse(repaired),
);
