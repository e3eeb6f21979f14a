// Reference images the service accepts: always PNG, the longest edge at most 4096 pixels and the file at most
// 95 % of 10 MiB, walking down a ladder of edge lengths until the PNG fits. Also the image codec that the
// task runtime uses for its conversions (decode, draw at a size, encode PNG); tests replace it because the
// test page has no canvas.

export const MAX_IMAGE_EDGE = 4096;
export const MAX_IMAGE_BYTES = 10485760;
export const TARGET_IMAGE_BYTES = Math.floor(MAX_IMAGE_BYTES * 0.95);
export const EDGE_LADDER: readonly number[] = [4096, 3840, 3072, 2560, 2048];

export type ImageConstraintReason =
  'not-image' | 'decode-failed' | 'too-large' | 'read-failed' | 'unsupported';

export class ImageConstraintError extends Error {
  reason: ImageConstraintReason;
  width?: number;
  height?: number;
  bytes?: number;
  maxEdge = MAX_IMAGE_EDGE;
  maxBytes = MAX_IMAGE_BYTES;
  fileName?: string;

  constructor(
    reason: ImageConstraintReason,
    message: string,
    info: { width?: number; height?: number; bytes?: number; fileName?: string } = {},
  ) {
    super(message);
    this.name = 'ImageConstraintError';
    this.reason = reason;
    if (info.width !== undefined) this.width = info.width;
    if (info.height !== undefined) this.height = info.height;
    if (info.bytes !== undefined) this.bytes = info.bytes;
    if (info.fileName !== undefined) this.fileName = info.fileName;
  }
}

export interface NormalizedImage {
  dataUrl: string;
  blob: Blob;
  width: number;
  height: number;
  bytes: number;
  originalWidth: number;
  originalHeight: number;
  originalBytes: number;
  resized: boolean;
}

// The image codec.
export interface DecodedImage {
  width: number;
  height: number;
  /** What the codec draws from (an image bitmap or element). */
  source: unknown;
  close?: () => void;
}

/** Thrown by a codec whose page has no 2D canvas. */
export class CanvasUnsupportedError extends Error {
  constructor() {
    super('no 2d canvas');
    this.name = 'CanvasUnsupportedError';
  }
}

export interface ImageCodec {
  decode(blob: Blob): Promise<DecodedImage>;
  /** Draws the image at the size with high-quality smoothing and encodes it as PNG. */
  encodePng(image: DecodedImage, width: number, height: number): Promise<Blob>;
}

function loadImageElement(blob: Blob): Promise<DecodedImage> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(blob);
    const img = new Image();
    img.onload = () => {
      URL.revokeObjectURL(url);
      resolve({ width: img.naturalWidth, height: img.naturalHeight, source: img });
    };
    img.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('image decode failed'));
    };
    img.src = url;
  });
}

/** The page's own codec: createImageBitmap (else an image element) and a canvas. */
export const canvasImageCodec: ImageCodec = {
  async decode(blob) {
    if (typeof createImageBitmap === 'function') {
      const bmp = await createImageBitmap(blob);
      return { width: bmp.width, height: bmp.height, source: bmp, close: () => bmp.close() };
    }
    return loadImageElement(blob);
  },
  encodePng(image, width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    let ctx: CanvasRenderingContext2D | null = null;
    try {
      ctx = canvas.getContext('2d');
    } catch {
      ctx = null;
    }
    if (!ctx) return Promise.reject(new CanvasUnsupportedError());
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(image.source as CanvasImageSource, 0, 0, width, height);
    return new Promise((resolve, reject) =>
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG encoding failed'))), 'image/png'),
    );
  },
};

let codec: ImageCodec = canvasImageCodec;

/** Replaces the image codec (null restores the canvas codec). */
export function setImageCodec(next: ImageCodec | null): void {
  codec = next ?? canvasImageCodec;
}

export function getImageCodec(): ImageCodec {
  return codec;
}

// Helpers.
/** The bytes of a blob (through FileReader where the blob has no arrayBuffer, as in older engines). */
export function blobBytes(blob: Blob): Promise<Uint8Array> {
  if (typeof (blob as any).arrayBuffer === 'function')
    return blob.arrayBuffer().then((b) => new Uint8Array(b));
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(new Error('FileReader failed'));
    reader.readAsArrayBuffer(blob);
  });
}

export async function blobToDataUrl(blob: Blob): Promise<string> {
  let bytes: Uint8Array;
  try {
    bytes = await blobBytes(blob);
  } catch {
    throw new Error('FileReader failed');
  }
  let bin = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    bin += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return 'data:' + (blob.type || 'application/octet-stream') + ';base64,' + btoa(bin);
}

/** A data URL as a blob, without the network (data URLs are not fetched everywhere). */
export function dataUrlToBlob(dataUrl: string): Blob {
  const comma = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || comma < 0) throw new Error('not a data URL');
  const meta = dataUrl.slice(5, comma);
  const body = dataUrl.slice(comma + 1);
  const type = meta.split(';')[0] || '';
  if (meta.includes(';base64')) {
    const bin = atob(body.replace(/\s+/g, ''));
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new Blob([bytes], { type });
  }
  return new Blob([decodeURIComponent(body)], { type });
}

/** Fits (w, h) to a longest edge: unchanged when both sides fit. */
export function fitToEdge(w: number, h: number, edge: number): [number, number] {
  if (w <= edge && h <= edge) return [w, h];
  if (w >= h) return [edge, Math.round((h * edge) / w)];
  return [Math.round((w * edge) / h), edge];
}

