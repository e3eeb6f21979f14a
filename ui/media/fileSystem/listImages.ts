// One view of the gallery panel as a list of display records: single pictures, videos and audio files,
// sub-folders, image-set cards (from set manifests), video-set cards (from video-set manifests) and virtual
// video-set cards recognised from file names. Folders are listed one after another; display addresses
// are not asked here, each record carries a `getUrl` that the card calls when it comes into view.
import {
  getBrowserRootHandle,
  isDesktopShell,
  listFilesFromExternalPath,
  listProjectFiles,
  readFile,
} from '@core/shop/projectFs';
import { LISTED_GALLERY_DIRS } from '@core/shop/featureRegistry';
import type { FileEntry } from '@core/shop/projectFs';
import { getDisplayUrl, lastSegment, type GalleryTab } from './displayUrl';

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

/** A listed folder: where it is and what it holds. */
interface Source {
  category: string;
  subPath: string;
  entries: FileEntry[];
  /** Absolute folder of the tab "other". */
  extraRoot?: string;
}

const trimSlashes = (p: string) =>
  String(p ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
const joinPath = (...parts: Array<string | undefined>) => parts.filter((p) => p).join('/');

/** The walk of a gallery folder's tree: file name to the sub-folder it lies in ('' for the folder itself). */
type Walk = Map<string, string>;

class Listing {
  private walks = new Map<string, Promise<Walk>>();
  /** Folder listings already made for this listing, by category path. */
  private listed = new Map<string, FileEntry[]>();
  constructor(readonly q: ListImagesQuery) {}

  get root(): string {
    return this.q.rootPath;
  }

  subOf(category: string): string {
    return trimSlashes(this.q.subPaths?.[category] ?? '');
  }

  async list(categoryPath: string): Promise<FileEntry[]> {
    const known = this.listed.get(categoryPath);
    if (known) return known;
    const entries = await listProjectFiles(this.root, categoryPath);
    this.listed.set(categoryPath, entries);
    return entries;
  }

  /** Every file below a gallery folder, walked once per listing (breadth first); for equal names the last found wins. */
  walk(galleryDir: string): Promise<Walk> {
    let known = this.walks.get(galleryDir);
    if (!known) {
      known = (async () => {
        const out: Walk = new Map();
        const queue = [''];
        while (queue.length > 0) {
          const sub = queue.shift()!;
          for (const entry of await this.list(joinPath('gallery', galleryDir, sub))) {
            if (entry.is_dir) queue.push(joinPath(sub, entry.name));
            else out.set(entry.name, sub);
          }
        }
        return out;
      })();
      this.walks.set(galleryDir, known);
    }
    return known;
  }

  logicalPath(category: string, subPath: string, name: string): string {
    return joinPath(this.q.tab, category, subPath, name);
  }

  originalPath(logical: string): string {
    return this.root ? `${this.root.replace(/[\\/]+$/, '')}/${logical}` : logical;
  }

  urlGetter(category: string, subPath: string, name: string, extraRoot?: string): () => Promise<string> {
    const { tab } = this.q;
    return () =>
      getDisplayUrl({
        rootPath: this.root,
        tab,
        category,
        fileName: name,
        subPath: subPath || undefined,
        extraRootPath: extraRoot,
      });
  }
}

async function readJson(root: string, categoryPath: string, name: string): Promise<Record<string, any>> {
  const parsed: unknown = JSON.parse(new TextDecoder().decode(await readFile(root, categoryPath, name)));
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not an object');
  return parsed as Record<string, any>;
}

const manifestId = (name: string, prefix: string) => name.slice(prefix.length, name.length - '.json'.length);
const isManifest = (name: string, prefix: string) =>
  name.startsWith(prefix) && name.toLowerCase().endsWith('.json');

// ---------- video sets ----------

interface VideoSetResult {
  cards: GalleryItem[];
  /** Keys (category/sub/name) of files that belong to a card. */
  members: Set<string>;
}

const memberKey = (category: string, subPath: string | undefined, name: string) =>
  `${category}\u0000${subPath ?? ''}\u0000${name}`;

function pickCover(members: SetMember[]): SetMember | undefined {
  const existing = members.filter((m) => m.exists);
  return (
    existing.find((m) => m.mediaType === 'image' && m.positionLabel.includes('关键帧')) ??
    existing.find((m) => m.mediaType === 'image') ??
    existing.find((m) => m.mediaType === 'video') ??
    existing[0]
  );
}

function withUrls(members: SetMember[]): () => Promise<SetMember[]> {
  return async () =>
    Promise.all(members.map(async (m) => ({ ...m, url: m.exists && m.getUrl ? await m.getUrl() : '' })));
}

async function videoSets(listing: Listing, mass: Source | undefined, all: Source[]): Promise<VideoSetResult> {
  const cards: GalleryItem[] = [];
  const members = new Set<string>();
  if (mass) {
    for (const entry of mass.entries) {
      if (entry.is_dir || !isManifest(entry.name, '_video_set_')) continue;
      let manifest: Record<string, any>;
      try {
        manifest = await readJson(
          listing.root,
          joinPath('gallery', MASS_GALLERY_DIR, mass.subPath),
          entry.name,
        );
      } catch (e) {
        console.warn('[listImages] 读取套视频元数据失败: ', entry.name, e);
        continue;
      }
      if (manifest.schema !== VIDEO_SET_SCHEMA || !Array.isArray(manifest.shots)) continue;
      const card = await videoSetCard(listing, manifest, entry.name, mass.subPath);
      if (!card) continue;
      for (const m of card.setImages ?? [])
        if (m.exists) members.add(memberKey(m.category.split('/')[0], m.subPath, m.name));
      cards.push(card);
    }
  }
  const virtual = virtualVideoSets(listing, all, members, new Set(cards.map((c) => c.name)));
  return { cards: [...cards, ...virtual], members };
}

async function videoSetCard(
  listing: Listing,
  manifest: Record<string, any>,
  manifestName: string,
  manifestSub: string,
): Promise<GalleryItem | null> {
  const members: SetMember[] = [];
  const add = async (
    folder: string,
    file: unknown,
    label: string,
    mediaType: MediaType,
    status: unknown,
    error: unknown,
    positionId: string,
  ) => {
    const name = typeof file === 'string' ? lastSegment(file) : '';
    const walk = name ? await listing.walk(folder) : new Map<string, string>();
    const found = name ? walk.get(name) : undefined;
    const member: SetMember = {
      url: '',
      name,
      path: '',
      positionId,
      positionLabel: label,
      status: typeof status === 'string' && status ? status : 'pending',
      mediaType,
      error: typeof error === 'string' && error ? error : undefined,
      category: folder,
      exists: found !== undefined,
    };
    if (found !== undefined) {
      const logical = joinPath('gallery', folder, found, name);
      member.category = joinPath(folder, found);
      member.subPath = found || undefined;
      member.path = logical;
      member.originalFilePath = listing.originalPath(logical);
      member.getUrl = listing.urlGetter(folder, found, name);
    }
    members.push(member);
  };

  const finalDir =
    typeof manifest.finalVideoCategory === 'string' && manifest.finalVideoCategory
      ? manifest.finalVideoCategory
      : FINAL_VIDEO_DEFAULT_DIR;
  await add(
    finalDir,
    manifest.finalVideoFileName,
    '完整成片',
    'video',
    manifest.finalVideoStatus,
    manifest.finalVideoError,
    'final',
  );
  const roles: Array<[string, string, MediaType]> = [
    ['storyboardImage', '关键帧', 'image'],
    ['shotVideo', '视频片段', 'video'],
    ['shotAudio', '口播音频', 'audio'],
    ['mixedVideo', '带口播视频', 'video'],
  ];
  for (const shot of manifest.shots as any[]) {
    if (!shot || typeof shot !== 'object') continue;
    const index = Number(shot.shotIndex);
    const prefix =
      `${Number.isFinite(index) ? String(index).padStart(2, '0') : ''} ${shot.shotTitle || '分镜'}`.trim();
    for (const [key, role, type] of roles) {
      const file = shot.files?.[key];
      const status = shot.statuses?.[key];
      // Every shot has its four members; one with neither file nor status is still to come ("pending").
      await add(
        MASS_GALLERY_DIR,
        file,
        `${prefix}｜${role}`,
        type,
        status,
        shot.errors?.[key],
        String(shot.shotId ?? ''),
      );
    }
  }
  const audio = manifest.audio ?? {};
  if (audio.globalAudioFileName)
    await add(
      MASS_GALLERY_DIR,
      audio.globalAudioFileName,
      '全局口播音频',
      'audio',
      audio.globalAudioStatus,
      undefined,
      'global-audio',
    );
  if (audio.globalMusicFileName)
    await add(
      MASS_GALLERY_DIR,
      audio.globalMusicFileName,
      '全局背景音乐',
      'audio',
      audio.globalMusicStatus,
      undefined,
      'global-music',
    );

  // The product photos and references the set was planned from (kept in the set since it was made).
  const inputs = manifest.inputImages ?? {};
  for (const [key, word] of [
    ['product', '商品图'],
    ['reference', '参考图'],
  ] as const) {
    const names = Array.isArray(inputs[key]) ? (inputs[key] as unknown[]) : [];
    for (let i = 0; i < names.length; i++)
      await add(
        MASS_GALLERY_DIR,
        names[i],
        `${word}${String(i + 1).padStart(2, '0')}`,
        'image',
        'success',
        undefined,
        `input-${key}-${i + 1}`,
      );
  }

  const cover = pickCover(members);
  if (!cover) return null;
  const groupId = typeof manifest.groupId === 'string' && manifest.groupId ? manifest.groupId : '';
  return {
    id: `video-set-${MASS_GALLERY_DIR}-${groupId || manifestName}`,
    name:
      typeof manifest.title === 'string' && manifest.title ? manifest.title : `套视频 ${members.length}项`,
    path: cover.path,
    url: '',
    mediaType: cover.mediaType,
    category: MASS_GALLERY_DIR,
    subPath: manifestSub || undefined,
    tab: 'gallery',
    originalFilePath: cover.originalFilePath,
    getUrl: cover.getUrl,
    setGroupId: groupId || manifestId(manifestName, '_video_set_'),
    setKind: 'video_set',
    setImages: members,
    getSetImages: withUrls(members),
    setCount: members.length,
    videoSetManifestFileName: manifestName,
    videoSetManifestCategory: MASS_GALLERY_DIR,
  };
}

const VIRTUAL_NAME =
  /^(.+)-分镜(\d{2})-(.+)-(关键帧|视频片段|分镜口播|口播混音)\.(png|jpg|jpeg|webp|mp4|mp3)$/i;
const VIRTUAL_ROLES: Record<string, [string, MediaType]> = {
  关键帧: ['关键帧', 'image'],
  视频片段: ['视频片段', 'video'],
  分镜口播: ['口播音频', 'audio'],
  口播混音: ['带口播视频', 'video'],
};

/**
 * Cards of files named by storyboard shots that no manifest card holds. A file named after a set that has its
 * manifest is an older copy of one of its members (a keyframe or clip made again is saved under a numbered
 * name, and the manifest names the new file): it stays a single file, not a second, virtual card of that set.
 */
function virtualVideoSets(
  listing: Listing,
  sources: Source[],
  taken: Set<string>,
  setTitles: ReadonlySet<string>,
): GalleryItem[] {
  const groups = new Map<
    string,
    { source: Source; title: string; files: Array<{ name: string; shot: number; role: string }> }
  >();
  for (const source of sources) {
    for (const entry of source.entries) {
      if (entry.is_dir || !isMediaName(entry.name)) continue;
      if (taken.has(memberKey(source.category, source.subPath || undefined, entry.name))) continue;
      const m = VIRTUAL_NAME.exec(entry.name);
      if (!m || setTitles.has(m[1])) continue;
      const key = `${joinPath(source.category, source.subPath)}/${m[1]}`;
      let group = groups.get(key);
      if (!group) groups.set(key, (group = { source, title: m[1], files: [] }));
      group.files.push({ name: entry.name, shot: Number(m[2]), role: m[4] });
    }
  }
  const cards: GalleryItem[] = [];
  for (const [key, group] of groups) {
    const { source } = group;
    const files = [...group.files].sort((a, b) => a.shot - b.shot);
    const members: SetMember[] = files.map((f) => {
      const [roleLabel, mediaType] = VIRTUAL_ROLES[f.role] ?? VIRTUAL_ROLES['关键帧'];
      const logical = joinPath('gallery', source.category, source.subPath, f.name);
      taken.add(memberKey(source.category, source.subPath || undefined, f.name));
      return {
        url: '',
        name: f.name,
        path: logical,
        positionId: `shot-${String(f.shot).padStart(2, '0')}`,
        positionLabel: `${String(f.shot).padStart(2, '0')}｜${roleLabel}`,
        status: 'success',
        mediaType,
        category: joinPath(source.category, source.subPath),
        subPath: source.subPath || undefined,
        originalFilePath: listing.originalPath(logical),
        exists: true,
        getUrl: listing.urlGetter(source.category, source.subPath, f.name),
      };
    });
    const shots = new Set(files.map((f) => f.shot)).size;
    const keyframe = members.find((m) => m.mediaType === 'image' && m.positionLabel.includes('关键帧'));
    const first = keyframe ?? members[0];
    cards.push({
      id: `virtual-video-set-${key}`,
      name: `${group.title}（虚拟 ${shots}分镜）`,
      path: first.path,
      url: '',
      mediaType: first.mediaType,
      category: source.category,
      subPath: source.subPath || undefined,
      tab: 'gallery',
      originalFilePath: first.originalFilePath,
      // Without a keyframe the card shows no picture.
      getUrl: keyframe?.getUrl,
      setGroupId: `virtual-${key}`,
      setKind: 'video_set',
      setImages: members,
      getSetImages: withUrls(members),
      setCount: members.length,
      videoSetManifestFileName: '',
      videoSetManifestCategory: source.category,
    });
  }
  return cards;
}

// ---------- image sets ----------

async function imageSetFolder(
  listing: Listing,
  source: Source,
  taken: Set<string>,
  out: GalleryItem[],
): Promise<void> {
  const folder = source.category;
  const walk = await listing.walk(folder);
  // A member beside its manifest wins over a file of the same name elsewhere in the folder.
  const beside = new Set(source.entries.filter((e) => !e.is_dir).map((e) => e.name));
  const members = new Set<string>();
  for (const entry of source.entries) {
    if (entry.is_dir || !isManifest(entry.name, '_set_')) continue;
    let manifest: Record<string, any>;
    try {
      manifest = await readJson(listing.root, joinPath('gallery', folder, source.subPath), entry.name);
    } catch (e) {
      console.warn('[listImages] 读取套图元数据失败: ', entry.name, e);
      continue;
    }
    const slots: any[] = Array.isArray(manifest.images) ? manifest.images : [];
    if (slots.length === 0) continue;
    const setMembers: SetMember[] = slots.map((slot, i) => {
      const file = typeof slot?.fileName === 'string' ? lastSegment(slot.fileName) : '';
      const found = !file ? undefined : beside.has(file) ? source.subPath : walk.get(file);
      const member: SetMember = {
        url: '',
        name: file || `空位-${i + 1}`,
        path: '',
        positionId: String(slot?.positionId ?? slot?.positionLabel ?? ''),
        positionLabel: String(slot?.positionLabel ?? slot?.positionId ?? ''),
        status: typeof slot?.status === 'string' && slot.status ? slot.status : file ? 'success' : 'empty',
        error: typeof slot?.error === 'string' && slot.error ? slot.error : undefined,
        category: folder,
        exists: found !== undefined,
      };
      if (found !== undefined) {
        const logical = joinPath('gallery', folder, found, file);
        Object.assign(member, {
          category: joinPath(folder, found),
          subPath: found || undefined,
          path: logical,
          originalFilePath: listing.originalPath(logical),
          mediaType: mediaTypeOf(file),
          getUrl: listing.urlGetter(folder, found, file),
        });
      }
      return member;
    });
    const cover = setMembers.find((m) => m.exists);
    if (!cover) continue;
    for (const m of setMembers) if (m.exists) members.add(memberKey(folder, m.subPath, m.name));
    const groupId = typeof manifest.groupId === 'string' && manifest.groupId ? manifest.groupId : '';
    const title = manifest.title || manifest.productTitle;
    out.push({
      id: `set-${folder}-${groupId || entry.name}`,
      name: typeof title === 'string' && title ? title : `套图 ${setMembers.length}张`,
      path: cover.path,
      url: '',
      mediaType: cover.mediaType,
      category: folder,
      subPath: source.subPath || undefined,
      tab: 'gallery',
      originalFilePath: cover.originalFilePath,
      getUrl: cover.getUrl,
      setGroupId: groupId || manifestId(entry.name, '_set_'),
      setKind: 'detail_set',
      setImages: setMembers,
      getSetImages: withUrls(setMembers),
      setCount: setMembers.length,
    });
  }
  const sub = source.subPath;
  for (const entry of source.entries) {
    if (entry.is_dir || !isImageName(entry.name)) continue;
    const key = memberKey(folder, sub || undefined, entry.name);
    if (members.has(key) || taken.has(key)) continue;
    const logical = listing.logicalPath(folder, sub, entry.name);
    out.push({
      id: `gallery-${joinPath(folder, sub)}-${entry.name}-${out.length}`,
      name: entry.name,
      path: logical,
      url: '',
      category: folder,
      subPath: sub || undefined,
      tab: 'gallery',
      originalFilePath: listing.originalPath(logical),
      getUrl: listing.urlGetter(folder, sub, entry.name),
    });
  }
  for (const entry of source.entries)
    if (entry.is_dir) out.push(folderItem(listing, source, entry.name, out.length));
}

// ---------- plain folders ----------

function folderItem(listing: Listing, source: Source, name: string, position: number): GalleryItem {
  const { tab } = listing.q;
  const categoryPath = joinPath(source.category, source.subPath);
  const logical = source.extraRoot
    ? joinPath(source.extraRoot, source.subPath, name)
    : listing.logicalPath(source.category, source.subPath, name);
  return {
    id: `${tab}-dir-${categoryPath}-${name}-${position}`,
    name,
    path: logical,
    url: '',
    category: source.category,
    subPath: source.subPath || undefined,
    tab,
    originalFilePath: source.extraRoot ? logical : listing.originalPath(logical),
    isDir: true,
  };
}

function plainFolder(listing: Listing, source: Source, taken: Set<string>, out: GalleryItem[]): void {
  const { tab } = listing.q;
  const categoryPath = joinPath(source.category, source.subPath);
  for (const entry of source.entries) {
    if (entry.is_dir) {
      out.push(folderItem(listing, source, entry.name, out.length));
      continue;
    }
    const markdown = isTextDocumentName(entry.name);
    if (!isMediaName(entry.name) && !markdown) continue;
    if (taken.has(memberKey(source.category, source.subPath || undefined, entry.name))) continue;
    const logical = source.extraRoot
      ? joinPath(source.extraRoot, source.subPath, entry.name)
      : listing.logicalPath(source.category, source.subPath, entry.name);
    out.push({
      id: `${tab}-${categoryPath}-${entry.name}-${out.length}`,
      name: entry.name,
      path: logical,
      url: '',
      ...(markdown ? {} : { mediaType: mediaTypeOf(entry.name) }),
      category: source.category,
      subPath: source.subPath || undefined,
      tab,
      originalFilePath: source.extraRoot ? logical : listing.originalPath(logical),
      getUrl: listing.urlGetter(source.category, source.subPath, entry.name, source.extraRoot),
    });
  }
}

// ---------- the listing ----------

function categoriesOf(q: ListImagesQuery): string[] {
  const c = q.selectedCategory;
  if (q.tab === 'gallery') {
    if (c === ALL_CATEGORIES) return [...LISTED_GALLERY_DIRS];
    if (c === VIDEO_SETS_CATEGORY) return [MASS_GALLERY_DIR];
    return [c];
  }
  if (q.tab === 'materials') return c === ALL_CATEGORIES ? [...MATERIAL_CATEGORIES] : [c];
  if (q.tab === 'works') return c === ALL_CATEGORIES ? [...WORK_CATEGORIES] : [c];
  return [];
}

/** The display records of one view of the gallery panel. Never throws for an unreadable manifest or folder. */
export async function listImages(q: ListImagesQuery): Promise<GalleryItem[]> {
  const listing = new Listing(q);
  const browserGrant = !isDesktopShell() && getBrowserRootHandle() !== null;
  if (q.tab === 'other') return listOther(listing);
  if (!q.rootPath && !browserGrant) return [];

  const sources: Source[] = [];
  for (const category of categoriesOf(q)) {
    const subPath = listing.subOf(category);
    sources.push({ category, subPath, entries: await listing.list(joinPath(q.tab, category, subPath)) });
  }
  const out: GalleryItem[] = [];
  if (q.tab !== 'gallery') {
    for (const source of sources) plainFolder(listing, source, new Set(), out);
    return out;
  }

  const c = q.selectedCategory;
  let taken = new Set<string>();
  if (c === ALL_CATEGORIES || c === VIDEO_SETS_CATEGORY || c === MASS_GALLERY_DIR) {
    const mass = sources.find((s) => s.category === MASS_GALLERY_DIR);
    const result = await videoSets(listing, mass, sources);
    out.push(...result.cards);
    taken = result.members;
    if (c === VIDEO_SETS_CATEGORY) {
      for (const source of sources)
        for (const e of source.entries)
          if (e.is_dir) out.push(folderItem(listing, source, e.name, out.length));
      return out;
    }
  }
  for (const source of sources) {
    if (SET_GALLERY_DIRS.includes(source.category)) await imageSetFolder(listing, source, taken, out);
    else plainFolder(listing, source, taken, out);
  }
  return out;
}

async function listOther(listing: Listing): Promise<GalleryItem[]> {
  const out: GalleryItem[] = [];
  for (const folder of listing.q.extraPaths ?? []) {
    const subPath = listing.subOf(folder);
    let entries: FileEntry[];
    try {
      entries = await listFilesFromExternalPath(folder, subPath || undefined);
    } catch (e) {
      console.warn('[fs.listImages] 其它路径失败: ', folder, e);
      continue;
    }
    plainFolder(
      listing,
      { category: folder, subPath, entries, extraRoot: folder.replace(/[\\/]+$/, '') },
      new Set(),
      out,
    );
  }
  return out;
}
