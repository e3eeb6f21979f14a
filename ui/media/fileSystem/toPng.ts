// Re-encoding an image as PNG in the web view: decoded through a temporary blob address, drawn at its
// natural size, exported from the canvas. Also the redraw of a picture the page already shows.
import { mimeOfBytes } from './formats';

function exportPng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) return reject(new Error('PNG 转换失败'));
      blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject);
    }, 'image/png');
  });
}

function drawToCanvas(image: HTMLImageElement): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Canvas 2D 不可用');
  ctx.drawImage(image, 0, 0);
  return canvas;
}

/** The image's PNG bytes; rejects with "图片解码失败", "Canvas 2D 不可用" or "PNG 转换失败". */
export async function convertToPng(bytes: Uint8Array): Promise<Uint8Array> {
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mimeOfBytes(bytes) }));
  try {
    const image = await new Promise<HTMLImageElement>((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('图片解码失败'));
      img.src = address;
    });
    if (!image.naturalWidth || !image.naturalHeight) throw new Error('图片解码失败');
    return await exportPng(drawToCanvas(image));
  } finally {
    URL.revokeObjectURL(address);
  }
}

/** The PNG bytes of a picture of this document whose source is the address; null when there is none. */
export async function redrawShownImage(address: string): Promise<Uint8Array | null> {
  if (typeof document === 'undefined') return null;
  const image = [...document.images].find(
    (img) => img.src === address || img.currentSrc === address || img.getAttribute('src') === address,
  );
  if (!image || !image.complete || !image.naturalWidth) return null;
  try {
    return await exportPng(drawToCanvas(image));
  } catch {
    // A picture from another origin taints the canvas: no bytes from here.
    return null;
  }
}
