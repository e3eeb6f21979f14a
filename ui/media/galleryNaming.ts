// Set numbers of image sets and the set manifest of a gallery folder, as the set pages take them: the
// numbers in setNumbers.ts, the manifest and its one writer in setFiles.ts, the queues in serialQueue.ts.
// The names themselves (titles, picture names, the manifest's name) are built in core/shop/fileNames.

// The set pages take the set names from here.
export {
  buildSetImageFileName,
  buildSetTitleBase,
  cleanTitlePart,
  detectImageExt,
  formatSeqNo,
  isSetManifestName,
  SET_MANIFEST_PREFIX,
  setManifestFileName,
  VIDEO_SET_MANIFEST_PREFIX,
  type SetTitleParts,
} from '@core/shop/fileNames';
export * from './setFiles';
export * from './setNumbers';
export * from './serialQueue';
