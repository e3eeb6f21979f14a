// The one road by which production pages save results: the picture becomes a PNG that carries its
// generation settings as text chunks, gets a free name in the page's gallery folder, is written through the
// shop-folder layer and announced with the gallery-updated event. A picture that cannot become a PNG keeps
// its bytes as ".jpg" and its settings go to the local metadata record. At most four saves run at once.
import { canonicalModelName } from '@core/catalogue/models-config';
import { saveImageMetadata, type PngMetadata } from '@core/image/metadataStore';
import {
  getFeatureLabelByGalleryPath,
  getGalleryDirByRoute,
  ROUTE_TO_LABEL_MAP,
  toPhysicalPath,
} from '@core/shop/featureRegistry';
import {
  anonymousImageName,
  cleanNamePart,
  groupImageName,
  materialFileName,
  numberedName,
  safeGalleryName,
  splitFileName,
  stampedName,
  storeImageName,
  workFileName,
} from '@core/shop/fileNames';
import { fileExists, saveGalleryFile, saveMaterial, saveWork } from '@core/shop/projectFs';
import { downloadFile } from './download';
import { extensionOfBytes, imageFormat, toBytes } from './formats';
import { createLimiter } from './limiter';
import { addImageMetadata } from './pngText';
import { convertToPng } from './toPng';

export { getGalleryDirByRoute };
export type { PngMetadata };

export const GALLERY_UPDATED_EVENT = 'ambermoor:gallery-updated';
export const DEFAULT_GALLERY_DIR = 'quanneng-huitu';
export const SAVE_CONCURRENCY = 4;
export const MISSING_IMAGE_TEXT = '[fs.saveImage] 必须提供 imageData 或 imageUrl';

export const saveLimiter = createLimiter(SAVE_CONCURRENCY);

export interface GalleryUpdatedDetail {
  rootPath: string;
  tab: string;
  category: string;
  path: string;
}

export type ImageBytes = Uint8Array | number[] | ArrayBuffer;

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

// ---------- names ----------

/** The feature label of a save: the route's, else that of the gallery folder in `subDir`, else the default. */
export function featureLabelOf(
  route: string | undefined,
  subDir: string | undefined,
  fallback = '其他',
): string {
  if (route && Object.prototype.hasOwnProperty.call(ROUTE_TO_LABEL_MAP, route))
    return ROUTE_TO_LABEL_MAP[route];
  if (subDir) return getFeatureLabelByGalleryPath(subDir, fallback);
  return fallback;
}

/** The "store and group" name of a set picture: feature label, group token, page part, store name. */
export function groupImageNameOf(
  o: Omit<Parameters<typeof groupImageName>[0], 'label'> & { route?: string; subDir?: string },
): string {
  return groupImageName({ ...o, label: featureLabelOf(o.route, o.subDir) });
}

/** The page's name counter of the "store name" rule: it starts at 1 when the page loads. */
let pageNameCounter = 0;
export function resetPageNameCounter(): void {
  pageNameCounter = 0;
}

// ---------- free names ----------

/**
 * Names being written, per shop folder. Until its write ends a chosen name counts as taken, so saves that
 * run at the same time never pick the same free name (the write itself would replace the other file).
 */
const reserved = new Map<string, Set<string>>();
const folderKey = (root: string, category: string) => root + '\u0000' + toPhysicalPath(category);

function reserve(key: string, name: string): () => void {
  let names = reserved.get(key);
  if (!names) reserved.set(key, (names = new Set()));
  names.add(name);
  return () => {
    names.delete(name);
    if (names.size === 0 && reserved.get(key) === names) reserved.delete(key);
  };
}

async function isTaken(root: string, category: string, name: string): Promise<boolean> {
  return !!reserved.get(folderKey(root, category))?.has(name) || (await fileExists(root, category, name));
}

/** The "store name" rule: feature label, the next free page counter, store name. */
async function freeStoreImageName(
  root: string,
  category: string,
  label: string,
  store: string,
  ext: string,
): Promise<string> {
  for (let tries = 0; tries < 10000; tries++) {
    const candidate = storeImageName(label, ++pageNameCounter, store, ext);
    try {
      if (!(await isTaken(root, category, candidate))) return candidate;
    } catch {
      return candidate;
    }
  }
  return storeImageName(label, String(Date.now()), store, ext);
}

