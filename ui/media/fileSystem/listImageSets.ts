// Image-set cards of a set folder, from its set manifests; the folder's other files as single records.
import { lastSegment } from './displayUrl';
import { isImageName, mediaTypeOf, type SetMember, type GalleryItem } from './galleryRecords';
import {
  type Source,
  joinPath,
  Listing,
  readJson,
  manifestId,
  isManifest,
  memberKey,
  withUrls,
} from './listing';
import { folderItem } from './listFolders';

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
