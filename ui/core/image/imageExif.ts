// Upright PNG conversion. Phone photos often store their pixels sideways and say so in the EXIF orientation
// tag. Current web views (Chromium, WebKit) already apply that tag when they decode an image for <img> and for
// canvas drawing; older ones do not. Which one we run in is measured once with a tiny probe, so the tag is
// applied exactly once either way.
import type { NormalizedImage } from '@core/tasks/referenceImageNormalizer';

/** The orientation tag (274) of a JPEG's first image directory; 1 for anything else or anything unreadable. */
export function exifOrientationFromBytes(bytes: Uint8Array): number {
  try {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (view.getUint16(0) !== 0xffd8) return 1;
    for (let offset = 2; offset < view.byteLength; offset += 2) {
      if (view.getUint16(offset) !== 0xffe1) continue;
      if (view.getUint16(offset + 4) !== 0x4578 || view.getUint16(offset + 6) !== 0x6966) continue;
      const tiff = offset + 10;
      const little = view.getUint16(tiff) === 0x4949;
      const dir = tiff + view.getUint32(tiff + 4, little);
      const count = view.getUint16(dir, little);
      for (let k = 0; k < count; k++) {
        const entry = dir + 2 + 12 * k;
        if (view.getUint16(entry, little) === 274) return view.getUint16(entry + 8, little);
      }
    }
  } catch {
    // a read past the end: no usable tag
  }
  return 1;
}

async function orientationOfBlob(blob: Blob): Promise<number> {
  const type = blob.type.toLowerCase();
  if (!type.startsWith('image/jpeg') && !type.startsWith('image/jpg')) return 1;
  return exifOrientationFromBytes(new Uint8Array(await blob.arrayBuffer()));
}

export async function getExifOrientation(address: string): Promise<number> {
  try {
    const orientation = await orientationOfBlob(await (await fetch(address)).blob());
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
  } catch {
    return 1;
  }
}

/** A copy of a JPEG with an EXIF segment holding only the orientation tag, placed right after the start marker. */
export function withExifOrientation(jpeg: Uint8Array, orientation: number): Uint8Array {
  // APP1: marker, length 34, "Exif\0\0", little-endian TIFF header, one directory with one SHORT entry.
  // prettier-ignore
  const app1 = new Uint8Array([
    0xff, 0xe1, 0x00, 0x22, // APP1 marker, length 34
    0x45, 0x78, 0x69, 0x66, 0x00, 0x00, // "Exif\0\0"
    0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, // "II", 42, first directory at 8
    0x01, 0x00, // one entry
    0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, // tag 0x0112 (orientation), SHORT, count 1
    orientation & 0xff, 0x00, 0x00, 0x00, // its value
    0x00, 0x00, 0x00, 0x00, // no next directory
  ]);
  const out = new Uint8Array(jpeg.length + app1.length);
  out.set(jpeg.subarray(0, 2), 0);
  out.set(app1, 2);
  out.set(jpeg.subarray(2), 2 + app1.length);
  return out;
}

export const swapsSides = (orientation: number) => orientation >= 5 && orientation <= 8;

/**
 * The canvas transform that draws a raw (stored) picture upright on a W × H canvas, W × H being the upright size.
 * The raw picture is drawn at (0, 0) with its own proportions: H × W for the orientations 5 to 8, else W × H.
 */
export function orientationTransform(
  orientation: number,
  W: number,
  H: number,
): [number, number, number, number, number, number] {
  switch (orientation) {
    case 2:
      return [-1, 0, 0, 1, W, 0];
    case 3:
      return [-1, 0, 0, -1, W, H];
    case 4:
      return [1, 0, 0, -1, 0, H];
    case 5:
      return [0, 1, 1, 0, 0, 0];
    case 6:
      return [0, 1, -1, 0, W, 0];
    case 7:
      return [0, -1, -1, 0, W, H];
    case 8:
      return [0, -1, 1, 0, 0, H];
    default:
      return [1, 0, 0, 1, 0, 0];
  }
}

