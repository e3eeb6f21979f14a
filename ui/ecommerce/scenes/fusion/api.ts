// The fusion page's service calls: the analysis of its pictures, and one drawing per position of a set
// (saved by the runtime, with its metadata and into its set slot, when the page is not there).
import { submitTask } from '@core/tasks/unifiedSubmit';
import { submitImageAnalysis } from '../../sets/kit/pageHelpers';
import { FUSION_ANALYSIS_SYSTEM_PROMPT, FUSION_NEGATIVE_PROMPT, type FusionMode } from './fusionPrompts';
import { FUSION_FOLDER, FUSION_ROUTE, FUSION_TASK_TYPE, SUBMIT_TASK_TYPE } from './fusionState';

export async function submitFusionAnalysis(o: {
  prompt: string;
  model: string;
  images: string[];
  mode: FusionMode;
}): Promise<number | string> {
  return submitImageAnalysis({ ...o, extra: { system_prompt: FUSION_ANALYSIS_SYSTEM_PROMPT, mode: o.mode } });
}

export interface PositionSubmission {
  text: string;
  pos: { positionId: string; positionLabel: string };
  ratio: string;
  withNegative: boolean;
  saveRoot: string;
  /** The set the position belongs to (none: a position outside any set). */
  setId?: string;
  storeName: string;
  drawingModel: string;
  mode: FusionMode;
  resolution: string;
  productImages: string[];
  backgroundImages: string[];
}

export async function submitFusionPosition(s: PositionSubmission): Promise<number | string> {
  const { text, pos, ratio, withNegative, saveRoot, setId, storeName, drawingModel, mode, resolution } = s;
  const { productImages, backgroundImages } = s;
  const images = [...productImages, ...(mode === 'pure_ai' ? [] : backgroundImages)];
  const r = await submitTask({
    taskType: SUBMIT_TASK_TYPE,
    // Saved by the runtime, with its metadata and into its set slot, when the page is not there
    // (left, or the window reloaded).
    savePlan: {
      kind: 'fusion-set',
      page: FUSION_ROUTE,
      rootPath: saveRoot,
      folder: FUSION_FOLDER,
      naming: { storeName },
      metadata: {
        prompt: text,
        model: drawingModel,
        mode,
        aspect_ratio: ratio,
        resolution,
        taskType: FUSION_TASK_TYPE,
      },
      ...(setId ? { setId, slot: pos.positionId } : {}),
    },
    prompt: text,
    model: drawingModel || undefined,
    images: images.length > 0 ? images : undefined,
    sizeValue: { ratio, resolution },
    extra: {
      image_url: productImages[0],
      negative_prompt: withNegative ? FUSION_NEGATIVE_PROMPT : undefined,
      mode,
      position_id: pos.positionId,
      position_label: pos.positionLabel,
    },
  });
  return r.taskId;
}
