// The inpainting arithmetic without a canvas: the submission size the service accepts, where the image sits
// in the mask layer, the black-and-white mask and the composition as pixel work, and where a result is saved
// and under which number.
import { inpaintFileName, nextInpaintNumber } from '@core/shop/fileNames';

export const INPAINT_LIMITS = Object.freeze({
  align: 16,
  minArea: 655_360,
  maxArea: 8_294_400,
  maxSide: 3840,
  maxRatio: 3,
});

export const MASK_PAINT = 'rgba(255, 0, 0, 0.5)';
export const DEFAULT_INPAINT_FOLDER = 'gallery/jubu-xiufu';
export const DEFAULT_INPAINT_BASE = 'inpaint_result';
export const IMAGE_READER_PATH = '/api/v1/proxy/read-image';

export interface InpaintSizePlan {
  originalWidth: number;
  originalHeight: number;
  width: number;
  height: number;
  scale: number;
}

const up16 = (n: number) => Math.ceil(n / INPAINT_LIMITS.align) * INPAINT_LIMITS.align;
const down16 = (n: number) => Math.floor(n / INPAINT_LIMITS.align) * INPAINT_LIMITS.align;

/** The submission size of a w × h source, or an error text when the service cannot take it. */
export function planInpaintSize(w: number, h: number): InpaintSizePlan {
  const { minArea, maxArea, maxSide, maxRatio } = INPAINT_LIMITS;
  if (!(w > 0) || !(h > 0)) throw new Error('原图尺寸无效，无法局部重绘');
  const longer = Math.max(w, h);
  const ratio = longer / Math.min(w, h);
  if (ratio > maxRatio) throw new Error('原图比例 ' + ratio.toFixed(1) + ':1 超过 3:1 限制，请先裁剪');
  const area = w * h;
  let s = 1;
  if (longer > maxSide) s = maxSide / longer;
  else if (area < minArea) s = Math.min(Math.sqrt(minArea / area), maxSide / longer);
  else if (area > maxArea) s = Math.sqrt(maxArea / area);
  let width = up16(w * s);
  let height = up16(h * s);
  if (width * height > maxArea) {
    // Rounding up again would land above the limit (4000×3000 gave 3328×2496): this pass rounds down.
    const k = Math.sqrt(maxArea / (width * height));
    width = down16(width * k);
    height = down16(height * k);
  }
  const finalArea = width * height;
  if (finalArea < minArea || finalArea > maxArea) {
    throw new Error(
      '缩放后像素 ' + width + '×' + height + '=' + finalArea + ' 超出范围 [' + minArea + ', ' + maxArea + ']',
    );
  }
  return { originalWidth: w, originalHeight: h, width, height, scale: s };
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The image's box inside the mask layer: its natural size fitted in and centred, rounded. */
export function displayedBox(layerW: number, layerH: number, imageW: number, imageH: number): Box {
  if (!(imageW > 0) || !(imageH > 0)) return { x: 0, y: 0, w: layerW, h: layerH };
  const s = Math.min(layerW / imageW, layerH / imageH);
  const w = Math.round(imageW * s);
  const h = Math.round(imageH * s);
  return { x: Math.round((layerW - w) / 2), y: Math.round((layerH - h) / 2), w, h };
}

export const inBox = (b: Box, x: number, y: number) =>
  x >= b.x && y >= b.y && x <= b.x + b.w && y <= b.y + b.h;

/** Whether any pixel of RGBA data carries paint (any opacity). */
export function hasPaint(rgba: ArrayLike<number>): boolean {
  for (let i = 3; i < rgba.length; i += 4) if (rgba[i] > 0) return true;
  return false;
}

/**
 * The mask the service reads, in place: every pixel with any opacity becomes opaque white (repaint), every
 * other opaque black (keep). The red paint of the editor is only how the mask is shown.
 */
export function binarizeMask(rgba: Uint8ClampedArray): Uint8ClampedArray {
  for (let i = 0; i < rgba.length; i += 4) {
    const v = rgba[i + 3] > 0 ? 255 : 0;
    rgba[i] = v;
    rgba[i + 1] = v;
    rgba[i + 2] = v;
    rgba[i + 3] = 255;
  }
  return rgba;
}

/**
 * A scaled mask back to pure black and white, in place: smoothing leaves grey edges, and the service reads
 * white as repaint and black as keep, nothing between. Red at or above 128 is white.
 */
export function thresholdMask(rgba: Uint8ClampedArray): Uint8ClampedArray {
  for (let i = 0; i < rgba.length; i += 4) {
    const v = rgba[i] >= 128 ? 255 : 0;
    rgba[i] = v;
    rgba[i + 1] = v;
    rgba[i + 2] = v;
    rgba[i + 3] = 255;
  }
  return rgba;
}

/**
 * Puts the source back outside the mask, in place on `image`: where the mask's red is above 128 the
 * result's colour replaces the image's (alpha stays). The three are of one size; a result of another
 * size is scaled to the image before it comes here.
 */
export function composePixels(
  image: Uint8ClampedArray,
  mask: ArrayLike<number>,
  result: ArrayLike<number>,
): Uint8ClampedArray {
  if (mask.length !== image.length || result.length !== image.length) {
    throw new Error('合成尺寸不一致');
  }
  for (let i = 0; i < image.length; i += 4) {
    if (mask[i] > 128) {
      image[i] = result[i];
      image[i + 1] = result[i + 1];
      image[i + 2] = result[i + 2];
    }
  }
  return image;
}

export type InpaintTool = 'box' | 'lasso' | 'brush' | 'eraser';

export const maskToolName = (tool: InpaintTool) =>
  tool === 'box' ? 'rectangle' : tool === 'lasso' ? 'polygon' : tool;

// Where a result is saved.
export interface InpaintSaveTarget {
  folder: string;
  base: string;
}

const SAFE_ROOTS = new Set(['gallery', 'works', 'materials', '功能图', '作品库', '素材库']);

/**
 * A folder taken from outside data (an image-reader URL's `category`, a file path) is used only when it is a
 * relative path inside the gallery, works or materials folder with no "." or ".." segment.
 */
export function safeFolder(folder: string | null | undefined): string | null {
  const f = String(folder ?? '').replace(/\\/g, '/');
  if (!f || f.startsWith('/') || /^[A-Za-z]:/.test(f) || f.includes('\0')) return null;
  const parts = f.split('/').filter((p) => p !== '');
  if (parts.length === 0 || !SAFE_ROOTS.has(parts[0])) return null;
  if (parts.some((p) => p === '.' || p === '..')) return null;
  return parts.join('/');
}

const stem = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

/** The folder and base name a repaint of the source at `sourcePath` is saved under. */
export function resolveInpaintSaveTarget(
  sourcePath: string | null | undefined,
  rootPath: string | null | undefined,
): InpaintSaveTarget {
  const fallback = { folder: DEFAULT_INPAINT_FOLDER, base: DEFAULT_INPAINT_BASE };
  const path = String(sourcePath ?? '').replace(/\\/g, '/');
  if (!path || path.startsWith('data:') || path.startsWith('blob:')) return fallback;
  if (path.includes(IMAGE_READER_PATH)) {
    let category = '';
    let fileName = '';
    try {
      const url = new URL(path, 'http://127.0.0.1');
      category = url.searchParams.get('category') ?? '';
      fileName = (url.searchParams.get('file_name') ?? '').replace(/\\/g, '/');
    } catch {
      // an unreadable address keeps the defaults
    }
    const last = fileName.split('/').pop() ?? '';
    return { folder: safeFolder(category) ?? fallback.folder, base: stem(last) || fallback.base };
  }
  let rel = path;
  const root = String(rootPath ?? '')
    .replace(/\\/g, '/')
    .replace(/\/+$/, '');
  if (root && rel.startsWith(root + '/')) rel = rel.slice(root.length + 1);
  const parts = rel.split('/');
  const last = parts.pop() ?? '';
  return { folder: safeFolder(parts.join('/')) ?? fallback.folder, base: stem(last) || fallback.base };
}

export interface InpaintSavedResult {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
  originalFilePath: string;
  mode: 'manual' | 'auto';
}

export interface InpaintSaveDeps {
  rootPath: string;
  listNames(folder: string): Promise<string[]>;
  fetchBytes(url: string): Promise<Uint8Array>;
  saveFile(folder: string, fileName: string, bytes: Uint8Array): Promise<string>;
}

/**
 * Saves one repaint beside its source, once: a result already in `saved` is not written again. The
 * number is taken from the folder's listing (1 when listing fails).
 */
export async function saveInpaintResult(
  resultUrl: string,
  sourcePath: string,
  mode: 'manual' | 'auto',
  saved: Map<string, InpaintSavedResult>,
  deps: InpaintSaveDeps,
): Promise<{ record: InpaintSavedResult; requestedName: string; fresh: boolean }> {
  const known = saved.get(resultUrl);
  if (known) return { record: known, requestedName: known.fileName, fresh: false };
  const { folder, base } = resolveInpaintSaveTarget(sourcePath, deps.rootPath);
  let names: string[] = [];
  try {
    names = await deps.listNames(folder);
  } catch {
    names = [];
  }
  const requestedName = inpaintFileName(base, nextInpaintNumber(base, names));
  const bytes = await deps.fetchBytes(resultUrl);
  const savedPath = await deps.saveFile(folder, requestedName, bytes);
  const fileName = String(savedPath).replace(/\\/g, '/').split('/').pop() || requestedName;
  const record: InpaintSavedResult = {
    savedPath,
    fileName,
    saveSubDir: folder,
    originalFilePath: sourcePath,
    mode,
  };
  saved.set(resultUrl, record);
  return { record, requestedName, fresh: true };
}
