// The inpainting editor, its dialog, and the size plan and composition they rest on.
export { InpaintEditor, type InpaintEditorProps } from './InpaintEditor';
export { InpaintModal, type InpaintModalProps } from './InpaintModal';
export { composeInpaintResult } from './maskCanvas';
export {
  binarizeMask,
  planInpaintSize,
  resolveInpaintSaveTarget,
  type InpaintSavedResult,
  type InpaintSizePlan,
} from './inpaintPlan';
