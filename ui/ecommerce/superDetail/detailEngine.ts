// The super detail page's set engine: its constants, where its board is kept, and the manifest header,
// the drawing submission and the image metadata that its runs, regenerations and saves use.
import type { SubmitTaskInput } from '@core/tasks/unifiedSubmit';
import { resolveModelSize, toSubmitSize } from '@kit/drawing/sizes';
import { buildTextFidelityNegatives, type ProductFidelityOptions } from '@kit/controls/productFidelity';
import type { PngMetadata } from '@media/fileSystem';
import { createSetEngine, type SetEngineProfile, type SetPositionTask } from '../sets/setEngine';
import { assertNoAnalysisClauses } from './analysis';
import { storableTasks } from '../sets/kit/setPageState';
import { sessionStore } from '@core/session/storage';
import {
  FEATURE_LABEL,
  FINALIZED_EVENT,
  FULL_STATE_KEY,
  GALLERY_DIR,
  ROUTE,
  directionLabel,
  type SuperDetailParams,
} from './params';

export const TASK_TYPE = 'detail_page_generate';
export const METADATA_TASK_TYPE = 'detail_page';

/** Writes the list and group id into the page's stored state, keeping its other parts. */
export function writeBoardState(tasks: readonly SetPositionTask[], groupId: string | null): void {
  const v = sessionStore.getJson(FULL_STATE_KEY);
  const old = v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  sessionStore.setJson(FULL_STATE_KEY, { ...old, tasks: storableTasks(tasks), taskGroupId: groupId });
}

export const detailProfile: SetEngineProfile = {
  pageKey: 'detail-page',
  route: ROUTE,
  galleryDir: GALLERY_DIR,
  taskType: METADATA_TASK_TYPE,
  finalizedEvent: FINALIZED_EVENT,
  fallbackRoot: '~/AmbermoorTower/assets/works',
  groupPrefix: 'dt',
  logTag: '[DetailPage]',
  runLogTag: '[handleGenerate]',
  saveLogTag: '[DetailPage]',
  inpaintLogTag: '[DetailPage]',
  // The set file announces nothing to the gallery panels (each saved image still does).
  announce: 'never',
  naming: 'store-name',
  downloadFallback: 'remote-url',
  // The page refuses foreign folders and a missing set itself; a file that cannot be registered is removed.
  inpaintPolicy: 'delete-unregistered',
  // A set loaded from the service's list has no set file here: its regenerated picture is still saved.
  regenerateWithoutSet: 'save-only',
  persist: (state) => writeBoardState(state.tasks, state.groupId),
};

export const detailEngine = createSetEngine(detailProfile);

/** The run's guard: the first submission whose prompt carries analysis-layer text refuses the whole run. */
export function detailGuard(inputs: SubmitTaskInput[]): string | undefined {
  for (const input of inputs) {
    try {
      assertNoAnalysisClauses(input.prompt ?? '', '超能详情/' + String(input.extra?.position_id ?? ''));
    } catch (e) {
      return (e as Error).message;
    }
  }
  return undefined;
}

export interface RunSettings {
  form: SuperDetailParams;
  productImages: string[];
  brandImageUrl: string;
  drawingLocked: boolean;
  fidelity: ProductFidelityOptions;
}

/** The set file's header of a run. */
export function detailHeader(s: RunSettings): Record<string, unknown> {
  const f = s.form;
  return {
    productTitle: f.productTitle,
    params: {
      productTitle: f.productTitle,
      sellingPoints: f.sellingPoints,
      platform: f.platform,
      audience: f.audience,
      productType: f.productType,
      style: f.style,
      lens: f.lens,
      lighting: f.lighting,
      structure: f.structure,
      mainGoal: f.mainGoal,
      subGoals: f.subGoals,
      language: f.language,
      drawingModel: f.drawingModel,
      ratio: f.ratio,
      resolution: f.resolution,
      userPrompt: f.userPrompt,
      brandDNA: f.brandDNA ?? '',
      density: f.density,
      promotion: f.promotion,
      infoDensity: f.infoDensity,
    },
    productImages: s.productImages,
    brandImageUrl: s.brandImageUrl || '',
  };
}

/** The drawing task of one direction. */
export function detailSubmission(s: RunSettings, key: string, prompt: string): SubmitTaskInput {
  const f = s.form;
  const choice = { ratio: f.ratio, resolution: f.resolution };
  let aspect = f.ratio;
  try {
    aspect = toSubmitSize(choice, resolveModelSize(f.drawingModel, choice)).aspectRatio ?? f.ratio;
  } catch {
    aspect = f.ratio;
  }
  const images = [...s.productImages, ...(s.brandImageUrl ? [s.brandImageUrl] : [])];
  return {
    taskType: TASK_TYPE,
    prompt,
    model: s.drawingLocked ? '' : f.drawingModel,
    ...(images.length ? { images } : {}),
    extra: {
      image_url: s.productImages[0],
      aspect_ratio: aspect,
      negative_prompt:
        s.productImages.length > 0 && s.fidelity.preserveText ? buildTextFidelityNegatives() : '',
      position_id: key,
      position_label: directionLabel(key),
    },
  };
}

/** The PNG text metadata of a saved picture. */
export function detailMetadata(
  s: RunSettings,
  ctx: { positionId: string; positionLabel: string; prompt: string },
): PngMetadata {
  const f = s.form;
  return {
    prompt: ctx.prompt,
    model: f.drawingModel,
    platform: f.platform,
    style: f.style,
    ratio: f.ratio,
    resolution: f.resolution,
    aspect_ratio: f.ratio,
    ref_images: JSON.stringify(s.productImages),
    brand_image: s.brandImageUrl || '',
    position_id: ctx.positionId,
    position_label: ctx.positionLabel,
    taskType: METADATA_TASK_TYPE,
  } as PngMetadata;
}

export const titleParts = (form: SuperDetailParams, storeName: string) => ({
  feature: FEATURE_LABEL,
  storeName,
  platformOrMode: form.platform,
  setName: form.productTitle || '套图',
  structureLabel: FEATURE_LABEL,
});
