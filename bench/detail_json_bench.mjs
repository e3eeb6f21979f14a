// The detail-set analysis reader on a cut answer: extractJsonObject (whole text, fences, think blocks, the kit
// reader, then a brace scan) timed beside the kit's parseAnalysisJson on the same text in the same run.
// Bundled by detail_json_bench.sh (it imports the interface's TypeScript sources). Usage: node ... [runs]
import { parseAnalysisJson } from '../ui/kit/json/index.ts';
import { extractJsonObject } from '../ui/ecommerce/detailTransform/analysis.ts';

const runs = Number(process.argv[2] ?? 30);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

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

// A pass-2 plan of 20 pages with people and slots, about 60 KB in UTF-8, wrapped in a think block and a
// fence, cut inside its last page as an answer that ran out of output.
function plan() {
  const page = (i) => ({
    i,
    type: `第${i}页卖点展示`,
    goal: '突出收纳容量与静音抽屉',
    target_object: '床头柜',
    optimization_goal: '适合温馨卧室场景，整体质感提升，光影柔和自然',
    original_layout_strategy: '上图下文，左侧商品主体，右侧三行卖点文案与图标',
    improved_visual_direction: '暖色窗光从左上方照入，商品与床头板之间保留自然阴影',
    lighting_strategy: '主光左上45度，色温4500K，柔和接触阴影，木纹高光克制',
    original_copy_direction: '温馨实用，短句为主，数字信息放大',
    avoid_copying: '不复制原文案、Logo 与模特面部',
    background_keep: '床头板、床品、绿植与墙面挂画全部保留',
    old_product_region: '画面左下三分之一的旧床头柜位置',
    new_product_pose: '正面微侧15度摆放，抽屉朝向镜头',
    replace_boundary: '新商品与床头板保持自然间距，不遮挡绿植',
    people: [
      {
        role: '女主人',
        gender: '女',
        skin: '自然肤色',
        ethnicity: '东亚',
        age: '30岁左右',
        posture: '坐在床沿伸手拉开抽屉',
        body_orientation: '侧身朝向镜头',
        expression: '放松微笑',
        outfit: '米白色家居服',
        hairstyle: '低马尾',
        conflict_with_product: '',
        adjustment_reason: '',
      },
    ],
    text_slots: [1, 2, 3].map((k) => ({
      slot: `卖点${k}`,
      position: k === 1 ? '顶部' : '右侧',
      role: k === 1 ? '主标题' : '卖点说明',
      lines: '1',
      need: '取自商品事实',
      value: `大容量收纳第${k}条说明文字，强调静音与实木质感`,
    })),
    remove_empty: true,
  });
  return {
    style: { design: '北欧简约', color: '暖白与浅木色', light: '柔和窗光', bg: '卧室', density: '中' },
    pages: Array.from({ length: 20 }, (_, k) => page(k + 1)),
    avoid: '不复制原文案（逐字）、Logo、品牌符号',
  };
}

const full = JSON.stringify(plan());
let json = full;
while (Buffer.byteLength(json) < 60 * 1024)
  json = json.replace('"pages":[', '"pages":[' + JSON.stringify(plan().pages[0]) + ',');
const text =
  '<think>先逐页拆解 {"pages": []}</think>\n```json\n' + json.slice(0, json.lastIndexOf(',"text_slots"'));
if (!extractJsonObject(text)?.pages) throw new Error('cut answer not read');
const a = time(() => extractJsonObject(text));
const b = time(() => parseAnalysisJson(text));
console.log(
  `extractJsonObject, cut detail plan (${Math.round(Buffer.byteLength(text) / 1024)} KB): ${a.toFixed(2)} ms; parseAnalysisJson ${b.toFixed(2)} ms; ratio ${(a / b).toFixed(2)}`,
);
