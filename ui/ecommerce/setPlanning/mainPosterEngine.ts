// The main-image and poster page's set engine: its constants, where its board is kept, and the manifest
// header, submissions and metadata that a run, a regeneration and a save of this page use.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import type { PngMetadata } from '@media/fileSystem';
import { createSetEngine } from '../sets/setEngine';
import * as studio from '../sets/studioEngine';
import type { CreativeControls, MainPosterPreset } from './positions';

/** The session keys and events of this page. */
export const KEYS = studio.keys('mainPoster');

export const ROUTE = '/ecommerce/main-poster';
export const GALLERY_DIR = 'zhutu-haibao';
export const FEATURE_WORD = '主图海报';
export const TASK_TYPE = 'main_poster';

/** The source id of this document's page instances (events from other sources are adopted). */
export const SOURCE_ID = studio.newSourceId();

export const mainPosterEngine = createSetEngine({
  ...studio.profileBase({
    keys: KEYS,
    sourceId: SOURCE_ID,
    pageKey: 'main-poster',
    route: ROUTE,
    galleryDir: GALLERY_DIR,
    taskType: TASK_TYPE,
  }),
  logTag: '[主图海报]',
  saveLogTag: '[保存]',
  inpaintLogTag: '[MainPoster Inpaint]',
  announce: 'every-write',
  downloadFallback: 'remote-url',
});

export interface MainPosterSettings extends studio.Settings<MainPosterPreset> {
  controls: CreativeControls;
}

/** The manifest header fields of this page. */
export function mainPosterHeader(s: MainPosterSettings): Record<string, unknown> {
  return studio.manifestHeader(s, TASK_TYPE, s.controls);
}

/** The submission of one position: prompt, model, images, the submitted aspect ratio and `extra`. */
export function mainPosterSubmission(
  s: MainPosterSettings,
  positionId: string,
  positionLabel: string,
  prompt: string,
): SubmitTaskInput {
  const { images, sizeValue } = studio.drawing(s);
  return {
    taskType: TASK_TYPE,
    prompt,
    model: s.drawModel,
    ...(images.length ? { images } : {}),
    sizeValue,
    extra: {
      image_url: s.productImages[0],
      negative_prompt: '',
      position_id: positionId,
      position_label: positionLabel,
      structure_preset: s.preset.id,
    },
  };
}

/** The PNG text metadata of a saved image of this page (the layout of a regenerated one). */
export function mainPosterMetadata(s: MainPosterSettings, ctx: studio.ImageContext): PngMetadata {
  return studio.pngMetadata(s, ctx, {
    taskType: TASK_TYPE,
    style: '',
    layout: ctx.regenerated ? ctx.layout : undefined,
  });
}
