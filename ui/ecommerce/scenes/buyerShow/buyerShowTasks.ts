// The buyer-show page's task list, kept under "amq_buyer_show_tasks", with the ids and titles of its entries
// and the metadata a saved picture carries.
import { createTaskListStore, randomBase36, withoutBlobImages, type SavedResultTask } from '@kit/taskList';
import { CHOICE_TABLES, labelOf, type BuyerShowChoices } from './buyerShowPrompts';

export const BUYER_SHOW_TASKS_KEY = 'amq_buyer_show_tasks';
export const BUYER_SHOW_PAGE_KEY = 'buyer-show';
export const BUYER_SHOW_FOLDER = 'maijiaxiu-shengcheng';
export const BUYER_SHOW_ROUTE = '/ecommerce/feature-image';
export const BUYER_SHOW_TASK_TYPE = 'feature_image';
export const PRODUCTS_KEY = 'buyerShow:productImages';
export const REFERENCES_KEY = 'buyerShow:referenceImages';
export const MAX_PRODUCT_IMAGES = 4;
export const MAX_REFERENCE_IMAGES = 4;

export type BuyerShowTask = SavedResultTask & { title: string };

/** The stored form: an in-memory address is never stored. */
export const storedBuyerShowTasks = (tasks: BuyerShowTask[]): BuyerShowTask[] => withoutBlobImages(tasks);

export const useBuyerShowStore = createTaskListStore<BuyerShowTask>({
  storageKey: BUYER_SHOW_TASKS_KEY,
  idOf: (t) => t.id,
  stored: storedBuyerShowTasks,
});

export { galleryEntryId } from '@kit/taskList';
export const buyerTaskId = (index: number, now = Date.now()) => `buyer-${now}-${index}-${randomBase36(4)}`;
export const buyerTaskTitle = (index: number, count: number) =>
  count > 1 ? '买家秀-' + (index + 1) : '买家秀';

export interface BuyerShowMetadataInput {
  prompt: string;
  negativePrompt: string;
  model: string;
  aspectRatio: string;
  resolution: string;
  productCount: number;
  referenceCount: number;
  choices: BuyerShowChoices;
  now?: Date;
}

/** The PNG text metadata of a saved buyer-show picture: the settings, and each choice by its label. */
export function buyerShowMetadata(m: BuyerShowMetadataInput): Record<string, string> {
  const label = (key: keyof BuyerShowChoices) => labelOf(CHOICE_TABLES[key], m.choices[key]);
  return {
    taskType: BUYER_SHOW_TASK_TYPE,
    prompt: m.prompt,
    negative_prompt: m.negativePrompt,
    model: m.model,
    aspect_ratio: m.aspectRatio,
    size: m.resolution,
    resolution: m.resolution,
    product_images: String(m.productCount),
    reference_images: String(m.referenceCount),
    buyerRole: label('buyerRole'),
    age: label('age'),
    gender: label('gender'),
    region: label('region'),
    scene: label('scene'),
    shooting: label('shooting'),
    shot: label('shot'),
    emotion: label('emotion'),
    platform: label('platform'),
    realism: label('realism'),
    created_at: (m.now ?? new Date()).toISOString(),
  };
}
