// The photographic choices of a main image (composition, camera angle, focal length, lighting, scene,
// emotion), derived from a product analysis through ordered keyword maps. Readers of a stored key treat
// a key without a row as no fragment and no label.

import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';

export interface DirectorSettings {
  composition: string;
  cameraAngle: string;
  focalLength: string;
  lighting: string;
  scene: string;
  emotion: string;
}

export interface DirectorRow {
  key: string;
  label: string;
  fragment: string;
}

function rows(list: [string, string, string][]): readonly DirectorRow[] {
  return Object.freeze(list.map(([key, label, fragment]) => Object.freeze({ key, label, fragment })));
}

export const DIRECTOR_COMPOSITIONS = rows([
  [
    'center_hero',
    '中心英雄',
    'center hero composition, product perfectly centered, symmetric balanced framing, strong focal anchor',
  ],
  [
    'triangle',
    '三角',
    'triangular composition, stable visual pyramid arrangement, layered depth, balanced foreground anchor',
  ],
  [
    'diagonal',
    '对角线',
    'diagonal composition, dynamic leading lines, energetic asymmetry, motion-suggesting angle',
  ],
  [
    'macro_closeup',
    '超近景',
    'extreme close-up macro composition, material and texture detail emphasis, shallow depth of field, intimate scale',
  ],
  [
    'fore_back',
    '前后景',
    'layered foreground and background composition, depth separation, environmental context behind product, three-dimensional staging',
  ],
  [
    'negative_space',
    '留白',
    'generous negative space composition, minimalist breathing room, off-center product placement, gallery-style restraint',
  ],
  [
    'giant_object',
    '巨物',
    'giant object exaggerated scale composition, hyperbolic monumental product presence, low angle epic feel',
  ],
]);

export const DIRECTOR_CAMERA_ANGLES = rows([
  ['eye_level', '平视', 'eye-level camera angle, neutral honest perspective, product at viewer height'],
  [
    'slight_low',
    '微仰',
    'slight low camera angle, subtly heroic perspective, mild upward tilt enhancing presence',
  ],
  [
    'hero_low',
    '仰视英雄',
    'strong low hero angle, dramatic upward perspective, monumental towering product feel',
  ],
  [
    'slight_high',
    '微俯',
    'slight high camera angle, gentle top-down tilt, contextual overview of the product',
  ],
  [
    'top_down',
    '俯视',
    'full top-down flat-lay angle, knolling style overhead shot, graphic geometric arrangement',
  ],
]);

export const DIRECTOR_FOCAL_LENGTHS = rows([
  ['std_50', '50mm 标准', '50mm standard prime lens, natural human-eye perspective, undistorted proportions'],
  ['wide_35', '35mm 广角', '35mm wide angle lens, broader scene context, slight environmental spaciousness'],
  [
    'commercial_85',
    '85mm 商业',
    '85mm portrait lens, classic commercial product photography compression, flattering background blur',
  ],
  [
    'macro_100',
    '100mm 微距',
    '100mm macro lens, extreme detail rendering, ultra-shallow depth of field, texture-revealing close focus',
  ],
]);

export const DIRECTOR_LIGHTINGS = rows([
  [
    'soft_studio',
    '柔和工作室光',
    'soft studio lighting, large diffused softbox, even gentle shadows, smooth gradient highlights',
  ],
  [
    'dramatic_rim',
    '戏剧轮廓光',
    'dramatic rim lighting, strong edge highlight separation, dark moody background, cinematic chiaroscuro',
  ],
  [
    'volumetric_fog',
    '体积光雾',
    'volumetric god rays through atmospheric fog, dusty light beams, hazy depth, atmospheric cinematic mood',
  ],
  [
    'hard_high_contrast',
    '硬光高反差',
    'hard direct lighting, sharp defined shadows, high contrast, editorial fashion photography light',
  ],
  [
    'natural_diffuse',
    '自然漫射',
    'natural diffused daylight, overcast window light, soft realistic shadows, organic ambient feel',
  ],
]);

export const DIRECTOR_SCENES = rows([
  ['pure_white', '纯白背景', 'pure white seamless background, infinity cyc, no environmental elements'],
  ['gradient', '渐变背景', 'smooth color gradient background, subtle vignette, simple modern studio look'],
  [
    'minimal_studio',
    '极简工作室',
    'minimalist studio set with neutral props, soft platform stage, refined geometric backdrop',
  ],
  [
    'real_usage',
    '真实使用场景',
    'real-world usage environment, contextual lifestyle setting, believable in-the-moment scene',
  ],
  [
    'surreal_scene',
    '超现实场景',
    'surreal conceptual scene, impossible dreamlike environment, fashion editorial set design',
  ],
  [
    'dark_texture',
    '暗色质感',
    'dark moody backdrop, rich textured material surface, premium black or charcoal environment',
  ],
]);

