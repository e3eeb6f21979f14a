// The one road by which production pages save results: the picture becomes a PNG that carries its
// generation settings as text chunks, gets a free name in the page's gallery folder, is written through the
// shop-folder layer and announced with the gallery-updated event. A picture that cannot become a PNG keeps
// its bytes as ".jpg" and its settings go to the local metadata record. At most four saves run at once.
import { saveImageMetadata, type PngMetadata } from '@core/image/metadataStore';
import { getGalleryDirByRoute } from '@core/shop/featureRegistry';
import { anonymousImageName, cleanNamePart } from '@core/shop/fileNames';
import { saveGalleryFile } from '@core/shop/projectFs';
import { featureLabelOf, freeStoreImageName, groupImageNameOf, writeUnderFreeName } from './freeNames';
import { createLimiter } from './limiter';
import { asPng, imageBytes, recordedMetadata, withMetadata, type ImageBytes } from './prepareImage';

export { getGalleryDirByRoute };
export type { PngMetadata };

export const GALLERY_UPDATED_EVENT = 'ambermoor:gallery-updated';
export const DEFAULT_GALLERY_DIR = 'quanneng-huitu';
export const SAVE_CONCURRENCY = 4;

export const saveLimiter = createLimiter(SAVE_CONCURRENCY);

export interface GalleryUpdatedDetail {
  rootPath: string;
  tab: string;
  category: string;
  path: string;
}

export interface SaveImageOptions {
  rootPath: string;
  imageData?: ImageBytes;
  imageUrl?: string;
  route?: string;
  subDir?: string;
  fileName?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
  pageIndex?: number;
  pageLabel?: string;
  metadata?: PngMetadata;
  /** Told the shop path ("gallery/<folder>/<name>") just before its bytes are written. */
  onTarget?: (path: string) => void;
}

export interface BatchSaveImagesOptions {
  rootPath: string;
  inputs: Array<string | ImageBytes>;
  subDir?: string;
  route?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
  metadata?: PngMetadata | PngMetadata[];
}

/** Announces a saved or changed gallery file to every open gallery panel. */
export function emitGalleryUpdated(detail: GalleryUpdatedDetail): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(GALLERY_UPDATED_EVENT, { detail }));
}

/** Saves one image into a gallery folder of the shop and answers the saved path. */
export function saveImage(options: SaveImageOptions): Promise<string> {
  return saveLimiter.run(() => saveImageNow(options));
}

async function saveImageNow(options: SaveImageOptions): Promise<string> {
  const root = options.rootPath;
  const metadata = recordedMetadata(options.metadata);
  const prepared = await asPng(await imageBytes(options), 'saveImage');
  const bytes = withMetadata(prepared, metadata);

  const folder =
    options.subDir || (options.route ? getGalleryDirByRoute(options.route) : DEFAULT_GALLERY_DIR);
  const category = `gallery/${folder}`;
  const ext = prepared.png ? '.png' : '.jpg';

  let name: string;
  if (options.fileName) {
    name = options.fileName;
  } else if (options.storeName && options.uniqueGroupPrefix) {
    name = groupImageNameOf({
      ...options,
      storeName: options.storeName,
      uniqueGroupPrefix: options.uniqueGroupPrefix,
      ext,
    });
  } else if (options.storeName) {
    const label = cleanNamePart(featureLabelOf(options.route, options.subDir), '功能');
    name = await freeStoreImageName(root, category, label, cleanNamePart(options.storeName, '店铺'), ext);
  } else {
    name = anonymousImageName(ext);
  }

  const path = await writeUnderFreeName(root, category, name, (chosen) => {
    options.onTarget?.(`${category}/${chosen}`);
    return saveGalleryFile(root, folder, chosen, bytes);
  });
  emitGalleryUpdated({ rootPath: root, tab: 'gallery', category: folder, path });
  if (metadata && !prepared.png) {
    try {
      saveImageMetadata(path, metadata);
    } catch {
      // The record is a convenience: the picture is saved either way.
    }
  }
  return path;
}

/** Saves the inputs one after another and answers the paths of those that were saved, in input order. */
export async function batchSaveImages(options: BatchSaveImagesOptions): Promise<string[]> {
  const paths: string[] = [];
  for (let i = 0; i < options.inputs.length; i++) {
    const input = options.inputs[i];
    const metadata = Array.isArray(options.metadata) ? options.metadata[i] : options.metadata;
    try {
      paths.push(
        await saveImage({
          rootPath: options.rootPath,
          ...(typeof input === 'string' ? { imageUrl: input } : { imageData: input }),
          subDir: options.subDir,
          route: options.route,
          storeName: options.storeName,
          uniqueGroupPrefix: options.uniqueGroupPrefix,
          pageIndex: i + 1,
          metadata,
        }),
      );
    } catch (e) {
      console.warn('[fs.batchSaveImages] 第' + (i + 1) + '张保存失败:', e);
    }
  }
  return paths;
}
