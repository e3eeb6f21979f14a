// The canvas side of inpainting: the black-and-white mask at a given size from the painted layer, the image
// redrawn at the submission size, and the composition of a result with the source outside the mask.
import { loadImageElement, type Drawable } from '@kit/drawing/resolution';
import { binarizeMask, composePixels, thresholdMask, type Box } from './inpaintPlan';

function context(canvas: HTMLCanvasElement, what: string): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('Canvas 2D 不可用，无法缩放' + what);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  return ctx;
}

function canvasOf(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

/** A w × h mask canvas: what `draw` paints, its pixels then made black and white again by `toMask`. */
function maskOf(
  w: number,
  h: number,
  draw: (ctx: CanvasRenderingContext2D) => void,
  toMask: (pixels: Uint8ClampedArray) => void,
): HTMLCanvasElement {
  const out = canvasOf(w, h);
  const ctx = context(out, '蒙版');
  draw(ctx);
  const data = ctx.getImageData(0, 0, w, h);
  toMask(data.data);
  ctx.putImageData(data, 0, 0);
  return out;
}

/** The painted part of the layer (the image's box) as an opaque black-and-white mask of w × h. */
export function maskFromLayer(layer: HTMLCanvasElement, box: Box, w: number, h: number): HTMLCanvasElement {
  return maskOf(w, h, (ctx) => ctx.drawImage(layer, box.x, box.y, box.w, box.h, 0, 0, w, h), binarizeMask);
}

/** A mask scaled to w × h, black and white again after the smoothing. */
export function scaleMask(mask: HTMLCanvasElement, w: number, h: number): HTMLCanvasElement {
  return maskOf(w, h, (ctx) => ctx.drawImage(mask, 0, 0, w, h), thresholdMask);
}

/** A picture redrawn at w × h as a PNG data URL (the browser turns it upright by its EXIF tag itself). */
export function redraw(image: Drawable, w: number, h: number): string {
  const out = canvasOf(w, h);
  context(out, '图片').drawImage(image, 0, 0, w, h);
  return out.toDataURL('image/png');
}

export const base64Of = (dataUrl: string) => dataUrl.slice(dataUrl.indexOf(',') + 1);

/**
 * The result with the source put back outside the mask: the output has the image's size; the result (and
 * the mask) are scaled to it first when they come in another size, so pixels are compared in place.
 */
export async function composeInpaintResult(
  imageUrl: string,
  maskUrl: string,
  resultUrl: string,
): Promise<string> {
  const [image, mask, result] = await Promise.all(
    [imageUrl, maskUrl, resultUrl].map((u) => loadImageElement(u)),
  );
  const w = image.naturalWidth;
  const h = image.naturalHeight;
  const read = (d: Drawable) => {
    const c = canvasOf(w, h);
    const ctx = context(c, '图片');
    ctx.drawImage(d, 0, 0, w, h);
    return ctx.getImageData(0, 0, w, h);
  };
  const base = read(image);
  composePixels(base.data, thresholdMask(read(mask).data), read(result).data);
  const out = canvasOf(w, h);
  context(out, '图片').putImageData(base, 0, 0);
  return out.toDataURL('image/png');
}

/** A picture at w × h, or the same address when it already has that size. */
export async function resizeTo(url: string, w: number, h: number): Promise<string> {
  const img = await loadImageElement(url);
  if (img.naturalWidth === w && img.naturalHeight === h) return url;
  return redraw(img, w, h);
}
