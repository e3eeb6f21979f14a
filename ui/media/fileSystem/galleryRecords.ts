// The display records of the gallery panel (pictures, videos, audio, folders, image-set and video-set
// cards), the categories of each tab, and which file names are media.
import type { GalleryTab } from './displayUrl';

export const MATERIAL_CATEGORIES: readonly string[] = ['模特', '白底图', '背景素材', '主体素材'];
export const WORK_CATEGORIES: readonly string[] = [
  '服装',
  '家居',
  '家电',
  '3C',
  '母婴',
  '其它',
  '详情页套图',
  '节日图',
  '海报图',
  '应用场景图',
  '主图',
];
export const ALL_CATEGORIES = '全部';
export const VIDEO_SETS_CATEGORY = '__video_sets__';
export const MASS_GALLERY_DIR = 'mass-banchengpin';
export const FINAL_VIDEO_DEFAULT_DIR = 'tusheng-shipin';
export const VIDEO_SET_SCHEMA = 'ambermoor.video_set.v1';
export const SET_GALLERY_DIRS: readonly string[] = [
  'xiangqingye-chaoneng',
  'xiangqingye-linggan',
  'xiangqingye-fuke',
  'xiangqingye-tihuan',
  'zhutu-haibao',
];

const IMAGE_EXT = ['.png', '.jpg', '.jpeg', '.webp', '.gif', '.bmp'];
const VIDEO_EXT = ['.mp4', '.webm', '.mov', '.m4v', '.mkv', '.avi'];
const AUDIO_EXT = ['.mp3', '.wav', '.aac', '.ogg', '.m4a', '.flac', '.opus'];
const endsWithAny = (name: string, exts: string[]) => {
  const lower = name.toLowerCase();
  return exts.some((e) => lower.endsWith(e));
};
export const isImageName = (name: string) => endsWithAny(name, IMAGE_EXT);
export const isVideoName = (name: string) => endsWithAny(name, VIDEO_EXT);
export const isAudioName = (name: string) => endsWithAny(name, AUDIO_EXT);
export const isMediaName = (name: string) => isImageName(name) || isVideoName(name) || isAudioName(name);
/** Markdown reports (of the image analysis, for example) are listed as document cards. */
export const isMarkdownName = (name: string) => endsWithAny(name, ['.md', '.markdown']);
/** Plain-text results (the detail text page's) are listed as document cards as well. */
export const isPlainTextName = (name: string) => endsWithAny(name, ['.txt']);
export const isTextDocumentName = (name: string) => isMarkdownName(name) || isPlainTextName(name);

export type MediaType = 'image' | 'video' | 'audio';
export const mediaTypeOf = (name: string): MediaType =>
  isVideoName(name) ? 'video' : isAudioName(name) ? 'audio' : 'image';

export interface SetMember {
  url: string;
  name: string;
  path: string;
  positionId: string;
  positionLabel: string;
  status: string;
  mediaType?: MediaType;
  error?: string;
  category: string;
  subPath?: string;
  originalFilePath?: string;
  exists: boolean;
  getUrl?: () => Promise<string>;
}

export interface GalleryItem {
  id: string;
  name: string;
  path: string;
  url: string;
  mediaType?: MediaType;
  category: string;
  subPath?: string;
  tab: GalleryTab;
  originalFilePath?: string;
  getUrl?: () => Promise<string>;
  isDir?: boolean;
  setGroupId?: string;
  setKind?: 'detail_set' | 'video_set';
  setImages?: SetMember[];
  getSetImages?: () => Promise<SetMember[]>;
  setCount?: number;
  videoSetManifestFileName?: string;
  videoSetManifestCategory?: string;
  /** The record's local path for the metadata dialog (set by pages that show their own results). */
  localPath?: string;
}

export interface ListImagesQuery {
  rootPath: string;
  tab: GalleryTab;
  selectedCategory: string;
  extraPaths?: string[];
  subPaths?: Record<string, string>;
}
