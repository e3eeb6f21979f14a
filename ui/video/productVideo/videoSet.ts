// Video sets: everything made for one storyboard set kept together in the half-finished products folder.
// A manifest names each shot's role files (keyframe, clip, narration, clip with narration) with their
// states and the set's narration, music and final film; beside it a storyboard file and an audio-parameter
// file from which the page loads the set back. Names, the three files, status updates chained per set, the
// sets made after an analysis, and the deletion of a whole set.
import { deleteFile, fileExists, listGalleryFiles, readFile, saveFile } from '@core/shop/projectFs';
import { utcStamp } from '@core/app/dates';
import {
  firstFilmName,
  inputImageFileName,
  looseFilmName,
  nextFilmName,
  videoSetBasePrefix,
  videoSetFileNames,
  videoSetGroupId,
  videoSetManifestFileName,
  videoSetRoleFiles,
  videoSetTitle,
} from '@core/shop/fileNames';
import { createKeyedSerialQueue } from '@media/galleryNaming';
import type { GalleryItem } from '@media/fileSystem';
import {
  MASS_GALLERY_DIR,
  VIDEO_DIRECTIONS,
  VIDEO_GALLERY_DIR,
  setKeyOf,
  type VideoDirection,
} from '../storyboard';
import type { PageShot, RoleFiles, ShotRole } from './pageTypes';

export type { RoleFiles, ShotRole };

export const VIDEO_SET_SCHEMA = 'ambermoor.video_set.v1';
export const MASS_CATEGORY = `gallery/${MASS_GALLERY_DIR}`;
export const FILM_CATEGORY = `gallery/${VIDEO_GALLERY_DIR}`;

export type VideoSetStatus = 'pending' | 'success' | 'failed' | 'empty';
export type SetKind = 'finalVideo' | 'globalAudio' | 'globalMusic';

export interface VideoSetShotEntry {
  shotId: string;
  shotIndex: number;
  shotTitle: string;
  duration: string;
  files: RoleFiles;
  statuses: Record<ShotRole, VideoSetStatus>;
  errors?: Partial<Record<ShotRole, string>>;
}

export interface VideoSetAudio {
  globalTtsScript: string;
  globalMusicDesc: string;
  globalTtsStyle: string;
  musicMode: string;
  musicTitle: string;
  musicStyleDesc: string;
  globalMusicLyrics: string;
  useGlobalTtsInCompose: boolean;
  useGlobalMusicInCompose: boolean;
  globalAudioFileName: string;
  globalMusicFileName: string;
  globalAudioStatus: VideoSetStatus;
  globalMusicStatus: VideoSetStatus;
}

export interface VideoSetSource {
  mode: string;
  ratio: string;
  resolution: string;
  totalDuration: string;
  /** The catalogue model name of the selected video model. */
  modelName: string;
}

/**
 * The pictures a set was planned from, copied into the set (file names in the MASS folder): its product
 * photos and its scene, model and prop references, so the set reopened from its card can make new clips.
 */
export interface VideoSetInputImages {
  product: string[];
  reference: string[];
}

export interface VideoSetManifest {
  schema: string;
  groupId: string;
  title: string;
  basePrefix: string;
  setId: string;
  directionId: string;
  directionLabel: string;
  createdAt: string;
  updatedAt: string;
  rootCategory: string;
  manifestFileName: string;
  storyboardFileName: string;
  audioParamsFileName: string;
  finalVideoFileName: string;
  finalVideoCategory: string;
  finalVideoStatus: VideoSetStatus;
  finalVideoError?: string;
  shots: VideoSetShotEntry[];
  source: VideoSetSource;
  audio: VideoSetAudio;
  inputImages?: VideoSetInputImages;
}

