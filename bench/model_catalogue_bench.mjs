// Ten keystrokes in one alias cell of the model catalogue page, with 500 models listed, as a ratio to the
// same with 20 models in the same run. Each keystroke does what the page does before React renders: the
// row's change copied into the whole list, the pending edit recorded, and the tab's three cards sorted
// again. Bundled by model_catalogue_bench.sh (it imports the interface's TypeScript sources).
// Usage: node model_catalogue_bench.mjs [runs]
import { applyEditToList, cardsOf, withEdit } from '../ui/admin/modelConfig/catalogueModel.ts';

const runs = Number(process.argv[2] ?? 50);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function catalogue(n) {
  const types = ['drawing', 'image', 'language', 'video', 'audio'];
  return Array.from({ length: n }, (_, i) => ({
    id: 1000 + i,
    model_name: 'model-' + i,
    display_name: 'Model ' + i,
    alias: '',
    model_type: types[i % types.length],
    is_active: i % 7 !== 0,
    sort_order: i % 3 === 0 ? undefined : i % 50,
    capabilities: ['text2img', 'img2img'],
    param_definitions: [{ name: 'prompt', label: '提示词', type: 'string' }],
  }));
}

function tenKeystrokes(list) {
  let rows = list;
  let pending = {};
  const id = list[Math.floor(list.length / 2)].id;
  let text = '';
  for (let k = 0; k < 10; k++) {
    text += String.fromCharCode(0x4e00 + k);
    rows = applyEditToList(rows, id, 'alias', text);
    pending = withEdit(pending, id, 'alias', text);
    cardsOf(rows, true);
  }
  return pending;
}

function time(list) {
  for (let i = 0; i < 3; i++) tenKeystrokes(list);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = process.hrtime.bigint();
    tenKeystrokes(list);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

const small = time(catalogue(20));
const large = time(catalogue(500));
console.log(
  `ten alias keystrokes: 500 models ${large.toFixed(3)} ms; 20 models ${small.toFixed(3)} ms; ratio ${(large / small).toFixed(1)}`,
);
