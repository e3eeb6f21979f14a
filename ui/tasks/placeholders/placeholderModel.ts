// The three pages without service work (文生图, 图生图, 服饰库): their option tables, the stored form of their
// images (never an in-memory "blob:" address) and the wardrobe's search.
import { sessionStore } from '@core/session/storage';

export const TEXT_PAGE_KEY = 'text-to-image';
export const IMAGE_PAGE_KEY = 'image-to-image';
export const TEXT_IMAGES_KEY = 'text-to-image:images';
export const IMAGE_IMAGES_KEY = 'image-to-image:images';
export const TEXT_FOLDER = 'wen-shengtu';
export const IMAGE_FOLDER = 'tuzhuan-tu';
export const WARDROBE_FOLDER = 'shengcheng-mote';
export const MAX_TEXT_REFERENCES = 10;
/** How long the pages pretend to work before they show their example result. */
export const PRETEND_MS = 3000;

export interface Choice {
  key: string;
  label: string;
  symbol?: string;
  tip?: string;
}

export const TEXT_STYLES: readonly Choice[] = [
  { key: 'realistic', label: '写实摄影', symbol: '📷' },
  { key: 'anime', label: '动漫风格', symbol: '🎨' },
  { key: 'oil', label: '油画质感', symbol: '🖼️' },
  { key: 'watercolor', label: '水彩画', symbol: '💧' },
  { key: 'sketch', label: '素描风格', symbol: '✏️' },
  { key: '3d', label: '3D渲染', symbol: '🎲' },
  { key: 'cyberpunk', label: '赛博朋克', symbol: '🤖' },
  { key: 'vintage', label: '复古胶片', symbol: '📽️' },
];

export const TEXT_SIZES: readonly Choice[] = [
  { key: '1:1', label: '1:1 (方形)' },
  { key: '3:4', label: '3:4 (竖版)' },
  { key: '4:3', label: '4:3 (横版)' },
  { key: '9:16', label: '9:16 (手机)' },
  { key: '16:9', label: '16:9 (宽屏)' },
];

export const REFERENCE_TYPES: readonly Choice[] = [
  { key: 'style', label: '风格' },
  { key: 'product', label: '产品' },
  { key: 'composition', label: '构图' },
];

export const ENHANCE_TYPES: readonly Choice[] = [
  { key: 'upscale', label: '画质增强', symbol: '📈', tip: '提升图片清晰度和质量' },
  { key: 'style_transfer', label: '风格迁移', symbol: '🎨', tip: '将图片转换为不同风格' },
  { key: 'inpaint', label: '局部重绘', symbol: '🖌️', tip: '修改图片特定区域' },
  { key: 'extend', label: '画面扩展', symbol: '🔍', tip: '向外扩展图片内容' },
];

export const PRESET_STYLES: readonly Choice[] = [
  { key: 'none', label: '无' },
  { key: 'vivid', label: ' vivid增强' },
  { key: 'natural', label: '自然' },
  { key: 'anime', label: '动漫' },
  { key: 'film', label: '胶片' },
  { key: 'portrait', label: '人像优化' },
];

export const labelOf = (table: readonly Choice[], key: string) =>
  table.find((c) => c.key === key)?.label ?? key;

export interface TextReference {
  id: string;
  url: string;
  name: string;
  type: string;
  weight: number;
}

export interface TextImages {
  referenceImages: TextReference[];
  resultImage: string | null;
}

export interface ImageReference {
  id: string;
  name: string;
  thumbnail: string;
  url: string;
  type: 'reference';
}

export interface ImageImages {
  originalImage: string | null;
  referenceImages: ImageReference[];
}

const isBlob = (u: unknown) => typeof u === 'string' && u.startsWith('blob:');
const text = (u: unknown) => (typeof u === 'string' ? u : '');

/** The stored text-to-image images: "blob:" references dropped, a "blob:" result stored empty. */
export function storedTextImages(v: TextImages): TextImages {
  return {
    referenceImages: v.referenceImages.filter((r) => !isBlob(r.url)),
    resultImage: v.resultImage && !isBlob(v.resultImage) ? v.resultImage : null,
  };
}

export function readTextImages(): TextImages {
  const v = sessionStore.getJson(TEXT_IMAGES_KEY) as Partial<TextImages> | undefined;
  const refs = Array.isArray(v?.referenceImages) ? v.referenceImages : [];
  const result = text(v?.resultImage);
  return {
    referenceImages: refs.filter((r): r is TextReference => !!r && text(r.url) !== '' && !isBlob(r.url)),
    resultImage: result && !isBlob(result) ? result : null,
  };
}

export function writeTextImages(v: TextImages): void {
  sessionStore.setJson(TEXT_IMAGES_KEY, storedTextImages(v));
}