// Names.
/** The word a set is named by: the direction's label reduced to its theme, else the set id. */
export function videoSetTitleWord(label: string | undefined, setId: string): string {
  let text = String(label || setId || '')
    .replace(/[\r\n]+/g, ' ')
    .replace(/^分镜表\d+[｜|\-:]/, '')
    .replace(/^(主题名|主题|方向名|视频方向|方向)[:：\s]*/, '')
    .trim();
  const first = text
    .split(/[/｜|]/)
    .map((p) => p.trim())
    .find((p) => p !== '');
  text = first ?? text;
  return text || '商品视频';
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** 1 above the highest set number already used under a base name in the MASS folder (files and manifests). */
export async function nextVideoSetNumber(root: string, base: string): Promise<number> {
  let highest = 0;
  let entries: { name: string; isDir?: boolean }[] = [];
  try {
    entries = await listGalleryFiles(root, MASS_GALLERY_DIR);
  } catch {
    return 1;
  }
  const fileRe = new RegExp(`^${escapeRe(base)}-(\\d{3})[-.]`);
  const titleRe = new RegExp(`^${escapeRe(base)}-(\\d{3})$`);
  for (const entry of entries) {
    const m = fileRe.exec(entry.name);
    if (m) highest = Math.max(highest, Number(m[1]));
    if (!/^_video_set_.*\.json$/.test(entry.name)) continue;
    try {
      const doc = JSON.parse(new TextDecoder().decode(await readFile(root, MASS_CATEGORY, entry.name)));
      const t = titleRe.exec(String(doc?.title ?? ''));
      if (t) highest = Math.max(highest, Number(t[1]));
    } catch {
      // an unreadable manifest is skipped
    }
  }
  return highest + 1;
}

export function newVideoSetId(now = Date.now()): string {
  let random = '';
  for (let i = 0; i < 4; i++) random += Math.floor(Math.random() * 36).toString(36);
  return `vset-${now.toString(36)}${random}`;
}

/**
 * The film name a composition asks for: the recorded name for a set's first film; once the set has a film,
 * the title + "-完整成片-001.mp4", so the host numbers the next film after it and never takes the name of
 * the next set ("…-002-完整成片.mp4"). Without a manifest the page's own stamped name.
 */
export function filmRequestName(
  manifest: VideoSetManifest | null,
  fallbackLabel: string,
  now = new Date(),
): string {
  if (!manifest) return looseFilmName(utcStamp(now), fallbackLabel);
  if (manifest.finalVideoStatus === 'success') return nextFilmName(manifest.title);
  return manifest.finalVideoFileName || firstFilmName(manifest.title);
}

// The files.
export function buildAudioSection(direction: Partial<VideoDirection> | undefined): VideoSetAudio {
  const d = direction ?? {};
  const script = d.globalTtsScript || d.adCopy || '';
  const music = d.globalMusicDesc || d.backgroundAudio || '';
  return {
    globalTtsScript: script,
    globalMusicDesc: music,
    globalTtsStyle: d.globalTtsStyle ?? '',
    musicMode: d.musicMode ?? 'inspiration',
    musicTitle: d.musicTitle ?? '',
    musicStyleDesc: d.musicStyleDesc ?? '',
    globalMusicLyrics: d.globalMusicLyrics ?? '',
    useGlobalTtsInCompose: d.useGlobalTtsInCompose ?? true,
    useGlobalMusicInCompose: d.useGlobalMusicInCompose ?? true,
    globalAudioFileName: '',
    globalMusicFileName: '',
    globalAudioStatus: script.trim() ? 'pending' : 'empty',
    globalMusicStatus: music.trim() ? 'pending' : 'empty',
  };
}

const jsonBytes = (value: unknown) => new TextEncoder().encode(JSON.stringify(value, null, 2));

/** Reads a set's manifest; null when the root or id is missing or the file cannot be read or parsed. */
export async function readVideoSet(root: string, groupId: string): Promise<VideoSetManifest | null> {
  if (!root || !groupId) return null;
  try {
    const doc = JSON.parse(
      new TextDecoder().decode(await readFile(root, MASS_CATEGORY, videoSetManifestFileName(groupId))),
    );
    return doc && typeof doc === 'object' && !Array.isArray(doc) ? (doc as VideoSetManifest) : null;
  } catch {
    return null;
  }
}

export async function writeVideoSet(root: string, manifest: VideoSetManifest): Promise<void> {
  manifest.updatedAt = new Date().toISOString();
  await saveFile(root, MASS_CATEGORY, manifest.manifestFileName, jsonBytes(manifest));
}

export async function readJsonFile(root: string, category: string, name: string): Promise<any | null> {
  try {
    return JSON.parse(new TextDecoder().decode(await readFile(root, category, name)));
  } catch {
    return null;
  }
}

export interface VideoSetContext {
  root: string;
  shopName: string;
  source: VideoSetSource;
  /** The addresses of the product photos and references the set is planned from. */
  inputs?: { product: readonly string[]; reference: readonly string[] };
  /** Reads the bytes of an input picture's address. */
  readImage?: (address: string) => Promise<Uint8Array>;
  /** Called after files were written (the page advances its gallery refresh counter). */
  onWritten?: () => void;
}

/** The extension of a picture's bytes (PNG, JPEG or WebP; PNG when unknown). */
export function pictureExtension(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return '.jpg';
  if (bytes[0] === 0x52 && bytes[1] === 0x49 && bytes[8] === 0x57 && bytes[9] === 0x45) return '.webp';
  return '.png';
}

/** Copies the set's input pictures into the MASS folder; a picture that cannot be read is left out. */
async function copyInputImages(ctx: VideoSetContext, title: string): Promise<VideoSetInputImages> {
  const out: VideoSetInputImages = { product: [], reference: [] };
  if (!ctx.inputs || !ctx.readImage) return out;
  for (const role of ['product', 'reference'] as const) {
    const list = ctx.inputs[role];
    for (let i = 0; i < list.length; i++) {
      try {
        const bytes = await ctx.readImage(list[i]);
        if (bytes.length === 0) continue;
        const name = inputImageFileName(title, role, i, pictureExtension(bytes));
        const written = await saveFile(ctx.root, MASS_CATEGORY, name, bytes);
        out[role].push(lastSegment(written));
      } catch (e) {
        console.warn('[视频套装] 商品/参考图复制失败:', e);
      }
    }
  }
  return out;
}

const lastSegment = (p: string) =>
  String(p ?? '')
    .split(/[/\\]/)
    .pop() ?? '';

/** Names the set, writes its manifest, storyboard and audio-parameter files, and ties the shots to it. */
export async function createVideoSet(
  ctx: VideoSetContext,
  shots: PageShot[],
  direction: VideoDirection,
  setId: string,
): Promise<PageShot[]> {
  const base = videoSetBasePrefix(ctx.shopName, videoSetTitleWord(direction?.label, setId));
  const number = await nextVideoSetNumber(ctx.root, base);
  const title = videoSetTitle(base, number);
  const groupId = videoSetGroupId(title);
  const names = videoSetFileNames(title, groupId);
  const tied = shots.map((s) => ({
    ...s,
    videoSetGroupId: groupId,
    videoSetFiles: videoSetRoleFiles(title, s),
  }));
  const inputImages = await copyInputImages(ctx, title);
  const now = new Date().toISOString();
  const manifest: VideoSetManifest = {
    schema: VIDEO_SET_SCHEMA,
    groupId,
    title,
    basePrefix: base,
    setId,
    directionId: direction?.id ?? '',
    directionLabel: direction?.label ?? '',
    createdAt: now,
    updatedAt: now,
    rootCategory: MASS_GALLERY_DIR,
    manifestFileName: names.manifestFileName,
    storyboardFileName: names.storyboardFileName,
    audioParamsFileName: names.audioParamsFileName,
    finalVideoFileName: names.finalVideoFileName,
    finalVideoCategory: VIDEO_GALLERY_DIR,
    finalVideoStatus: 'pending',
    shots: tied.map((s) => ({
      shotId: s.id,
      shotIndex: s.index,
      shotTitle: s.title,
      duration: String(s.duration),
      files: s.videoSetFiles,
      statuses: {
        storyboardImage: 'pending',
        shotVideo: 'pending',
        shotAudio: String(s.ttsText ?? '').trim() ? 'pending' : 'empty',
        mixedVideo: 'empty',
      },
    })),
    source: ctx.source,
    audio: {
      ...buildAudioSection(direction),
      globalAudioFileName: names.globalAudioFileName,
      globalMusicFileName: names.globalMusicFileName,
    },
    inputImages,
  };
  await writeVideoSet(ctx.root, manifest);
  await saveFile(
    ctx.root,
    MASS_CATEGORY,
    names.storyboardFileName,
    jsonBytes({ title, setId, direction, shots: tied, inputImages }),
  );
  await saveFile(ctx.root, MASS_CATEGORY, names.audioParamsFileName, jsonBytes(manifest.audio));
  ctx.onWritten?.();
  return tied;
}

/** The direction key of a shot id: without its last two hyphen parts (one when it has two), else "clone". */
export function directionKeyOf(id: string): string {
  const parts = String(id).split('-');
  const kept = parts.length >= 3 ? parts.slice(0, -2) : parts.slice(0, -1);
  return kept.join('-') || 'clone';
}

export function directionForKey(
  key: string,
  directions: readonly VideoDirection[],
  activeId?: string,
): VideoDirection {
  return (
    directions.find((d) => d.id === key || key.startsWith(`${d.id}-`)) ??
    directions.find((d) => d.id === activeId) ??
    directions[0] ??
    VIDEO_DIRECTIONS[0]
  );
}

/**
 * New set ids and video sets for the storyboard sets of an analysis: each group of shots (by set key) gets
 * a fresh set id in the middle of its shot ids and its own manifest. Nothing changes without a shop.
 */
export async function assignVideoSets(
  ctx: VideoSetContext | null,
  shots: PageShot[],
  directions: readonly VideoDirection[],
  activeDirectionId?: string,
): Promise<PageShot[]> {
  if (!ctx?.root) return shots;
  const groups = new Map<string, PageShot[]>();
  for (const s of shots) {
    const key = setKeyOf(s);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key)!.push(s);
  }
  const replaced = new Map<PageShot, PageShot>();
  for (const group of groups.values()) {
    const key = directionKeyOf(group[0].id);
    const setId = newVideoSetId();
    const renamed = group.map((s) => {
      const parts = s.id.split('-');
      return parts.length >= 3 ? { ...s, id: `${parts[0]}-${setId}-${parts[parts.length - 1]}` } : s;
    });
    const done = await createVideoSet(
      ctx,
      renamed,
      directionForKey(key, directions, activeDirectionId),
      setId,
    );
    group.forEach((s, i) => replaced.set(s, done[i]));
  }
  return shots.map((s) => replaced.get(s) ?? s);
}

