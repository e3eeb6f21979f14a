// The main-image and poster page's set engine: its constants, where its board is kept, and the manifest
// header, submissions and metadata that a run, a regeneration and a save of this page use.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { sessionStore } from '@core/session/storage';
import { resolveModelSize, toSubmitSize } from '@kit/drawing/sizes';
import type { PngMetadata } from '@media/fileSystem';
import { createSetEngine, type SetPositionTask } from '../sets/setEngine';
import { storableTasks, writeTaskRecord } from '../sets/kit/setPageState';
import type { LayoutAssignment } from '../sets/setLayoutPlan';
import type { CreativeControls, MainPosterPreset } from './positions';

export const PAGE_PREFIX = 'mainPoster:';
export const TASKS_KEY = 'mainPoster:tasks';
export const PARAMS_KEY = 'mainPoster:params';
export const PRODUCT_IMAGES_KEY = 'mainPoster:productImages';
export const STYLE_IMAGES_KEY = 'mainPoster:styleImages';
export const SESSION_KEYS = [
  TASKS_KEY,
  PARAMS_KEY,
  PRODUCT_IMAGES_KEY,
  STYLE_IMAGES_KEY,
  'mainPoster:analysisResult',
  'mainPoster:structuredData',
];
export const STATE_EVENT = 'mainPoster:state-updated';
export const FINALIZED_EVENT = 'mainPoster-set-finalized';
export const ROUTE = '/ecommerce/main-poster';
export const GALLERY_DIR = 'zhutu-haibao';
export const FEATURE_WORD = '主图海报';
export const TASK_TYPE = 'main_poster';

/** The source id of this document's page instances (events from other sources are adopted). */
export const SOURCE_ID = `insp-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;

export const mainPosterEngine = createSetEngine({
  pageKey: 'main-poster',
  route: ROUTE,
  galleryDir: GALLERY_DIR,
  taskType: TASK_TYPE,
  finalizedEvent: FINALIZED_EVENT,
  fallbackRoot: '~/AmbermoorTower/assets/works',
  groupPrefix: 'insp',
  logTag: '[主图海报]',
  runLogTag: '[灵感]',
  saveLogTag: '[保存]',
  inpaintLogTag: '[MainPoster Inpaint]',
  announce: 'every-write',
  downloadFallback: 'remote-url',
  persist: (state) => {
    writeTaskRecord(TASKS_KEY, { tasks: state.tasks, taskGroupId: state.groupId });
    try {
      window.dispatchEvent(
        new CustomEvent(STATE_EVENT, { detail: { sourceId: SOURCE_ID, tasks: storableTasks(state.tasks) } }),
      );
    } catch {
      // no window
    }
  },
  onServiceError: (message) =>
    window.dispatchEvent(new CustomEvent('mainPoster:points', { detail: message })),
});

export interface MainPosterSettings {
  drawModel: string;
  aspectRatio: string;
  resolution: string;
  platform: string;
  fontStrategy: string;
  outputLanguage: string;
  preset: MainPosterPreset;
  styleMode: 'reference' | 'reuse';
  controls: CreativeControls;
  productImages: string[];
  styleImages: string[];
  storeName: string;
  enabled: string[];
}

/** The manifest header fields of this page. */
export function mainPosterHeader(s: MainPosterSettings): Record<string, unknown> {
  return {
    storeName: s.storeName,
    platform: s.platform,
    fontStrategy: s.fontStrategy,
    outputLanguage: s.outputLanguage,
    aspectRatio: s.aspectRatio,
    resolution: s.resolution,
    selectedDrawingModel: s.drawModel,
    taskType: TASK_TYPE,
    productImageCount: s.productImages.length,
    styleImageCount: s.styleImages.length,
    styleImageMode: s.styleMode,
    creativeControls: s.controls,
    enabledStructures: s.enabled,
    structurePresetId: s.preset.id,
    structurePresetLabel: s.preset.label,
    params: {
      platform: s.platform,
      fontStrategy: s.fontStrategy,
      outputLanguage: s.outputLanguage,
      aspectRatio: s.aspectRatio,
      resolution: s.resolution,
      drawingModel: s.drawModel,
      structurePresetId: s.preset.id,
      styleImageMode: s.styleMode,
      creativeControls: s.controls,
    },
  };
}

/** The submission of one position: prompt, model, images, the submitted aspect ratio and `extra`. */
export function mainPosterSubmission(
  s: MainPosterSettings,
  positionId: string,
  positionLabel: string,
  prompt: string,
): SubmitTaskInput {
  const choice = { ratio: s.aspectRatio, resolution: s.resolution };
  const size = toSubmitSize(choice, resolveModelSize(s.drawModel, choice));
  const images = [...s.productImages, ...(s.styleMode === 'reuse' ? s.styleImages : [])];
  return {
    taskType: TASK_TYPE,
    prompt,
    model: s.drawModel,
    ...(images.length ? { images } : {}),
    sizeValue: { ratio: size.aspectRatio ?? s.aspectRatio, resolution: s.resolution },
    extra: {
      image_url: s.productImages[0],
      negative_prompt: '',
      position_id: positionId,
      position_label: positionLabel,
      structure_preset: s.preset.id,
    },
  };
}

/** The PNG text metadata of a saved image of this page. */
export function mainPosterMetadata(
  s: MainPosterSettings,
  ctx: {
    positionId: string;
    positionLabel: string;
    groupId: string;
    title: string;
    seq: number;
    prompt: string;
    layout?: LayoutAssignment;
    regenerated: boolean;
  },
): PngMetadata {
  return {
    prompt: ctx.prompt,
    model: s.drawModel,
    platform: s.platform,
    style: '',
    ratio: s.aspectRatio,
    resolution: s.resolution,
    position_id: ctx.positionId,
    position_label: ctx.positionLabel,
    structure_preset: s.preset.id,
    group_id: ctx.groupId,
    set_title: ctx.title,
    image_seq: String(ctx.seq),
    taskType: TASK_TYPE,
    ...(s.styleImages.length ? { style_logic: 'inspiration-' + s.styleMode } : {}),
    ...(ctx.regenerated && ctx.layout ? { layout: JSON.stringify(ctx.layout) } : {}),
  } as PngMetadata;
}

/** The tasks of this page's record in session storage (for the end-of-run reload). */
export function storedTasks(): SetPositionTask[] {
  const v = sessionStore.getJson(TASKS_KEY) as { tasks?: unknown } | null;
  return Array.isArray(v?.tasks) ? (v!.tasks as SetPositionTask[]) : [];
}
