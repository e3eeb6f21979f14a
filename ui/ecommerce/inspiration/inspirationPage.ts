// The inspiration page's profile on the set page kit: its engine runs, its stored params over the defaults
// (enabled directions of the structure only, else the default eight), and its own state (the brief state,
// briefs lost but the analysis kept read again, and the product fidelity options).
import { useState } from 'react';
import { DEFAULT_PRODUCT_FIDELITY, type ProductFidelityOptions } from '@kit/controls/productFidelity';
import { DETAIL_STRUCTURE_PRESETS, type DetailStructurePreset } from '../sets/detailStructurePresets';
import type { StyleDescription } from '../sets/promptBlocks';
import { briefPageProfile, readBriefParams } from '../sets/kit/briefProfile';
import { useBriefState, type BriefState } from '../sets/kit/briefSetPage';
import type { BriefSetProfile } from '../sets/kit/briefSetRuns';
import type { SetPageCore, SetPageStart } from '../sets/kit/useSetPage';
import {
  briefHasContent,
  parseStructuredAnalysis,
  type DirectionBrief,
  type ProductProfile,
} from './analysis';
import {
  GALLERY_DIR,
  KEYS,
  SOURCE_ID,
  STAGING_KEY,
  TASK_TYPE,
  inspirationEngine as engine,
  inspirationHeader,
  inspirationMetadata,
  inspirationSubmission,
  type InspirationSettings,
} from './inspirationEngine';

export const RUNS: BriefSetProfile<InspirationSettings> = {
  engine,
  header: inspirationHeader,
  submission: inspirationSubmission,
  metadata: inspirationMetadata,
};

export const DEFAULT_ENABLED = [
  'hero',
  'overview',
  'scene1',
  'core',
  'detail',
  'material_craft',
  'params',
  'after_sale',
];
const DRAW_MODEL_KEY = 'amq_selected_drawing_model';
export const RESET_LOCAL_KEYS = [
  'taskTypeConfigs',
  'modelConfigs',
  'cache_taskTypeConfigs',
  'cache_modelConfigs',
  'amq_cache_taskTypeConfigs',
  'amq_cache_modelConfigs',
];

export type StructureId = 'classic' | 'control';
export const presetOf = (id: StructureId): DetailStructurePreset => DETAIL_STRUCTURE_PRESETS[id];

/** The stored params over the defaults; enabled directions of the structure only, else the default eight. */
const readParams = (v: Record<string, unknown>) =>
  readBriefParams<StructureId>(v, {
    aspectRatio: '3:4',
    enabled: (structure, list) => {
      const keys = new Set(presetOf(structure).items.map((i) => i.key));
      const stored = Array.isArray(list)
        ? (list as unknown[]).filter((k): k is string => typeof k === 'string' && keys.has(k))
        : [];
      return stored.length > 0 ? stored : DEFAULT_ENABLED;
    },
  });

export const anyBriefContent = (b: Record<string, DirectionBrief> | null | undefined) =>
  !!b && Object.values(b).some(briefHasContent);

export type Own = BriefState<ProductProfile, DirectionBrief, StructureId> & {
  fidelity: ProductFidelityOptions;
  setFidelity: (fidelity: ProductFidelityOptions) => void;
};

/** The page's own state: the brief state (briefs lost but the analysis kept read again) and fidelity. */
function useInspirationState(start: SetPageStart) {
  const [init] = useState(() => {
    const params = readParams(start.params);
    const stored = start.stored;
    let briefs = (stored.directionData ?? {}) as Record<string, DirectionBrief>;
    let profile = (stored.structuredData ?? null) as ProductProfile | null;
    let style = (stored.styleDNA ?? null) as StyleDescription | null;
    // Briefs lost but the analysis kept: read them again from the analysis text.
    if (!anyBriefContent(briefs) && typeof stored.analysisResult === 'string' && stored.analysisResult) {
      const parsed = parseStructuredAnalysis(stored.analysisResult, presetOf(params.structurePresetId).items);
      if (parsed && anyBriefContent(parsed.directions)) {
        briefs = parsed.directions!;
        profile = profile ?? parsed.product;
        style = style ?? parsed.styleDNA;
        console.info('[inspiration] auto-recovered directionData from analysisResult');
      }
    }
    return { params, briefs, profile, style };
  });
  const p0 = init.params;
  const brief = useBriefState<ProductProfile, DirectionBrief, StructureId>(start, p0, {
    profile: init.profile,
    briefs: init.briefs,
    style: init.style,
  });
  const [fidelity, setFidelity] = useState<ProductFidelityOptions>({ ...DEFAULT_PRODUCT_FIDELITY });
  return { own: { ...brief.own, fidelity, setFidelity } as Own, record: brief.record, params: brief.params };
}

export const PROFILE = briefPageProfile<Own>({
  engine,
  keys: KEYS,
  sourceId: SOURCE_ID,
  galleryDir: GALLERY_DIR,
  stagingKey: STAGING_KEY,
  readParams,
  models: {
    kind: 'page',
    configured: { analysis: 'detail_page_analyze', drawing: TASK_TYPE, rememberKey: DRAW_MODEL_KEY },
  },
  keepHistoryId: true,
  useOwnState: useInspirationState,
});

/** The inspiration page: the kit's page object over this page's own state. */
export type InspirationPage = SetPageCore<Own>;
