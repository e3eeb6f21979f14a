// The records of a plain folder: its sub-folders and its media and text files.
import { isMediaName, isTextDocumentName, mediaTypeOf, type GalleryItem } from './galleryRecords';
import { type Source, joinPath, Listing, memberKey } from './listing';

export function folderItem(listing: Listing, source: Source, name: string, position: number): GalleryItem {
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

export function plainFolder(listing: Listing, source: Source, taken: Set<string>, out: GalleryItem[]): void {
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
