// The canvas side of the post-process editor: a picture adjusted per pixel, a rectangle cut out of it and
// each encoded as PNG bytes. Pictures load cross-origin, so their pixels can be read back.
import { loadImageElement } from '@kit/drawing/resolution';
import { adjustPixels, type Adjust, type Rect } from './postProcessModel';

export const LOAD_FAILED_TEXT = '图片加载失败';
export const ENCODE_FAILED_TEXT = '生成图片失败';
export const NO_CANVAS_TEXT = 'Canvas不可用';

export async function loadPicture(url: string): Promise<HTMLImageElement> {
  try {
    return await loadImageElement(url);
  } catch {
    throw new Error(LOAD_FAILED_TEXT);
  }
}

function canvasOf(w: number, h: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error(NO_CANVAS_TEXT);
  return { canvas, ctx };
}

export function pngBytes(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => {
      if (!blob) return reject(new Error(ENCODE_FAILED_TEXT));
      blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject);
    }, 'image/png'),
  );
}

/** The picture at its natural size with the adjustment computed per pixel. */
export function adjustedCanvas(img: HTMLImageElement, a: Adjust): HTMLCanvasElement {
  const { canvas, ctx } = canvasOf(img.naturalWidth, img.naturalHeight);
  ctx.drawImage(img, 0, 0);
  const data = ctx.getImageData(0, 0, canvas.width, canvas.height);
  adjustPixels(data.data, a);
  ctx.putImageData(data, 0, 0);
  return canvas;
}

/** A rectangle of the picture (natural pixels) on a canvas of its own size. */
export function cutCanvas(img: HTMLImageElement, r: Rect): HTMLCanvasElement {
  const { canvas, ctx } = canvasOf(Math.max(1, r.w), Math.max(1, r.h));
  ctx.drawImage(img, r.x, r.y, r.w, r.h, 0, 0, r.w, r.h);
  return canvas;
}

export async function adjustedPng(url: string, a: Adjust): Promise<Uint8Array> {
  return pngBytes(adjustedCanvas(await loadPicture(url), a));
}

export async function cutPng(url: string, r: Rect): Promise<Uint8Array> {
  return pngBytes(cutCanvas(await loadPicture(url), r));
}
