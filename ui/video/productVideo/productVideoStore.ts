// The product-video page's own state slice. The handlers write here, not into the page component, so a
// run that ends while the seller is on another page still lands; the page keeps the slice in page memory
// (session storage) while it is shown, and a fresh slice (after a reload too) is restored from there.
import { create } from 'zustand';
import { DEFAULT_DIRECTOR_SETTINGS, VIDEO_DIRECTIONS, type ProductDirectorSettings } from '../storyboard';
import type { PageDirection, PageShot, VideoPageTask } from './pageTypes';

export {
  HINT_KEY,
  PAGE_KEY,
  PRODUCT_IMAGES_KEY,
  REFERENCE_VIDEOS_KEY,
  REF_IMAGES_KEY,
  SESSION_PREFIX,
} from './pageKeys';

export type PageMode = 'reference_image_video' | 'video_clone';

/** A reference video kept as a file of the page's staging folder (never as a data URL in storage). */
export interface StagedVideo {
  name: string;
  /** The category path of the staged file ("用户数据/staging/image-to-video/…"). */
  localPath: string;
  /** Its display address for this page's life (rebuilt after a reload). */
  url: string;
}

export interface Progress {
  done: number;
  total: number;
}

export interface ProductVideoState {
  mode: PageMode;
  productImages: string[];
  refImages: string[];
  referenceVideos: StagedVideo[];
  supplementalHint: string;
  selectedImageAnalysisModel: string;
  selectedVideoAnalysisModel: string;
  selectedDrawingModel: string;
  selectedVideoModel: string;
  selectedCloneModel: string;
  selectedSpeechModel: string;
  selectedMusicModel: string;
  duration: string;
  totalDuration: string;
  productDirectorSettings: ProductDirectorSettings;
  ratio: string;
  resolution: string;
  directions: PageDirection[];
  activeDirectionId: string;
  enabledDirections: string[];
  activeSetId: string;
  cloneDirections: PageDirection[];
  cloneShots: PageShot[];
  storyboardWarnings: string[];
  tasks: VideoPageTask[];
  galleryRefreshKey: number;
  productAnalysisText: string;
  cloneAnalysisText: string;
  shotDirectionReviewResult: Record<string, any> | null;
  analyzingProduct: boolean;
  analyzingClone: boolean;
  reviewingShotDirections: boolean;
  generatingStoryboard: boolean;
  generatingTts: boolean;
  generatingMusic: boolean;
  assembling: boolean;
  /** Keyframes of the running batch drawn so far. */
  keyframeProgress: Progress | null;
  /** Shots of the running composition normalised so far. */
  assembleProgress: Progress | null;
  submitting: Record<string, boolean>;
  submittingStoryboard: Record<string, boolean>;
  reviewModalVisible: boolean;
  helpVisible: boolean;
  shotDisplayUrls: Record<string, string>;
  /** Whether the slice has been filled from page memory in this page's life. */
  hydrated: boolean;
}

export function initialProductVideoState(): ProductVideoState {
  return {
    mode: 'reference_image_video',
    productImages: [],
    refImages: [],
    referenceVideos: [],
    supplementalHint: '',
    selectedImageAnalysisModel: '',
    selectedVideoAnalysisModel: '',
    selectedDrawingModel: '',
    selectedVideoModel: '',
    selectedCloneModel: '',
    selectedSpeechModel: '',
    selectedMusicModel: '',
    duration: '10',
    totalDuration: '15',
    productDirectorSettings: { ...DEFAULT_DIRECTOR_SETTINGS },
    ratio: '16:9',
    resolution: '720p',
    directions: VIDEO_DIRECTIONS.map((d) => ({ ...d })),
    activeDirectionId: 'product_demo',
    enabledDirections: ['product_demo'],
    activeSetId: '',
    cloneDirections: [],
    cloneShots: [],
    storyboardWarnings: [],
    tasks: [],
    galleryRefreshKey: 0,
    productAnalysisText: '',
    cloneAnalysisText: '',
    shotDirectionReviewResult: null,
    analyzingProduct: false,
    analyzingClone: false,
    reviewingShotDirections: false,
    generatingStoryboard: false,
    generatingTts: false,
    generatingMusic: false,
    assembling: false,
    keyframeProgress: null,
    assembleProgress: null,
    submitting: {},
    submittingStoryboard: {},
    reviewModalVisible: false,
    helpVisible: false,
    shotDisplayUrls: {},
    hydrated: false,
  };
}

export const useProductVideoStore = create<ProductVideoState>(() => initialProductVideoState());

export const pv = () => useProductVideoStore.getState();
export const setPv = (
  patch: Partial<ProductVideoState> | ((s: ProductVideoState) => Partial<ProductVideoState>),
) => useProductVideoStore.setState(patch);

export function updateShot(id: string, fields: Partial<PageShot>): void {
  setPv((s) => ({ cloneShots: s.cloneShots.map((x) => (x.id === id ? { ...x, ...fields } : x)) }));
}

export function shotById(id: string): PageShot | undefined {
  return pv().cloneShots.find((s) => s.id === id);
}

export function updateDirection(id: string, fields: Partial<PageDirection>): void {
  setPv((s) => ({ directions: s.directions.map((d) => (d.id === id ? { ...d, ...fields } : d)) }));
}

export function activeDirectionOf(s: ProductVideoState): PageDirection {
  return s.directions.find((d) => d.id === s.activeDirectionId) ?? s.directions[0];
}

export function addWarnings(texts: readonly string[]): void {
  if (texts.length === 0) return;
  setPv((s) => ({ storyboardWarnings: [...new Set([...s.storyboardWarnings, ...texts])] }));
}

export function bumpGallery(): void {
  setPv((s) => ({ galleryRefreshKey: s.galleryRefreshKey + 1 }));
}

export function updateTask(id: string | number, fields: Partial<VideoPageTask>): void {
  setPv((s) => ({ tasks: s.tasks.map((t) => (String(t.id) === String(id) ? { ...t, ...fields } : t)) }));
}

export function removeTask(id: string | number): void {
  setPv((s) => ({ tasks: s.tasks.filter((t) => String(t.id) !== String(id)) }));
}

export function setBusy(map: 'submitting' | 'submittingStoryboard', key: string, busy: boolean): void {
  setPv((s) => {
    const next = { ...s[map] };
    if (busy) next[key] = true;
    else delete next[key];
    return { [map]: next } as Partial<ProductVideoState>;
  });
}
