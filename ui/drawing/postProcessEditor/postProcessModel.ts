// The canvas post-process editor's rules as plain functions: the colour adjustment per pixel (the host's 2D
// canvas has no `filter`, so saved pixels are computed here) and its CSS form for the live preview, the
// crop selection's clamp and ratio, the grid's tile rectangles and the names of saved results.
import { tileName } from '@core/shop/fileNames';

export interface Adjust {
  /** Percent, 50 to 150. */
  brightness: number;
  /** Percent, 50 to 150. */
  contrast: number;
  /** Percent, 0 to 200. */
  saturation: number;
}

export const NEUTRAL_ADJUST: Readonly<Adjust> = Object.freeze({
  brightness: 100,
  contrast: 100,
  saturation: 100,
});

/** The CSS filter of the live preview (an element's filter, which every web view applies). */
export const cssFilterOf = (a: Adjust) =>
  `brightness(${a.brightness}%) contrast(${a.contrast}%) saturate(${a.saturation}%)`;

const clamp255 = (v: number) => (v < 0 ? 0 : v > 255 ? 255 : v);

/**
 * Adjusts RGBA pixels in place as the CSS filter list brightness, contrast, saturate does: each step's
 * result clamped to 0..255 before the next (alpha unchanged).
 */
export function adjustPixels(data: Uint8ClampedArray | number[], a: Adjust): void {
  const b = a.brightness / 100;
  const c = a.contrast / 100;
  const s = a.saturation / 100;
  const off = 127.5 * (1 - c);
  const m0 = 0.2126 + 0.7874 * s;
  const m1 = 0.7152 - 0.7152 * s;
  const m2 = 0.0722 - 0.0722 * s;
  const m3 = 0.2126 - 0.2126 * s;
  const m4 = 0.7152 + 0.2848 * s;
  const m6 = 0.2126 - 0.2126 * s;
  const m8 = 0.0722 + 0.9278 * s;
  for (let i = 0; i < data.length; i += 4) {
    const r = clamp255(clamp255(data[i] * b) * c + off);
    const g = clamp255(clamp255(data[i + 1] * b) * c + off);
    const bl = clamp255(clamp255(data[i + 2] * b) * c + off);
    data[i] = clamp255(m0 * r + m1 * g + m2 * bl);
    data[i + 1] = clamp255(m3 * r + m4 * g + m2 * bl);
    data[i + 2] = clamp255(m6 * r + m1 * g + m8 * bl);
  }
}

/** One pixel through the adjustment, rounded as a canvas stores it. */
export function adjustPixel(rgb: [number, number, number], a: Adjust): [number, number, number] {
  const d = new Uint8ClampedArray([...rgb, 255]);
  adjustPixels(d, a);
  return [d[0], d[1], d[2]];
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const CROP_RATIOS: ReadonlyArray<{ label: string; ratio: number | null }> = [
  { label: '自由', ratio: null },
  { label: '1:1', ratio: 1 },
  { label: '3:2', ratio: 1.5 },
  { label: '2:3', ratio: 0.667 },
  { label: '16:9', ratio: 16 / 9 },
  { label: '4:3', ratio: 4 / 3 },
  { label: '9:16', ratio: 9 / 16 },
];

/** A rectangle from two corners of a drag, whichever way it was dragged. */
export const rectFromPoints = (x0: number, y0: number, x1: number, y1: number): Rect => ({
  x: Math.min(x0, x1),
  y: Math.min(y0, y1),
  w: Math.abs(x1 - x0),
  h: Math.abs(y1 - y0),
});

/** The rectangle held inside a W × H drawing: parts left of or above the origin cut off, none past the edges. */
export function clampRect(r: Rect, W: number, H: number): Rect {
  const x = Math.max(0, Math.min(r.x, W));
  const y = Math.max(0, Math.min(r.y, H));
  const right = Math.max(x, Math.min(r.x + r.w, W));
  const bottom = Math.max(y, Math.min(r.y + r.h, H));
  return { x, y, w: right - x, h: bottom - y };
}

/** The rectangle shrunk to a ratio around its centre: too wide keeps its height, else it keeps its width. */
export function shrinkToRatio(r: Rect, ratio: number | null): Rect {
  if (!ratio || r.w <= 0 || r.h <= 0) return r;
  if (r.w / r.h > ratio) {
    const w = r.h * ratio;
    return { x: r.x + (r.w - w) / 2, y: r.y, w, h: r.h };
  }
  const h = r.w / ratio;
  return { x: r.x, y: r.y + (r.h - h) / 2, w: r.w, h };
}

/** Every new selection: clamped to the drawing, then shrunk to the ratio. */
export const fitSelection = (r: Rect, W: number, H: number, ratio: number | null) =>
  shrinkToRatio(clampRect(r, W, H), ratio);

/** The selection in natural pixels: scaled by natural / displayed size on each axis, rounded, kept inside. */
export function toNatural(
  r: Rect,
  displayW: number,
  displayH: number,
  naturalW: number,
  naturalH: number,
): Rect {
  const sx = naturalW / displayW;
  const sy = naturalH / displayH;
  const x = Math.max(0, Math.round(r.x * sx));
  const y = Math.max(0, Math.round(r.y * sy));
  return {
    x,
    y,
    w: Math.max(1, Math.min(naturalW - x, Math.round(r.w * sx))),
    h: Math.max(1, Math.min(naturalH - y, Math.round(r.h * sy))),
  };
}

export const MIN_CROP = 10;

export interface GridPreset {
  label: string;
  cols: number;
  rows: number;
}

/** "R×C" presets (rows × columns as labelled: "2×3" is 3 columns in 2 rows). */
export const GRID_PRESETS: readonly GridPreset[] = [
  [2, 2],
  [2, 3],
  [3, 3],
  [3, 4],
  [4, 4],
  [4, 5],
  [5, 5],
  [5, 6],
  [6, 6],
].map(([rows, cols]) => ({ label: rows + '×' + cols, rows, cols }));

export interface Tile {
  col: number;
  row: number;
  rect: Rect;
}

/** A tile's name: its column and row counted from 1. */
export { tileName };

/**
 * The tile at column c and row r (from 1) of a cols × rows grid over W × H: origin c−1 times W/cols
 * (rounded), size W/cols (rounded), clipped at the picture's edge; the same down the rows.
 */
export function tileRect(col: number, row: number, cols: number, rows: number, W: number, H: number): Rect {
  const x = Math.round((col - 1) * (W / cols));
  const y = Math.round((row - 1) * (H / rows));
  return {
    x,
    y,
    w: Math.max(1, Math.min(Math.round(W / cols), W - x)),
    h: Math.max(1, Math.min(Math.round(H / rows), H - y)),
  };
}

/** Every tile, row by row, left to right. */
export function allTiles(cols: number, rows: number, W: number, H: number): Tile[] {
  const out: Tile[] = [];
  for (let row = 1; row <= rows; row++)
    for (let col = 1; col <= cols; col++) out.push({ col, row, rect: tileRect(col, row, cols, rows, W, H) });
  return out;
}

/** The tile under a point of the drawing (display pixels). */
export function tileAt(x: number, y: number, cols: number, rows: number, W: number, H: number) {
  if (x < 0 || y < 0 || x >= W || y >= H) return null;
  return {
    col: Math.min(cols, Math.floor(x / (W / cols)) + 1),
    row: Math.min(rows, Math.floor(y / (H / rows)) + 1),
  };
}
