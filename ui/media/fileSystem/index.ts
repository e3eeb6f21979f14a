// The media library's file layer: saving with PNG text metadata, the download chains, the PNG text
// reader, gallery listing and display addresses.
export * from './saveImage';
export { featureLabelOf, groupImageNameOf, resetPageNameCounter, writeUnderFreeName } from './freeNames';
export { MISSING_IMAGE_TEXT, recordedMetadata, type ImageBytes } from './prepareImage';
export * from './worksAndMaterials';
export { DOWNLOAD_FAILED_PREFIX, downloadFile, downloadImageWithDisplayUrl } from './download';
export { readPngMetadata } from './pngText';
export * from './listImages';
export {
  clearBlobUrlCache,
  getDisplayUrl,
  getLocalFileUrl,
  getUrlFromAbsolutePath,
  type DisplayUrlRequest,
  type GalleryTab,
} from './displayUrl';
export { openGalleryFileLocation, openProjectFileLocation, resolveProjectFileLocation } from './fileLocation';
