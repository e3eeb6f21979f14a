// Moving records onto a folder card of the gallery panel (sets with their manifests, renamed members
// named as written) and sending a file to another gallery folder.
import { deleteFile, readFile, saveFile } from '@core/shop/projectFs';
import { lastSegment } from '../fileSystem/displayUrl';
import { MASS_GALLERY_DIR, type GalleryItem } from '../fileSystem/listImages';
import { setManifestFileName } from '@core/shop/fileNames';
import { fileOfMember, fileOfRecord, folderOfPath, join, trim, type ShopFile } from './galleryActions';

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
