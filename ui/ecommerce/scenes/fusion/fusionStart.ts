// The starting state of the fusion page: its stored page state and parameters (after a reload reset,
// nothing) with what an older version of the page left, its limits and the readers of stored values.
import { sessionStore } from '@core/session/storage';
import { consumeReloadFlag } from '@core/shop/usePageMemory';
import {
  type AnalysisSection,
  type FusionAnalysis,
  type FusionControls,
  type FusionMode,
} from './fusionPrompts';
import {
  LEGACY_MEMORY_KEY,
  SESSION_BACKGROUNDS_KEY,
  SESSION_PARAMS_KEY,
  SESSION_PRODUCTS_KEY,
  SESSION_TASKS_KEY,
  useFusionStore,
} from './fusionState';

export const MAX_PRODUCTS = 8;
export const MAX_BACKGROUNDS = 20;
export const RATIOS = ['1:1', '3:4', '4:3', '9:16', '16:9', '2:3', '3:2'];

/** The analysis task still out from an earlier visit of the page (for the page's life). */
export const pendingAnalysis: { id: number | string | null } = { id: null };

export interface PageState {
  productImages?: string[];
  backgroundImages?: string[];
  analysisResult?: string;
  fusionControls?: Partial<FusionControls>;
  mode?: FusionMode;
  prompt?: string;
  structuredData?: FusionAnalysis | null;
  activeSection?: AnalysisSection;
}

export interface Params {
  mode?: FusionMode;
  sceneTheme?: string;
  quantity?: string;
  aspectRatio?: string;
  resolution?: string;
}

export interface Start {
  page: PageState;
  params: Params;
  migrated: string[];
}

export const isMode = (v: unknown): v is FusionMode => v === 'reuse' || v === 'style' || v === 'pure_ai';
export const asList = (v: unknown) =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
export const obj = (v: unknown) =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, any>) : {};
/** The page's starting state: after a reload reset nothing (the list cleared), else what was stored. */
export function readStart(): Start {
  if (consumeReloadFlag()) {
    useFusionStore.getState().clearTasks();
    return { page: {}, params: {}, migrated: [] };
  }
  const page = obj(sessionStore.getJson(SESSION_TASKS_KEY)) as PageState;
  const params = obj(sessionStore.getJson(SESSION_PARAMS_KEY)) as Params;
  const products = sessionStore.getJson(SESSION_PRODUCTS_KEY);
  const backgrounds = sessionStore.getJson(SESSION_BACKGROUNDS_KEY);
  if (Array.isArray(products)) page.productImages = asList(products);
  if (Array.isArray(backgrounds)) page.backgroundImages = asList(backgrounds);
  const migrated: string[] = [];
  const empty =
    asList(page.productImages).length === 0 &&
    asList(page.backgroundImages).length === 0 &&
    !page.analysisResult;
  const legacy = empty ? sessionStore.getJson(LEGACY_MEMORY_KEY) : undefined;
  if (legacy && typeof legacy === 'object') {
    const old = legacy as Record<string, unknown>;
    if (typeof old.prompt === 'string' && old.prompt.trim() !== '') {
      page.prompt = old.prompt;
      migrated.push('提示词');
    }
    const q = Number(old.quantity);
    if (Number.isFinite(q) && q > 0) {
      params.quantity = String(q);
      migrated.push('生成数量');
    }
    if (migrated.length > 0) sessionStore.remove(LEGACY_MEMORY_KEY);
  }
  return { page, params, migrated };
}
