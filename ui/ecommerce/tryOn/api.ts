// The try-on page's service calls: the analysis of its pictures into a brief, the person description of a
// reference model that a folder batch waits for, and one drawing per planned picture (its save plan lets
// the runtime save it into the page's folder when the page is not there).
import type { SavePlan } from '@core/tasks/runningTask';
import { submitDrawingOutcome, type DrawingAsset } from '@kit/drawing';
import { awaitAnalysis, submitImageAnalysis } from '../sets/kit/pageHelpers';
import { TRYON_TASK_TYPE } from './tryonPlan';
import { TRYON_DNA_PROMPT } from './tryonTexts';

/** The analysis task of the page's product and model pictures. */
export async function submitTryonAnalysis(o: {
  prompt: string;
  model: string;
  images: string[];
}): Promise<number | string> {
  return submitImageAnalysis({
    ...o,
    extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon' },
  });
}

/** The person description of one model photo, waited for; throws with the text a seller reads. */
export async function describeModelPerson(modelUrl: string, model: string): Promise<string> {
  const taskId = await submitImageAnalysis({
    prompt: TRYON_DNA_PROMPT,
    model,
    images: [modelUrl],
    extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon_batch_dna' },
  });
  const r = await awaitAnalysis(taskId, 180000);
  const text = r.resultText || r.imageUrls?.[0] || '';
  if (!r.success) throw new Error(r.error || '模特 DNA 分析失败，批量已中止');
  if (!text.trim()) throw new Error('模特 DNA 分析未返回文本，批量已中止');
  return text;
}

export interface DrawingChoice {
  modelId: string;
  aspectRatio: string;
  resolution: string;
}

/** One picture's drawing task: its id, a placeholder for a lost reply, or the rejection's text. */
export function submitTryonDrawing(
  prompt: string,
  assets: DrawingAsset[],
  choice: DrawingChoice,
  savePlan?: SavePlan,
) {
  return submitDrawingOutcome(
    prompt,
    {
      modelId: choice.modelId,
      sizeValue: { ratio: choice.aspectRatio, resolution: choice.resolution },
      assets,
      quality: 'high',
      primaryImageMode: 'none',
      taskType: TRYON_TASK_TYPE,
      ...(savePlan ? { savePlan } : {}),
    },
    1,
  );
}
