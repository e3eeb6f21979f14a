// Every name the interface writes into the shop folder, built here and nowhere else: the cleaning of name
// parts, free names after a collision, gallery saves, set titles, set pictures and set files, the tools'
// results, staged pictures, analysis logs and reports, inpainting results and the product video's files.
// The functions are pure (time and random text come in as arguments or from the clock); listing a folder
// and choosing among taken names is the caller's. Stored files depend on these names byte for byte: where
// two features build a similar name differently, both rules are kept, each under its own name.
import { formatDate } from '@core/app/dates';

const pad = (n: number, width: number) => String(n).padStart(width, '0');
/** `length` random characters of 0-9 and a-z: the tail that keeps names and ids made in the same millisecond apart. */
export const randomBase36 = (length: number) =>
  Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join('');

// ---------- cleaning of name parts ----------

const UNSAFE_RUNS = /[\\/:*?"<>|\r\n]+/g;

/** Path, wildcard, quote and line-break characters dropped, trimmed; the fallback when nothing is left. */
export function stripUnsafe(text: unknown, fallback: string): string {
  return (
    String(text ?? '')
      .replace(UNSAFE_RUNS, '')
      .trim() || fallback
  );
}

/** A name part of a gallery save: forbidden characters as "-", no white space, single hyphens, 40 at most. */
export function cleanNamePart(text: unknown, fallback = '未命名'): string {
  const cleaned = String(text ?? '')
    .replace(/[\\/:*?"<>|]/g, '-')
    .replace(/\s+/g, '')
    .replace(/-+/g, '-')
    .replace(/^-+|-+$/g, '');
  return (cleaned || fallback).slice(0, 40);
}

/** A set position's label as a name part: "第N页" dropped, cut at "｜", letters, digits and CJK only. */
export function cleanPageLabel(label: unknown, pageIndex?: number): string {
  let text = String(label ?? '').replace(/第\d+页\s*/g, '');
  const bar = text.search(/[｜|]/);
  if (bar >= 0) text = text.slice(0, bar);
  text = text.replace(/[^A-Za-z0-9\u4e00-\u9fff_-]/g, '');
  if (text === '' && pageIndex !== undefined && pageIndex !== null) text = 'page' + pageIndex;
  return text.slice(0, 20);
}

/** The group token of a set: ASCII letters, digits, "_" and "-" only, 16 at most. */
export const cleanGroupToken = (prefix: string) => prefix.replace(/[^A-Za-z0-9_-]/g, '').slice(0, 16);

/** A title part of a set: forbidden characters and white space removed, the default when empty, 60 at most. */
export function cleanTitlePart(text: unknown, fallback: string): string {
  const cleaned = String(text ?? '')
    .replace(UNSAFE_RUNS, '')
    .replace(/\s+/g, '')
    .trim();
  return (cleaned || fallback).slice(0, 60);
}

// ---------- free names ----------

/** Stem and extension (with its dot) of a name; a leading dot alone is part of the stem. */
export function splitFileName(name: string): { stem: string; ext: string } {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? { stem: name.slice(0, dot), ext: name.slice(dot) } : { stem: name, ext: '' };
}

/** The n-th other name of a taken one: stem + "-" + n in three digits or more + extension. */
export const numberedName = (stem: string, n: number, ext: string) => `${stem}-${pad(n, 3)}${ext}`;

/** The name after every numbered one was taken: stem + "-" + milliseconds + extension. */
export const stampedName = (stem: string, ext: string, now = Date.now()) => `${stem}-${now}${ext}`;

/** A gallery save's name made safe before the collision check ("img_" + milliseconds + ".png" when empty). */
export const safeGalleryName = (name: string, now = Date.now()) => stripUnsafe(name, `img_${now}.png`);

/** A shop file's name made safe before it is written ("file_" + milliseconds when empty). */
export const safeShopFileName = (name: unknown, now = Date.now()) => stripUnsafe(name, `file_${now}`);

// ---------- gallery saves ----------

/** Feature label, group token, page part and store name of a set picture (rule "store and group"). */
export function groupImageName(o: {
  label: string;
  storeName: string;
  uniqueGroupPrefix: string;
  pageIndex?: number;
  pageLabel?: string;
  ext: string;
}): string {
  let page = '';
  if (o.pageIndex !== undefined && o.pageIndex !== null) {
    page = '-p' + pad(o.pageIndex, 2);
    const pageLabel = cleanPageLabel(o.pageLabel, o.pageIndex);
    if (pageLabel) page += '-' + pageLabel;
  }
  return `${cleanNamePart(o.label)}-${cleanGroupToken(o.uniqueGroupPrefix)}${page}-${cleanNamePart(o.storeName)}${o.ext}`;
}

/** Rule "store name": cleaned feature label, the page counter (or milliseconds), cleaned store name. */
export const storeImageName = (label: string, counter: number | string, store: string, ext: string) =>
  `${label}-${typeof counter === 'number' ? pad(counter, 3) : counter}-${store}${ext}`;

/** A gallery save without names: "img_" + milliseconds + "_" + six base-36 characters. */
export const anonymousImageName = (ext: string, now = Date.now(), random = randomBase36(6)) =>
  `img_${now}_${random}${ext}`;

/** A picture put into the materials ("material_") or works ("work_") folders, named by milliseconds. */
export const materialFileName = (ext: string, now = Date.now()) => `material_${now}${ext}`;
export const workFileName = (ext: string, now = Date.now()) => `work_${now}${ext}`;

/** A file imported into the gallery: milliseconds + "_" + its own name. */
export const importedFileName = (name: string, now = Date.now()) => `${now}_${name}`;
/** A picture imported from an address: milliseconds + "_import." + its extension (no dot). */
export const addressImportFileName = (ext: string, now = Date.now()) => `${now}_import.${ext}`;

/** Picture i of a task's n pictures saved under one planned name: numbered from 1 when n > 1. */
export function multiResultName(name: string | undefined, i: number, n: number): string | undefined {
  if (!name || n <= 1) return name;
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot) : '.png';
  return `${stem}-${i + 1}${ext}`;
}

/** A resized copy beside its source: source stem + "_" + width + "x" + height + extension. */
export function resizedCopyName(name: string, width: number, height: number, ext: string): string {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return `${stem}_${Math.round(width)}x${Math.round(height)}${ext}`;
}

/** A result card's picture kept by its label and id: label + "-" + id + ".png". */
export const labelledResultName = (label: string, id: string | number) => `${label}-${id}.png`;

/** A placeholder page's result in works: the page's word + "_" + the result's stamp + ".png". */
export const placeholderResultName = (word: 'text-to-image' | 'image-to-image', stamp: number) =>
  `${word}_${stamp}.png`;

/** The main-image page's download of result i (from 0) of a task. */
export const mainImageDownloadName = (taskId: string | number | undefined, i: number) =>
  `main-image-${taskId}-${i}.png`;

/** A task result's n-th picture (1-based) in the results page and its export: "image_" + n + ".png". */
export const resultImageName = (n: number) => `image_${n}.png`;
/** An export's entry for a result that is a path, not a picture: its name + ".path.txt". */
export const pathNoteName = (name: string) => name + '.path.txt';

// ---------- sets ----------

export const SET_MANIFEST_PREFIX = '_set_';
export const VIDEO_SET_MANIFEST_PREFIX = '_video_set_';

export const setManifestFileName = (groupId: string) => `${SET_MANIFEST_PREFIX}${groupId}.json`;
export const videoSetManifestFileName = (groupId: string) => `${VIDEO_SET_MANIFEST_PREFIX}${groupId}.json`;
export const isSetManifestName = (name: string) =>
  name.startsWith(SET_MANIFEST_PREFIX) && name.toLowerCase().endsWith('.json');

/** The all-purpose drawing page's group of a run: "draw-" + milliseconds in base 36 + "-" + four base-36. */
export const drawGroupPrefix = (now = Date.now(), random = randomBase36(4)) =>
  'draw-' + now.toString(36) + '-' + random;

/** A set's group id: its page's prefix, milliseconds and six base-36 characters. */
export const setGroupId = (prefix: string, now = Date.now(), random = randomBase36(6)) =>
  `${prefix}-${now}-${random}`;

export interface SetTitleParts {
  feature?: string;
  storeName?: string;
  platformOrMode?: string;
  setName?: string;
  structureLabel?: string;
}

export function buildSetTitleBase(parts: SetTitleParts): string {
  const out = [
    cleanTitlePart(parts.feature, '功能'),
    cleanTitlePart(parts.storeName, '店铺'),
    cleanTitlePart(parts.platformOrMode, '通用'),
    cleanTitlePart(parts.setName, '套图'),
  ];
  if (typeof parts.structureLabel === 'string' && parts.structureLabel !== '') {
    out.push(cleanTitlePart(parts.structureLabel, '结构版本'));
  }
  return out.join('-');
}

/** At least 1, padded to three digits; numbers from 1000 keep all their digits. */
export function formatSeqNo(n: number): string {
  const value = Math.max(Math.floor(Number(n) || 0), 1);
  return pad(value, 3);
}

/** A set title: its base and its number. */
export const setTitle = (base: string, seq: number) => `${base}-${formatSeqNo(seq)}`;

export function buildSetImageFileName(title: string, label: string, seq: number, ext = '.png'): string {
  const dotted = ext.startsWith('.') ? ext : '.' + ext;
  return `${cleanTitlePart(title, '未命名')}-${cleanTitlePart(label, '结构')}-${formatSeqNo(seq)}${dotted}`;
}

/** ".jpg" for JPEG bytes or a JPEG data URL, else ".png". */
export function detectImageExt(url?: string | null, bytes?: Uint8Array | null): string {
  if (bytes && bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xd8) return '.jpg';
  const u = String(url ?? '').toLowerCase();
  if (u.startsWith('data:image/jpeg') || u.startsWith('data:image/jpg')) return '.jpg';
  return '.png';
}

// ---------- tools, staging and analysis ----------

/**
 * The plain file name of an edited copy: the address's last path segment + "_edited" + its extension
 * (".png" without one), with separators, "..", control characters and characters no file system takes
 * removed.
 */
export function editedFileName(url: string): string {
  let last = String(url ?? '').split(/[?#]/)[0];
  if (last.startsWith('data:') || last.startsWith('blob:')) last = 'image';
  last = last.split(/[\\/]/).pop() ?? '';
  try {
    last = decodeURIComponent(last);
  } catch {
    // keep the raw text
  }
  last = last
    .split(/[\\/]/)
    .pop()!
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f:*?"<>|]/g, '')
    .replace(/\.{2,}/g, '.')
    .trim()
    .replace(/^\.+/, '');
  const dot = last.lastIndexOf('.');
  const stem = (dot > 0 ? last.slice(0, dot) : last) || 'image';
  const ext = dot > 0 ? last.slice(dot) : '.png';
  return stem + '_edited' + ext;
}

/** A tool's result named by its word and milliseconds: word + "_" + ms + extension (".png" unless given). */
export const toolResultName = (word: string, now = Date.now(), ext = '.png') => `${word}_${now}${ext}`;

/** The drawing editor's result bases: "调整_" or "裁切_" + ms, a tile "宫格_" + column-row + "_" + ms. */
export const adjustBase = (ms = Date.now()) => '调整_' + ms;
export const cropBase = (ms = Date.now()) => '裁切_' + ms;
/** A tile's name in the editor's grid: column "-" row (from 1). */
export const tileName = (col: number, row: number) => col + '-' + row;
export const tileBase = (col: number, row: number, ms: number) => '宫格_' + tileName(col, row) + '_' + ms;
/** An editor result's file: its base, "_", the save's own milliseconds, ".png". */
export const editorResultName = (base: string, ms = Date.now()) => toolResultName(base, ms);

/** A post-process result's card name as its file name. */
export const cardFileName = (cardName: string) => cardName + '.png';

/** A staged picture's id: milliseconds in base 36, "-", six base-36 characters (its name without ".png"). */
export const makeStagingId = (now = Date.now(), random = randomBase36(6)) => `${now.toString(36)}-${random}`;
export const stagedImageFileName = (id: string) => `${id}.png`;
/** A staged video: milliseconds and the file's own extension. */
export const stagedVideoFileName = (ext: string, now = Date.now()) => `${now}${ext}`;

/** The inpainting editor's staged inputs: one stamp, "-source.png" and "-mask.png". */
export function inpaintStageNames(
  now = Date.now(),
  random = Math.random().toString(36).slice(2, 8),
): { source: string; mask: string } {
  const stamp = now.toString(36) + '-' + random;
  return { source: stamp + '-source.png', mask: stamp + '-mask.png' };
}

/** An inpainting result beside its source: source stem + "_inpaint_" + n + ".png". */
export const inpaintFileName = (base: string, n: number) => base + '_inpaint_' + n + '.png';

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** 1 + the highest n among the names base + "_inpaint_" + n + "." + extension; 1 when there is none. */
export function nextInpaintNumber(base: string, names: readonly string[]): number {
  const pattern = new RegExp('^' + escapeRegExp(base) + '_inpaint_(\\d+)\\.[A-Za-z0-9]+$');
  let max = 0;
  for (const name of names) {
    const m = pattern.exec(name);
    if (m) max = Math.max(max, Number(m[1]));
  }
  return max + 1;
}

/** The image-analysis page's conversation log: "analysis_" + milliseconds + ".md". */
export const analysisLogFileName = (now = Date.now()) => 'analysis_' + now + '.md';

/**
 * The poller's analysis report: "analysis_" + local date and time to the minute + ".md". Another rule than
 * the page's log (milliseconds); both stay as they are.
 */
export const analysisReportFileName = (at = new Date()): string =>
  'analysis_' + formatDate(at, 'YYYYMMDD_HHmm') + '.md';

/** The points-history export: "翎币流水_" + milliseconds + ".csv". */
export const pointsHistoryFileName = (now = Date.now()) => '翎币流水_' + now + '.csv';

// ---------- product video ----------

/** The product video's cleaning of a name part: the host's rule for its output names. */
export const fileNameSafe = (text: string, fallback: string) => stripUnsafe(text, fallback);

/** A video set title's base: "套视频名-" + shop + "-" + title word. */
export const videoSetBasePrefix = (shopName: string, titleWord: string) =>
  `套视频名-${fileNameSafe(shopName, '店铺')}-${fileNameSafe(titleWord, '商品视频')}`;

/** A video set title: its base and a three-digit number. */
export const videoSetTitle = (base: string, n: number) => `${base}-${pad(n, 3)}`;

/** A video set's group id: its cleaned title and milliseconds in base 36. */
export const videoSetGroupId = (title: string, now = Date.now()) =>
  `${fileNameSafe(title, 'video-set')}-${now.toString(36)}`;

/** A clone run's group id. */
export const cloneGroupId = (now = Date.now()) => `vclone-${now}`;

export interface ShotNaming {
  index: number;
  title: string;
}

/** The prefix of a shot's files: title + "-分镜" + two-digit index + "-" + the shot's title. */
export function shotFilePrefix(title: string, shot: ShotNaming): string {
  const index = Math.max(1, Number(shot.index) || 1);
  return `${title}-分镜${pad(index, 2)}-${fileNameSafe(shot.title, '镜头')}`;
}

/** The four files of a shot in a video set. */
export function videoSetRoleFiles(title: string, shot: ShotNaming) {
  const prefix = shotFilePrefix(title, shot);
  return {
    storyboardImage: `${prefix}-关键帧.png`,
    shotVideo: `${prefix}-视频片段.mp4`,
    shotAudio: `${prefix}-分镜口播.mp3`,
    mixedVideo: `${prefix}-口播混音.mp4`,
  };
}

/** The set-wide files of a video set. */
export function videoSetFileNames(title: string, groupId: string) {
  return {
    manifestFileName: videoSetManifestFileName(groupId),
    storyboardFileName: `${title}-文件分镜表.json`,
    audioParamsFileName: `${title}-音频参数.json`,
    finalVideoFileName: `${title}-完整成片.mp4`,
    globalAudioFileName: `${title}-方向口播.mp3`,
    globalMusicFileName: `${title}-背景音乐.mp3`,
  };
}

/** A set's input picture: title + "-商品图" or "-参考图" + a two-digit number + extension. */
export const inputImageFileName = (title: string, role: 'product' | 'reference', i: number, ext: string) =>
  `${title}-${role === 'product' ? '商品图' : '参考图'}${pad(i + 1, 2)}${ext}`;

/** A set's next film once it has one: the host numbers the film after "…-完整成片-001.mp4". */
export const nextFilmName = (title: string) => `${title}-完整成片-001.mp4`;
/** A set's first film when its manifest names none. */
export const firstFilmName = (title: string) => `${title}-完整成片.mp4`;
/** A film composed without a set: stamped, named by its direction. */
export const looseFilmName = (stamp: string, label: string) =>
  `图生视频-完整成片-${stamp}-${fileNameSafe(label, '方向')}.mp4`;

/** A keyframe, clip or narration saved outside a set: stamped and named by its label. */
export function videoAssetFileName(
  asset: 'keyframe' | 'clip' | 'narration',
  stamp: string,
  label: string,
  ext: string,
): string {
  if (asset === 'keyframe') return `图生视频-分镜图-${stamp}-${fileNameSafe(label, '分镜')}${ext}`;
  if (asset === 'clip') return `图生视频-${stamp}-${fileNameSafe(label, '视频')}${ext}`;
  return `图生视频-口播-${stamp}-${fileNameSafe(label, '音频')}${ext}`;
}