// Status updates.
export interface StatusDetails {
  fileName?: string;
  category?: string;
  error?: string;
}

const serial = createKeyedSerialQueue();

/**
 * Changes a set's manifest after every change of the same set before it; without a set, or when its file
 * cannot be read, nothing happens. A failure is logged after `failure`, never thrown.
 */
function changeVideoSet(
  root: string,
  groupId: string | undefined,
  failure: string,
  change: (manifest: VideoSetManifest) => Promise<void>,
): Promise<void> {
  if (!root || !groupId) return Promise.resolve();
  return serial(`${root}\u0000${groupId}`, async () => {
    const manifest = await readVideoSet(root, groupId);
    if (manifest) await change(manifest);
  }).catch((e) => console.warn(failure, e));
}

/**
 * Records a state in a set's manifest; updates of one set run one after another so that concurrent
 * completions never lose each other's changes. A manifest that cannot be read is left alone.
 */
export function updateVideoSetStatus(
  root: string,
  groupId: string | undefined,
  shotId: string | undefined,
  kind: ShotRole | SetKind,
  status: VideoSetStatus,
  details: StatusDetails = {},
  onWritten?: () => void,
): Promise<void> {
  return changeVideoSet(root, groupId, '[videoSet] 更新视频套装状态失败:', async (manifest) => {
    if (kind === 'finalVideo') {
      manifest.finalVideoStatus = status;
      if (details.fileName) manifest.finalVideoFileName = details.fileName;
      if (details.category) manifest.finalVideoCategory = details.category;
      if (details.error) manifest.finalVideoError = details.error;
    } else if (kind === 'globalAudio' || kind === 'globalMusic') {
      manifest.audio = manifest.audio ?? buildAudioSection(undefined);
      if (kind === 'globalAudio') {
        manifest.audio.globalAudioStatus = status;
        if (details.fileName) manifest.audio.globalAudioFileName = details.fileName;
      } else {
        manifest.audio.globalMusicStatus = status;
        if (details.fileName) manifest.audio.globalMusicFileName = details.fileName;
      }
    } else {
      const entry = manifest.shots?.find((s) => s.shotId === shotId);
      if (!entry) return;
      entry.statuses[kind] = status;
      if (details.fileName) entry.files[kind] = details.fileName;
      if (details.error) entry.errors = { ...(entry.errors ?? {}), [kind]: details.error };
    }
    await writeVideoSet(root, manifest);
    onWritten?.();
  });
}