/** The size after limiting the longest edge (0 or less: no limit). */
export function limitSize(width: number, height: number, limit: number): { width: number; height: number } {
  if (limit > 0 && (width > limit || height > limit)) {
    if (width > height) return { width: limit, height: Math.round((height * limit) / width) };
    return { width: Math.round((width * limit) / height), height: limit };
  }
  return { width, height };
}

/** What the web view does with the orientation tag: report it in the decoded size, and draw upright. */
export interface DecoderOrientation {
  sizeUpright: boolean;
  drawsUpright: boolean;
}

function loadImage(src: string, failure: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(failure));
    img.src = src;
  });
}

let decoderProbe: Promise<DecoderOrientation> | null = null;

/**
 * Measures, once, whether this web view applies the orientation tag: a 16 × 8 JPEG, red left and blue right,
 * tagged 6 (turn clockwise), is upright 8 × 16 with red on top and blue below.
 */
export function decoderOrientation(): Promise<DecoderOrientation> {
  decoderProbe ??= (async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 16;
    canvas.height = 8;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('Canvas 2D context not available');
    ctx.fillStyle = '#ff0000';
    ctx.fillRect(0, 0, 8, 8);
    ctx.fillStyle = '#0000ff';
    ctx.fillRect(8, 0, 8, 8);
    const jpeg = await new Promise<Blob | null>((r) => canvas.toBlob(r, 'image/jpeg', 1));
    if (!jpeg) throw new Error('JPEG encoding not available');
    const tagged = withExifOrientation(new Uint8Array(await jpeg.arrayBuffer()), 6);
    const url = URL.createObjectURL(new Blob([tagged as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));
    try {
      const img = await loadImage(url, 'probe failed');
      const out = document.createElement('canvas');
      out.width = 16;
      out.height = 16;
      const octx = out.getContext('2d', { willReadFrequently: true });
      if (!octx) throw new Error('Canvas 2D context not available');
      octx.drawImage(img, 0, 0);
      const [r, , b, a] = octx.getImageData(2, 12, 1, 1).data;
      return {
        sizeUpright: img.naturalWidth < img.naturalHeight,
        drawsUpright: a > 200 && b > 150 && r < 100,
      };
    } finally {
      URL.revokeObjectURL(url);
    }
  })().catch(() => {
    decoderProbe = null;
    return { sizeUpright: true, drawsUpright: true };
  });
  return decoderProbe;
}

/** The upright size of a decoded image with the given tag. */
export function uprightSize(
  naturalWidth: number,
  naturalHeight: number,
  orientation: number,
  decoder: DecoderOrientation,
) {
  return !decoder.sizeUpright && swapsSides(orientation)
    ? { width: naturalHeight, height: naturalWidth }
    : { width: naturalWidth, height: naturalHeight };
}

/** Draws a decoded image upright onto a W × H canvas (the upright size), applying the tag only if the decoder did not. */
export function drawUpright(
  ctx: CanvasRenderingContext2D,
  img: CanvasImageSource,
  orientation: number,
  W: number,
  H: number,
  decoder: DecoderOrientation,
): void {
  ctx.save();
  if (decoder.drawsUpright || orientation < 2 || orientation > 8) {
    ctx.drawImage(img, 0, 0, W, H);
  } else {
    ctx.setTransform(...orientationTransform(orientation, W, H));
    if (swapsSides(orientation)) ctx.drawImage(img, 0, 0, H, W);
    else ctx.drawImage(img, 0, 0, W, H);
  }
  ctx.restore();
}

/** Draws the image at the address upright into the rectangle (0, 0, W, H); W × H is the upright size. */
export async function drawImageWithExifCorrection(
  ctx: CanvasRenderingContext2D,
  address: string,
  W: number,
  H: number,
): Promise<void> {
  const img = await loadImage(address, `Failed to load image: ${address.slice(0, 60)}`);
  const [orientation, decoder] = await Promise.all([getExifOrientation(address), decoderOrientation()]);
  drawUpright(ctx, img, orientation, W, H, decoder);
}