export const DIRECTOR_EMOTIONS = rows([
  ['premium', '高级', 'premium high-end mood, refined sophisticated aesthetic, calm confident tone'],
  ['powerful', '强力', 'powerful confident mood, bold assertive energy, strong masculine impact'],
  ['warm', '温暖', 'warm intimate mood, cozy welcoming feeling, soft golden emotional tone'],
  ['playful', '趣味', 'playful joyful mood, lively colorful energy, fun lighthearted vibe'],
  ['cool', '冷酷', 'cool detached mood, calm restrained tone, minimal modern coolness'],
  ['luxury', '奢华', 'luxurious opulent mood, golden refined glamour, couture-level richness'],
]);

/** The row of a key, or undefined for a key the table lacks (such as a composition key as camera angle). */
export function directorRow(
  table: readonly DirectorRow[],
  key: string | null | undefined,
): DirectorRow | undefined {
  return table.find((r) => r.key === key);
}

export const PAGE_DEFAULT_DIRECTOR: Readonly<DirectorSettings> = Object.freeze({
  composition: 'center_hero',
  cameraAngle: 'eye_level',
  focalLength: 'std_50',
  lighting: 'soft_studio',
  scene: 'pure_white',
  emotion: 'premium',
});

/** An ordered keyword map: groups of keywords, each group giving one value. */
type KeywordMap = readonly [readonly string[], string][];

const m = (...groups: [string, string][]): KeywordMap =>
  groups.map(([keys, value]) => [keys.split(' '), value] as [string[], string]);

export const SCENE_BY_CATEGORY = m(
  ['食品 饮料 零食', 'pure_white'],
  ['家具 家居 沙发 灯饰', 'real_usage'],
  ['美妆 护肤 香水 彩妆', 'gradient'],
  ['数码 手机 耳机 电脑 智能 可穿戴', 'dark_texture'],
  ['服装 鞋 箱包', 'minimal_studio'],
  ['母婴 儿童 玩具', 'real_usage'],
  ['运动', 'gradient'],
  ['户外', 'real_usage'],
  ['健身', 'gradient'],
  ['珠宝 腕表 皮具', 'dark_texture'],
  ['家电 工具 小家电', 'minimal_studio'],
);

export const EMOTION_BY_CATEGORY = m(
  ['食品 饮料 零食 家具 家居 床上用品', 'warm'],
  ['美妆', 'luxury'],
  ['护肤', 'premium'],
  ['香水', 'luxury'],
  ['彩妆', 'playful'],
  ['数码 手机 耳机 电脑 智能 可穿戴', 'cool'],
  ['服装', 'premium'],
  ['鞋', 'powerful'],
  ['运动', 'powerful'],
  ['母婴', 'warm'],
  ['儿童', 'playful'],
  ['玩具', 'playful'],
  ['办公 商务 文具', 'premium'],
  ['珠宝 腕表 皮具', 'luxury'],
  ['家电', 'premium'],
);

export const LIGHTING_BY_MATERIAL = m(
  ['金属 合金 不锈钢 玻璃 镜', 'dramatic_rim'],
  ['皮革 皮 布料 布艺 毛绒 棉', 'soft_studio'],
  ['麻 木 竹 藤', 'natural_diffuse'],
  ['塑料 硅胶 橡胶 陶瓷', 'soft_studio'],
  ['石材 水泥', 'hard_high_contrast'],
);

export const COMPOSITION_BY_MATERIAL = m(
  ['金属', 'negative_space'],
  ['不锈钢', 'negative_space'],
  ['玻璃', 'center_hero'],
  ['皮革', 'center_hero'],
  ['布料', 'center_hero'],
  ['木', 'fore_back'],
  ['塑料', 'center_hero'],
  ['陶瓷', 'macro_closeup'],
  ['石材', 'macro_closeup'],
);

// 珠宝 gives the composition key macro_closeup, which has no camera row: the director line then carries
// no camera angle.
export const CAMERA_BY_CATEGORY = m(
  ['食品 饮料 零食', 'top_down'],
  ['珠宝', 'macro_closeup'],
  ['腕表', 'slight_high'],
  ['家具 家居 沙发', 'eye_level'],
  ['美妆 护肤', 'slight_high'],
  ['数码 手机 耳机', 'slight_low'],
  ['运动 健身', 'hero_low'],
  ['母婴 儿童 服装', 'eye_level'],
  ['鞋', 'slight_low'],
);

export const FOCAL_BY_CATEGORY = m(
  ['珠宝 腕表 美妆 护肤', 'macro_100'],
  ['香水 食品 饮料 零食 数码 耳机 手机 电脑', 'commercial_85'],
  ['家具 家居 沙发 灯饰', 'wide_35'],
  ['服装 鞋 箱包', 'std_50'],
  ['运动 户外', 'wide_35'],
  ['办公 文具 家电 工具', 'std_50'],
);

const SCENE_BY_SCENES = m(
  ['白底 纯色 纯白', 'pure_white'],
  ['室内 生活 使用 家居 户外 自然 室外', 'real_usage'],
  ['渐变 抽象', 'gradient'],
  ['暗 暗色 深色 黑', 'dark_texture'],
  ['超现实 创意', 'surreal_scene'],
  ['极简 工作室', 'minimal_studio'],
);

