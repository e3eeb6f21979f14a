// What a file's first bytes say it is, and the checks the download and save steps make on them.

export type ImageFormat = 'png' | 'jpeg' | 'webp' | 'gif' | 'bmp';

const startsWith = (bytes: Uint8Array, sig: readonly number[], at = 0) =>
  bytes.length >= at + sig.length && sig.every((b, i) => bytes[at + i] === b);

/** The image format of the first bytes, or null for none of the five. */
export function imageFormat(bytes: Uint8Array): ImageFormat | null {
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47])) return 'png';
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return 'jpeg';
  if (startsWith(bytes, [0x52, 0x49, 0x46, 0x46])) return 'webp';
  if (startsWith(bytes, [0x47, 0x49, 0x46])) return 'gif';
  if (startsWith(bytes, [0x42, 0x4d])) return 'bmp';
  return null;
}

/** The file extension and media type of each format. */
const FORMATS: Record<ImageFormat, { extension: string; mime: string }> = {
  png: { extension: '.png', mime: 'image/png' },
  jpeg: { extension: '.jpg', mime: 'image/jpeg' },
  webp: { extension: '.webp', mime: 'image/webp' },
  gif: { extension: '.gif', mime: 'image/gif' },
  bmp: { extension: '.bmp', mime: 'image/bmp' },
};

/** The extension of the bytes' own format; ".png" for bytes of no known format. */
export function extensionOfBytes(bytes: Uint8Array): string {
  const format = imageFormat(bytes);
  return format ? FORMATS[format].extension : '.png';
}

export function mimeOfBytes(bytes: Uint8Array): string {
  const format = imageFormat(bytes);
  return format ? FORMATS[format].mime : 'application/octet-stream';
}

/**
 * Whether a reply body is a page or a JSON document rather than a file: its content type says so, or, with
 * no known image signature, its first visible characters open markup or JSON. Such bodies (an error page or
 * a JSON error served with status 200) are never taken for the picture.
 */
export function looksLikeDocument(bytes: Uint8Array, contentType = ''): boolean {
  if (imageFormat(bytes) !== null) return false;
  const type = contentType.toLowerCase();
  if (type.includes('text/html') || type.includes('json') || type.startsWith('text/plain')) return true;
  let i = 0;
  // White space and a byte-order mark before the first visible character.
  const skipped = new Set([0x20, 0x09, 0x0a, 0x0d, 0xef, 0xbb, 0xbf]);
  while (i < bytes.length && i < 64 && skipped.has(bytes[i])) i++;
  if (i >= bytes.length) return true;
  const head = new TextDecoder('latin1').decode(bytes.subarray(i, i + 15)).toLowerCase();
  return (
    head.startsWith('<!doctype') || head.startsWith('<html') || head.startsWith('{') || head.startsWith('[')
  );
}

export function toBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value) && value.every((n) => typeof n === 'number')) return Uint8Array.from(value);
  return null;
}

export function decodeBase64(text: string): Uint8Array {
  const bin = atob(text.replace(/\s+/g, ''));
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}