/** Any image as an upright PNG data URL, its longest edge at most `limit` pixels (0: no limit). */
export async function fileToPngDataUrl(blob: Blob, limit = 0): Promise<string> {
  return (await toUprightPng(blob, limit)).dataUrl;
}

/** The upright PNG of an image with the upright size it had before the limit. */
async function toUprightPng(
  blob: Blob,
  limit: number,
): Promise<{ dataUrl: string; uprightWidth: number; uprightHeight: number }> {
  const url = URL.createObjectURL(blob);
  try {
    let img: HTMLImageElement;
    try {
      img = await loadImage(url, 'Failed to load image for PNG conversion');
    } catch (e) {
      throw e instanceof Error ? e : new Error('Failed to load image for PNG conversion');
    }
    const [orientation, decoder] = await Promise.all([
      orientationOfBlob(blob).catch(() => 1),
      decoderOrientation(),
    ]);
    const upright = uprightSize(img.naturalWidth, img.naturalHeight, orientation, decoder);
    const { width, height } = limitSize(upright.width, upright.height, limit);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('Canvas 2D context not available');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    drawUpright(ctx, img, orientation, width, height, decoder);
    return {
      dataUrl: canvas.toDataURL('image/png'),
      uprightWidth: upright.width,
      uprightHeight: upright.height,
    };
  } finally {
    URL.revokeObjectURL(url);
  }
}

export async function dataUrlToPngDataUrl(address: string, limit = 0): Promise<string> {
  if (address.startsWith('data:image/png') && limit <= 0) return address;
  return fileToPngDataUrl(await (await fetch(address)).blob(), limit);
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(blob);
  });
}

/** The bytes of a base64 data URL (the part after the first ","). */
export function dataUrlToBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(',');
  if (comma < 0) throw new Error('invalid data URL');
  const binary = atob(dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * A reference image as the service accepts it, for the reference-image intake: converted upright to PNG
 * with its longest edge at most 4096 pixels, then held to the byte limit by the normaliser's edge ladder.
 * Rejects with an `ImageConstraintError`; a picture that cannot be converted is reported as undecodable.
 * The sizes "before" are those of the file as given (its upright pixel size and its bytes), so a picture
 * cut down to 4096 or re-encoded counts as changed and what is reported compares with what was picked.
 */
export async function normalizeReferenceImageWithExif(file: Blob): Promise<NormalizedImage> {
  const { ImageConstraintError, MAX_IMAGE_EDGE, normalizeReferenceImage } =
    await import('@core/tasks/referenceImageNormalizer');
  const fileName = typeof (file as File).name === 'string' && (file as File).name ? (file as File).name : '';
  const named = <E extends InstanceType<typeof ImageConstraintError>>(e: E): E => {
    if (fileName && !e.fileName) e.fileName = fileName;
    return e;
  };
  let png: Awaited<ReturnType<typeof toUprightPng>>;
  try {
    png = await toUprightPng(file, MAX_IMAGE_EDGE);
  } catch (e) {
    if (e instanceof ImageConstraintError) throw named(e);
    throw named(new ImageConstraintError('decode-failed', '参考图解码失败，文件可能已损坏或格式不支持'));
  }
  let normalized: NormalizedImage;
  try {
    normalized = await normalizeReferenceImage(png.dataUrl);
  } catch (e) {
    throw e instanceof ImageConstraintError ? named(e) : e;
  }
  return {
    ...normalized,
    originalWidth: png.uprightWidth,
    originalHeight: png.uprightHeight,
    originalBytes: file.size,
    resized:
      normalized.width !== png.uprightWidth ||
      normalized.height !== png.uprightHeight ||
      normalized.bytes !== file.size,
  };
}
