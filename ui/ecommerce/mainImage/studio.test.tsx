// The studio's intake, analysis and mount behaviour against the stand-in service, with the shop folder
// on the disk of the test machine. The page of these suites cannot draw, so the upright PNG conversions
// read header-only PNGs; the real conversions are shown in the browser suites.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('@core/image/imageExif', async (importOriginal) => {
  const real = await importOriginal<typeof import('@core/image/imageExif')>();
  const { pngHeaderBytes } = await import('@test/taskHarness');
  const png = 'data:image/png;base64,' + Buffer.from(pngHeaderBytes(20, 20)).toString('base64');
  return {
    ...real,
    fileToPngDataUrl: async () => png,
    async normalizeReferenceImageWithExif() {
      return {
        dataUrl: png,
        blob: new Blob([]),
        width: 20,
        height: 20,
        bytes: 33,
        originalWidth: 20,
        originalHeight: 20,
        originalBytes: 33,
        resized: false,
      };
    },
  };
});

import { render, settle } from '@test/render';
import { studioSuite } from './studioSuite';
import { pngHeaderBytes, requestsTo, waitFor } from '@test/taskHarness';
import { useReferenceImageStore } from '@core/session/store';
import { FALLBACK_ANALYSIS_INSTRUCTION } from './analysisText';
import { sendGalleryImage } from './EcommerceMainImage';
import { MainImageStudio } from './MainImageStudio';
import {
  defaultMainImageState,
  MAIN_IMAGE_STATE_KEY,
  resetMainImageStoreForTests,
  useMainImageStore,
} from './state';
import { copyPreset, BRAND_DNA_PRESETS } from './styleVocabulary';
import {
  removeProductImage,
  runProductAnalysis,
  setExternalImageUrl,
  takeInDrop,
  takeInProductFile,
  useStudioActivity,
} from './studioActions';

// Mounting the whole studio is slow on a busy machine.
vi.setConfig({ testTimeout: 60000 });

const suite = studioSuite(
  { beforeEach, afterEach },
  {
    fresh() {
      suite.service.state.answerQueues.clear();
      setExternalImageUrl(null);
    },
    after() {
      suite.service.state.taskBehaviour.fail = false;
    },
  },
);

const hostedImage = { id: 'p1', url: 'https://img.test/cup.png', type: 'product' as const, weight: 1 };
const product = () => useMainImageStore.getState().product;
const queue = (...answers: string[]) => suite.service.state.answerQueues.set('image_analysis', answers);
const sentPrompts = () =>
  requestsTo(suite.service, '/prompts/image-analysis').map((r) => r.body.prompt as string);
const lastToast = () => suite.toasts[suite.toasts.length - 1];
const png = (name: string) => new File([pngHeaderBytes(20, 20) as BlobPart], name, { type: 'image/png' });
const withImage = (extra: Partial<ReturnType<typeof product>> = {}) =>
  useMainImageStore.getState().patchProduct({ image: hostedImage, ...extra });

