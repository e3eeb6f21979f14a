// The production features with a gallery folder: route, label (also the folder's name on disk), gallery
// folder id and feature-switch key. Everything about gallery folders is derived from this one table.

export interface FeatureEntry {
  route: string;
  label: string;
  galleryDir: string;
  entryKey: string;
}

/** First segment of a category path and the folder it names in a shop. */
export const PROJECT_FOLDER_NAMES: Readonly<Record<string, string>> = {
  gallery: '功能图',
  materials: '素材库',
  works: '作品库',
  drafts: '草稿',
  userData: '用户数据',
  videos: '视频',
};

export const FEATURE_REGISTRY: readonly FeatureEntry[] = [
  {
    route: '/all-power-drawing',
    label: '全能绘图',
    galleryDir: 'quanneng-huitu',
    entryKey: 'all_power_drawing',
  },
  { route: '/drawing-engine', label: '绘图引擎', galleryDir: 'huitu-yingqing', entryKey: 'drawing_engine' },
  {
    route: '/ecommerce/model-tryon',
    label: '模特与展示',
    galleryDir: 'zhineng-huanzhuang',
    entryKey: 'model_tryon',
  },
  {
    route: '/ecommerce/main-image',
    label: '超能主图',
    galleryDir: 'zhutu-shengcheng',
    entryKey: 'main_image',
  },
  { route: '/ecommerce/main-poster', label: '主图海报', galleryDir: 'zhutu-haibao', entryKey: 'main_poster' },
  {
    route: '/ecommerce/change-bg',
    label: '智能融图',
    galleryDir: 'rongru-beijing',
    entryKey: 'product_fusion',
  },
  {
    route: '/ecommerce/model-library',
    label: '模特系统',
    galleryDir: 'shengcheng-mote',
    entryKey: 'model_library',
  },
  {
    route: '/ecommerce/detail-page',
    label: '超能详情',
    galleryDir: 'xiangqingye-chaoneng',
    entryKey: 'detail_page',
  },
  {
    route: '/ecommerce/detail-inspiration',
    label: '详情页-灵感',
    galleryDir: 'xiangqingye-linggan',
    entryKey: 'detail_inspiration',
  },
  {
    route: '/ecommerce/detail-replica',
    label: '详情页-复刻',
    galleryDir: 'xiangqingye-fuke',
    entryKey: 'detail_replica',
  },
  {
    route: '/ecommerce/detail-replace',
    label: '详情页-替换',
    galleryDir: 'xiangqingye-tihuan',
    entryKey: 'detail_replace',
  },
  {
    route: '/ecommerce/feature-image',
    label: '买家秀',
    galleryDir: 'maijiaxiu-shengcheng',
    entryKey: 'feature_image',
  },
  { route: '/ecommerce/expand', label: '智能拓图', galleryDir: 'zhineng-tuotu', entryKey: 'expand' },
  { route: '/ecommerce/inpaint', label: '局部修复', galleryDir: 'jubu-xiufu', entryKey: 'inpaint' },
  {
    route: '/ecommerce/white-background',
    label: '白底图生成',
    galleryDir: 'baidi-tu',
    entryKey: 'white_background',
  },
  {
    route: '/media/image-to-video',
    label: '商品视频',
    galleryDir: 'tusheng-shipin',
    entryKey: 'image_to_video',
  },
  { route: '/media/mass', label: 'MASS-半成品', galleryDir: 'mass-banchengpin', entryKey: 'mass' },
];

export const ROUTE_TO_GALLERY_MAP: Readonly<Record<string, string>> = Object.fromEntries(
  FEATURE_REGISTRY.map((f) => [f.route, f.galleryDir]),
);

export const ROUTE_TO_LABEL_MAP: Readonly<Record<string, string>> = Object.fromEntries(
  FEATURE_REGISTRY.map((f) => [f.route, f.label]),
);

export const GALLERY_DIRS: readonly string[] = [...new Set(FEATURE_REGISTRY.map((f) => f.galleryDir))];

export const GALLERY_DIR_LABELS: Readonly<Record<string, string>> = Object.fromEntries(
  FEATURE_REGISTRY.map((f) => [f.galleryDir, f.label]),
);

/**
 * The gallery folders of the simple tools that have no registry row, with the tool's name. On disk they keep
 * their ids (the host's mapper does not name them), but the library lists them beside the registry's folders
 * and shows them under these names, so a seller can find every saved result from the library.
 */
export const TOOL_GALLERY_FOLDERS: readonly { galleryDir: string; label: string }[] = [
  { galleryDir: 'tupian-caijian', label: '画面裁剪' },
  { galleryDir: 'secai-tiaozheng', label: '智能调色' },
  { galleryDir: 'duibitu-shengcheng', label: '对比图' },
  { galleryDir: 'image-analysis', label: '图片分析' },
  { galleryDir: 'xiangqing-wenan', label: '详情页文字' },
  // The post-process page's folders.
  { galleryDir: 'beijing-yichu', label: '背景移除' },
  { galleryDir: 'tupian-gaoqinghua', label: '图片高清化' },
];

/** Every gallery folder the library lists: the registry's, then the tools'. */
export const LISTED_GALLERY_DIRS: readonly string[] = [
  ...GALLERY_DIRS,
  ...TOOL_GALLERY_FOLDERS.map((f) => f.galleryDir).filter((d) => !GALLERY_DIRS.includes(d)),
];

/** The name a gallery folder id is shown under: its feature's or tool's name, else the id itself. */
export function galleryFolderLabel(id: string): string {
  return own(GALLERY_DIR_LABELS, id) ?? TOOL_GALLERY_FOLDERS.find((f) => f.galleryDir === id)?.label ?? id;
}

const DEFAULT_GALLERY_DIR = 'quanneng-huitu';
const own = (table: Readonly<Record<string, string>>, key: string): string | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** Category path with "\" as "/" and without separators at either end. */
export function normalizeCategory(path: string | null | undefined): string {
  return String(path ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
}

/**
 * The folder-name form of a category path ("gallery/zhutu-haibao/x" -> "功能图/主图海报/x"). The second segment
 * is mapped whenever the first one names the gallery folder, in either form, exactly as the host maps it.
 */
export function toPhysicalPath(path: string | null | undefined): string {
  const normalized = normalizeCategory(path);
  if (normalized === '') return normalized;
  const segments = normalized.split('/');
  segments[0] = own(PROJECT_FOLDER_NAMES, segments[0]) ?? segments[0];
  if (segments[0] === PROJECT_FOLDER_NAMES.gallery && segments.length > 1) {
    segments[1] = own(GALLERY_DIR_LABELS, segments[1]) ?? segments[1];
  }
  return segments.join('/');
}

export function getGalleryDirByRoute(route: string | null | undefined): string {
  return (route && own(ROUTE_TO_GALLERY_MAP, route)) || DEFAULT_GALLERY_DIR;
}

export function getFeatureLabelByRoute(route: string | null | undefined, fallback = '其他'): string {
  return (route && own(ROUTE_TO_LABEL_MAP, route)) || fallback;
}

export function getFeatureLabelByGalleryPath(path: string | null | undefined, fallback = '其他'): string {
  if (!path) return fallback;
  const id = path.replace(/^gallery\//, '').split('/')[0];
  return own(GALLERY_DIR_LABELS, id) ?? fallback;
}