/** Re-encodes an image as a PNG data URL with its longest edge at most maxEdge (0: no limit). */
export async function reencodeToPngDataUrl(blob: Blob, maxEdge: number): Promise<string> {
  const image = await codec.decode(blob);
  try {
    if (!(image.width > 0 && image.height > 0)) throw new Error('image has no size');
    const [w, h] = maxEdge > 0 ? fitToEdge(image.width, image.height, maxEdge) : [image.width, image.height];
    return await blobToDataUrl(await codec.encodePng(image, w, h));
  } finally {
    image.close?.();
  }
}

// The normaliser.
export async function normalizeReferenceImage(input: Blob | string): Promise<NormalizedImage> {
  let blob: Blob;
  if (typeof input === 'string') {
    if (!input.startsWith('data:')) {
      throw new ImageConstraintError(
        'read-failed',
        'normalizeReferenceImage 只接受 File/Blob/data URL 字符串',
      );
    }
    try {
      blob = dataUrlToBlob(input);
    } catch {
      throw new ImageConstraintError('read-failed', '无法读取图片数据，请重新添加');
    }
  } else {
    blob = input;
  }
  const fileName =
    typeof (blob as File).name === 'string' && (blob as File).name ? (blob as File).name : undefined;
  if (blob.type && !blob.type.startsWith('image/')) {
    throw new ImageConstraintError('not-image', '仅支持图片文件（PNG/JPG/WebP）', { fileName });
  }
  const inputBytes = blob.size;
  let image: DecodedImage;
  try {
    image = await codec.decode(blob);
  } catch {
    throw new ImageConstraintError('decode-failed', '图片解码失败，文件可能已损坏', {
      bytes: inputBytes,
      fileName,
    });
  }
  try {
    const nw = image.width;
    const nh = image.height;
    if (!nw || !nh) {
      throw new ImageConstraintError('decode-failed', '图片尺寸为 0，请重新选择有效图片', {
        bytes: inputBytes,
        fileName,
      });
    }
    let png: Blob | null = null;
    let size: [number, number] = fitToEdge(nw, nh, EDGE_LADDER[0]);
    let rung = 0;
    const firstChanged = size[0] !== nw || size[1] !== nh;
    try {
      for (;;) {
        const encoded = await codec.encodePng(image, size[0], size[1]);
        if (encoded.size <= TARGET_IMAGE_BYTES) {
          png = encoded;
          break;
        }
        // Next rung that makes the image smaller.
        let next: [number, number] | null = null;
        while (++rung < EDGE_LADDER.length) {
          const candidate = fitToEdge(size[0], size[1], EDGE_LADDER[rung]);
          if (candidate[0] < size[0] || candidate[1] < size[1]) {
            next = candidate;
            break;
          }
        }
        if (!next) break;
        size = next;
      }
    } catch (e) {
      if (e instanceof CanvasUnsupportedError) {
        throw new ImageConstraintError('unsupported', '当前浏览器不支持 Canvas 2D，无法处理图片', {
          fileName,
        });
      }
      throw new ImageConstraintError('decode-failed', '图片编码失败，请尝试其它图片', {
        width: nw,
        height: nh,
        bytes: inputBytes,
        fileName,
      });
    }
    if (!png) {
      throw new ImageConstraintError(
        'too-large',
        '参考图分辨率与体积超过限制，已自动降采样到最小档仍大于 10MB，无法继续处理',
        { width: size[0], height: size[1], bytes: inputBytes, fileName },
      );
    }
    let dataUrl: string;
    try {
      dataUrl = await blobToDataUrl(png);
    } catch {
      throw new ImageConstraintError('read-failed', '图片 dataUrl 生成失败', { fileName });
    }
    return {
      dataUrl,
      blob: png,
      width: size[0],
      height: size[1],
      bytes: png.size,
      originalWidth: nw,
      originalHeight: nh,
      originalBytes: inputBytes,
      resized: rung > 0 || firstChanged || png.size !== inputBytes,
    };
  } finally {
    image.close?.();
  }
}

export function describeNormalizationFailure(error: unknown): string {
  const e = error as Partial<ImageConstraintError> | null | undefined;
  const label = e?.fileName ? '「' + e.fileName + '」' : '参考图';
  switch (e?.reason) {
    case 'not-image':
      return label + '不是图片文件，请重新选择 PNG/JPG/WebP';
    case 'decode-failed':
      return label + '解码失败，文件可能已损坏或格式不支持';
    case 'too-large':
      return label + '分辨率过高或内容过于复杂，已自动尝试降到最小档（2048 像素）仍大于 10MB，无法继续处理';
    case 'read-failed':
      return label + '读取失败，请重新选择或检查浏览器权限';
    case 'unsupported':
      return label + '需要 Canvas 2D 支持，当前浏览器版本过低';
    default:
      return (typeof e?.message === 'string' && e.message) || '参考图处理失败';
  }
}

const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

export function describeNormalizationResult(
  before: { name?: string; width: number; height: number; bytes: number },
  after: { width: number; height: number; bytes: number },
): string {
  const label = before.name ? '「' + before.name + '」' : '参考图';
  if (before.width === after.width && before.height === after.height) {
    return label + '原始 ' + mb(before.bytes) + 'MB，重新编码后 ' + mb(after.bytes) + 'MB';
  }
  return (
    label +
    '原始 ' +
    before.width +
    '×' +
    before.height +
    '、' +
    mb(before.bytes) +
    'MB，已自动等比处理为 ' +
    after.width +
    '×' +
    after.height +
    '、' +
    mb(after.bytes) +
    'MB'
  );
}
