// The profile of a brief set page (main poster, inspiration) on the set page kit: its stored params over the
// page's defaults, and what both pages keep alike (the record and params keys of their engine, the style
// pictures as the second list of up to eight, the shared board events, and the saved sets of their folder
// and of super detail's). A page passes its engine, keys, defaults, models and own state.
import type { SetEngine } from '../setEngine';
import * as studio from '../studioEngine';
import { briefHistory, type BriefParams } from './briefSetPage';
import type { OwnState, SetPageParams, SetPageProfile, SetPageStart } from './useSetPage';

const MAX_IMAGES = 8;
/** The folder of super detail's sets, listed by the brief pages beside their own. */
const SUPER_DETAIL_FOLDER = 'xiangqingye-chaoneng';

/**
 * The stored params over the defaults: the structure is control or classic, its enabled positions are
 * `enabled`'s reading of the stored list; ratio `aspectRatio`, size 1k, modern-business font, 通用, zh-CN.
 */
export function readBriefParams<Id extends 'classic' | 'control'>(
  v: Record<string, unknown>,
  o: { aspectRatio: string; enabled: (presetId: Id, stored: unknown) => string[] },
): BriefParams<Id> {
  const presetId = (v.structurePresetId === 'control' ? 'control' : 'classic') as Id;
  const text = (x: unknown, d: string) => (typeof x === 'string' && x ? x : d);
  return {
    aspectRatio: text(v.aspectRatio, o.aspectRatio),
    resolution: text(v.resolution, '1k'),
    fontStrategy: text(v.fontStrategy, 'modern-business'),
    platform: text(v.platform, '通用'),
    outputLanguage: text(v.outputLanguage, 'zh-CN'),
    enabledStructures: o.enabled(presetId, v.enabledStructures),
    structurePresetId: presetId,
    styleImageMode: v.styleImageMode === 'reuse' ? 'reuse' : 'reference',
    activeStructurePromptKey: text(v.activeStructurePromptKey, ''),
  };
}

/** The profile of a brief page over its engine's keys; `keepHistoryId` loads a saved set under its asked id. */
export function briefPageProfile<Own>(o: {
  engine: SetEngine;
  keys: ReturnType<typeof studio.keys>;
  sourceId: string;
  galleryDir: string;
  stagingKey: string;
  recordDroppedOnReload?: boolean;
  readParams: (v: Record<string, unknown>) => BriefParams<string>;
  models: SetPageProfile<Own>['models'];
  keepHistoryId?: boolean;
  useOwnState: (start: SetPageStart, params: SetPageParams) => OwnState<Own>;
}): SetPageProfile<Own> {
  const { keys } = o;
  return {
    engine: o.engine,
    galleryDir: o.galleryDir,
    stagingKey: o.stagingKey,
    recordKey: keys.TASKS_KEY,
    ...(o.recordDroppedOnReload ? { recordDroppedOnReload: true } : {}),
    paramsKey: keys.PARAMS_KEY,
    activeKeyField: 'activeStructurePromptKey',
    readParams: (start) => {
      const p = o.readParams(start.params);
      return { ...p, activeKey: p.activeStructurePromptKey };
    },
    secondImages: 'styleImages',
    maxImages: [MAX_IMAGES, MAX_IMAGES],
    imageKeys: [keys.PRODUCT_IMAGES_KEY, keys.STYLE_IMAGES_KEY],
    models: o.models,
    shared: {
      sourceId: o.sourceId,
      stateEvent: keys.STATE_EVENT,
      finalizedEvent: keys.FINALIZED_EVENT,
      storedTasks: () => studio.storedTasks(keys.TASKS_KEY),
    },
    pointsEvent: keys.POINTS_EVENT,
    history: briefHistory([o.galleryDir, SUPER_DETAIL_FOLDER], o.keepHistoryId),
    useOwnState: o.useOwnState,
  };
}
