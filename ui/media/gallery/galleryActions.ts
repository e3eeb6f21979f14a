// What the gallery panel does to files: deleting records, image sets and video sets (members first, the
// manifest last), moving records onto a folder card (sets with their manifests), sending a file to another
// gallery folder, opening a record's folder, and the page a set is reloaded in.
import { deleteImageMetadata } from '@core/image/metadataStore';
import { deleteFile, fileExists, readFile, saveFile } from '@core/shop/projectFs';
import { lastSegment } from '../fileSystem/displayUrl';
import { openProjectFileLocation, resolveProjectFileLocation } from '../fileSystem/fileLocation';
import { MASS_GALLERY_DIR, type GalleryItem } from '../fileSystem/listImages';
import { setManifestFileName, videoSetManifestFileName } from '@core/shop/fileNames';

const trim = (p: string) =>
  String(p ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
const join = (...parts: Array<string | undefined>) =>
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
function fileOfMember(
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

// ---------- opening, loading ----------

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

// ---------- moving ----------

export interface MoveResult {
  sets: number;
  /** Files of plain records moved (set members are counted with their sets). */
  files: number;
  setFiles: number;
  skipped: number;
  failed: number;
  /** Every record moved; several selected records were dragged. */
  several: boolean;
  copied: boolean;
}

/** The category path a folder card stands for. */
export function folderCardCategory(folder: GalleryItem): string {
  if (folder.tab === 'other') return join(folder.subPath, folder.name);
  return join(folder.tab, folder.category, folder.subPath, folder.name);
}

const rootOf = (rootPath: string, record: GalleryItem) =>
  record.tab === 'other' ? record.category : rootPath;
const categoryIn = (record: GalleryItem, file: ShopFile) =>
  record.tab === 'other' ? trim(record.subPath ?? '') : file.category;

/** Renames the file names a manifest names after its files were renamed on their way. */
function renameInManifest(manifest: Record<string, any>, renamed: Map<string, string>): void {
  const rename = (value: unknown) => {
    if (typeof value !== 'string') return value;
    const next = renamed.get(lastSegment(value));
    return next ?? value;
  };
  if (Array.isArray(manifest.images))
    for (const slot of manifest.images) if (slot) slot.fileName = rename(slot.fileName);
  if ('finalVideoFileName' in manifest) manifest.finalVideoFileName = rename(manifest.finalVideoFileName);
  if (Array.isArray(manifest.shots)) {
    for (const shot of manifest.shots) {
      if (shot?.files && typeof shot.files === 'object') {
        for (const k of Object.keys(shot.files)) shot.files[k] = rename(shot.files[k]);
      }
    }
  }
  if (manifest.audio && typeof manifest.audio === 'object') {
    for (const k of ['globalAudioFileName', 'globalMusicFileName'])
      manifest.audio[k] = rename(manifest.audio[k]);
  }
}

/**
 * Moves records onto a folder card: all selected records when the dragged one is among several selected,
 * else the dragged one. A set moves its existing member files and, within one tab, its manifest, which
 * then names the members as they were written (a member renamed on a name collision keeps its new name).
 */
export async function moveToFolder(
  rootPath: string,
  dragged: GalleryItem,
  folder: GalleryItem,
  selected: GalleryItem[],
): Promise<MoveResult> {
  const records = selected.length > 1 && selected.some((r) => r.id === dragged.id) ? selected : [dragged];
  const sameTab = records.every((r) => r.tab === folder.tab);
  const targetRoot = rootOf(rootPath, folder);
  const target = folderCardCategory(folder);
  const result: MoveResult = {
    sets: 0,
    files: 0,
    setFiles: 0,
    skipped: 0,
    failed: 0,
    several: records.length > 1,
    copied: !sameTab,
  };
  const taken = new Set<string>();

  for (const record of records) {
    const isSet = !!record.setKind && Array.isArray(record.setImages);
    const files: ShopFile[] = isSet
      ? (record.setImages ?? [])
          .filter((m) => m.path && m.name && m.exists !== false)
          .map((m) => fileOfMember(m, record.category))
      : [fileOfRecord(record)];
    const renamed = new Map<string, string>();
    let moved = 0;
    for (const file of files) {
      if (taken.has(file.name)) continue;
      taken.add(file.name);
      const source = categoryIn(record, file);
      const sourceRoot = rootOf(rootPath, record);
      if (sameTab && sourceRoot === targetRoot && trim(source) === trim(target)) {
        result.skipped++;
        continue;
      }
      try {
        const bytes = await readFile(sourceRoot, source, file.name);
        const written = lastSegment(await saveFile(targetRoot, target, file.name, bytes));
        if (written && written !== file.name) renamed.set(file.name, written);
        if (sameTab) await deleteFile(sourceRoot, source, file.name).catch(() => undefined);
        if (isSet) result.setFiles++;
        else result.files++;
        moved++;
      } catch (e) {
        console.warn('[移动失败] ' + file.name, e);
        result.failed++;
      }
    }
    if (isSet && sameTab && moved > 0) {
      const manifestName =
        record.setKind === 'video_set'
          ? record.videoSetManifestFileName || ''
          : setManifestFileName(String(record.setGroupId));
      if (manifestName) {
        const manifestFolder =
          record.setKind === 'video_set'
            ? join('gallery', record.videoSetManifestCategory || MASS_GALLERY_DIR, record.subPath)
            : join('gallery', record.category, record.subPath);
        try {
          const manifest = JSON.parse(
            new TextDecoder().decode(await readFile(rootPath, manifestFolder, manifestName)),
          );
          renameInManifest(manifest, renamed);
          await saveFile(
            targetRoot,
            target,
            manifestName,
            new TextEncoder().encode(JSON.stringify(manifest)),
          );
          if (trim(manifestFolder) !== trim(target)) await deleteFile(rootPath, manifestFolder, manifestName);
        } catch (e) {
          console.warn('[manifest move skipped] ' + manifestName, e);
        }
      }
    }
    if (isSet && moved > 0) result.sets++;
  }
  return result;
}

/** The toasts of a move onto the folder named `folderName`. */
export function moveMessages(r: MoveResult, folderName: string): string[] {
  const plain = r.files;
  const to = ` "${folderName}"`;
  const out: string[] = [];
  if (r.sets > 0 && plain === 0) out.push((r.several ? `已迁移 ${r.sets} 套套图到` : '已迁移套图到') + to);
  else if (r.sets > 0)
    out.push(
      (r.several ? `已迁移 ${r.sets} 套套图（${plain} 张图）到` : `已迁移 1 套套图（${plain} 张图）到`) + to,
    );
  else if (plain > 0) {
    const verb = r.copied ? '已复制' : '已移动';
    out.push((r.several ? `${verb} ${plain} 个文件到` : `${verb}到`) + to);
  }
  if (r.skipped > 0) out.push(`${r.skipped} 个文件源与目标相同，已跳过`);
  if (r.failed > 0) out.push(`${r.failed} 个文件移动失败`);
  return out;
}

/** Sends a gallery file into another gallery folder (written there, then removed here). */
export async function sendToGalleryFolder(
  rootPath: string,
  record: GalleryItem,
  selectedCategory: string,
  targetDir: string,
): Promise<void> {
  const name = lastSegment(record.path || record.name);
  const source = join(
    'gallery',
    record.path ? folderOfPath(record.path).replace(/^gallery\//, '') : record.category || selectedCategory,
  );
  const bytes = await readFile(rootPath, source, name);
  await saveFile(rootPath, `gallery/${targetDir}`, name, bytes);
  await deleteFile(rootPath, source, name).catch(() => undefined);
}
