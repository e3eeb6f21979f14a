// The controls of production pages: model selector, size options, typography, scale references and
// product fidelity.
export { MODEL_ICONS, getModelIcon, modelIconType, type ModelIconType } from './modelIcon';
export { ModelSelect, findCatalogueRecord, type ModelSelectProps } from './ModelSelect';
export {
  mapSizeToSubmitFields,
  modelSizeOptions,
  ratioTierPixels,
  resolutionTier,
  useModelSizeOptions,
  type LetterCase,
} from './sizeOptions';
export { GlobalSizeSelector, initialSizeChoice, type GlobalSizeSelectorProps } from './GlobalSizeSelector';
export {
  DEFAULT_FONT_SETTINGS,
  FONT_CATEGORY_PRESETS,
  FONT_SETTING_VALUES,
  FONT_STYLE_PRESETS,
  buildFontPrompt,
  completeFontSettings,
  type FontPreset,
  type FontSettings,
} from './fontPrompt';
export {
  FontTemplateSelector,
  FONT_PREVIEW_OFF_TEXT,
  type FontTemplateSelectorProps,
} from './FontTemplateSelector';
export {
  DEFAULT_SCALE_STRICTNESS,
  SCALE_REFERENCES,
  SCALE_STRICTNESS_LEVELS,
  getScaleReference,
  getScaleStrictness,
  type ScaleReference,
  type ScaleStrictnessLevel,
} from './scaleReferences';
export {
  DEFAULT_PRODUCT_FIDELITY,
  TEXT_PROTECTION_TEXT,
  buildLegacyScalePrompt,
  buildProductFidelityPrompt,
  buildScaleReferencePrompt,
  buildTextFidelityBlock,
  buildTextFidelityNegatives,
  buildTextFidelityRule,
  mergeScaleChange,
  type ProductFidelityOptions,
  type ScaleControl,
} from './productFidelity';
export {
  ProductFidelityPanel,
  ScaleReferenceSelector,
  type ProductFidelityPanelProps,
  type ScaleReferenceSelectorProps,
} from './ProductFidelityPanel';
export { RATIO_TIER_PIXELS, type SizeValue } from '@core/tasks/unifiedSubmit';
