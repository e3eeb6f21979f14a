// One view of the gallery panel as a list of display records: single pictures, videos and audio files,
// sub-folders, image-set cards (from set manifests), video-set cards (from video-set manifests) and virtual
// video-set cards recognised from file names. Folders are listed one after another; display addresses
// are not asked here, each record carries a `getUrl` that the card calls when it comes into view.
import { getBrowserRootHandle, isDesktopShell, listFilesFromExternalPath } from '@core/shop/projectFs';
import type { FileEntry } from '@core/shop/projectFs';
import { LISTED_GALLERY_DIRS } from '@core/shop/featureRegistry';
import {
  ALL_CATEGORIES,
  VIDEO_SETS_CATEGORY,
  MASS_GALLERY_DIR,
  MATERIAL_CATEGORIES,
  WORK_CATEGORIES,
  SET_GALLERY_DIRS,
  type GalleryItem,
  type ListImagesQuery,
} from './galleryRecords';
import { type Source, joinPath, Listing } from './listing';
import { imageSetFolder, videoSets } from './listSets';
import { folderItem, plainFolder } from './listFolders';

export * from './galleryRecords';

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