/**
 * Rewrites a set's shot list after its storyboard was rebuilt (an optimisation): every shot of the set gets
 * its entry, in the shots' order; a shot that kept its media keeps its entry, one that lost them (or is new)
 * starts over as pending. The storyboard file takes the new shots too, so the set loads back as it is now.
 */
export function syncVideoSetShots(
  root: string,
  groupId: string | undefined,
  shots: readonly PageShot[],
  onWritten?: () => void,
): Promise<void> {
  return changeVideoSet(root, groupId, '[videoSet] 更新视频套装分镜失败:', async (manifest) => {
    const old = new Map((manifest.shots ?? []).map((e) => [e.shotId, e]));
    manifest.shots = shots.map((s) => {
      const files = s.videoSetFiles ?? old.get(s.id)?.files ?? videoSetRoleFiles(manifest.title, s);
      const before = old.get(s.id);
      const statuses: Record<ShotRole, VideoSetStatus> = {
        storyboardImage: s.previewLocalPath ? (before?.statuses.storyboardImage ?? 'success') : 'pending',
        shotVideo: s.videoLocalPath ? (before?.statuses.shotVideo ?? 'success') : 'pending',
        shotAudio: s.audioLocalPath
          ? (before?.statuses.shotAudio ?? 'success')
          : String(s.ttsText ?? '').trim()
            ? 'pending'
            : 'empty',
        mixedVideo: before?.statuses.mixedVideo ?? 'empty',
      };
      return {
        shotId: s.id,
        shotIndex: s.index,
        shotTitle: s.title,
        duration: String(s.duration),
        files,
        statuses,
      };
    });
    await writeVideoSet(root, manifest);
    const board = await readJsonFile(root, MASS_CATEGORY, manifest.storyboardFileName);
    if (board && typeof board === 'object')
      await saveFile(
        root,
        MASS_CATEGORY,
        manifest.storyboardFileName,
        jsonBytes({ ...board, shots: shots.map((s) => ({ ...s, videoSetGroupId: groupId })) }),
      );
    onWritten?.();
  });
}

