// Reference-image intake: files to upright PNG reference entries, and the page hook over a list of them.
export {
  DEFAULT_REFERENCE_WEIGHT,
  buildReferenceImagesPayload,
  extractImageUrls,
  hasFallbackImages,
  newReferenceId,
  readPictureFile,
  trackIntake,
  uploadReferenceImage,
  uploadReferenceImageBatch,
  uploadReferenceImageBatchParallel,
  type IntakeResult,
  type ReferenceImageEntry,
  type ReferenceImagePayload,
  type ReferenceRole,
} from './referenceUpload';
export { keepableFileUrl } from './keepableUrl';
export { useReferenceImages, type ReferenceImagesApi } from './useReferenceImages';
