// The drawing helpers every production page shares: submission and waiting, the reference syntaxes, pixel
// sizes, the prompt-template store with its selector, and the balance read again after a paid step.
export { refreshBalance } from './balance';
export {
  DEFAULT_POLL_INTERVAL_MS,
  DEFAULT_SOFT_LIMIT_MS,
  loadImageSize,
  pollWithRetry,
  ratioOfSize,
  rejectionText,
  submitDrawing,
  submitDrawingOutcome,
  waitTaskResult,
  type DrawingAsset,
  type DrawingSubmitOptions,
  type DrawingSubmitOutcome,
  type PollRetryResult,
} from './submitDrawing';
export {
  DEFAULT_REFERENCE_WEIGHT,
  parseReferenceTags,
  referenceTypeOf,
  resolveAssetReferences,
  resolveAtReferences,
  type ReferenceType,
} from './references';
export {
  RATIO_TIER_PIXELS,
  buildDrawingRequest,
  readSizeOption,
  resolveModelSize,
  resolveModelSizeWithFallback,
  toSubmitSize,
  type DrawingRequest,
  type PixelSize,
} from './sizes';
export {
  addCustomTemplate,
  deleteCustomTemplate,
  getAllTemplates,
  getCustomTemplates,
  getDefaultTemplateContent,
  getSystemTemplates,
  setDefaultTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from './templateStore';
export { PromptTemplateSelector, type PromptTemplateSelectorProps } from './PromptTemplateSelector';
export {
  RESOLUTION_PRESETS,
  canvasToBlob,
  cropAndScale,
  cropToPng,
  fitToPng,
  fitToSize,
  loadBitmap,
  loadImageElement,
  resolutionFileName,
  type CropBox,
  type Drawable,
  type ResolutionPreset,
  type ResolutionSize,
} from './resolution';
export { CustomResolutionDialog, type CustomResolutionDialogProps } from './CustomResolutionDialog';
