import { describe, expect, it } from 'vitest';
import { buildCopywritingBody, mergeCopywriting } from './copy';
import { defaultMainImageState } from './state';

const d = defaultMainImageState();

describe('copywriting', () => {
  it.each([
    [
      'with an analysis',
      {
        ...d.product,
        analysisModel: 'vision-1',
        sellingPoints: ['降噪', '长续航'],
        analysis: { category: '蓝牙耳机', material: '铝合金', colors: ['白色', '', '黑色'] },
      },
      {
        product_name: '蓝牙耳机',
        product_description: '铝合金；白色/黑色',
        selling_points: ['降噪', '长续航'],
      },
    ],
    [
      'without an analysis',
      { ...d.product, analysisModel: 'vision-1', sellingPoints: ['降噪'], analysis: null },
      { product_name: '降噪', product_description: '', selling_points: ['降噪'] },
    ],
    [
      'without anything',
      { ...d.product, analysisModel: 'vision-1' },
      { product_name: '电商商品', product_description: '', selling_points: [] },
    ],
  ])('the body %s; the mood is the director emotion', (_, product, expected) => {
    const strategy = {
      ...d.strategy,
      platforms: ['jd', 'taobao'],
      language: 'ar-ME',
      director: { ...d.strategy.director, emotion: 'luxury' },
      copy: { ...d.strategy.copy, mood: '沉浸式' },
    };
    expect(buildCopywritingBody(product as never, strategy)).toEqual({
      ...expected,
      platform: 'jd',
      main_image_type: 'minimal_white',
      mood: 'luxury',
      language: 'ar-ME',
      model: 'vision-1',
    });
  });

  it('merges the reply over the copy and switches copy on; a reply without copy only switches it on', () => {
    const current = { ...d.strategy.copy, cta: '立即抢购', mainTitle: 'old' };
    expect(mergeCopywriting(current, { mainTitle: 'new', sellingTags: ['a', 'b'], extra: 1 })).toEqual({
      ...current,
      enabled: true,
      mainTitle: 'new',
      sellingTags: ['a', 'b'],
      extra: 1,
    });
    expect(mergeCopywriting(current, {})).toEqual({ ...current, enabled: true });
  });
});
