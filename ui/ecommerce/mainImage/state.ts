// The studio's working state: nine members persisted whole under one local-storage key after every change,
// in a store of its own, so that work ending after the page has unmounted (an analysis, a press) still
// lands in it. The reload check and the page reset start it over.

import { create } from 'zustand';
import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { DEFAULT_FONT_SETTINGS, type FontSettings } from '@kit/controls/fontPrompt';
import type { SizeValue } from '@kit/controls';
import { DEFAULT_SCALE_STRICTNESS } from '@kit/controls/scaleReferences';
import { localStore, sessionStore } from '@core/session/storage';
import { isPlainObject } from '@core/app/plainObject';
import { consumeReloadFlag } from '@core/shop/usePageMemory';
import { PAGE_DEFAULT_DIRECTOR, type DirectorSettings } from './director';
import type { BrandDnaPreset } from './styleVocabulary';
import { DEFAULT_LANGUAGE, DEFAULT_MAIN_IMAGE_TYPE, DEFAULT_PLATFORMS } from './styleVocabulary';

export const MAIN_IMAGE_STATE_KEY = 'amq_main_image_state';
export const ANALYSIS_COST_KEY = 'amq_analysis_cost';
export const REFERENCE_IMAGES_KEY = 'amq_reference_images';
export const EXTERNAL_IMAGE_KEY = 'mainImage:externalProductImage';
export const TEMPLATE_PREFIX = 'main_image_';
export const MAIN_IMAGE_PAGE_KEY = 'ecommerce-main-image';

export interface ProductImage {
  id: string;
  url: string;
  type: 'product';
  weight: number;
  [extra: string]: unknown;
}

export interface MainImageProduct {
  image: ProductImage | null;
  analysis: ImageAnalysisResult | null;
  analysisModel: string;
  drawingModel: string;
  sellingPoints: string[];
}

export interface CopySettings {
  enabled: boolean;
  sellingTags: string[];
  position: string;
  mainTitle: string;
  subTitle: string;
  cta: string;
  mood: string;
}

export interface MainImageStrategy {
  platforms: string[];
  mainImageType: string;
  language: string;
  director: DirectorSettings;
  copy: CopySettings;
  brandDNA: BrandDnaPreset | null;
  scaleRefs: string[];
  scaleStrictness: string;
}

export interface MainImageOutput {
  abKeys: string[];
  multiSizeEnabled: boolean;
  multiSizeRatios: string[];
  posterMode: boolean;
  userPrompt: string;
  strategyPrompts: Record<string, string>;
  sizeValue?: SizeValue;
}

export interface MainImageResult {
  id: string;
  taskId?: string | number;
  url: string;
  sourcePath?: string;
  localPath?: string;
  label: string;
  prompt: string;
  /** The ratio the task was submitted at, for the nominal size written into the saved image. */
  ratio?: string;
  status: 'running' | 'success' | 'failed';
  errorMessage?: string;
}

export interface MainImageState {
  product: MainImageProduct;
  strategy: MainImageStrategy;
  output: MainImageOutput;
  results: MainImageResult[];
  selectedIndex: number;
  activeVisualKeys: string[];
  customNegative: string;
  fontConfig: FontSettings;
  generating: boolean;
}

export const MEMBER_NAMES: readonly (keyof MainImageState)[] = [
  'product',
  'strategy',
  'output',
  'results',
  'selectedIndex',
  'activeVisualKeys',
  'customNegative',
  'fontConfig',
  'generating',
];

export const DEFAULT_AB_KEYS: readonly string[] = ['premium', 'ctr', 'selling_point', 'emotion'];

/** Fresh defaults, the values after a reset. */
export function defaultMainImageState(): MainImageState {
  return {
    product: { image: null, analysis: null, analysisModel: '', drawingModel: '', sellingPoints: [] },
    strategy: {
      platforms: [...DEFAULT_PLATFORMS],
      mainImageType: DEFAULT_MAIN_IMAGE_TYPE,
      language: DEFAULT_LANGUAGE,
      director: { ...PAGE_DEFAULT_DIRECTOR },
      copy: {
        enabled: false,
        sellingTags: [],
        position: 'auto',
        mainTitle: '',
        subTitle: '',
        cta: '',
        mood: '',
      },
      brandDNA: null,
      scaleRefs: [],
      scaleStrictness: DEFAULT_SCALE_STRICTNESS,
    },
    output: {
      abKeys: [...DEFAULT_AB_KEYS],
      multiSizeEnabled: false,
      multiSizeRatios: [],
      posterMode: false,
      userPrompt: '',
      strategyPrompts: {},
    },
    results: [],
    selectedIndex: 0,
    activeVisualKeys: [],
    customNegative: '',
    fontConfig: { ...DEFAULT_FONT_SETTINGS, enabled: true },
    generating: false,
  };
}

/**
 * One member of the stored state: the default without a stored object or member; the default when it is a
 * list and the stored value is not; for two objects the default's fields overlaid one level deep by the
 * stored fields that are not undefined (nested objects come whole); otherwise the stored value.
 */
export function restorePageSlice<T>(stored: unknown, name: string, fallback: T): T {
  if (!isPlainObject(stored) || !(name in stored)) return fallback;
  const value = stored[name];
  if (value === undefined) return fallback;
  if (Array.isArray(fallback)) return (Array.isArray(value) ? value : fallback) as T;
  if (isPlainObject(fallback) && isPlainObject(value)) {
    const overlay = Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined));
    return { ...fallback, ...overlay } as T;
  }
  return value as T;
}