describe('the analysis', () => {
  it('sends the supplement, a blank line and the instruction: stored text, else the fallback', async () => {
    withImage();
    queue('[品类] 杯子', '[品类] 杯子', '[品类] 杯子');
    useMainImageStore.getState().patchOutput({ userPrompt: '字'.repeat(400) });
    await runProductAnalysis();
    useMainImageStore.getState().patchOutput({ userPrompt: '  ' });
    await runProductAnalysis();
    localStorage.setItem('main_image_tpl_product_standard', '我的分析指令');
    await runProductAnalysis();
    const [long, blank, stored] = sentPrompts();
    const [supplement, instruction] = long.split('\n\n');
    expect(supplement.split('\n')[1]).toBe('用户输入内容：' + '字'.repeat(300));
    expect(instruction).toBe(FALLBACK_ANALYSIS_INSTRUCTION);
    expect(blank).toBe(FALLBACK_ANALYSIS_INSTRUCTION);
    expect(stored).toBe('我的分析指令');
  }, 30000);

  it.each([
    ['repeats dropped', '[品类] 蓝牙耳机\n[卖点] A; B; A; C', ['A', 'B', 'C']],
    [
      'ten cut to eight',
      '[品类] 蓝牙耳机\n[卖点] ' + 'ABCDEFGHIJ'.split('').join('; '),
      'ABCDEFGH'.split(''),
    ],
  ])(
    'stores the selling points: %s, and derives the settings',
    async (_, answer, points) => {
      withImage({ sellingPoints: ['旧'] });
      queue(answer);
      await runProductAnalysis();
      expect(product().sellingPoints).toEqual(points);
      expect(product().analysis?.category).toBe('蓝牙耳机');
      expect(lastToast()).toMatchObject({
        type: 'success',
        content: `商品分析完成，已提取 ${points.length} 个核心卖点`,
      });
      const { strategy, fontConfig } = useMainImageStore.getState();
      expect(strategy.brandDNA?.key).toBe('minimal_tech');
      expect(strategy.director).toMatchObject({
        scene: 'dark_texture',
        emotion: 'cool',
        focalLength: 'commercial_85',
      });
      expect(fontConfig.enabled).toBe(true);
    },
    15000,
  );

  it('reads a damaged answer as a raw-only analysis', async () => {
    withImage();
    queue('{"title":"标题"新品"上市", "x": ]');
    await runProductAnalysis();
    expect(product().analysis).toMatchObject({
      category: '',
      sellingPoints: [],
      raw: '{"title":"标题"新品"上市", "x": ]',
    });
    expect(lastToast()).toMatchObject({ type: 'success', content: '商品分析完成，已提取 0 个核心卖点' });
  }, 15000);

  it('keeps the previous analysis and selling points on failure', async () => {
    const previous = { ...defaultMainImageState().product, category: '杯子' } as never;
    withImage({ analysis: previous, sellingPoints: ['保温', '轻便'] });
    suite.service.state.taskBehaviour.fail = true;
    const running = runProductAnalysis();
    expect(product().sellingPoints).toEqual([]);
    await running;
    expect(product().analysis).toBe(previous);
    expect(product().sellingPoints).toEqual(['保温', '轻便']);
    expect(lastToast()).toMatchObject({ type: 'error', content: '生成失败' });
  }, 15000);

  it('fails an empty answer and warns without an image', async () => {
    await runProductAnalysis();
    expect(lastToast()).toMatchObject({ type: 'warning', content: '请先上传商品图' });
    withImage();
    queue('');
    await runProductAnalysis();
    expect(lastToast()).toMatchObject({ type: 'error', content: '分析结果为空' });
  }, 15000);

  it('drops a reply that arrives after the photo was removed', async () => {
    withImage();
    queue('[品类] 杯子\n[卖点] A');
    const running = runProductAnalysis();
    await waitFor(() => requestsTo(suite.service, '/prompts/image-analysis').length === 1);
    removeProductImage();
    await running;
    expect(product()).toMatchObject({ image: null, analysis: null, sellingPoints: [] });
    expect(useStudioActivity.getState().analysing).toBe(false);
  }, 15000);
});

describe('intake', () => {
  const stagingDir = () => join(suite.root, '用户数据', 'staging', 'ecommerce-main-image');

  it('refuses a non-image, stages a PNG in the shop and clears analysis and points', async () => {
    await takeInProductFile(new File(['x'], 'a.txt', { type: 'text/plain' }), suite.root);
    expect(lastToast()).toMatchObject({ type: 'warning', content: '请选择图片文件' });
    useMainImageStore
      .getState()
      .patchProduct({ analysis: { category: '杯子' } as never, sellingPoints: ['A'] });
    sessionStorage.setItem('mainImage:externalProductImage', 'http://x/old.png');
    await takeInProductFile(png('cup.png'), suite.root);
    const staged = readdirSync(stagingDir());
    expect(staged).toHaveLength(1);
    expect(staged[0]).toMatch(/\.png$/);
    expect(product()).toMatchObject({ analysis: null, sellingPoints: [], image: { type: 'product' } });
    expect(product().image!.url).toContain(encodeURIComponent(staged[0]));
    expect(sessionStorage.getItem('mainImage:externalProductImage')).toBeNull();
    expect(lastToast()).toMatchObject({ type: 'success', content: '商品图已载入' });
    expect(useStudioActivity.getState().processing).toBe(false);
  });

  it('takes the first of three dropped files', async () => {
    const files = [png('a.png'), png('b.png'), png('c.png')];
    await takeInDrop({ files: files as unknown as FileList, getData: () => '' }, suite.root);
    expect(readdirSync(stagingDir())).toHaveLength(1);
    expect(product().image?.name).toBe('a.png');
  });

  it('fetches only the http(s) lines of a dropped uri-list and keeps image bodies', async () => {
    const fetched: string[] = [];
    const fetcher = (async (url: string) => {
      fetched.push(url);
      return url.endsWith('.png')
        ? new Response(pngHeaderBytes(20, 20) as BodyInit, { headers: { 'Content-Type': 'image/png' } })
        : new Response('<html>', { headers: { 'Content-Type': 'text/html' } });
    }) as typeof fetch;
    const list = '# a comment\nfile:///etc/passwd\n\nhttps://img.test/shoe.png\nhttp://img.test/page\n';
    await takeInDrop(
      { files: [] as unknown as FileList, getData: (t) => (t === 'text/uri-list' ? list : '') },
      suite.root,
      fetcher,
    );
    expect(fetched).toEqual(['https://img.test/shoe.png', 'http://img.test/page']);
    expect(product().image?.name).toBe('shoe.png');
    expect(readdirSync(stagingDir())).toHaveLength(1);
  });
});

