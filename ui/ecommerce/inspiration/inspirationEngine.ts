// The inspiration detail-set page's set engine: its constants, where its board is kept, and the manifest
// header, submissions and metadata that a run, a regeneration and a save of this page use. It submits plain
// drawings and stamps its sets and pictures "detail_page_inspiration".
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { sessionStore } from '@core/session/storage';
import { resolveModelSize, toSubmitSize } from '@kit/drawing/sizes';
import type { PngMetadata } from '@media/fileSystem';
import type { SetManifest, SetSlot } from '@media/galleryNaming';
import type { DetailStructurePreset } from '../sets/detailStructurePresets';
import { createSetEngine, type SetEngineProfile, type SetPositionTask } from '../sets/setEngine';
import { storableTasks, writeTaskRecord } from '../sets/kit/setPageState';
import type { LayoutAssignment } from '../sets/setLayoutPlan';

export const PAGE_PREFIX = 'inspiration:';
export const TASKS_KEY = 'inspiration:tasks';
export const PARAMS_KEY = 'inspiration:params';
export const PRODUCT_IMAGES_KEY = 'inspiration:productImages';
export const STYLE_IMAGES_KEY = 'inspiration:styleImages';
export const SESSION_KEYS = [
  TASKS_KEY,
  PARAMS_KEY,
  PRODUCT_IMAGES_KEY,
  STYLE_IMAGES_KEY,
  'inspiration:analysisResult',
  'inspiration:structuredData',
];
export const STATE_EVENT = 'inspiration:state-updated';
export const FINALIZED_EVENT = 'inspiration-set-finalized';
export const POINTS_EVENT = 'inspiration:points';
export const ROUTE = '/ecommerce/detail-inspiration';
export const GALLERY_DIR = 'xiangqingye-linggan';
export const FEATURE_WORD = '灵感';
/** The stamp of the set files and pictures, and the task type of the cost estimate. */
export const TASK_TYPE = 'detail_page_inspiration';
/** The task type the drawings are submitted with. */
export const SUBMIT_TASK_TYPE = 'drawing';
export const STAGING_KEY = 'detail-inspiration';

/** The source id of this document's page instances (events from other sources are adopted). */
export const SOURCE_ID = `insp-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** The metadata of a picture of a set reopened after a reload, from its set file. */
function slotMetadata(m: SetManifest, slot: SetSlot): PngMetadata {
  return {
    prompt: text(slot.prompt),
    model: text(m.selectedDrawingModel),
    platform: text(m.platform),
    ratio: text(m.aspectRatio),
    resolution: text(m.resolution),
    position_id: slot.positionId,
    position_label: text(slot.positionLabel),
    structure_preset: text(m.structurePresetId),
    group_id: m.groupId,
    set_title: text(m.title),
    image_seq: String(Number(slot.imageSeq) || ''),
    taskType: TASK_TYPE,
  } as PngMetadata;
}

/** The page's differences from the set engine's defaults. */
export const INSPIRATION_PROFILE: SetEngineProfile = {
  pageKey: 'detail-inspiration',
  route: ROUTE,
  galleryDir: GALLERY_DIR,
  taskType: TASK_TYPE,
  finalizedEvent: FINALIZED_EVENT,
  fallbackRoot: '~/AmbermoorTower/assets/works',
  groupPrefix: 'insp',
  logTag: '[DetailInspiration]',
  runLogTag: '[灵感]',
  saveLogTag: '[DetailInspiration]',
  inpaintLogTag: '[DetailInspiration Inpaint]',
  announce: 'run-slots',
  downloadFallback: 'base64-or-fail',
  inpaintPolicy: 'check-folder',
  saveAgainPolicy: 'resave-all',
  slotMetadata,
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
  onServiceError: (message) => window.dispatchEvent(new CustomEvent(POINTS_EVENT, { detail: message })),
};

export const inspirationEngine = createSetEngine(INSPIRATION_PROFILE);

export interface InspirationSettings {
  drawModel: string;
  aspectRatio: string;
  resolution: string;
  platform: string;
  fontStrategy: string;
  outputLanguage: string;
  preset: DetailStructurePreset;
  styleMode: 'reference' | 'reuse';
  productImages: string[];
  styleImages: string[];
  storeName: string;
  enabled: string[];
  /** The negative prompt of the text fidelity ("" when it is off). */
  negativePrompt: string;
}

/** The manifest header fields of this page (no creative controls). */
export function inspirationHeader(s: InspirationSettings): Record<string, unknown> {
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
    },
  };
}

/** The submission of one direction: a plain drawing with the page's size, images and `extra`. */
export function inspirationSubmission(
  s: InspirationSettings,
  positionId: string,
  positionLabel: string,
  prompt: string,
): SubmitTaskInput {
  const choice = { ratio: s.aspectRatio, resolution: s.resolution };
  const pixel = resolveModelSize(s.drawModel, choice);
  const size = toSubmitSize(choice, pixel);
  const images = [...s.productImages, ...(s.styleMode === 'reuse' ? s.styleImages : [])];
  return {
    taskType: SUBMIT_TASK_TYPE,
    prompt,
    model: s.drawModel,
    ...(images.length ? { images } : {}),
    width: pixel.width,
    height: pixel.height,
    size: `${pixel.width}x${pixel.height}`,
    sizeValue: { ratio: size.aspectRatio ?? s.aspectRatio, resolution: s.resolution },
    extra: {
      image_url: s.productImages[0],
      aspect_ratio: size.aspectRatio ?? s.aspectRatio,
      negative_prompt: s.negativePrompt,
      position_id: positionId,
      position_label: positionLabel,
      structure_preset: s.preset.id,
    },
  } as SubmitTaskInput;
}

/** The PNG text metadata of a saved picture of this page. */
export function inspirationMetadata(
  s: InspirationSettings,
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
    ...(ctx.layout ? { layout: JSON.stringify(ctx.layout) } : {}),
  } as PngMetadata;
}

/** The tasks of this page's record in session storage (for the end-of-run reload). */
export function storedTasks(): SetPositionTask[] {
  const v = sessionStore.getJson(TASKS_KEY) as { tasks?: unknown } | null;
  return Array.isArray(v?.tasks) ? (v!.tasks as SetPositionTask[]) : [];
}
