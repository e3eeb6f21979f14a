// Pixel sizes of drawings: a model and a size choice (ratio and resolution, a fixed size option, or custom
// width and height) turned into the width and height sent with the drawing, from the one ratio table.
import { SIZE_CONFIG_MODES, getUiModel } from '@core/catalogue/models-config';
import { RATIO_TIER_PIXELS, type SizeValue } from '@core/tasks/unifiedSubmit';
import { ratioTierPixels } from '../controls/sizeOptions';

export { RATIO_TIER_PIXELS };

export interface PixelSize {
  width: number;
  height: number;
}

export interface ModelPixelSize extends PixelSize {
  /** The table's text ("WxH") when the size came from the ratio table. */
  size?: string;
}

export interface SubmitSize {
  width?: number;
  height?: number;
  aspectRatio?: string;
}

const SQUARE = 1024;
const square = (): PixelSize => ({ width: SQUARE, height: SQUARE });

function readPixels(text: string): PixelSize {
  const [w, h] = text.split(/[xX×*]/).map((s) => Number.parseInt(s.trim(), 10));
  return {
    width: Number.isFinite(w) && w > 0 ? w : SQUARE,
    height: Number.isFinite(h) && h > 0 ? h : SQUARE,
  };
}

/**
 * A fixed size option in either form the catalogue uses: "WxH" or "label|WxH" (the part after the first bar).
 * A side that does not read as a number is 1024.
 */
export function readSizeOption(option: string): PixelSize {
  const bar = option.indexOf('|');
  return readPixels(bar >= 0 ? option.slice(bar + 1) : option);
}

/** The ratio table's size, or for a ratio outside it 1024 × 1024 times 1, 2 or 4 by the resolution. */
function ratioSize(ratio: string, resolution: string): ModelPixelSize {
  const text = ratioTierPixels(ratio, resolution);
  if (text) return { ...readPixels(text), size: text };
  const upper = resolution.toUpperCase();
  const factor = upper === '2K' ? 2 : upper === '4K' ? 4 : 1;
  return { width: SQUARE * factor, height: SQUARE * factor };
}

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v !== 0;

export function resolveModelSize(modelKey: unknown, choice: SizeValue | undefined): ModelPixelSize {
  const model = getUiModel(modelKey);
  if (!model) return square();
  const c = choice ?? {};
  if (positive(c.customWidth) && positive(c.customHeight))
    return { width: c.customWidth, height: c.customHeight };
  if (c.sizeOption && model.sizeConfig?.mode === SIZE_CONFIG_MODES.FIXED_OPTIONS)
    return readSizeOption(c.sizeOption);
  if (c.ratio && c.resolution) return ratioSize(c.ratio, c.resolution);
  return square();
}

/** Like `resolveModelSize`, but the ratio "auto" takes the source image's natural size when one is given. */
export function resolveModelSizeWithFallback(
  modelKey: unknown,
  choice: SizeValue | undefined,
  naturalSize?: PixelSize | null,
): PixelSize {
  const model = getUiModel(modelKey);
  if (!model || !model.sizeConfig) return square();
  const c = choice ?? {};
  if (positive(c.customWidth) && positive(c.customHeight))
    return { width: c.customWidth, height: c.customHeight };
  if (c.sizeOption && model.sizeConfig.mode === SIZE_CONFIG_MODES.FIXED_OPTIONS)
    return readSizeOption(c.sizeOption);
  if (c.ratio && c.resolution) {
    if (c.ratio === 'auto' && naturalSize && naturalSize.width > 0 && naturalSize.height > 0) {
      return { width: naturalSize.width, height: naturalSize.height };
    }
    const { width, height } = ratioSize(c.ratio, c.resolution);
    return { width, height };
  }
  return square();
}

/** The submission's size: none for the ratio "auto", else the given sides (1024 where missing). */
export function toSubmitSize(choice: SizeValue | undefined, size: Partial<PixelSize>): SubmitSize {
  const ratio = choice?.ratio;
  const out: SubmitSize = {};
  if (ratio !== 'auto') {
    out.width = size.width ?? SQUARE;
    out.height = size.height ?? SQUARE;
  }
  if (ratio) out.aspectRatio = ratio;
  return out;
}

export interface DrawingRequest {
  prompt: string;
  model: string;
  width?: number;
  height?: number;
  aspect_ratio?: string;
  resolution?: string;
  [extra: string]: unknown;
}

/** A drawing request record: prompt, model, pixel size, ratio and resolution, then the extra fields (which win). */
export function buildDrawingRequest(
  prompt: string,
  modelKey: string,
  choice: SizeValue | undefined,
  extra: Record<string, unknown> = {},
): DrawingRequest {
  const size = toSubmitSize(choice, resolveModelSize(modelKey, choice));
  return {
    prompt,
    model: modelKey,
    width: size.width,
    height: size.height,
    aspect_ratio: choice?.ratio,
    resolution: choice?.resolution,
    ...extra,
  };
}
