// Tolerant readers of model answers on long damaged answers, timed beside JSON.parse of the same content in
// the same run. Bundled by json_bench.sh (it imports the interface's TypeScript sources).
// Usage: node json_bench.mjs [runs]
import {
  balanceBrackets,
  parseAnalysisJson,
  parseTolerantJson,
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

// A merged storyboard answer (pretty-printed, as models write it), about 60 KB in UTF-8, cut inside the
// motion prompt of its last shot: the reader has to find the readable part from the "{" positions.
function storyboardAnswer() {
  const shot = (n) => ({
    shot_id: `A1_S${n}`,
    shot_index: n,
    shot_title: `第${n}镜`,
    shot_type: 'proof',
    timeline_roles: ['experience', 'proof'],
    duration: '8',
    director_modes: [
      {
        mode: 'interaction_operation',
        priority: 1,
        evidence_from_images: ['顶部按键'],
        proof_goal: '证明单手开盖',
      },
    ],
    proof_strategy: {
      primary_mode: 'interaction_operation',
      supporting_modes: [],
      purchase_question: '能否单手打开',
      visible_proof: '杯盖弹开',
    },
    frame_contract: {
      start_state: '杯盖闭合',
      beats: [
        {
          start_second: 0,
          end_second: 3,
          from_state: '杯盖闭合',
          trigger_action: '抬起',
          to_state: '抬至胸前',
        },
        {
          start_second: 3,
          end_second: 8,
          from_state: '抬至胸前',
          trigger_action: '按键',
          to_state: '杯盖打开',
        },
      ],
      end_state: '杯盖打开',
    },
    static_prompt:
      '明亮办公室工位，青年女性身穿米色西装外套、低马尾发型，坐姿右手握持雾白保温杯，杯盖处于操作前的闭合状态，窗边自然光照亮杯身LOGO。',
    motion_prompt:
      '0~3s 女性模特握持杯身抬至胸前，镜头缓推｜3~8s 拇指按下顶部按键，杯盖弹开，热气升起，她满意地点头',
    tts_text: '开会间隙，单手一按就能喝上热水。',
    camera_strategy: '中景缓推至特写，末尾以热气动作匹配下一镜',
    timeline: { start: String((n - 1) * 8), end: String(n * 8), duration: '8', transition: '动作匹配' },
    model_routing: { shot_class: 'B_human_interaction', reason: '人物手部操作' },
  });
  const shots = Array.from({ length: 25 }, (_, i) => shot(i + 1));
  return {
    productFacts: {
      productName: '轻享系列保温杯',
      category: '保温杯',
      modelPersona: { presence: '有', gender: '女' },
    },
    campaignDirections: [{ direction_id: 'product_demo', campaignRole: '功能证明' }],
    directions: [
      {
        direction_id: 'product_demo',
        direction_label: '产品演示',
        storyboard_sets: [{ set_id: 'A', shots }],
      },
    ],
    global_audio_plan: { ttsFullScript: '开会间隙，单手一按就能喝上热水。', backgroundMusic: '轻快钢琴' },
  };
}

const intact = JSON.stringify(storyboardAnswer(), null, 2);
const lastMotion = intact.lastIndexOf('"motion_prompt"');
const cutStoryboard = intact.slice(0, lastMotion + 40);
const read = parseTolerantJson(cutStoryboard);
if (read.directions?.[0]?.storyboard_sets?.[0]?.shots?.length !== 25)
  throw new Error('storyboard not recovered');
report(
  'parseTolerantJson, storyboard cut inside its last shot',
  Buffer.byteLength(cutStoryboard),
  () => parseTolerantJson(cutStoryboard),
  () => JSON.parse(intact),
);
