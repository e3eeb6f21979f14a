// Set numbers of image sets: the next free title and picture number of a folder, and a set's title.
import { listGalleryFiles } from '@core/shop/projectFs';
import {
  cleanTitlePart,
  buildSetTitleBase,
  isSetManifestName,
  setManifestFileName,
  setTitle,
  type SetTitleParts,
} from '@core/shop/fileNames';
import { readManifestFile, type SetSlot } from './setFiles';

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Sequence numbers are three digits or more: past 999 the next title is base-1000, then base-1001.
const seqOf = (text: string, pattern: RegExp) => {
  const m = pattern.exec(text);
  return m ? Number(m[1]) : 0;
};

// The numbers this document has handed out, by shop root, folder and base: two sets started at once
// never get the same number before either has written its file.
const handedOut = new Map<string, number>();

/**
 * 1 + the highest NNN used by a set of that base in the folder; 1 when none. A number counts as used when a
 * set file's title or one of its slots' set titles reads base + "-" + NNN, when an image file of the folder
 * is named base + "-" + NNN + "-" (a set whose file was damaged or lost keeps its number through its
 * pictures), or when this document handed it out before.
 */
export async function nextSetSequence(
  rootPath: string,
  galleryDir: string,
  categoryPath: string,
  base: string,
): Promise<number> {
  if (!rootPath) return 1;
  const pattern = new RegExp('^' + escapeRegExp(base) + '-(\\d{3,})$');
  const filePattern = new RegExp('^' + escapeRegExp(cleanTitlePart(base, '未命名')) + '-(\\d{3,})-');
  const key = `${rootPath}|${categoryPath}|${base}`;
  let highest = handedOut.get(key) ?? 0;
  try {
    const entries = await listGalleryFiles(rootPath, galleryDir);
    for (const entry of entries) {
      if (entry.is_dir) continue;
      if (!isSetManifestName(entry.name)) {
        highest = Math.max(highest, seqOf(entry.name, filePattern));
        continue;
      }
      const manifest = await readManifestFile(rootPath, categoryPath, entry.name);
      if (!manifest) continue;
      const titles = [
        manifest.title ?? manifest.productTitle,
        ...(Array.isArray(manifest.images) ? manifest.images.map((s: SetSlot) => s?.setTitle) : []),
      ];
      for (const title of titles)
        if (typeof title === 'string') highest = Math.max(highest, seqOf(title, pattern));
    }
  } catch {
    // an unreadable folder counts what this document handed out
  }
  // Taken after the last wait, so two sets started at once never share a number.
  const next = Math.max(highest, handedOut.get(key) ?? 0) + 1;
  handedOut.set(key, next);
  return next;
}

/** 1 + the highest NNN among the folder's file names that start with base + "-" + NNN + "-". */
export async function nextSetImageSequence(
  rootPath: string,
  galleryDir: string,
  base: string,
): Promise<number> {
  if (!rootPath) return 1;
  const pattern = new RegExp('^' + escapeRegExp(cleanTitlePart(base, '未命名')) + '-(\\d{3,})-');
  try {
    const entries = await listGalleryFiles(rootPath, galleryDir);
    let highest = 0;
    for (const entry of entries) if (!entry.is_dir) highest = Math.max(highest, seqOf(entry.name, pattern));
    return highest + 1;
  } catch {
    return 1;
  }
}

/**
 * The title of a set when it is started or first saved: the title its manifest already has, else the
 * base of its parts with the next free sequence number of the page's gallery folder.
 */
export async function chooseSetTitle(
  rootPath: string,
  galleryDir: string,
  parts: SetTitleParts,
  groupId?: string,
): Promise<string> {
  const category = `gallery/${galleryDir}`;
  if (groupId) {
    const existing = await readManifestFile(rootPath, category, setManifestFileName(groupId));
    const title = existing?.title ?? existing?.productTitle;
    if (typeof title === 'string' && title !== '') return title;
  }
  const base = buildSetTitleBase(parts);
  return setTitle(base, await nextSetSequence(rootPath, galleryDir, category, base));
}
