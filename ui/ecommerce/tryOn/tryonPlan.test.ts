import { describe, expect, it } from 'vitest';
import { TWO_MODELS_THREE_SCENES } from '@test/tryonTitles';
import { checkMessage, plannedCount, planTryonTasks, tryonMetadata, type CheckInput } from './tryonPlan';
import { TRYON_DEFAULTS, type TryonImage, type TryonState } from './tryonState';

const img = (role: 'product' | 'model', i: number): TryonImage => ({
  id: role + i,
  url: 'https://img.test/' + role + i + '.png',
  name: role + i,
  role,
});
const list = (role: 'product' | 'model', n: number) => Array.from({ length: n }, (_, i) => img(role, i));
const plan = (over: Partial<TryonState>, products: number, models: number) =>
  planTryonTasks({
    state: { ...TRYON_DEFAULTS, ...over },
    products: list('product', products),
    models: list('model', models),
    promptOf: (m, s, c, p) => [m, s, c, p].join('|'),
    now: 1,
  });

describe('planned tasks', () => {
  it('gives two models and three scenes six tasks, model-major', () => {
    const tasks = plan({ reuseScene: false, sceneCount: 3 }, 2, 2);
    expect(tasks.map((t) => t.title)).toEqual(TWO_MODELS_THREE_SCENES);
    expect(tasks.map((t) => t.prompt)).toEqual(['0|0|3|', '0|1|3|', '0|2|3|', '1|0|3|', '1|1|3|', '1|2|3|']);
    expect(tasks[4]).toMatchObject({
      status: 'queued',
      modelImage: { id: 'model1' },
      sceneVariantLabel: '通勤路上情景',
    });
    expect(tasks.every((t) => /^tryon-1-\d-\d-[0-9a-z]{4}$/.test(t.id))).toBe(true);
  });

  it.each([
    [
      { pairingMode: 'multi_product', reuseScene: false, sceneCount: 2 },
      3,
      1,
      ['同一模特 · 商品1 · 情景1', '同一模特 · 商品1 · 情景2'],
      6,
    ],
    [{ pairingMode: 'multi_product' }, 3, 1, ['同一模特 · 商品1', '同一模特 · 商品2'], 3],
    [
      { pairingMode: 'paired', reuseScene: true, sceneCount: 4 },
      2,
      2,
      ['配对1（商品1+模特1）', '配对2（商品2+模特2）'],
      2,
    ],
    [
      { modelSource: 'none', reuseScene: false, sceneCount: 9 },
      1,
      3,
      ['AI 自动生成1 · 情景 1', 'AI 自动生成1 · 情景 2'],
      4,
    ],
    [{ modelSource: 'ai_reference' }, 1, 3, ['AI 模特（参考上传）1 · 情景 1'], 1],
  ])('%o with %i products and %i models: %o…, %i in all', (over, p, m, first, count) => {
    const tasks = plan(over as Partial<TryonState>, p, m);
    expect(tasks.slice(0, first.length).map((t) => t.title)).toEqual(first);
    expect(tasks).toHaveLength(count);
    expect(plannedCount({ ...TRYON_DEFAULTS, ...over } as TryonState, p, m)).toBe(count);
  });

  it('uses the placeholder model without a model photo and the own product in multi-product mode', () => {
    const [task] = plan({ pairingMode: 'multi_product', modelSource: 'none' }, 2, 1);
    expect(task.modelImage).toMatchObject({ name: 'AI 自动生成', url: '' });
    expect(task.productIndex).toBe(0);
    expect(plannedCount({ ...TRYON_DEFAULTS, pairingMode: 'multi_product' }, 0, 1, 45, true)).toBe(45);
  });
});

describe('checkMessage', () => {
  const base: CheckInput = {
    pairingMode: 'standard',
    modelSource: 'uploaded',
    productCount: 1,
    modelCount: 1,
    folderBatch: false,
    scanning: false,
    scannedCount: 0,
  };
  it.each([
    [{}, ''],
    [
      { pairingMode: 'paired', productCount: 3, modelCount: 2 },
      '配对模式要求商品图与模特图数量相等（当前商品 3 张 / 模特 2 张）',
    ],
    [{ pairingMode: 'paired', productCount: 0 }, '配对模式：请上传商品图'],
    [{ pairingMode: 'multi_product', productCount: 0 }, '多商品模式：请上传商品图（最多 20 件不同商品）'],
    [
      { pairingMode: 'multi_product', modelCount: 2 },
      '多商品·复用模特：要求恰好 1 张模特图（当前 2 张），同一模特展示全部商品',
    ],
    [
      { pairingMode: 'multi_product', modelCount: 0, modelSource: 'ai_reference' },
      '多商品·参考模特：请上传恰好 1 张模特图用于提取人物 DNA（当前 0 张）',
    ],
    [{ pairingMode: 'multi_product', modelCount: 0, modelSource: 'none' }, ''],
    [{ pairingMode: 'multi_product', folderBatch: true, scanning: true }, '正在扫描商品文件夹…'],
    [{ pairingMode: 'multi_product', folderBatch: true }, '文件夹批量模式：请选择包含商品图片的文件夹'],
    [
      { pairingMode: 'multi_product', folderBatch: true, scannedCount: 501 },
      '图片 501 张超过单次上限 500 张，请把商品分到多个文件夹分批处理',
    ],
  ])('%o: %s', (over, text) => {
    expect(checkMessage({ ...base, ...over })).toBe(text);
  });
});

describe('tryonMetadata', () => {
  it('names a batch task by its own product and file name, never a data URL', () => {
    const [task] = plan({ pairingMode: 'multi_product' }, 1, 1);
    const meta = tryonMetadata({
      task: { ...task, batch: true, productName: '红裙.png', productUrl: undefined },
      state: { ...TRYON_DEFAULTS, aspectRatio: '3:4' },
      model: 'nano-banana-2',
      size: { width: 768, height: 1024 },
      productUrls: ['data:image/png;base64,AAAA'],
    });
    expect(meta).toMatchObject({
      size: '768x1024',
      taskType: 'model_tryon',
      display_mode_label: '自动判断',
      tryon_mode_label: '复用模特',
      product_images: '红裙.png',
      product_name: '红裙.png',
      scene_variant_label: '晨起家居情景',
    });
    const plain = tryonMetadata({
      task,
      state: { ...TRYON_DEFAULTS, aspectRatio: 'auto' },
      model: 'm',
      size: { width: 1, height: 1 },
      productUrls: ['a', 'b'],
    });
    expect(plain).toMatchObject({ size: 'auto', product_images: 'a,b' });
    expect(plain.product_name).toBeUndefined();
  });
});
