// Size options of drawing models for pages' own selects, and a size choice turned into the request fields
// that the model's request mapping names.
import { useMemo } from 'react';
import {
  RATIO_OPTIONS,
  SIZE_CONFIG_MODES,
  getSizeOptions,
  getUiModel,
  type SizeOptions,
} from '@core/catalogue/models-config';
import { RATIO_TIER_PIXELS, type SizeValue } from '@core/tasks/unifiedSubmit';

export type LetterCase = 'lower' | 'upper';

/** Tier index of a resolution text: 1k/small 0, 2k/medium 1, 4k/large 2, anything else 1. */
export function resolutionTier(resolution: string | undefined): number {
  const r = String(resolution ?? '').toLowerCase();
  if (r === '1k' || r === 'small') return 0;
  if (r === '4k' || r === 'large') return 2;
  return 1;
}

/** The table's "WxH" text of a ratio at a resolution, capped at the ratio's last tier; none outside the table. */
export function ratioTierPixels(ratio: string, resolution: string | undefined): string | undefined {
  const tiers = RATIO_TIER_PIXELS[ratio];
  if (!tiers) return undefined;
  return tiers[Math.min(resolutionTier(resolution), tiers.length - 1)];
}

const inCase = (text: string, letterCase: LetterCase) =>
  letterCase === 'upper' ? text.toUpperCase() : text.toLowerCase();

/** The size options of a model with the tiers in the given letter case and extra ratios appended. */
export function modelSizeOptions(
  modelKey: unknown,
  extraRatios?: readonly string[],
  letterCase: LetterCase = 'lower',
): SizeOptions {
  const base = getSizeOptions(modelKey);
  const ratioOptions = RATIO_OPTIONS.map((r) => ({ label: r, value: r }));
  if (extraRatios && extraRatios.length > 0) {
    for (const r of extraRatios) ratioOptions.push({ label: r, value: r });
  }
  return {
    ratioOptions,
    resolutionOptions: base.resolutionOptions.map((o) => {
      const text = inCase(o.value, letterCase);
      return { label: text, value: text, disabled: o.disabled };
    }),
    forcedResolution: base.forcedResolution
      ? (inCase(base.forcedResolution, letterCase) as SizeOptions['forcedResolution'])
      : null,
  };
}

/** `modelSizeOptions` for a view, recomputed only when one of its arguments changes. */
export function useModelSizeOptions(
  modelKey: unknown,
  extraRatios?: readonly string[],
  letterCase: LetterCase = 'lower',
): SizeOptions {
  return useMemo(
    () => modelSizeOptions(modelKey, extraRatios, letterCase),
    [modelKey, extraRatios, letterCase],
  );
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The request fields of a size choice under the names the model's request mapping gives (possibly none). */
export function mapSizeToSubmitFields(modelKey: unknown, size: SizeValue): Record<string, string | number> {
  const out: Record<string, string | number> = {};
  const model = getUiModel(modelKey);
  if (!model || !model.sizeConfig) return out;
  const fields = model.submitFields ?? {};
  switch (model.sizeConfig.mode) {
    case SIZE_CONFIG_MODES.RATIO_RESOLUTION:
      if (fields.ratio && present(size.ratio)) out[fields.ratio] = size.ratio!;
      if (fields.resolution && present(size.resolution)) out[fields.resolution] = size.resolution!;
      if (fields.size && present(size.ratio) && present(size.resolution)) {
        const pixels = ratioTierPixels(size.ratio!, size.resolution);
        if (pixels) out[fields.size] = pixels;
      }
      break;
    case SIZE_CONFIG_MODES.FIXED_OPTIONS:
      if (fields.size && present(size.sizeOption)) out[fields.size] = size.sizeOption!;
      break;
    case SIZE_CONFIG_MODES.FREE_INPUT:
      if (fields.width && present(size.customWidth)) out[fields.width] = size.customWidth!;
      if (fields.height && present(size.customHeight)) out[fields.height] = size.customHeight!;
      break;
  }
  return out;
}
