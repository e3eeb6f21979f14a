// The outpainting arithmetic: how far each side of the source grows (by a percentage, up to a target size, or
// to a preset ratio), the submission size the service accepts, and the extra fields of the task.
import { toolResultName } from '@core/shop/fileNames';

export type OutpaintDirection = 'up' | 'down' | 'left' | 'right';
export type OutpaintMode = 'ratio' | 'targetSize' | 'preset';

export interface OutpaintPreset {
  key: string;
  label: string;
  ratio: [number, number];
}

export const OUTPAINT_PRESETS: readonly OutpaintPreset[] = [
  { key: 'taobao_main_3to4', label: '淘宝主图 1:1 → 3:4', ratio: [3, 4] },
  { key: 'taobao_main_4to3', label: '淘宝主图 3:4 → 4:3', ratio: [4, 3] },
  { key: 'square_1to1', label: '方形构图 1:1', ratio: [1, 1] },
  { key: 'banner_16to9', label: '横版 Banner 16:9', ratio: [16, 9] },
  { key: 'poster_9to16', label: '竖版海报 9:16', ratio: [9, 16] },
  { key: 'square_3to4', label: '详情页 3:4', ratio: [3, 4] },
];

export const DEFAULT_OUTPAINT_PROMPT = '自然拓展,保持相同的主题';
export const DIRECTION_TAGS: Readonly<Record<OutpaintDirection, string>> = {
  up: '↑ 上扩展',
  down: '↓ 下扩展',
  left: '← 左扩展',
  right: '→ 右扩展',
};

export interface OutpaintSettings {
  directions: readonly OutpaintDirection[];
  mode: OutpaintMode;
  /** Expansion percentage, 10 to 100 (ratio mode). */
  expandRatio: number;
  targetWidth: number;
  targetHeight: number;
  presetKey: string;
  fixedSize: boolean;
}

export const DEFAULT_OUTPAINT_SETTINGS: OutpaintSettings = {
  directions: ['right'],
  mode: 'ratio',
  expandRatio: 25,
  targetWidth: 1280,
  targetHeight: 1024,
  presetKey: 'taobao_main_3to4',
  fixedSize: false,
};

/** The pads in source pixels and the canvas they make. */
export interface OutpaintPadding {
  top: number;
  bottom: number;
  left: number;
  right: number;
  maxWidth: number;
  maxHeight: number;
  fixedSize: boolean;
}

export interface OutpaintSubmitSize {
  originalWidth: number;
  originalHeight: number;
  submitWidth: number;
  submitHeight: number;
  scale: number;
  adjusted: boolean;
}

/** Splits an extra length between two sides: the first gets half (rounded), the second the rest. */
function split(extra: number): [number, number] {
  const first = Math.round(extra / 2);
  return [first, extra - first];
}

/**
 * Shares an extra length among the chosen sides of one dimension: one side takes it all, two sides split
 * it so that together they add exactly the extra length.
 */
function share(extra: number, first: boolean, second: boolean): [number, number] {
  if (first && second) return split(extra);
  return [first ? extra : 0, second ? extra : 0];
}

/** The pads with the canvas they make: the source grown by them, or the source's own size when `keepSize`. */
function pads(
  sides: { top: number; bottom: number; left: number; right: number },
  width: number,
  height: number,
  keepSize: boolean,
  fixedSize: boolean,
): OutpaintPadding {
  const { top, bottom, left, right } = sides;
  return {
    top,
    bottom,
    left,
    right,
    maxWidth: keepSize ? width : width + left + right,
    maxHeight: keepSize ? height : height + top + bottom,
    fixedSize,
  };
}