/** The stored text parsed, or undefined when absent or not JSON. */
function readStored(): unknown {
  const raw = localStore.get(MAIN_IMAGE_STATE_KEY);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw);
  } catch {
    return undefined;
  }
}

/** The state as restored from storage; `generating` is always false, since no press survives a visit. */
export function readMainImageState(): MainImageState {
  const stored = readStored();
  const defaults = defaultMainImageState();
  const state = {} as Record<keyof MainImageState, unknown>;
  for (const name of MEMBER_NAMES) state[name] = restorePageSlice(stored, name, defaults[name]);
  const restored = state as MainImageState;
  return { ...restored, generating: false };
}

function writeMainImageState(state: MainImageState): void {
  const whole: Record<string, unknown> = {};
  for (const name of MEMBER_NAMES) whole[name] = state[name];
  try {
    localStore.set(MAIN_IMAGE_STATE_KEY, JSON.stringify(whole));
  } catch {
    // A failed write (a value that cannot be serialised) is ignored like a full storage.
  }
}

type Patch<T> = Partial<T> | ((current: T) => Partial<T>);

export interface MainImageStore extends MainImageState {
  patchProduct(patch: Patch<MainImageProduct>): void;
  patchStrategy(patch: Patch<MainImageStrategy>): void;
  patchOutput(patch: Patch<MainImageOutput>): void;
  setMembers(patch: Partial<MainImageState>): void;
}

function apply<T>(current: T, patch: Patch<T>): T {
  return { ...current, ...(typeof patch === 'function' ? patch(current) : patch) };
}

export const useMainImageStore = create<MainImageStore>()((set) => ({
  ...defaultMainImageState(),
  patchProduct: (patch) => set((s) => ({ product: apply(s.product, patch) })),
  patchStrategy: (patch) => set((s) => ({ strategy: apply(s.strategy, patch) })),
  patchOutput: (patch) => set((s) => ({ output: apply(s.output, patch) })),
  setMembers: (patch) => set(patch),
}));

let hydrated = false;
useMainImageStore.subscribe((state) => {
  if (hydrated) writeMainImageState(state);
});

/** Removes the studio's stored state: every "main_image_" key, then the state, cost and reference keys. */
export function removeMainImageStorage(): void {
  for (const key of localStore.keys()) if (key.startsWith(TEMPLATE_PREFIX)) localStore.remove(key);
  for (const key of [MAIN_IMAGE_STATE_KEY, ANALYSIS_COST_KEY, REFERENCE_IMAGES_KEY]) localStore.remove(key);
}

/**
 * Run at the studio's first render, before the state is read. After a reload (the session's reload flag)
 * the stored state goes and the defaults hold; otherwise the store is filled from storage once per
 * document and then stays the truth, also while the page is away.
 */
export function prepareMainImageState(): void {
  if (consumeReloadFlag()) {
    removeMainImageStorage();
    hydrated = false;
    useMainImageStore.setState(defaultMainImageState());
    hydrated = true;
    return;
  }
  if (hydrated) return;
  useMainImageStore.setState(readMainImageState());
  hydrated = true;
}

/** Forgets the store's document state, so the next first render reads storage again (tests). */
export function resetMainImageStoreForTests(): void {
  hydrated = false;
  useMainImageStore.setState(defaultMainImageState());
}

/**
 * The page reset: the stored keys go, every member takes its default, then the window reloads. The
 * user's own selling-point mappings and the running-task list stay.
 */
export function resetMainImagePage(reload: () => void = () => window.location.reload()): void {
  removeMainImageStorage();
  sessionStore.remove(EXTERNAL_IMAGE_KEY);
  hydrated = false;
  useMainImageStore.setState(defaultMainImageState());
  hydrated = true;
  removeMainImageStorage();
  reload();
}

export const MAIN_IMAGE_RATIO_SIZES: Readonly<Record<string, { width: number; height: number }>> =
  Object.freeze({
    '1:1': { width: 1024, height: 1024 },
    '3:4': { width: 768, height: 1024 },
    '4:3': { width: 1024, height: 768 },
    '16:9': { width: 1024, height: 576 },
    '9:16': { width: 576, height: 1024 },
  });

/** The nominal size of a ratio; any other ratio (auto, 3:2, none) counts as 1024 × 1024. */
export function nominalSize(ratio: string | null | undefined): { width: number; height: number } {
  const size = Object.prototype.hasOwnProperty.call(MAIN_IMAGE_RATIO_SIZES, ratio ?? '')
    ? MAIN_IMAGE_RATIO_SIZES[ratio as string]
    : undefined;
  return size ? { ...size } : { width: 1024, height: 1024 };
}

/** The ratio the selector last reported, "1:1" when it has not. */
export function selectedRatio(output: Pick<MainImageOutput, 'sizeValue'>): string {
  const ratio = output.sizeValue?.ratio;
  return typeof ratio === 'string' && ratio !== '' ? ratio : '1:1';
}

/** The sizes one press submits: the multi-size ratios when on and chosen, else the selected ratio. */
export function pressSizes(output: MainImageOutput): string[] {
  if (output.multiSizeEnabled && output.multiSizeRatios.length > 0) return [...output.multiSizeRatios];
  return [selectedRatio(output)];
}

/** The generation estimate's inputs: tasks of one press (strategies × sizes, at least 1) and the size. */
export function generationEstimateInput(output: MainImageOutput): {
  count: number;
  width: number;
  height: number;
} {
  const count = Math.max(1, output.abKeys.length * pressSizes(output).length);
  return { count, ...nominalSize(selectedRatio(output)) };
}
