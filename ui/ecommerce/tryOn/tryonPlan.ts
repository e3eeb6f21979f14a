// What a try-on run plans: the check shown under the prompt box, the planned count, one task per unit and
// scene with its title, the pictures a task is drawn with, and the metadata and save plan of its picture.
import type { SavePlan } from '@core/tasks/runningTask';
import { randomBase36 } from '@kit/taskList';
import type { DrawingAsset } from '@kit/drawing';
import type { TryonImage, TryonState, TryonTask } from './tryonState';
import { MODE_LABELS, displayLabel, sceneVariantLabel } from './tryonTexts';

export const TRYON_GALLERY_DIR = 'zhineng-huanzhuang';
export const TRYON_ROUTE = '/ecommerce/model-tryon';
export const TRYON_PAGE_KEY = 'model-tryon';
export const TRYON_TASK_TYPE = 'model_tryon';
export const PRODUCTS_KEY = 'modelTryon:productImages';
export const MODELS_KEY = 'modelTryon:modelImages';
export const FOLDER_BATCH_MAX = 500;
export const MAX_SCENES = 4;
export const USER_FACTS_MAX = 250;
export const AI_MODEL_NAME = 'AI 自动生成';

export const maxProducts = (pairingMode: string) => (pairingMode === 'standard' ? 8 : 20);
export const MAX_MODELS = 20;

export const imageId = (role: string, now = Date.now()) => role + '-' + now + '-' + randomBase36(6);
export const placeholderModel = (): TryonImage => ({
  id: 'model-ai',
  url: '',
  name: AI_MODEL_NAME,
  role: 'model',
});

export interface CheckInput {
  pairingMode: string;
  modelSource: string;
  productCount: number;
  modelCount: number;
  folderBatch: boolean;
  scanning: boolean;
  /** Images found by the folder scan. */
  scannedCount: number;
}

/** The first check that applies, or empty. */
export function checkMessage(c: CheckInput): string {
  if (c.pairingMode === 'multi_product') {
    if (c.folderBatch) {
      if (c.scanning) return '正在扫描商品文件夹…';
      if (c.scannedCount === 0) return '文件夹批量模式：请选择包含商品图片的文件夹';
      if (c.scannedCount > FOLDER_BATCH_MAX)
        return (
          '图片 ' +
          c.scannedCount +
          ' 张超过单次上限 ' +
          FOLDER_BATCH_MAX +
          ' 张，请把商品分到多个文件夹分批处理'
        );
    } else if (c.productCount === 0) return '多商品模式：请上传商品图（最多 20 件不同商品）';
    if (c.modelSource !== 'none' && c.modelCount !== 1) {
      return c.modelSource === 'ai_reference'
        ? '多商品·参考模特：请上传恰好 1 张模特图用于提取人物 DNA（当前 ' + c.modelCount + ' 张）'
        : '多商品·复用模特：要求恰好 1 张模特图（当前 ' + c.modelCount + ' 张），同一模特展示全部商品';
    }
  }
  if (c.pairingMode === 'paired') {
    if (c.productCount === 0) return '配对模式：请上传商品图';
    if (c.productCount !== c.modelCount)
      return (
        '配对模式要求商品图与模特图数量相等（当前商品 ' +
        c.productCount +
        ' 张 / 模特 ' +
        c.modelCount +
        ' 张）'
      );
  }
  return '';
}

/** Scenes per unit: 1 while the scene is locked or the folder batch is on, else the count (1 to 4). */
export const effectiveScenes = (s: Pick<TryonState, 'reuseScene' | 'sceneCount'>, folderBatch = false) =>
  s.reuseScene || folderBatch ? 1 : Math.min(MAX_SCENES, Math.max(1, Math.floor(s.sceneCount) || 1));

export function plannedUnits(
  s: Pick<TryonState, 'pairingMode' | 'modelSource'>,
  productCount: number,
  modelCount: number,
  scannedCount = 0,
  folderBatch = false,
): number {
  if (s.pairingMode === 'multi_product') return folderBatch ? scannedCount : productCount;
  if (s.pairingMode === 'paired') return productCount;
  return s.modelSource === 'uploaded' ? modelCount : 1;
}

export const plannedCount = (
  s: Pick<TryonState, 'pairingMode' | 'modelSource' | 'reuseScene' | 'sceneCount'>,
  productCount: number,
  modelCount: number,
  scannedCount = 0,
  folderBatch = false,
) => plannedUnits(s, productCount, modelCount, scannedCount, folderBatch) * effectiveScenes(s, folderBatch);

export interface PlanInput {
  state: Pick<
    TryonState,
    'pairingMode' | 'modelSource' | 'mode' | 'reuseScene' | 'sceneCount' | 'productType'
  >;
  products: TryonImage[];
  models: TryonImage[];
  /** The prompt of (model index, scene, scene count, product index). */
  promptOf: (modelIndex: number, scene: number, sceneCount: number, productIndex?: number) => string;
  now?: number;
}

const SOURCE_WORDS: Record<string, string> = {
  uploaded: '模特图',
  ai_reference: 'AI 模特（参考上传）',
  none: 'AI 自动生成',
};