/** The name with the collision rule applied: itself, else stem-001 … stem-9999, else stem-milliseconds. */
async function freeName(root: string, category: string, name: string): Promise<string> {
  const cleaned = safeGalleryName(name);
  const { stem, ext } = splitFileName(cleaned);
  const candidates = function* () {
    yield cleaned;
    for (let n = 1; n <= 9999; n++) yield numberedName(stem, n, ext);
  };
  try {
    for (const candidate of candidates()) {
      if (!(await isTaken(root, category, candidate))) return candidate;
    }
    return stampedName(stem, ext);
  } catch (e) {
    console.warn('[saveImage] 检查同名文件失败，继续使用原文件名:', e);
    // Without the disk's answer, names this page is writing still count as taken.
    const held = reserved.get(folderKey(root, category));
    for (const candidate of candidates()) if (!held?.has(candidate)) return candidate;
    return stampedName(stem, ext);
  }
}

/**
 * Writes bytes under a free name of a shop folder: the name is chosen and reserved in one step (no await
 * between the last check and the reservation), held until the write ends, and the write's path answered.
 */
export async function writeUnderFreeName(
  root: string,
  category: string,
  name: string,
  write: (name: string) => Promise<string>,
): Promise<string> {
  const key = folderKey(root, category);
  for (;;) {
    const chosen = await freeName(root, category, name);
    // Another save may have reserved the same name while this one checked the disk: choose again.
    if (reserved.get(key)?.has(chosen)) continue;
    const release = reserve(key, chosen);
    try {
      return await write(chosen);
    } finally {
      release();
    }
  }
}

// ---------- conversion ----------

interface Prepared {
  bytes: Uint8Array;
  png: boolean;
}

/** The bytes as PNG: PNG and bytes of no known format pass as they are; others are re-encoded. */
async function asPng(bytes: Uint8Array, tag: string): Promise<Prepared> {
  const format = imageFormat(bytes);
  if (format === 'png' || format === null) return { bytes, png: true };
  try {
    return { bytes: await convertToPng(bytes), png: true };
  } catch (e) {
    console.warn(`[${tag}] 转 PNG 失败，保留原格式:`, e);
    return { bytes, png: false };
  }
}

/**
 * The settings as a saved picture records them: its model by the catalogue's model name, whichever key the
 * page holds (a selector's catalogue id, an alias), so every page names a model alike; a model the
 * catalogue does not know keeps its text.
 */
export function recordedMetadata(metadata: PngMetadata | undefined): PngMetadata | undefined {
  if (!metadata || metadata.model === undefined || metadata.model === null || metadata.model === '')
    return metadata;
  return { ...metadata, model: canonicalModelName(metadata.model) ?? metadata.model };
}

function withMetadata(prepared: Prepared, metadata: PngMetadata | undefined): Uint8Array {
  if (!metadata || !prepared.png) return prepared.bytes;
  try {
    return addImageMetadata(prepared.bytes, metadata);
  } catch (e) {
    console.warn('[saveImage] 写入 PNG 元数据失败，继续保存原图:', e);
    return prepared.bytes;
  }
}

async function imageBytes(options: { imageData?: ImageBytes; imageUrl?: string }): Promise<Uint8Array> {
  if (options.imageData !== undefined && options.imageData !== null) {
    const bytes = toBytes(options.imageData);
    if (bytes) return bytes;
  }
  if (options.imageUrl) return downloadFile(options.imageUrl);
  throw new Error(MISSING_IMAGE_TEXT);
}

// ---------- saving ----------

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

// ---------- works and materials ----------

const categoryWithSub = (category: string, subFolder?: string) =>
  subFolder ? `${category.replace(/\/+$/, '')}/${subFolder.replace(/^\/+/, '')}` : category;

/** Saves the picture of an address unchanged into a materials category (or its sub-folder). */
export async function saveToMaterial(
  root: string,
  address: string,
  category: string,
  subFolder?: string,
): Promise<string> {
  const bytes = await downloadFile(address);
  const target = categoryWithSub(category, subFolder);
  return saveMaterial(root, target, materialFileName(extensionOfBytes(bytes)), bytes);
}

/** Saves the picture of an address as PNG (with its metadata when given) into a works category. */
export async function saveToWork(
  root: string,
  address: string,
  category: string,
  subFolder?: string,
  metadata?: PngMetadata,
): Promise<string> {
  const prepared = await asPng(await downloadFile(address), 'saveToWork');
  const bytes = withMetadata(prepared, recordedMetadata(metadata));
  const target = categoryWithSub(category, subFolder);
  return saveWork(root, target, workFileName(extensionOfBytes(bytes)), bytes);
}

/** The picture of an address unchanged into a materials category. */
export async function downloadToMaterial(root: string, address: string, category: string): Promise<string> {
  const bytes = await downloadFile(address);
  return saveMaterial(root, category, materialFileName(extensionOfBytes(bytes)), bytes);
}

/** The picture of an address unchanged into a works category. */
export async function downloadToWork(root: string, address: string, category: string): Promise<string> {
  const bytes = await downloadFile(address);
  return saveWork(root, category, workFileName(extensionOfBytes(bytes)), bytes);
}
