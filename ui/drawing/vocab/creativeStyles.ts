// The style presets of the creative expansion: four categories of rows, each a style-guidance sentence the
// language model receives with the prompt.

import categoryRows from './creativeStyles.json';

export interface CreativeStylePreset {
  key: string;
  label: string;
  prompt: string;
}

export interface CreativeStyleCategory {
  key: string;
  label: string;
  presets: readonly CreativeStylePreset[];
}

// creativeStyles.json holds the categories in order, each preset a row of key, label and guidance.
type CategoryRow = { key: string; label: string; presets: string[][] };

export const CREATIVE_STYLE_PRESETS: readonly CreativeStyleCategory[] = (categoryRows as CategoryRow[]).map(
  ({ key, label, presets }) => ({
    key,
    label,
    presets: presets.map(([key, label, prompt]) => ({ key, label, prompt })),
  }),
);

/** Every preset in category order. */
export const ALL_CREATIVE_STYLES: readonly CreativeStylePreset[] = CREATIVE_STYLE_PRESETS.flatMap(
  (c) => c.presets,
);

/** The style guidance of a preset key; none for "通用" (an empty or unknown key). */
export function creativeStyleGuidance(key: string | undefined): string | undefined {
  return ALL_CREATIVE_STYLES.find((p) => p.key === key)?.prompt;
}
