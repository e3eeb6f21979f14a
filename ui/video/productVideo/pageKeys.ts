// The product-video page's storage keys: its page-memory key and the session keys of its inputs. The
// manifest names them for the page reset and the reload; the page's slice reads and writes them.
export const PAGE_KEY = 'image-to-video';
export const PAGE_MEMORY_KEY = `pm_${PAGE_KEY}`;
export const SESSION_PREFIX = 'imageToVideo:';
export const PRODUCT_IMAGES_KEY = 'imageToVideo:productImages';
export const REF_IMAGES_KEY = 'imageToVideo:refImages';
export const REFERENCE_VIDEOS_KEY = 'imageToVideo:referenceVideos';
export const HINT_KEY = 'imageToVideo:supplementalHint';

/** Set by the page's own reset just before it reloads the window: the reload then restores nothing. */
export const RESET_MARK_KEY = 'imageToVideo:resetPending';

/**
 * What a reload keeps of the page: its page memory (storyboard, models, tasks, ...) and its inputs, and the
 * reset mark (what the old page may still write while it unloads is not brought back after its reset).
 */
export const KEPT_ON_RELOAD: readonly string[] = [
  PAGE_MEMORY_KEY,
  PRODUCT_IMAGES_KEY,
  REF_IMAGES_KEY,
  REFERENCE_VIDEOS_KEY,
  HINT_KEY,
  RESET_MARK_KEY,
];
