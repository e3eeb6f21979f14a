// Resolution conversion of existing pictures: the preset sizes the gallery offers, the canvas work that
// renders a converted copy (fitted, or a crop box scaled), and the converted copy's name; also the picture
// loading the canvas pages share. The geometry is kept in plain functions so it is checked without a canvas.

export interface ResolutionSize {
  w: number;
  h: number;
}

export interface ResolutionPreset {
  ratio: string;
  hint: string;
  sizes: ResolutionSize[];
}

export interface CropBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

const size = (w: number, h: number): ResolutionSize => ({ w, h });

export const RESOLUTION_PRESETS: readonly ResolutionPreset[] = Object.freeze([
  {
    ratio: '1:1',
    hint: '主图 · 全平台通用',
    sizes: [size(800, 800), size(1000, 1000), size(1200, 1200), size(2000, 2000)],
  },
  {
    ratio: '3:4',
    hint: '竖版主图 · 手淘推荐位',
    sizes: [size(750, 1000), size(900, 1200), size(1200, 1600)],
  },
  { ratio: '4:3', hint: '横版场景图', sizes: [size(1000, 750), size(1200, 900), size(1600, 1200)] },
  { ratio: '9:16', hint: '竖版短视频封面', sizes: [size(1080, 1920), size(720, 1280)] },
  { ratio: '16:9', hint: '横版视频 / Banner', sizes: [size(1920, 1080), size(1280, 720)] },
]);

export const CANVAS_CONTEXT_TEXT = '无法创建画布上下文';
export const EXPORT_FAILED_TEXT = '导出图片失败';
export const MAX_TARGET_SIDE = 20000;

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

/** Fetches a picture and decodes it into a bitmap. */
export async function loadBitmap(url: string): Promise<ImageBitmap> {
  const res = await fetch(url);
  if (!res.ok) throw new Error('读取原图失败（HTTP ' + res.status + '）');
  return createImageBitmap(await res.blob());
}

/** Encodes a canvas (PNG by default). */
export function canvasToBlob(canvas: HTMLCanvasElement, type = 'image/png', quality = 1): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(EXPORT_FAILED_TEXT))), type, quality),
  );
}

const side = (v: number) => Math.max(1, Math.round(v));

/** Where a W×H source is drawn on a w×h target: covering it (overflow cut) or fitting inside it, centred. */
export function fitPlacement(
  srcW: number,
  srcH: number,
  w: number,
  h: number,
  keepShortEdge: boolean,
): { scale: number; dx: number; dy: number; dw: number; dh: number } {
  const sx = w / srcW;
  const sy = h / srcH;
  const scale = keepShortEdge ? Math.max(sx, sy) : Math.min(sx, sy);
  const dw = srcW * scale;
  const dh = srcH * scale;
  return { scale, dx: (w - dw) / 2, dy: (h - dh) / 2, dw, dh };
}

/** The crop box rounded and held inside a W×H source (at least one pixel each way). */
export function clampCrop(crop: CropBox, srcW: number, srcH: number): CropBox {
  const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);
  const x = clamp(Math.round(crop.x), 0, srcW - 1);
  const y = clamp(Math.round(crop.y), 0, srcH - 1);
  const w = clamp(Math.round(crop.w), 1, srcW - x);
  const h = clamp(Math.round(crop.h), 1, srcH - y);
  return { x, y, w, h };
}

function context(w: number, h: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(CANVAS_CONTEXT_TEXT);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  return [canvas, ctx];
}

/** The picture at the target size: covering it with the overflow cut, or fitted inside on black. */
export function fitToSize(
  bitmap: CanvasImageSource & { width: number; height: number },
  target: ResolutionSize,
  keepShortEdge: boolean,
): HTMLCanvasElement {
  const w = side(target.w);
  const h = side(target.h);
  const [canvas, ctx] = context(w, h);
  if (!keepShortEdge) {
    ctx.fillStyle = '#000000';
    ctx.fillRect(0, 0, w, h);
  }
  const p = fitPlacement(bitmap.width, bitmap.height, w, h, keepShortEdge);
  ctx.drawImage(bitmap, p.dx, p.dy, p.dw, p.dh);
  return canvas;
}