describe('the studio at mount', () => {
  const mount = async () => {
    suite.view = await render(
      <MainImageStudio externalImageUrl={useStudioActivity.getState().externalImageUrl} />,
    );
    await settle(20);
  };
  const storeState = (patch: Record<string, unknown>) =>
    localStorage.setItem(MAIN_IMAGE_STATE_KEY, JSON.stringify({ ...defaultMainImageState(), ...patch }));
  const handChosen = copyPreset(BRAND_DNA_PRESETS.find((p) => p.key === 'retro_classic')!);

  it.each([
    ['a preset found replaces the hand-chosen one', '蓝牙耳机 数码配件', 'minimal_tech'],
    ['no preset found keeps it', '宠物用品', 'retro_classic'],
  ])('derives the brand style again: %s', async (_, category, key) => {
    storeState({
      product: { ...defaultMainImageState().product, image: hostedImage, analysis: { category } },
      strategy: { ...defaultMainImageState().strategy, brandDNA: handChosen },
    });
    await mount();
    expect(useMainImageStore.getState().strategy.brandDNA?.key).toBe(key);
    expect(suite.view!.container.querySelector('[data-testid="selling-point-count"]')!.textContent).toBe(
      '0 / 8',
    );
    const input = suite.view!.container.querySelector<HTMLInputElement>(
      '[data-testid="selling-point-editor"] input',
    )!;
    await act(async () => input.focus());
    const popover = [...document.querySelectorAll('[data-testid="selling-point-popover"]')].pop()!;
    expect(popover.querySelector('.ant-tabs-tab-active')?.textContent).toBe(
      category === '宠物用品' ? '通用' : '3C数码',
    );
  });

  it('takes a gallery image and keeps analysis and points, also at the next mount', async () => {
    storeState({
      product: {
        ...defaultMainImageState().product,
        image: hostedImage,
        analysis: { category: '杯子' },
        sellingPoints: ['A'],
      },
    });
    await act(() => sendGalleryImage('https://img.test/gallery.png', suite.root));
    await mount();
    expect(product()).toMatchObject({ image: { url: 'https://img.test/gallery.png' }, sellingPoints: ['A'] });
    expect(product().image!.id).toMatch(/^gallery-\d+$/);
    expect(useReferenceImageStore.getState().currentReferences).toContainEqual(
      expect.objectContaining({
        type: 'product',
        weight: 1,
        rawMatch: '![ref](https://img.test/gallery.png)',
      }),
    );
    await suite.view!.unmount();
    resetMainImageStoreForTests();
    await mount();
    expect(product()).toMatchObject({
      image: { url: 'https://img.test/gallery.png' },
      analysis: { category: '杯子' },
    });
  });

  it('shows a refused preview prompt in its place without stopping the page', async () => {
    storeState({ output: { ...defaultMainImageState().output, userPrompt: 'keep STRUCTURED_DATA' } });
    await mount();
    const header = [...suite.view!.container.querySelectorAll('.ant-collapse-header')].find((h) =>
      h.textContent?.includes('完整 Prompt 预览'),
    );
    await act(async () => (header as HTMLElement).click());
    expect(suite.view!.container.querySelector('[data-testid="prompt-refusal"]')?.textContent).toBe(
      '超能主图 Prompt 包含分析层内部条款「STRUCTURED_DATA」，已阻止提交',
    );
    expect(suite.view!.container.querySelector('[data-testid="generate-button"]')).not.toBeNull();
  });

  it('shows the analysis cost and the tags', async () => {
    localStorage.setItem('amq_analysis_cost', '7');
    storeState({
      product: {
        ...defaultMainImageState().product,
        image: hostedImage,
        analysis: { category: '杯子', colors: '白色、黑色' },
      },
    });
    await mount();
    const text = suite.view!.container.textContent ?? '';
    expect(text).toContain('主色: 白色/黑色');
    expect(text).toMatch(/一键分析（\d+(\.\d+)? 翎币）/);
  });
});
