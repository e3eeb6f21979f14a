// A small PNG codec for the stand-in's pictures: encodes 8-bit RGB or RGBA, decodes the common 8-bit,
// non-interlaced forms (greyscale, RGB, palette, with or without alpha) into RGBA.
import { crc32, deflateSync, inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
/** Larger inputs are not decoded (the caller draws a placeholder). */
const MAX_DECODED_PIXELS = 40_000_000;

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

/**
 * Encodes `data` (row-major, `channels` 3 for RGB or 4 for RGBA). Rows use the "Sub" filter, which makes
 * gradients and flat areas compress well at a fast deflate level. `text` entries become tEXt chunks.
 */
export function encodePng({ width, height, channels = 3, data }, text = {}) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = channels === 4 ? 6 : 2;
  const stride = width * channels;
  const pixels = new Uint8Array(data.buffer, data.byteOffset, stride * height);
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) {
    const o = y * (stride + 1) + 1;
    raw[o - 1] = 1;
    raw.set(pixels.subarray(y * stride, (y + 1) * stride), o);
    for (let i = stride - 1; i >= channels; i--) raw[o + i] -= raw[o + i - channels];
  }
  const texts = Object.entries(text).map(([k, v]) => chunk('tEXt', Buffer.from(`${k}\0${v}`, 'latin1')));
  return Buffer.concat([
    SIGNATURE,
    chunk('IHDR', ihdr),
    ...texts,
    chunk('IDAT', deflateSync(raw, { level: 3 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/** Undoes one row's filter from `raw` (filter byte at `src`) into `px` at `row`; false for a bad filter. */
function unfilterRow(raw, src, px, row, stride, bpp, hasUp) {
  const filter = raw[src];
  const line = raw.subarray(src + 1, src + 1 + stride);
  const up = row - stride;
  if (filter === 0) {
    px.set(line, row);
  } else if (filter === 1) {
    for (let i = 0; i < bpp; i++) px[row + i] = line[i];
    for (let i = bpp; i < stride; i++) px[row + i] = line[i] + px[row + i - bpp];
  } else if (filter === 2) {
    for (let i = 0; i < stride; i++) px[row + i] = line[i] + (hasUp ? px[up + i] : 0);
  } else if (filter === 3) {
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? px[row + i - bpp] : 0;
      const b = hasUp ? px[up + i] : 0;
      px[row + i] = line[i] + ((a + b) >> 1);
    }
  } else if (filter === 4) {
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? px[row + i - bpp] : 0;
      const b = hasUp ? px[up + i] : 0;
      const c = i >= bpp && hasUp ? px[up + i - bpp] : 0;
      px[row + i] = line[i] + paeth(a, b, c);
    }
  } else {
    return false;
  }
  return true;
}

/** RGBA pixels of unfiltered 8-bit samples of a colour type. */
function toRgba(px, count, colourType, palette, alphas) {
  const bpp = CHANNELS[colourType];
  const data = new Uint8Array(count * 4);
  if (colourType === 6) data.set(px);
  else if (colourType === 2) {
    for (let p = 0, s = 0, d = 0; p < count; p++, s += 3, d += 4) {
      data[d] = px[s];
      data[d + 1] = px[s + 1];
      data[d + 2] = px[s + 2];
      data[d + 3] = 255;
    }
  } else if (colourType === 3) {
    const lut = new Uint8Array(256 * 4);
    for (let k = 0; k < 256; k++) {
      lut[k * 4] = palette[k * 3] ?? 0;
      lut[k * 4 + 1] = palette[k * 3 + 1] ?? 0;
      lut[k * 4 + 2] = palette[k * 3 + 2] ?? 0;
      lut[k * 4 + 3] = alphas && k < alphas.length ? alphas[k] : 255;
    }
    for (let p = 0, d = 0; p < count; p++, d += 4) {
      const k = px[p] * 4;
      data[d] = lut[k];
      data[d + 1] = lut[k + 1];
      data[d + 2] = lut[k + 2];
      data[d + 3] = lut[k + 3];
    }
  } else {
    for (let p = 0, s = 0, d = 0; p < count; p++, s += bpp, d += 4) {
      data[d] = data[d + 1] = data[d + 2] = px[s];
      data[d + 3] = colourType === 4 ? px[s + 1] : 255;
    }
  }
  return data;
}

/** Width and height from a PNG's header without decoding it; null when it is no PNG. */
export function pngSize(bytes) {
  const buf = Buffer.from(bytes.buffer ?? bytes, bytes.byteOffset ?? 0, bytes.byteLength ?? bytes.length);
  if (buf.length < 24 || !buf.subarray(0, 8).equals(SIGNATURE) || buf.toString('latin1', 12, 16) !== 'IHDR')
    return null;
  return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20) };
}

/**
 * Decodes a PNG into {width, height, data} with RGBA `data`; answers null for anything it does not read
 * (other formats, 16-bit or sub-byte depths, interlacing, damaged files).
 */
export function decodePng(bytes) {
  try {
    const buf = Buffer.from(bytes.buffer ?? bytes, bytes.byteOffset ?? 0, bytes.byteLength ?? bytes.length);
    if (buf.length < 33 || !buf.subarray(0, 8).equals(SIGNATURE)) return null;
    let width = 0;
    let height = 0;
    let colourType = -1;
    let palette = null;
    let alphas = null;
    const idat = [];
    for (let o = 8; o + 8 <= buf.length;) {
      const len = buf.readUInt32BE(o);
      const type = buf.toString('latin1', o + 4, o + 8);
      const body = buf.subarray(o + 8, o + 8 + len);
      if (body.length < len) return null;
      if (type === 'IHDR') {
        width = body.readUInt32BE(0);
        height = body.readUInt32BE(4);
        colourType = body[9];
        if (body[8] !== 8 || body[12] !== 0 || !(colourType in CHANNELS)) return null;
      } else if (type === 'PLTE') palette = body;
      else if (type === 'tRNS') alphas = body;
      else if (type === 'IDAT') idat.push(body);
      else if (type === 'IEND') break;
      o += 12 + len;
    }
    if (width === 0 || height === 0 || width * height > MAX_DECODED_PIXELS || idat.length === 0) return null;
    if (colourType === 3 && !palette) return null;
    const bpp = CHANNELS[colourType];
    const stride = width * bpp;
    const raw = inflateSync(Buffer.concat(idat));
    if (raw.length < (stride + 1) * height) return null;
    const px = new Uint8Array(stride * height);
    for (let y = 0; y < height; y++) {
      if (!unfilterRow(raw, y * (stride + 1), px, y * stride, stride, bpp, y > 0)) return null;
    }
    const data = toRgba(px, width * height, colourType, palette, alphas);
    return { width, height, data };
  } catch {
    return null;
  }
}