/** The pads for a source of `width` × `height`, or null without a size or a direction. */
export function computeOutpaintPadding(
  width: number | undefined,
  height: number | undefined,
  settings: OutpaintSettings,
): OutpaintPadding | null {
  if (!width || !height || width <= 0 || height <= 0) return null;
  const dirs = new Set(settings.directions);
  const fixedSize = settings.fixedSize;
  if (settings.mode === 'preset') {
    const preset = OUTPAINT_PRESETS.find((p) => p.key === settings.presetKey) ?? OUTPAINT_PRESETS[0];
    const [a, b] = preset.ratio;
    let top = 0;
    let bottom = 0;
    let left = 0;
    let right = 0;
    if (width / height < a / b) {
      [left, right] = split(Math.round((height * a) / b) - width);
    } else {
      [top, bottom] = split(Math.round((width * b) / a) - height);
    }
    return pads({ top, bottom, left, right }, width, height, false, fixedSize);
  }
  if (dirs.size === 0) return null;
  if (settings.mode === 'targetSize') {
    const extraW = Math.max(0, (settings.targetWidth || 0) - width);
    const extraH = Math.max(0, (settings.targetHeight || 0) - height);
    const [left, right] = share(extraW, dirs.has('left'), dirs.has('right'));
    const [top, bottom] = share(extraH, dirs.has('up'), dirs.has('down'));
    return pads({ top, bottom, left, right }, width, height, false, fixedSize);
  }
  const pct = Math.min(100, Math.max(10, settings.expandRatio || 0));
  const h = Math.round((width * pct) / 100);
  const v = Math.round((height * pct) / 100);
  const top = dirs.has('up') ? v : 0;
  const bottom = dirs.has('down') ? v : 0;
  const left = dirs.has('left') ? h : 0;
  const right = dirs.has('right') ? h : 0;
  return pads({ top, bottom, left, right }, width, height, fixedSize, fixedSize);
}

const MIN_AREA = 1_000_000;
const MAX_SIDE = 4096;
const up16 = (n: number) => Math.ceil(n / 16) * 16;

/** The size a canvas is submitted at: at least a megapixel, at most 4096 on the longer side, sides of 16. */
export function alignOutpaintSize(width: number, height: number): OutpaintSubmitSize {
  if (!(width > 0) || !(height > 0)) throw new Error('maxWidth/maxHeight 无效');
  const area = width * height;
  const longer = Math.max(width, height);
  let scale = 1;
  if (area < MIN_AREA) scale = Math.min(Math.sqrt(MIN_AREA / area), MAX_SIDE / longer);
  else if (longer > MAX_SIDE) scale = MAX_SIDE / longer;
  const submitWidth = up16(width * scale);
  const submitHeight = up16(height * scale);
  const adjusted = scale !== 1 || submitWidth !== width || submitHeight !== height;
  return { originalWidth: width, originalHeight: height, submitWidth, submitHeight, scale, adjusted };
}

/** The task's extra fields: `ratio` in every mode, `presetKey` in preset mode only. */
export function outpaintExtra(
  sourceUrl: string,
  source: { width: number; height: number },
  padding: OutpaintPadding,
  size: OutpaintSubmitSize,
  settings: OutpaintSettings,
): Record<string, unknown> {
  const extra: Record<string, unknown> = {
    image_url: sourceUrl,
    fixedSize: settings.fixedSize,
    maxWidth: size.submitWidth,
    maxHeight: size.submitHeight,
    top: padding.top,
    bottom: padding.bottom,
    left: padding.left,
    right: padding.right,
    directions: settings.directions.join(','),
    mode: settings.mode,
  };
  if (settings.mode === 'preset') extra.presetKey = settings.presetKey;
  extra.ratio = settings.expandRatio;
  extra.originalWidth = source.width;
  extra.originalHeight = source.height;
  return extra;
}

/** A click on a direction button: adds the side, or removes it unless it is the only one left. */
export function toggleDirection(
  directions: readonly OutpaintDirection[],
  side: OutpaintDirection,
): OutpaintDirection[] {
  if (!directions.includes(side)) return [...directions, side];
  if (directions.length === 1) return [...directions];
  return directions.filter((d) => d !== side);
}

/** The file name of a saved outpainting. */
export const outpaintFileName = (now = Date.now()) => toolResultName('outpaint', now);