/** The crop box of the picture (held inside it) stretched over the target size. */
export function cropAndScale(
  bitmap: CanvasImageSource & { width: number; height: number },
  crop: CropBox,
  target: Partial<ResolutionSize>,
): HTMLCanvasElement {
  const w = side(target.w || crop.w);
  const h = side(target.h || crop.h);
  const [canvas, ctx] = context(w, h);
  const box = clampCrop(crop, bitmap.width, bitmap.height);
  ctx.drawImage(bitmap, box.x, box.y, box.w, box.h, 0, 0, w, h);
  return canvas;
}

const EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp' };

/**
 * The converted copy's name: base + "_" + W + "x" + H, with the extension of what the copy is encoded as
 * (PNG unless told otherwise), so photo.jpg at 800×800 becomes photo_800x800.png. A name whose only point
 * is its first character keeps it in the base.
 */
export function resolutionFileName(name: string, width: number, height: number, type = 'image/png'): string {
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : name;
  return base + '_' + Math.round(width) + 'x' + Math.round(height) + '.' + (EXTENSIONS[type] ?? 'png');
}

/** The centred box of the target ratio inside a W×H source. */
export function centredBox(srcW: number, srcH: number, ratio: number): CropBox {
  let w: number;
  let h: number;
  if (srcW / srcH > ratio) {
    h = srcH;
    w = srcH * ratio;
  } else {
    w = srcW;
    h = srcW / ratio;
  }
  return {
    x: Math.max(0, Math.round((srcW - w) / 2)),
    y: Math.max(0, Math.round((srcH - h) / 2)),
    w: side(w),
    h: side(h),
  };
}

/** The dialog's clamp: sides within the source, the ratio held when locked, the box moved back inside. */
export function clampBox(box: CropBox, srcW: number, srcH: number, lock: boolean, ratio: number): CropBox {
  const within = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);
  let w = within(Math.round(box.w), 1, srcW);
  let h = within(Math.round(box.h), 1, srcH);
  if (lock && ratio > 0) {
    h = w / ratio;
    if (h > srcH) {
      h = srcH;
      w = srcH * ratio;
    }
    w = within(Math.round(w), 1, srcW);
    h = within(Math.round(h), 1, srcH);
  }
  const x = within(Math.round(box.x), 0, srcW - w);
  const y = within(Math.round(box.y), 0, srcH - h);
  return { x, y, w, h };
}

export type DragHandle = 'move' | 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';

/** A drag of the box (or one of its handles) by dx, dy source pixels, before the clamp. */
export function dragBox(start: CropBox, handle: DragHandle, dx: number, dy: number): CropBox {
  if (handle === 'move') return { ...start, x: start.x + dx, y: start.y + dy };
  const next = { ...start };
  if (handle.includes('e')) next.w = start.w + dx;
  if (handle.includes('s')) next.h = start.h + dy;
  if (handle.includes('w')) {
    next.w = start.w - dx;
    next.x = start.x + dx;
  }
  if (handle.includes('n')) {
    next.h = start.h - dy;
    next.y = start.y + dy;
  }
  return next;
}

/** The converted copy as PNG bytes: the picture fitted to a size. */
export async function fitToPng(
  url: string,
  target: ResolutionSize,
  keepShortEdge: boolean,
): Promise<Uint8Array> {
  const bitmap = await loadBitmap(url);
  try {
    return new Uint8Array(await (await canvasToBlob(fitToSize(bitmap, target, keepShortEdge))).arrayBuffer());
  } finally {
    bitmap.close?.();
  }
}

/** The converted copy as PNG bytes: a crop box scaled to the target. */
export async function cropToPng(url: string, crop: CropBox, target: ResolutionSize): Promise<Uint8Array> {
  const bitmap = await loadBitmap(url);
  try {
    return new Uint8Array(await (await canvasToBlob(cropAndScale(bitmap, crop, target))).arrayBuffer());
  } finally {
    bitmap.close?.();
  }
}
