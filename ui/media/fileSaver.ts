// Saving result images into the current shop's gallery folders: the small part of the media library that
// the task runtime needs (the poller's automatic save). Images are written as they arrive (no PNG text
// metadata yet) through the shop-folder layer, and the gallery-updated event announces each saved file.
import { ROUTE_TO_GALLERY_MAP } from '@core/shop/featureRegistry';
import { saveGalleryFile } from '@core/shop/projectFs';

export const GALLERY_UPDATED_EVENT = 'ambermoor:gallery-updated';
export const DEFAULT_GALLERY_DIR = 'quanneng-huitu';
export const DOWNLOAD_FAILED_PREFIX = '图片下载失败（所有方式均不可用）: ';
const FETCH_LIMIT_MS = 10000;

export interface GalleryUpdatedDetail {
  rootPath: string;
  tab: string;
  category: string;
  path: string;
}

export type PngMetadata = Record<string, string | number | boolean | undefined | null>;

export interface SaveImageOptions {
  rootPath: string;
  route?: string;
  imageUrl?: string;
  imageData?: Uint8Array | number[];
  storeName?: string;
  fileName?: string;
  subDir?: string;
  uniqueGroupPrefix?: string;
  pageIndex?: number;
  pageLabel?: string;
  metadata?: PngMetadata;
}

export interface BatchSaveImagesOptions {
  rootPath: string;
  inputs: Array<string | Uint8Array | number[]>;
  subDir?: string;
  route?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
  metadata?: PngMetadata | PngMetadata[];
}

export function emitGalleryUpdated(detail: GalleryUpdatedDetail): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(GALLERY_UPDATED_EVENT, { detail }));
}

function decodeBase64(text: string): Uint8Array {
  const bin = atob(text.replace(/\s+/g, ''));
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

const BARE_BASE64 = /^[A-Za-z0-9+/=\s]+$/;

/** The bytes of an image given as a data URL, bare Base64 or an address. */
export async function downloadFile(address: string): Promise<Uint8Array> {
  if (address.startsWith('data:')) {
    const comma = address.indexOf(',');
    if (comma >= 0) return decodeBase64(address.slice(comma + 1));
  }
  if (!/^https?:\/\//i.test(address)) {
    const body = address.replace(/^\//, '');
    if (body.length > 0 && BARE_BASE64.test(body)) {
      try {
        return decodeBase64(body);
      } catch {
        // Not Base64 after all: try it as an address.
      }
    }
  }
  try {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), FETCH_LIMIT_MS);
    try {
      const res = await fetch(address, { signal: controller.signal });
      if (!res.ok) throw new Error('HTTP ' + res.status);
      const bytes = new Uint8Array(await res.arrayBuffer());
      if (bytes.length === 0) throw new Error('empty');
      return bytes;
    } finally {
      clearTimeout(timer);
    }
  } catch {
    throw new Error(DOWNLOAD_FAILED_PREFIX + address.slice(0, 80));
  }
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47];

function extensionOf(bytes: Uint8Array): string {
  if (PNG_SIGNATURE.every((b, i) => bytes[i] === b)) return '.png';
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return '.jpg';
  if (bytes[0] === 0x52 && bytes[1] === 0x49 && bytes[2] === 0x46 && bytes[3] === 0x46) return '.webp';
  return '.png';
}

function randomSuffix(): string {
  let s = '';
  while (s.length < 6) s += Math.random().toString(36).slice(2);
  return s.slice(0, 6);
}

/** Saves one image into a gallery folder of the shop and returns the saved path. */
export async function saveImage(options: SaveImageOptions): Promise<string> {
  const bytes =
    options.imageData !== undefined
      ? Uint8Array.from(options.imageData)
      : await downloadFile(String(options.imageUrl ?? ''));
  const folder =
    options.subDir ||
    (options.route ? ROUTE_TO_GALLERY_MAP[options.route] : undefined) ||
    DEFAULT_GALLERY_DIR;
  const name = options.fileName || 'img_' + Date.now() + '_' + randomSuffix() + extensionOf(bytes);
  const path = await saveGalleryFile(options.rootPath, folder, name, bytes);
  emitGalleryUpdated({ rootPath: options.rootPath, tab: 'gallery', category: folder, path });
  return path;
}

/** Saves the inputs one after another; an input that fails is logged and left out. */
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
