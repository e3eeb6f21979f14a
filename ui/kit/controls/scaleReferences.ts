// Scale references against implausibly sized products: six real-world references with their sizes in
// centimetres and three strictness levels, each an English prompt fragment (and a negative fragment).

export interface ScaleReference {
  key: string;
  label: string;
  hint: string;
  promptFragment: string;
}

export interface ScaleStrictnessLevel {
  key: string;
  label: string;
  hint: string;
  promptFragment: string;
  negativeFragment: string;
}

export const SCALE_REFERENCES: readonly ScaleReference[] = Object.freeze([
  {
    key: 'human_hand',
    label: '手部参照',
    hint: '商品被手握 / 手持 / 手拿时，手与商品的真实比例',
    promptFragment:
      'product shown held by a realistic adult hand at standard proportion (palm width ~9cm, finger length ~7-8cm); ' +
      'the product MUST be sized consistently with the hand: a lipstick fits between thumb and index finger, ' +
      'a smartphone (~15cm) spans the full palm, a water bottle (~7cm diameter) is gripped by the full hand, ' +
      'a mug handle loops over 1-2 fingers; no toy-like miniaturization and no giant-object exaggeration relative to the hand',
  },
  {
    key: 'human_body',
    label: '人体参照',
    hint: '商品旁边 / 手上 / 背上有真实人体出现时的尺度',
    promptFragment:
      'product shown next to, held, worn or carried by a realistic adult figure (height ~170cm, head ~23cm long, ' +
      'torso ~60cm, hand span ~18cm); the product MUST be sized consistently with the body: a carry-on suitcase ' +
      '(~55cm tall) reaches knee height, a backpack (~45cm tall) sits at the lower back, a floor lamp (~150cm) ' +
      'stands at chest height, a coat (~100cm long) reaches mid-thigh; the product is NEVER miniaturized into a toy ' +
      'or exaggerated into a giant relative to the body',
  },
  {
    key: 'human_face',
    label: '面部 / 化妆场景',
    hint: '化妆品 / 护肤品 / 眼镜 / 帽子等面部相关商品',
    promptFragment:
      'product shown with a realistic adult face (head height ~23cm, eye distance ~6cm, mouth width ~5cm, ' +
      'nose length ~5cm); face and product MUST be at mutually consistent real-world size: a lipstick ' +
      '(~9cm long, ~1.5cm diameter), a mascara (~15cm long) held near the eye, a foundation bottle (~10cm tall) ' +
      'covering only a small part of the face when held beside it; do not stylize the face as cartoon-like or ' +
      'miniature to make the product look bigger',
  },
  {
    key: 'everyday_objects',
    label: '日常物件组合',
    hint: '商品与杯子 / 手机 / 笔电 / 书等常见物件同框',
    promptFragment:
      'product shown with everyday objects at their standard sizes (ceramic mug ~9cm tall, drinking glass ~10cm, ' +
      'smartphone ~15cm long, credit card 8.5×5.4cm, ballpoint pen ~14cm, hardcover book ~21cm, laptop open ~30cm, ' +
      'wine bottle ~30cm, dining fork ~18cm); the product MUST be sized consistently with them: a "compact" product ' +
      'cannot be larger than a mug, a "small" accessory cannot be the size of a laptop, a "large" appliance cannot ' +
      'fit on a dining plate',
  },
  {
    key: 'furniture',
    label: '家具尺度',
    hint: '商品摆放在桌面 / 椅子 / 沙发 / 床上',
    promptFragment:
      'product shown on or next to furniture at standard sizes (dining table ~75cm tall, office desk ~72cm, ' +
      'coffee table ~45cm, bed mattress ~50cm thick, sofa seat ~45cm from the floor, dining chair seat ~45cm, ' +
      "kitchen counter ~90cm); the product's footprint, height and visual proportion MUST respect them: a table lamp " +
      '(~40-60cm) fits on a side table without dwarfing it, a cushion (~45cm) is roughly the size of a sofa seat, ' +
      'a coffee maker (~35cm) sits comfortably on a kitchen counter',
  },
  {
    key: 'architectural',
    label: '建筑 / 空间尺度',
    hint: '商品在房间 / 门口 / 墙面 / 地板上出现',
    promptFragment:
      'product shown in a room with architectural references at standard sizes (interior door ~210cm tall × ~80cm wide, ' +
      'ceiling ~270cm, floor tile ~30cm, wall outlet ~30cm from the floor, light switch ~120cm, doorknob ~90cm, ' +
      'stair rise ~17cm); the product MUST be sized consistently with them: a "mini fridge" cannot be as tall as a door, ' +
      'a "small appliance" cannot be larger than a floor tile, an "air purifier" must stand on the floor without ' +
      'reaching the ceiling',
  },
]);

export const SCALE_STRICTNESS_LEVELS: readonly ScaleStrictnessLevel[] = Object.freeze([
  {
    key: 'strict',
    label: '真实（推荐）',
    hint: 'STRICT 真实尺度——商品与参照物必须 1:1 物理一致，禁止任何夸张',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: STRICT] the product MUST be rendered at true-to-life size relative to all humans, ' +
      'hands and everyday objects; no toy-like miniaturization, no giant-object exaggeration, no compositional ' +
      'scaling tricks; every relative size matches real-world physics',
    negativeFragment:
      'physically impossible scale, oversized product dwarfing people, miniaturized product held by oversized hand, ' +
      'toy-like proportions relative to humans, distorted body-product size relationship, unrealistic relative size ' +
      'between product and humans or furniture or everyday objects',
  },
  {
    key: 'moderate',
    label: '适度（±20% 构图调整）',
    hint: 'MODERATE 适度——优先真实，但允许 ±20% 构图微调',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: MODERATE] realism is preferred; mild compositional scaling (±20%) is acceptable ' +
      'for layout balance, and small artistic adjustments for visual hierarchy are allowed',
    negativeFragment:
      'extreme scale distortion, dramatically oversized product dwarfing adult humans, miniaturized product held by ' +
      'giant hand, toy-like body-product proportions',
  },
  {
    key: 'artistic',
    label: '艺术（允许夸张）',
    hint: 'ARTISTIC 艺术——允许"巨物感 / 概念性"夸张，常用于艺术大片',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: ARTISTIC LICENSE] exaggerated scale, monumental presence or conceptual emphasis ' +
      'are permitted; the product may be enlarged or miniaturized for storytelling, hero presence or a surreal effect',
    negativeFragment: '',
  },
]);

export const DEFAULT_SCALE_STRICTNESS = 'strict';

export function getScaleReference(key: string | null | undefined): ScaleReference | undefined {
  return SCALE_REFERENCES.find((r) => r.key === key);
}

export function getScaleStrictness(key: string | null | undefined): ScaleStrictnessLevel | undefined {
  return SCALE_STRICTNESS_LEVELS.find((l) => l.key === key);
}
