// The inspiration detail-set page's set engine: its constants, where its board is kept, and the manifest
// header, submissions and metadata that a run, a regeneration and a save of this page use. It submits plain
// drawings and stamps its sets and pictures "detail_page_inspiration".
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import type { PngMetadata } from '@media/fileSystem';
import type { SetManifest, SetSlot } from '@media/galleryNaming';
import type { DetailStructurePreset } from '../sets/detailStructurePresets';
import { createSetEngine, type SetEngineProfile } from '../sets/setEngine';
import * as studio from '../sets/studioEngine';

/** The session keys and events of this page. */
export const KEYS = studio.keys('inspiration');

export const ROUTE = '/ecommerce/detail-inspiration';
export const GALLERY_DIR = 'xiangqingye-linggan';
export const FEATURE_WORD = '灵感';
/** The stamp of the set files and pictures, and the task type of the cost estimate. */
export const TASK_TYPE = 'detail_page_inspiration';
/** The task type the drawings are submitted with. */
export const SUBMIT_TASK_TYPE = 'drawing';
export const STAGING_KEY = 'detail-inspiration';

/** The source id of this document's page instances (events from other sources are adopted). */
export const SOURCE_ID = studio.newSourceId();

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
  ...studio.profileBase({
    keys: KEYS,
    sourceId: SOURCE_ID,
    pageKey: 'detail-inspiration',
    route: ROUTE,
    galleryDir: GALLERY_DIR,
    taskType: TASK_TYPE,
  }),
  logTag: '[DetailInspiration]',
  saveLogTag: '[DetailInspiration]',
  inpaintLogTag: '[DetailInspiration Inpaint]',
  announce: 'run-slots',
  downloadFallback: 'base64-or-fail',
  inpaintPolicy: 'check-folder',
  saveAgainPolicy: 'resave-all',
  slotMetadata,
};

export const inspirationEngine = createSetEngine(INSPIRATION_PROFILE);

export interface InspirationSettings extends studio.Settings<DetailStructurePreset> {
  /** The negative prompt of the text fidelity ("" when it is off). */
  negativePrompt: string;
}

/** The manifest header fields of this page (no creative controls). */
export function inspirationHeader(s: InspirationSettings): Record<string, unknown> {
  return studio.manifestHeader(s, TASK_TYPE);
}

/** The submission of one direction: a plain drawing with the page's size, images and `extra`. */
export function inspirationSubmission(
  s: InspirationSettings,
  positionId: string,
  positionLabel: string,
  prompt: string,
): SubmitTaskInput {
  const { pixel, ratio, images, sizeValue } = studio.drawing(s);
  return {
    taskType: SUBMIT_TASK_TYPE,
    prompt,
    model: s.drawModel,
    ...(images.length ? { images } : {}),
    width: pixel.width,
    height: pixel.height,
    size: `${pixel.width}x${pixel.height}`,
    sizeValue,
    extra: {
      image_url: s.productImages[0],
      aspect_ratio: ratio,
      negative_prompt: s.negativePrompt,
      position_id: positionId,
      position_label: positionLabel,
      structure_preset: s.preset.id,
    },
  } as SubmitTaskInput;
}

/** The PNG text metadata of a saved picture of this page (always with its layout). */
export function inspirationMetadata(s: InspirationSettings, ctx: studio.ImageContext): PngMetadata {
  return studio.pngMetadata(s, ctx, { taskType: TASK_TYPE, layout: ctx.layout });
}