const EMOTION_BY_STYLES = m(
  ['冷酷 极简 科技', 'cool'],
  ['温馨 温暖 治愈', 'warm'],
  ['趣味 清新', 'playful'],
  ['奢华', 'luxury'],
  ['高级 优雅', 'premium'],
  ['强力 力量 动感', 'powerful'],
);

const CAMERA_BY_STYLES = m(['俯拍 俯视', 'top_down'], ['仰拍 仰视', 'hero_low'], ['平视', 'eye_level']);
const CAMERA_BY_SCENES = m(['俯拍 俯视', 'top_down'], ['仰拍', 'hero_low']);

/** The value of the map's first keyword contained in the lower-cased text, else undefined. Keys are
 *  tried one by one in map order, not by their position in the text. */
export function searchText(map: KeywordMap, text: string | null | undefined): string | undefined {
  const t = (text ?? '').toLowerCase();
  if (t === '') return undefined;
  for (const [keys, value] of map) for (const k of keys) if (t.includes(k)) return value;
  return undefined;
}

/** The value given by the first text of the list that yields one. */
export function searchList(map: KeywordMap, list: readonly unknown[] | null | undefined): string | undefined {
  for (const item of Array.isArray(list) ? list : []) {
    if (typeof item !== 'string') continue;
    const value = searchText(map, item);
    if (value !== undefined) return value;
  }
  return undefined;
}

const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');
const containsAny = (text: string, words: string[]) => words.some((w) => text.includes(w));

function deriveEmotion(styles: unknown[], category: string, price: string): string {
  let emotion = 'premium';
  if (price !== '') {
    if (containsAny(price, ['高', '奢', 'top', 'luxury'])) {
      emotion =
        searchList(m(['奢华', 'luxury'], ['高级 优雅', 'premium']), styles) ??
        searchText(m(['美妆 香水 珠宝 腕表', 'luxury']), category) ??
        'luxury';
    } else if (containsAny(price, ['低', '平价', 'budget', '低价'])) {
      emotion = searchList(m(['温馨 温暖', 'warm'], ['趣味 清新', 'playful']), styles) ?? 'warm';
    }
  }
  if (emotion === 'premium') {
    emotion = searchList(EMOTION_BY_STYLES, styles) ?? searchText(EMOTION_BY_CATEGORY, category) ?? 'premium';
  }
  return emotion;
}

function deriveLighting(material: string, surface: string, price: string): string {
  const byMaterial = searchText(LIGHTING_BY_MATERIAL, material);
  if (byMaterial) return byMaterial;
  if (surface !== '') {
    if (containsAny(surface, ['磨砂', '哑光', '雾面'])) return 'soft_studio';
    if (containsAny(surface, ['抛光', '亮面', '镜面', '高光'])) return 'dramatic_rim';
  }
  if (price !== '') return price.includes('高') ? 'dramatic_rim' : 'soft_studio';
  return 'soft_studio';
}

function deriveComposition(shape: string, material: string): string {
  let composition = 'center_hero';
  if (shape !== '') {
    const tests: [string[], string][] = [
      [['圆润', '圆形', '球'], 'center_hero'],
      [['流线', '曲线', '细长', '长条'], 'diagonal'],
      [['方正', '方形', '矩形', '几何'], 'negative_space'],
      [['不规则', '异形'], 'center_hero'],
    ];
    const hit = tests.find(([words]) => containsAny(shape, words));
    if (hit) composition = hit[1];
  }
  return searchText(COMPOSITION_BY_MATERIAL, material) ?? composition;
}

/** Full director settings from an analysis; an analysis with nothing usable gives each step's default. */
export function deriveDirectorSettings(
  analysis: Partial<ImageAnalysisResult> | null | undefined,
): DirectorSettings {
  const a = analysis ?? {};
  const category = str(a.category).toLowerCase();
  const material = str(a.material).toLowerCase();
  const surface = str(a.surfaceTechnique).toLowerCase();
  const shape = str(a.shapeLanguage).toLowerCase();
  const price = str(a.priceRange).toLowerCase();
  const styles = Array.isArray(a.suitableStyles) ? a.suitableStyles : [];
  const scenes = Array.isArray(a.suitableScenes) ? a.suitableScenes : [];

  const scene =
    searchList(SCENE_BY_SCENES, scenes) ?? searchText(SCENE_BY_CATEGORY, category) ?? 'minimal_studio';
  const emotion = deriveEmotion(styles, category, price);
  const lighting = deriveLighting(material, surface, price);
  const composition = deriveComposition(shape, material);
  const cameraAngle =
    searchText(CAMERA_BY_CATEGORY, category) ??
    searchList(CAMERA_BY_STYLES, styles) ??
    searchList(CAMERA_BY_SCENES, scenes) ??
    'eye_level';
  const focalLength =
    searchText(FOCAL_BY_CATEGORY, category) ??
    (composition === 'macro_closeup' || cameraAngle === 'macro_closeup' ? 'macro_100' : 'std_50');
  return { composition, cameraAngle, focalLength, lighting, scene, emotion };
}