/** One queued task per unit and scene, unit-major, with its title, prompt and scene label. */
export function planTryonTasks(p: PlanInput): TryonTask[] {
  const { state: s, products, models } = p;
  const now = p.now ?? Date.now();
  const scenes = effectiveScenes(s);
  const firstModel = s.modelSource !== 'none' && models[0] ? models[0] : placeholderModel();
  type Unit = { model: TryonImage; modelIndex: number; productIndex?: number; title: (sc: string) => string };
  const units: Unit[] = [];
  const scenePart = (k: number) => (scenes > 1 ? ' · 情景' + k : '');
  if (s.pairingMode === 'multi_product') {
    products.forEach((_, k) =>
      units.push({
        model: firstModel,
        modelIndex: 0,
        productIndex: k,
        title: (sc) => '同一模特 · 商品' + (k + 1) + sc,
      }),
    );
  } else if (s.pairingMode === 'paired') {
    products.forEach((_, u) =>
      units.push({
        model: models[u] ?? placeholderModel(),
        modelIndex: u,
        productIndex: u,
        title: (sc) => '配对' + (u + 1) + '（商品' + (u + 1) + '+模特' + (u + 1) + '）' + sc,
      }),
    );
  } else {
    const list =
      s.modelSource === 'uploaded'
        ? models
        : [s.modelSource === 'ai_reference' ? firstModel : placeholderModel()];
    const word = SOURCE_WORDS[s.modelSource] ?? SOURCE_WORDS.uploaded;
    list.forEach((model, m) => units.push({ model, modelIndex: m, title: () => word + (m + 1) }));
  }
  const tasks: TryonTask[] = [];
  units.forEach((unit, u) => {
    for (let sc = 0; sc < scenes; sc++) {
      const standardTitle = s.pairingMode === 'standard';
      tasks.push({
        id: 'tryon-' + now + '-' + u + '-' + sc + '-' + randomBase36(4),
        title: standardTitle ? unit.title('') + ' · 情景 ' + (sc + 1) : unit.title(scenePart(sc + 1)),
        modelImage: unit.model,
        mode: s.mode,
        status: 'queued',
        prompt: p.promptOf(unit.modelIndex, sc, scenes, unit.productIndex),
        modelIndex: unit.modelIndex,
        productIndex: unit.productIndex ?? -1,
        sceneIndex: sc,
        sceneCount: scenes,
        sceneVariantLabel: sceneVariantLabel(s.productType, sc),
      });
    }
  });
  return tasks;
}

export const batchTaskId = (position: number, now = Date.now()) =>
  'tryon-batch-' + now + '-' + position + '-' + randomBase36(4);

export interface MetadataInput {
  task: TryonTask;
  state: Pick<TryonState, 'productType' | 'mode' | 'pairingMode' | 'aspectRatio' | 'resolution'>;
  model: string;
  size: { width: number; height: number };
  /** The product images' addresses of the page (a batch task names its own). */
  productUrls: string[];
}

const isInlineUrl = (u: string | undefined) => !!u && (u.startsWith('data:') || u.startsWith('blob:'));

/** A batch task's own product picture: its address when it is one a file can keep, else its file name. */
const batchProductImage = (t: TryonTask) =>
  t.productUrl && !isInlineUrl(t.productUrl) ? t.productUrl : (t.productName ?? '');

/** The PNG text metadata of a saved try-on picture. */
export function tryonMetadata(m: MetadataInput): Record<string, string> {
  const { task, state: s } = m;
  const out: Record<string, string> = {
    prompt: task.prompt,
    model: m.model,
    size: s.aspectRatio === 'auto' ? 'auto' : m.size.width + 'x' + m.size.height,
    aspect_ratio: s.aspectRatio,
    resolution: s.resolution,
    taskType: TRYON_TASK_TYPE,
    product_type: s.productType,
    display_mode: s.productType,
    display_mode_label: displayLabel(s.productType),
    tryon_mode: task.mode || s.mode,
    tryon_mode_label: MODE_LABELS[task.mode || s.mode] ?? '',
    model_index: String(task.modelIndex),
    product_index: String(task.productIndex),
    pairing_mode: s.pairingMode,
    scene_count: String(task.sceneCount),
    scene_index: String(task.sceneIndex),
    scene_variant_label: task.sceneVariantLabel || sceneVariantLabel(s.productType, task.sceneIndex),
    model_image: task.modelImage?.url ?? '',
    product_images: task.batch ? batchProductImage(task) : m.productUrls.join(','),
  };
  if (task.productName) out.product_name = task.productName;
  return out;
}

/**
 * The pictures a task is drawn with: its own product (a batch photo, or the product of its unit outside
 * the standard mode) or all products, then the model photo when the model is reused.
 */
export function tryonAssets(
  task: TryonTask,
  s: Pick<TryonState, 'pairingMode' | 'modelSource'>,
  products: TryonImage[],
  models: TryonImage[],
): DrawingAsset[] {
  const own = s.pairingMode !== 'standard' && task.productIndex >= 0;
  const productAssets: DrawingAsset[] = task.batch
    ? task.productUrl
      ? [{ url: task.productUrl, type: 'product' }]
      : []
    : (own ? [products[task.productIndex]].filter(Boolean) : products).map((p) => ({
        url: p.url,
        type: 'product' as const,
      }));
  const model =
    s.modelSource === 'uploaded'
      ? task.modelImage?.url
        ? task.modelImage
        : models[task.modelIndex]
      : undefined;
  return model?.url ? [...productAssets, { url: model.url, type: 'style' as const }] : productAssets;
}

export interface SavePlanInput extends Omit<MetadataInput, 'task'> {
  storeName: string;
}

/**
 * Where a picture is saved when the page is not there to save it (left, or the window reloaded): its
 * folder, the store name of its file names and the metadata the page writes, recorded at submission.
 */
export function tryonSavePlan(task: TryonTask, prompt: string, p: SavePlanInput): SavePlan {
  return {
    kind: 'gallery',
    page: TRYON_ROUTE,
    folder: TRYON_GALLERY_DIR,
    route: TRYON_ROUTE,
    naming: { storeName: p.storeName },
    metadata: tryonMetadata({ ...p, task: { ...task, prompt } }),
    data: { card: task.id },
  };
}
