// The buyer-show page's service calls: one photograph submitted as its own drawing task, whose result the
// runtime saves into the page's folder, with its names and metadata, when the page is not there (left, or
// the window reloaded).
import { submitDrawing, type DrawingAsset } from '@kit/drawing';
import { BUYER_SHOW_FOLDER, BUYER_SHOW_ROUTE, BUYER_SHOW_TASK_TYPE } from './buyerShowTasks';

export interface BuyerShowSubmission {
  prompt: string;
  drawingModel: string;
  aspectRatio: string;
  size: string;
  assets: DrawingAsset[];
  negativePrompt: string;
  storeName: string;
  metadata: Record<string, string>;
}

/** The task id of the submitted photograph (none when the service answered without one). */
export async function submitBuyerShowPicture(s: BuyerShowSubmission): Promise<number | string | undefined> {
  const [taskId] = await submitDrawing(
    s.prompt,
    {
      modelId: s.drawingModel,
      sizeValue: { ratio: s.aspectRatio, resolution: s.size },
      assets: s.assets,
      negativePrompt: s.negativePrompt,
      primaryImageMode: 'first_asset',
      taskType: BUYER_SHOW_TASK_TYPE,
      savePlan: {
        kind: 'gallery',
        page: BUYER_SHOW_ROUTE,
        folder: BUYER_SHOW_FOLDER,
        route: BUYER_SHOW_ROUTE,
        naming: { storeName: s.storeName },
        metadata: s.metadata,
      },
    },
    1,
  );
  return taskId;
}
