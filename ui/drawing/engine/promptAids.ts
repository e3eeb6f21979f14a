// The drawing engine's automatic polish as plain functions: the style and scene vocabulary, the scene text
// drawn from a random source (seedable, so a test can fix it), the prompt with its additions, and the
// automatic negative list.

export const STYLE_KEYWORDS: Readonly<Record<string, string>> = Object.freeze({
  写实: 'photorealistic, ultra detailed, professional photography, high resolution',
  插画: 'illustration, digital art, vibrant colors, detailed, artwork',
  动漫: 'anime style, cel shading, vibrant, manga illustration',
  国潮: 'Chinese traditional style, Chinese elements, festive, oriental aesthetics',
  ins风: 'minimalist, lifestyle photography, soft lighting, aesthetic, clean composition',
  默认: '',
});

export const SCENE_KEYWORDS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  产品: ['产品摄影', '商业摄影', '高清单反', '专业布光', '精致细节', '白底', '8K高清', '杂志封面'],
  人像: ['人像摄影', '单反拍摄', '浅景深', '柔光箱', '黄金时段', '质感皮肤', '专业模特'],
  风景: ['风景摄影', '单反相机', '广角镜头', '黄金时段', '自然光线', '8K超清', '细节丰富'],
  建筑: ['建筑摄影', '广角镜头', '透视矫正', '建筑结构', '现代设计', '极简主义'],
  美食: ['美食摄影', '俯拍角度', '自然光', '暖色调', '食欲感', '精致摆盘'],
  默认: ['高清摄影', '专业布光', '细节丰富', '质感强烈', '8K'],
});

export const LIGHTING_KEYWORDS: readonly string[] = [
  '柔和自然光',
  '暖色调',
  '冷色调',
  '逆光',
  '侧光',
  '顶光',
  '散射光',
  '硬光',
  '软光',
  '戏剧性光线',
  '电影感光线',
];

export const QUALITY_KEYWORDS: readonly string[] = [
  '8K高清',
  '细节丰富',
  '超写实',
  '精致细节',
  '质感强烈',
  '纹理清晰',
  '锐利',
  '专业级',
];

export const NEGATIVE_WORDS: readonly string[] = [
  '模糊',
  '低质量',
  '变形',
  '残缺',
  '错位',
  '水印',
  '文字',
  'logo',
  '签名',
  '噪点',
  '颗粒感',
  '过曝',
  '欠曝',
  '畸形',
  '多余的手指',
  '面部扭曲',
  '比例失调',
  '色差',
  '杂乱的背景',
];

/** Per-model negative texts; they follow the shared words and so fall beyond the first 15. */
export const MODEL_NEGATIVES: Readonly<Record<string, string>> = Object.freeze({
  'nano-banana-2': '过度锐化, 塑料感',
  'nano-banana-2-pro': '过度锐化, 塑料感',
  'gpt-image-2': '卡通化, 失真',
  flux: '过饱和, 伪影',
  default: '低分辨率',
});

export const STYLE_OPTIONS: readonly string[] = ['写实', '插画', '动漫', '国潮', 'ins风', '默认'];
export const SCENE_OPTIONS: readonly string[] = ['产品', '人像', '风景', '建筑', '美食', '默认'];
export const NEGATIVE_LIMIT = 15;

export type RandomSource = () => number;

/** A seeded source of numbers in [0, 1) (mulberry32). */
export function seededRandom(seed: number): RandomSource {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pick = <T>(list: readonly T[], random: RandomSource): T =>
  list[Math.min(list.length - 1, Math.floor(random() * list.length))];

/** Two distinct keywords of the scene, one lighting and one quality keyword, joined by "，". */
export function drawSceneText(scene: string, random: RandomSource = Math.random): string {
  const words = [...(SCENE_KEYWORDS[scene] ?? SCENE_KEYWORDS['默认'])];
  const first = words.splice(Math.min(words.length - 1, Math.floor(random() * words.length)), 1)[0];
  const second = pick(words, random);
  return [first, second, pick(LIGHTING_KEYWORDS, random), pick(QUALITY_KEYWORDS, random)].join('，');
}

/** The additions: the style's keywords (none for 默认) and the scene text, joined by "，". */
export function polishAdditions(style: string, sceneText: string): string {
  return [STYLE_KEYWORDS[style] ?? '', sceneText].filter((s) => s !== '').join('，');
}

/** The prompt made of a base and the additions. */
export function polishedPrompt(base: string, additions: string): string {
  return base !== '' && additions !== '' ? base + '，' + additions : base;
}

/**
 * The base after an edit while the polish is on: the edited prompt with the additions taken out, so text
 * typed after them does not carry a second copy of them into the prompt.
 */
export function baseAfterEdit(edited: string, additions: string): string {
  if (additions === '') return edited;
  const tail = '，' + additions;
  const at = edited.indexOf(tail);
  if (at >= 0) return edited.slice(0, at) + edited.slice(at + tail.length);
  if (edited.startsWith(additions)) return edited.slice(additions.length);
  return edited;
}

/** Whether an edit needs the additions put back: the prompt no longer ends with them. */
export const needsRebuild = (prompt: string, additions: string) =>
  additions !== '' && !prompt.endsWith(additions);

/** The automatic negative list: the negative words (then the model's text) without repeats, the first 15. */
export function autoNegativePrompt(modelKey?: string): string {
  const modelText = MODEL_NEGATIVES[modelKey ?? ''] ?? MODEL_NEGATIVES.default;
  const words = [...NEGATIVE_WORDS, ...modelText.split(/[,，]\s*/)].filter((w) => w !== '');
  return [...new Set(words)].slice(0, NEGATIVE_LIMIT).join('，');
}
