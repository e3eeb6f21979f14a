// The size fields of a submission: a ratio and tier, a custom size or a size option as the request's fields.
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import type { SizeValue } from './submitRecords';

/** Pixel sizes of the ratios at the tiers 1K, 2K and 4K (some ratios have two tiers only). */
export const RATIO_TIER_PIXELS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  '1:1': ['1024x1024', '2048x2048', '2880x2880'],
  '16:9': ['1280x720', '2048x1152', '3840x2160'],
  '9:16': ['720x1280', '1152x2048', '2160x3840'],
  '4:3': ['1152x864', '2304x1728', '3264x2448'],
  '3:4': ['864x1152', '1728x2304', '2448x3264'],
  '3:2': ['1536x1024', '2048x1360', '3504x2336'],
  '2:3': ['1024x1536', '1360x2048', '2336x3504'],
  '5:4': ['1120x896', '2240x1792', '3200x2560'],
  '4:5': ['896x1120', '1792x2240', '2560x3200'],
  '21:9': ['1456x624', '2912x1248', '3840x1648'],
  '9:21': ['624x1456', '1248x2912', '1648x3840'],
  '1:3': ['688x2048', '1280x3840'],
  '3:1': ['2048x688', '3840x1280'],
  '2:1': ['1536x768', '3072x1536', '3840x1920'],
  '1:2': ['768x1536', '1536x3072', '1920x3840'],
});

function tierIndex(resolution: string): number {
  const r = resolution.toLowerCase();
  if (r === '1k' || r === 'small') return 0;
  if (r === '4k' || r === 'large') return 2;
  return 1;
}

/** The request fields of a size choice. */
export function sizeValueToFields(sizeValue: SizeValue | undefined, modelKey: unknown): Record<string, any> {
  const out: Record<string, any> = {};
  if (!sizeValue) return out;
  const { ratio, customWidth, customHeight, sizeOption } = sizeValue;
  if (ratio) {
    out.aspectRatio = ratio;
    out.aspect_ratio = ratio;
  }
  let resolution = typeof sizeValue.resolution === 'string' ? sizeValue.resolution.toUpperCase() : '';
  if (resolution && isOneKOnlyModel(modelKey)) resolution = '1K';
  if (resolution) {
    out.imageSize = resolution;
    out.resolution = resolution;
  }
  if (customWidth !== undefined && customWidth !== null) out.width = customWidth;
  if (customHeight !== undefined && customHeight !== null) out.height = customHeight;
  if (sizeOption) {
    out.size = sizeOption;
  } else if (ratio && resolution && customWidth == null && customHeight == null) {
    const tiers = RATIO_TIER_PIXELS[ratio];
    if (tiers) {
      const text = tiers[Math.min(tierIndex(resolution), tiers.length - 1)];
      out.size = text;
      if (ratio !== 'auto') {
        const [w, h] = text.split('x').map(Number);
        out.width = w;
        out.height = h;
      }
    }
  }
  return out;
}
