// The main poster page's profile on the set page kit: its engine runs, its stored params over the defaults,
// and its own state (the brief state and the creative controls).
import { useState } from 'react';
import { briefPageProfile, readBriefParams } from '../sets/kit/briefProfile';
import { useBriefState, type BriefParams, type BriefState } from '../sets/kit/briefSetPage';
import type { BriefSetProfile } from '../sets/kit/briefSetRuns';
import type { SetPageCore, SetPageStart } from '../sets/kit/useSetPage';
import {
  GALLERY_DIR,
  KEYS,
  SOURCE_ID,
  mainPosterEngine as engine,
  mainPosterHeader,
  mainPosterMetadata,
  mainPosterSubmission,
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

interface Params extends BriefParams<PresetId> {
  creativeControls: CreativeControls;
}

/** The stored params over the defaults: the preset is classic or control, enabled positions of it only. */
function readParams(v: Record<string, unknown>): Params {
  return {
    ...readBriefParams<PresetId>(v, {
      aspectRatio: '1:1',
      enabled: (presetId, list) => {
        const preset = presetOf(presetId);
        const keys = new Set(preset.positions.map((p) => p.key));
        const stored = Array.isArray(list) ? (list as string[]) : [];
        return stored.length > 0 && stored.every((k) => keys.has(k)) ? stored : corePositions(preset);
      },
    }),
    creativeControls: { ...DEFAULT_CREATIVE_CONTROLS, ...((v.creativeControls as object) ?? {}) },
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
  const brief = useBriefState<ProductProfile, DirectionBrief, PresetId>(start, p0, {
    profile: s0.structuredData ?? null,
    briefs: s0.directionData ?? {},
    style: s0.styleDNA ?? null,
  });
  const [controls, setControls] = useState<CreativeControls>(p0.creativeControls);
  return {
    own: { ...brief.own, controls, setControls } as Own,
    record: brief.record,
    params: { ...brief.params, creativeControls: controls },
  };
}

export const PROFILE = briefPageProfile<Own>({
  engine,
  keys: KEYS,
  sourceId: SOURCE_ID,
  galleryDir: GALLERY_DIR,
  stagingKey: 'main-poster',
  recordDroppedOnReload: true,
  readParams,
  models: { kind: 'page' },
  useOwnState: useMainPosterState,
});

/** The main poster page: the kit's page object over this page's own state. */
export type MainPosterPage = SetPageCore<Own>;
