// The set cards of the gallery panel: video-set cards from the video-set manifests of the mass folder and
// virtual ones recognised from the file names of the listed folders; image-set cards of a set folder from
// its set manifests, with the folder's other files as single records.
import { lastSegment } from './displayUrl';
import {
  MASS_GALLERY_DIR,
  FINAL_VIDEO_DEFAULT_DIR,
  VIDEO_SET_SCHEMA,
  isImageName,
  isMediaName,
  mediaTypeOf,
  type MediaType,
  type SetMember,
  type GalleryItem,
} from './galleryRecords';
import {
  type Source,
  joinPath,
  Listing,
  readJson,
  manifestId,
  isManifest,
  memberKey,
  pickCover,
  withUrls,
} from './listing';
import { folderItem } from './listFolders';

// Video sets.

interface VideoSetResult {
  cards: GalleryItem[];
  /** Keys (category/sub/name) of files that belong to a card. */
  members: Set<string>;
}

export async function videoSets(
  listing: Listing,
  mass: Source | undefined,
  all: Source[],
): Promise<VideoSetResult> {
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

// Image sets.

export async function imageSetFolder(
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
