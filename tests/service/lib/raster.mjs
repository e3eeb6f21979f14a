// A small RGB canvas for the stand-in's pictures: fills, gradients, rectangles, discs, images scaled to
// fit (alpha-blended) and text in the built-in bitmap font. Everything is clipped to the canvas.
import { GLYPH_ADVANCE, GLYPH_HEIGHT, GLYPH_WIDTH, glyphOf } from './font.mjs';
import { encodePng } from './png.mjs';

/** A deterministic pseudo-random sequence (mulberry32) for textures and layouts. */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** FNV-1a of a text: a 32-bit seed. */
export function hashText(text) {
  let h = 2166136261;
  for (const ch of String(text)) h = Math.imul(h ^ ch.codePointAt(0), 16777619) >>> 0;
  return h;
}

/** [r, g, b] of a hue (0..360), saturation and lightness (0..1). */
export function hsl(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

export class Raster {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 3);
  }

  fill([r, g, b]) {
    const d = this.data;
    for (let i = 0; i < d.length; i += 3) {
      d[i] = r;
      d[i + 1] = g;
      d[i + 2] = b;
    }
  }

  /** A linear gradient from `from` (top left) to `to` (bottom right); `tilt` 0 is vertical, 1 diagonal. */
  gradient(from, to, tilt = 0.4) {
    const { width: w, height: h, data: d } = this;
    const steps = Math.ceil(h - 1 + tilt * (w - 1)) + 1;
    const lut = new Uint8ClampedArray(steps * 3);
    for (let t = 0; t < steps; t++) {
      const f = steps > 1 ? t / (steps - 1) : 0;
      for (let c = 0; c < 3; c++) lut[t * 3 + c] = from[c] + (to[c] - from[c]) * f;
    }
    for (let y = 0; y < h; y++) {
      let o = y * w * 3;
      for (let x = 0; x < w; x++) {
        const t = ((y + tilt * x) | 0) * 3;
        d[o++] = lut[t];
        d[o++] = lut[t + 1];
        d[o++] = lut[t + 2];
      }
    }
  }

  rect(x, y, w, h, [r, g, b], alpha = 1) {
    const x0 = Math.max(0, Math.round(x));
    const y0 = Math.max(0, Math.round(y));
    const x1 = Math.min(this.width, Math.round(x + w));
    const y1 = Math.min(this.height, Math.round(y + h));
    const d = this.data;
    const k = 1 - alpha;
    for (let yy = y0; yy < y1; yy++) {
      let o = (yy * this.width + x0) * 3;
      for (let xx = x0; xx < x1; xx++) {
        d[o] = d[o] * k + r * alpha;
        d[o + 1] = d[o + 1] * k + g * alpha;
        d[o + 2] = d[o + 2] * k + b * alpha;
        o += 3;
      }
    }
  }

  /** An ellipse (a disc when `ry` is omitted). */
  disc(cx, cy, rx, colour, alpha = 1, ry = rx) {
    const [r, g, b] = colour;
    const y0 = Math.max(0, Math.floor(cy - ry));
    const y1 = Math.min(this.height - 1, Math.ceil(cy + ry));
    const d = this.data;
    const k = 1 - alpha;
    for (let y = y0; y <= y1; y++) {
      const dy = (y - cy) / ry;
      if (dy * dy > 1) continue;
      const half = rx * Math.sqrt(1 - dy * dy);
      const x0 = Math.max(0, Math.ceil(cx - half));
      const x1 = Math.min(this.width - 1, Math.floor(cx + half));
      for (let x = x0, o = (y * this.width + x0) * 3; x <= x1; x++, o += 3) {
        d[o] = d[o] * k + r * alpha;
        d[o + 1] = d[o + 1] * k + g * alpha;
        d[o + 2] = d[o + 2] * k + b * alpha;
      }
    }
  }

  /**
   * Draws an RGBA image ({width, height, data}) scaled to fit inside the box, centred, keeping its
   * proportions; answers the rectangle it covers.
   */
  blitFit(image, bx, by, bw, bh) {
    const scale = Math.min(bw / image.width, bh / image.height);
    const w = Math.max(1, Math.round(image.width * scale));
    const h = Math.max(1, Math.round(image.height * scale));
    const left = Math.round(bx + (bw - w) / 2);
    const top = Math.round(by + (bh - h) / 2);
    const d = this.data;
    const s = image.data;
    for (let y = Math.max(0, top); y < Math.min(this.height, top + h); y++) {
      const sy = Math.min(image.height - 1, Math.floor(((y - top) * image.height) / h));
      for (let x = Math.max(0, left); x < Math.min(this.width, left + w); x++) {
        const sx = Math.min(image.width - 1, Math.floor(((x - left) * image.width) / w));
        const si = (sy * image.width + sx) * 4;
        const a = s[si + 3] / 255;
        if (a === 0) continue;
        const o = (y * this.width + x) * 3;
        d[o] = d[o] * (1 - a) + s[si] * a;
        d[o + 1] = d[o + 1] * (1 - a) + s[si + 1] * a;
        d[o + 2] = d[o + 2] * (1 - a) + s[si + 2] * a;
      }
    }
    return { x: left, y: top, w, h };
  }

  /** Width in pixels of a text at a font scale. */
  static textWidth(text, scale) {
    return text.length === 0 ? 0 : (text.length * GLYPH_ADVANCE - 1) * scale;
  }

  static textHeight(scale) {
    return GLYPH_HEIGHT * scale;
  }

  /** Draws a line of text with its top left corner at (x, y); each font cell is `scale` pixels square. */
  text(text, x, y, scale, colour) {
    let cx = Math.round(x);
    for (const ch of text) {
      const glyph = glyphOf(ch);
      for (let row = 0; row < GLYPH_HEIGHT; row++) {
        for (let col = 0; col < GLYPH_WIDTH; col++) {
          if (glyph[row][col]) this.rect(cx + col * scale, Math.round(y) + row * scale, scale, scale, colour);
        }
      }
      cx += GLYPH_ADVANCE * scale;
    }
  }

  toPng(text) {
    return encodePng({ width: this.width, height: this.height, channels: 3, data: this.data }, text);
  }
}
