// What the gallery panel does to files: deleting records, image sets and video sets (members first, the
// manifest last), opening a record's folder, and the page a set is reloaded in. Moving and sending are in
// galleryMoves.ts.
import { deleteImageMetadata } from '@core/image/metadataStore';
import { deleteFile, fileExists } from '@core/shop/projectFs';
import { lastSegment } from '../fileSystem/displayUrl';
import { openProjectFileLocation, resolveProjectFileLocation } from '../fileSystem/fileLocation';
import { MASS_GALLERY_DIR, type GalleryItem } from '../fileSystem/listImages';
import { setManifestFileName, videoSetManifestFileName } from '@core/shop/fileNames';

/** A shop path with forward slashes and no slash at either end. */
export const trim = (p: string) =>
  String(p ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
/** Shop path parts joined with slashes, empty parts left out. */
export const join = (...parts: Array<string | undefined>) =>
  parts
    .map((p) => trim(p ?? ''))
    .filter(Boolean)
    .join('/');

/** A file of the shop by its category path (tab + category + sub-folders) and its name. */
export interface ShopFile {
  category: string;
  name: string;
}

/** The folder (category path) of a record's path: everything but its last segment. */
export function folderOfPath(path: string): string {
  const segments = trim(path).split('/');
  segments.pop();
  return segments.join('/');
}

/** Where a listed record's file lies: its path's folder, else its tab and category. */
export function fileOfRecord(record: GalleryItem): ShopFile {
  const name = lastSegment(record.path || record.name);
  const fromPath = record.path && record.tab !== 'other' ? folderOfPath(record.path) : '';
  const category =
    fromPath || join(record.tab === 'other' ? '' : record.tab, record.category, record.subPath);
  return { category, name };
}

/** The file of a set member: its category with sub-folder, else its path's folder, else the set's category. */
export function fileOfMember(
  member: { category?: string; path?: string; name: string },
  fallbackFolder: string,
): ShopFile {
  const name = lastSegment(member.path || member.name);
  if (member.category) return { category: join('gallery', member.category), name };
  if (member.path) return { category: folderOfPath(member.path), name };
  return { category: join('gallery', fallbackFolder), name };
}

/** Forgets the local metadata records a file may have been saved under (absolute, logical and category forms). */
export function forgetMetadata(rootPath: string, file: ShopFile): void {
  const root = rootPath.replace(/\\/g, '/').replace(/\/+$/, '');
  const logical = join(file.category, file.name);
  const keys = new Set([`${root}/${logical}`, logical, resolveProjectFileLocation(root, { path: logical })]);
  for (const key of keys) {
    try {
      deleteImageMetadata(key);
    } catch {
      // a record that cannot be removed is harmless
    }
  }
}

export interface DeleteResult {
  deleted: number;
  failed: number;
}

/** Deletes one file and its metadata record; a missing file is a failure, not a deletion. */
async function deleteOne(
  rootPath: string,
  file: ShopFile,
  tag: string,
  result: DeleteResult,
): Promise<boolean> {
  try {
    if (!(await fileExists(rootPath, file.category, file.name))) throw new Error('文件不存在: ' + file.name);
    await deleteFile(rootPath, file.category, file.name);
    forgetMetadata(rootPath, file);
    result.deleted++;
    return true;
  } catch (e) {
    console.warn(tag, file.category + '/' + file.name, e);
    result.failed++;
    return false;
  }
}

function setFiles(record: GalleryItem, fallbackFolder: string): ShopFile[] {
  const files: ShopFile[] = [];
  const seen = new Set<string>();
  const add = (f: ShopFile) => {
    const key = f.category + '\u0000' + f.name;
    if (!f.name || seen.has(key)) return;
    seen.add(key);
    files.push(f);
  };
  for (const m of record.setImages ?? []) {
    // An empty position has no file.
    if (!m.exists && !m.path && m.name.startsWith('空位-')) continue;
    add(fileOfMember(m, fallbackFolder));
  }
  if (record.path) add(fileOfRecord(record));
  return files;
}

/** Deletes an image set: every member file, then the manifest "_set_" + id + ".json". */
export async function deleteImageSet(rootPath: string, record: GalleryItem): Promise<DeleteResult> {
  const result: DeleteResult = { deleted: 0, failed: 0 };
  const folder = record.category;
  for (const file of setFiles(record, folder))
    await deleteOne(rootPath, file, '[Gallery] 删除详情页套图成员失败/可能不存在:', result);
  const manifest = {
    category: join('gallery', folder, record.subPath),
    name: setManifestFileName(String(record.setGroupId)),
  };
  try {
    await deleteFile(rootPath, manifest.category, manifest.name);
  } catch (e) {
    console.warn('[Gallery] 删除详情页套图成员失败/可能不存在:', manifest.name, e);
  }
  return result;
}

/** Deletes a video set: every member file, then its manifest, only when at least one file was deleted. */
export async function deleteVideoSet(rootPath: string, record: GalleryItem): Promise<DeleteResult> {
  const result: DeleteResult = { deleted: 0, failed: 0 };
  const manifestFolder = record.videoSetManifestCategory || MASS_GALLERY_DIR;
  for (const file of setFiles(record, manifestFolder))
    await deleteOne(rootPath, file, '[Gallery] 删除视频套装成员失败/可能不存在:', result);
  if (result.deleted > 0 && record.videoSetManifestFileName !== '') {
    const name = record.videoSetManifestFileName || videoSetManifestFileName(String(record.setGroupId));
    try {
      await deleteFile(rootPath, join('gallery', manifestFolder, record.subPath), name);
    } catch (e) {
      console.warn('[Gallery] 删除视频套装 manifest 失败:', e);
    }
  }
  return result;
}

/** Deletes a single record's file and its metadata record; throws the failure. */
export async function deleteRecordFile(rootPath: string, record: GalleryItem): Promise<void> {
  const file = fileOfRecord(record);
  const root = record.tab === 'other' ? record.category : rootPath;
  await deleteFile(root, record.tab === 'other' ? trim(record.subPath ?? '') : file.category, file.name);
  forgetMetadata(root, file);
}

export function setDeleteMessage(kind: 'video' | 'image', r: DeleteResult): string {
  const head = kind === 'video' ? '已删除视频套装' : '已删除详情页套图';
  return `${head}（删除 ${r.deleted} 个文件${r.failed > 0 ? `，跳过/失败 ${r.failed} 个占位` : ''}）`;
}

// Opening and reloading.

/** Opens a record's folder; a video set opens its manifest folder. */
export function openRecordFolder(rootPath: string, record: GalleryItem): Promise<string> {
  if (record.setKind === 'video_set') {
    const folder = join('gallery', record.videoSetManifestCategory || MASS_GALLERY_DIR, record.subPath);
    return openProjectFileLocation(rootPath, { path: folder, originalFilePath: '' });
  }
  return openProjectFileLocation(rootPath, record);
}

const SET_PAGES: Record<string, string> = {
  'zhutu-haibao': '/ecommerce/main-poster',
  'xiangqingye-fuke': '/ecommerce/detail-replica',
  'xiangqingye-tihuan': '/ecommerce/detail-replace',
  'xiangqingye-linggan': '/ecommerce/detail-inspiration',
};

/** The page that reloads a set of a gallery folder. */
export const setPageRoute = (category: string) =>
  SET_PAGES[trim(category).split('/')[0]] ?? '/ecommerce/detail-page';
