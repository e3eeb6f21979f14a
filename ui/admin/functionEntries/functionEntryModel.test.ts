import { describe, expect, it } from 'vitest';
import { FEATURE_REGISTRY } from '@core/shop/featureRegistry';
import { createBody, entryDefaults, entryLabel, featureChoices, fillForFeature } from './functionEntryModel';

describe('function-entry defaults', () => {
  it.each([
    // key, route, location, model type, capability, choose, open
    [
      'white_background',
      '/ecommerce/white-background',
      'ecommerce',
      'drawing',
      'background_remove',
      true,
      true,
    ],
    ['expand', '/ecommerce/expand', 'ecommerce', 'drawing', 'image_upscale', false, false],
    ['image_to_video', '/media/image-to-video', 'media', 'video', 'text2video', true, false],
    ['mass', '/media/mass', 'media', 'video', 'text2video', true, false],
    ['drawing_engine', '/drawing-engine', 'workflow', 'drawing', 'ecommerce_main', true, false],
    ['something', '/ecommerce/other', 'ecommerce', 'drawing', 'ecommerce_main', true, false],
  ])('%s on %s', (key, route, location, type, capability, choose, open) => {
    expect(entryDefaults(key, route)).toEqual({
      entry_location: location,
      model_type: type,
      capability,
      allow_user_select: choose,
      is_open_to_users: open,
    });
  });

  it('fills the product-video feature by its route and names entries by the registry', () => {
    const video = FEATURE_REGISTRY.find((f) => f.route === '/media/image-to-video')!;
    expect(fillForFeature(video)).toEqual({
      entry_key: 'image_to_video',
      entry_name: '商品视频',
      entry_location: 'media',
      model_type: 'video',
      capability: 'text2video',
      allow_user_select: true,
      is_open_to_users: false,
      is_active: true,
    });
    expect(entryLabel({ entry_key: 'expand', entry_name: 'x' })).toBe('智能拓图');
    expect(entryLabel({ entry_key: 'outpaint', entry_name: '扩图' })).toBe('扩图');
  });

  it('flags the features already entered and sends no feature choice', () => {
    const all = featureChoices(FEATURE_REGISTRY.map((f) => ({ entry_key: f.entryKey })));
    expect(all.every((c) => c.existing && c.label.endsWith(' — 已添加'))).toBe(true);
    const some = featureChoices([{ entry_key: 'main_image' }]);
    expect(some.find((c) => c.value === 'main_image')?.existing).toBe(true);
    expect(some.find((c) => !c.existing)?.label).toBe('全能绘图（all_power_drawing）');
    expect(createBody({ feature: 'x', entry_key: 'a', is_active: true, junk: 1 })).toEqual({
      entry_key: 'a',
      is_active: true,
    });
  });
});
