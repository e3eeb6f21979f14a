// The main poster page's profile on the set page kit: its engine runs, its stored params over the defaults,
// and its own state (the brief state and the creative controls).
import { useState } from 'react';
import { briefHistory, useBriefState, type BriefState } from '../sets/kit/briefSetPage';
import type { BriefSetProfile } from '../sets/kit/briefSetRuns';
import type { SetPageCore, SetPageProfile, SetPageStart } from '../sets/kit/useSetPage';
import {
  FINALIZED_EVENT,
  GALLERY_DIR,
  PARAMS_KEY,
  PRODUCT_IMAGES_KEY,
  SOURCE_ID,
  STATE_EVENT,
  STYLE_IMAGES_KEY,
  TASKS_KEY,
  mainPosterEngine as engine,
  mainPosterHeader,
  mainPosterMetadata,
  mainPosterSubmission,
  storedTasks,
  type MainPosterSettings,
} from './mainPosterEngine';
import {
  DEFAULT_CREATIVE_CONTROLS,
  corePositions,
  presetOf,
  type CreativeControls,
  type DirectionBrief,
  type PresetId,
  type ProductProfile,
} from './positions';

export const RUNS: BriefSetProfile<MainPosterSettings> = {
  engine,
  header: mainPosterHeader,
  submission: mainPosterSubmission,
  metadata: mainPosterMetadata,
};

const MAX_IMAGES = 8;
const HISTORY_FOLDERS = [GALLERY_DIR, 'xiangqingye-chaoneng'];

interface Params {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  platform: string;
  outputLanguage: string;
  enabledStructures: string[];
  structurePresetId: PresetId;
  styleImageMode: 'reference' | 'reuse';
  creativeControls: CreativeControls;
  activeStructurePromptKey: string;
}

/** The stored params over the defaults: the preset is classic or control, enabled positions of it only. */
function readParams(v: Record<string, unknown>): Params {
  const presetId: PresetId = v.structurePresetId === 'control' ? 'control' : 'classic';
  const preset = presetOf(presetId);
  const keys = new Set(preset.positions.map((p) => p.key));
  const stored = Array.isArray(v.enabledStructures) ? (v.enabledStructures as string[]) : [];
  const enabled = stored.length > 0 && stored.every((k) => keys.has(k)) ? stored : corePositions(preset);
  const text = (x: unknown, d: string) => (typeof x === 'string' && x ? x : d);
  return {
    aspectRatio: text(v.aspectRatio, '1:1'),
    resolution: text(v.resolution, '1k'),
    fontStrategy: text(v.fontStrategy, 'modern-business'),
    platform: text(v.platform, '通用'),
    outputLanguage: text(v.outputLanguage, 'zh-CN'),
    enabledStructures: enabled,
    structurePresetId: presetId,
    styleImageMode: v.styleImageMode === 'reuse' ? 'reuse' : 'reference',
    creativeControls: { ...DEFAULT_CREATIVE_CONTROLS, ...((v.creativeControls as object) ?? {}) },
    activeStructurePromptKey: text(v.activeStructurePromptKey, ''),
  };
}

export type Own = BriefState<ProductProfile, DirectionBrief, PresetId> & {
  controls: CreativeControls;
  setControls: (change: CreativeControls | ((c: CreativeControls) => CreativeControls)) => void;
};

/** The page's own state: the brief state and the creative controls. */
function useMainPosterState(start: SetPageStart) {
  const [p0] = useState(() => readParams(start.params));
  const s0 = start.stored;
  const brief = useBriefState<ProductProfile, DirectionBrief, PresetId>(
    start,
    {
      presetId: p0.structurePresetId,
      enabled: p0.enabledStructures,
      styleMode: p0.styleImageMode,
      platform: p0.platform,
    },
    { profile: s0.structuredData ?? null, briefs: s0.directionData ?? {}, style: s0.styleDNA ?? null },
  );
  const [controls, setControls] = useState<CreativeControls>(p0.creativeControls);
  return {
    own: { ...brief.own, controls, setControls } as Own,
    record: brief.record,
    params: { ...brief.params, creativeControls: controls },
  };
}

export const PROFILE: SetPageProfile<Own> = {
  engine,
  galleryDir: GALLERY_DIR,
  stagingKey: 'main-poster',
  recordKey: TASKS_KEY,
  recordDroppedOnReload: true,
  paramsKey: PARAMS_KEY,
  activeKeyField: 'activeStructurePromptKey',
  readParams: (start) => {
    const p = readParams(start.params);
    return { ...p, activeKey: p.activeStructurePromptKey };
  },
  secondImages: 'styleImages',
  maxImages: [MAX_IMAGES, MAX_IMAGES],
  imageKeys: [PRODUCT_IMAGES_KEY, STYLE_IMAGES_KEY],
  models: { kind: 'page' },
  shared: { sourceId: SOURCE_ID, stateEvent: STATE_EVENT, finalizedEvent: FINALIZED_EVENT, storedTasks },
  pointsEvent: 'mainPoster:points',
  history: briefHistory(HISTORY_FOLDERS),
  useOwnState: useMainPosterState,
};

/** The main poster page: the kit's page object over this page's own state. */
export type MainPosterPage = SetPageCore<Own>;
