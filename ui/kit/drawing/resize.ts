// Geometry of the crop page and image-element loading; the canvas work itself lives in ./resolution.
import type { CropBox } from './resolution';

export type { CropBox };

/** Where the source lands on a w × h target: scaled to cover (keep-short-edge) or to fit, centred. */
export function fitGeometry(
  sourceW: number,
  sourceH: number,
  w: number,
  h: number,
  keepShortEdge: boolean,
): { width: number; height: number; dx: number; dy: number; dw: number; dh: number } {
  const width = Math.max(1, Math.round(w));
  const height = Math.max(1, Math.round(h));
  const sx = width / sourceW;
  const sy = height / sourceH;
  const s = keepShortEdge ? Math.max(sx, sy) : Math.min(sx, sy);
  const dw = sourceW * s;
  const dh = sourceH * s;
  return { width, height, dx: (width - dw) / 2, dy: (height - dh) / 2, dw, dh };
}

/** The crop box held inside a sourceW × sourceH picture, rounded, at least one pixel. */
export function clampCropBox(box: CropBox, sourceW: number, sourceH: number): CropBox {
  const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
  const x = clamp(Math.round(box.x), 0, sourceW - 1);
  const y = clamp(Math.round(box.y), 0, sourceH - 1);
  return {
    x,
    y,
    w: clamp(Math.round(box.w), 1, sourceW - x),
    h: clamp(Math.round(box.h), 1, sourceH - y),
  };
}

export type Drawable = ImageBitmap | HTMLImageElement | HTMLCanvasElement;

/** Loads a picture through an image element (display addresses that fetch cannot read, data URLs). */
export function loadImageElement(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('图片加载失败'));
    img.src = url;
  });
}
