// Canvas work on existing images: loading a picture into a bitmap, drawing it at a target size (covering and
// cutting the centre, or fitting inside on black), cutting and scaling a box of it, and encoding a canvas.
// The geometry is kept apart from the canvas so it can be checked on its own.

export interface CropBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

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

const sizeOf = (d: Drawable) =>
  'naturalWidth' in d ? { w: d.naturalWidth, h: d.naturalHeight } : { w: d.width, h: d.height };

function canvasOf(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法创建画布上下文');
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  return [canvas, ctx];
}

/** Fetches a picture and decodes it. */
export async function loadBitmap(url: string): Promise<ImageBitmap> {
  const res = await fetch(url);
  if (!res.ok) throw new Error('读取原图失败（HTTP ' + res.status + '）');
  return createImageBitmap(await res.blob());
}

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

export function fitToSize(source: Drawable, w: number, h: number, keepShortEdge: boolean): HTMLCanvasElement {
  const { w: sw, h: sh } = sizeOf(source);
  const g = fitGeometry(sw, sh, w, h, keepShortEdge);
  const [canvas, ctx] = canvasOf(g.width, g.height);
  if (!keepShortEdge) {
    ctx.fillStyle = '#000000';
    ctx.fillRect(0, 0, g.width, g.height);
  }
  ctx.drawImage(source, g.dx, g.dy, g.dw, g.dh);
  return canvas;
}

export function cropAndScale(source: Drawable, crop: CropBox, w?: number, h?: number): HTMLCanvasElement {
  const { w: sw, h: sh } = sizeOf(source);
  const box = clampCropBox(crop, sw, sh);
  const width = Math.max(1, Math.round(w || box.w));
  const height = Math.max(1, Math.round(h || box.h));
  const [canvas, ctx] = canvasOf(width, height);
  ctx.drawImage(source, box.x, box.y, box.w, box.h, 0, 0, width, height);
  return canvas;
}

export function canvasToBlob(canvas: HTMLCanvasElement, type = 'image/png', quality = 1): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('导出图片失败'))), type, quality),
  );
}
