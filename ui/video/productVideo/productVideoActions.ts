// The product-video page's handlers, one module a concern in actions/: the four language-model runs,
// keyframes, per-shot clips, speech and music, video sets loaded back, the final composition and the page
// reset. They read and write the page's own slice, so what they wait for lands also when the page is not shown.
export {
  COMPOSE_PROGRESS_EVENT,
  WAITS,
  catalogueModels,
  displayUrlOfPath,
  massPath,
  modelIdOfName,
  modelNameOfId,
  notify,
} from './actions/pageContext';
export {
  readLocalAsDataUrl,
  saveAudioToMass,
  saveClipToMass,
  saveKeyframeToMass,
} from './actions/mediaFiles';
export {
  LOST_REPLY_TEXT,
  PAGE_ROUTE,
  VIDEO_ASSET_KIND,
  confirmedTaskId,
  isPlaceholderId,
  releaseSaveClaims,
  videoAssetSaver,
  type VideoAssetTarget,
} from './actions/assetTasks';
export {
  addReferenceVideo,
  addStagedImage,
  handleGallerySendToBrandRef,
  handleGallerySendToReference,
  rebuildReferenceVideoUrls,
  referenceVideoUrl,
  replaceStagedImage,
  videoSeconds,
} from './actions/inputs';
export {
  handleAnalyzeClone,
  handleAnalyzeProduct,
  handleOneClickOptimize,
  handleReviewShotDirections,
} from './actions/analyses';
export {
  handleDeleteStoryboardImage,
  handleDeleteStoryboardVideo,
  handleDropStoryboardImage,
  handleDropStoryboardVideo,
  handleGenerateSingleStoryboard,
  handleGenerateStoryboardImages,
  readGallerySnapshot,
} from './actions/keyframes';
export { handleSubmit, watchVideoTask } from './actions/clips';
export {
  audioModelGroups,
  handleGenerateMusicForActiveDirection,
  handleGenerateTtsForActiveDirection,
  musicOptions,
  submitMusicTask,
  submitSpeechTask,
  watchMusicTask,
  watchSpeechTask,
} from './actions/audio';
export { handleGallerySendToVideoEditor, handleLoadVideoSet, setFirstVideoOption } from './actions/videoSets';
export { handleAssemble, invokeDesktopCommand, invokeVideoCommand } from './actions/composition';
export { handleReset, reattachWaitingEntries } from './actions/pageLife';
export { HINT_KEY } from './productVideoStore';