// Deleting a whole set.
const trimCategory = (path: string) =>
  String(path ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '')
    .replace(/^gallery\//, '')
    .replace(/^\/+|\/+$/g, '');

/** Deletes every member of a video-set card and its manifest last; missing members count as failed. */
export async function deleteVideoSetFiles(
  root: string,
  record: GalleryItem,
): Promise<{ deleted: number; failed: number }> {
  const pairs: [string, string][] = [];
  const add = (category: string, name: string) => {
    const c = trimCategory(category);
    const n = lastSegment(name);
    if (!c || !n || pairs.some(([pc, pn]) => pc === c && pn === n)) return;
    pairs.push([c, n]);
  };
  const manifestCategory = record.videoSetManifestCategory || MASS_GALLERY_DIR;
  for (const m of record.setImages ?? []) {
    const segments = String(m.path ?? '')
      .replace(/\\/g, '/')
      .split('/')
      .filter(Boolean);
    const middle = segments.length > 2 ? segments.slice(1, -1).join('/') : '';
    add(m.category || middle || manifestCategory, lastSegment(m.path) || m.name);
  }
  const own = String(record.path ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .filter(Boolean);
  if (own[0] === 'gallery' && own.length >= 3) add(own.slice(1, -1).join('/'), own[own.length - 1]);
  const manifest: [string, string] = [
    trimCategory(manifestCategory),
    record.videoSetManifestFileName || videoSetManifestFileName(record.setGroupId ?? ''),
  ];
  const ordered = pairs.filter(([c, n]) => !(c === manifest[0] && n === manifest[1]));
  ordered.push(manifest);
  let deleted = 0;
  let failed = 0;
  for (const [category, name] of ordered) {
    try {
      if (!(await fileExistsQuiet(root, category, name))) throw new Error('不存在');
      await deleteFile(root, `gallery/${category}`, name);
      deleted++;
    } catch (e) {
      failed++;
      console.warn('[MassGalleryPanel] 删除视频套装成员失败/可能不存在:', `${category}/${name}`, e);
    }
  }
  return { deleted, failed };
}

async function fileExistsQuiet(root: string, category: string, name: string): Promise<boolean> {
  try {
    return await fileExists(root, `gallery/${category}`, name);
  } catch {
    // unknown: the deletion itself decides
    return true;
  }
}