/** The stored image-to-image images: a "blob:" source stored empty, "blob:" addresses in references blanked. */
export function storedImageImages(v: ImageImages): ImageImages {
  return {
    originalImage: v.originalImage && !isBlob(v.originalImage) ? v.originalImage : null,
    referenceImages: v.referenceImages
      .map((r) => ({
        ...r,
        url: isBlob(r.url) ? '' : text(r.url),
        thumbnail: isBlob(r.thumbnail) ? '' : text(r.thumbnail),
      }))
      .filter((r) => r.url !== '' || r.thumbnail !== ''),
  };
}

export function readImageImages(): ImageImages {
  const v = sessionStore.getJson(IMAGE_IMAGES_KEY) as Partial<ImageImages> | undefined;
  const refs = Array.isArray(v?.referenceImages) ? v.referenceImages.filter((r) => !!r && r.id) : [];
  return storedImageImages({
    originalImage: text(v?.originalImage) || null,
    referenceImages: refs as ImageReference[],
  });
}

export function writeImageImages(v: ImageImages): void {
  sessionStore.setJson(IMAGE_IMAGES_KEY, storedImageImages(v));
}

/** The text-to-image result: the first reference, else the example picture. */
export const textResultOf = (refs: readonly TextReference[], sample: string) => refs[0]?.url || sample;

/**
 * What the text-to-image page says once its wait ends: no picture is made here, so it names the picture
 * it shows instead of claiming a generated one.
 */
export const textResultNote = (refs: readonly TextReference[]) =>
  refs[0]?.url
    ? '此页面暂未接入生成服务：结果处显示的是第 1 张参考图，并非新生成的图片'
    : '此页面暂未接入生成服务：结果处显示的是示例图片，并非新生成的图片';

/** The image-to-image counterpart: the shown picture is the chosen reference or the source itself. */
export function imageResultNote(refs: readonly ImageReference[], selected: string | null): string {
  const ref = refs.find((r) => r.id === selected);
  return ref?.url || ref?.thumbnail
    ? '此页面暂未接入强化服务：结果处显示的是所选参考图，并非强化后的图片'
    : '此页面暂未接入强化服务：结果处显示的是原图，并非强化后的图片';
}

/** The image-to-image result: the selected reference's address (or thumbnail), else the source. */
export function imageResultOf(
  refs: readonly ImageReference[],
  selected: string | null,
  original: string,
): string {
  const ref = refs.find((r) => r.id === selected);
  return ref?.url || ref?.thumbnail || original;
}

export interface WardrobeItem {
  id: string;
  name: string;
  type: 'dress';
}

export const WARDROBE_ITEMS: readonly WardrobeItem[] = [
  { id: 'w1', name: '春季连衣裙-01', type: 'dress' },
  { id: 'w2', name: '夏季T恤-01', type: 'dress' },
  { id: 'w3', name: '秋季外套-01', type: 'dress' },
  { id: 'w4', name: '冬季羽绒服-01', type: 'dress' },
  { id: 'w5', name: '手提包-01', type: 'dress' },
  { id: 'w6', name: '背包-01', type: 'dress' },
  { id: 'w7', name: '口红-01', type: 'dress' },
  { id: 'w8', name: '眼影盘-01', type: 'dress' },
];

export const WARDROBE_CATEGORIES: readonly Choice[] = [
  { key: 'all', label: '全部' },
  { key: 'clothing', label: '服装' },
  { key: 'cosmetics', label: '化妆品' },
  { key: 'bags', label: '包包' },
  { key: 'accessories', label: '配饰' },
];

export const WARDROBE_COLOURS: ReadonlyArray<Choice & { colour: string }> = [
  { key: 'red', label: '红色', colour: '#ff4d4f' },
  { key: 'blue', label: '蓝色', colour: '#1677ff' },
  { key: 'green', label: '绿色', colour: '#52c41a' },
  { key: 'black', label: '黑色', colour: '#000000' },
  { key: 'white', label: '白色', colour: '#ffffff' },
  { key: 'pink', label: '粉色', colour: '#ffadd2' },
  { key: 'yellow', label: '黄色', colour: '#ffec3d' },
  { key: 'purple', label: '紫色', colour: '#722ed1' },
];

export const WARDROBE_SEASONS: readonly Choice[] = [
  { key: 'spring', label: '春' },
  { key: 'summer', label: '夏' },
  { key: 'autumn', label: '秋' },
  { key: 'winter', label: '冬' },
];

export const WARDROBE_STYLES: readonly Choice[] = [
  { key: 'casual', label: '休闲' },
  { key: 'formal', label: '正式' },
  { key: 'sporty', label: '运动' },
  { key: 'fashion', label: '时尚' },
  { key: 'vintage', label: '复古' },
  { key: 'minimalist', label: '简约' },
];

/** Only the search filters: an item passes when its name holds the text, compared without case. */
export function searchWardrobe(items: readonly WardrobeItem[], search: string): WardrobeItem[] {
  const needle = search.trim().toLowerCase();
  return needle === '' ? [...items] : items.filter((i) => i.name.toLowerCase().includes(needle));
}
