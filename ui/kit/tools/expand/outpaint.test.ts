// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  DEFAULT_OUTPAINT_SETTINGS as D,
  alignOutpaintSize,
  computeOutpaintPadding,
  outpaintExtra,
  toggleDirection,
  type OutpaintSettings,
} from './outpaint';

const s = (patch: Partial<OutpaintSettings>): OutpaintSettings => ({ ...D, ...patch });

describe('computeOutpaintPadding and alignOutpaintSize', () => {
  it.each([
    // [source, settings, pads t/b/l/r, canvas, submit size]
    [[800, 800], s({}), [0, 0, 0, 200], [1000, 800], [1120, 896]],
    [
      [3000, 3000],
      s({ directions: ['up', 'down'], expandRatio: 100 }),
      [3000, 3000, 0, 0],
      [3000, 9000],
      [1376, 4096],
    ],
    [
      [1000, 1000],
      s({ mode: 'preset', presetKey: 'taobao_main_3to4' }),
      [167, 166, 0, 0],
      [1000, 1333],
      [1008, 1344],
    ],
    [
      [750, 1000],
      s({ mode: 'preset', presetKey: 'taobao_main_4to3' }),
      [0, 0, 292, 291],
      [1333, 1000],
      [1344, 1008],
    ],
    [[1000, 1000], s({ mode: 'preset', presetKey: 'square_1to1' }), [0, 0, 0, 0], [1000, 1000], [1008, 1008]],
    [
      [800, 800],
      s({ mode: 'preset', presetKey: 'banner_16to9' }),
      [0, 0, 311, 311],
      [1422, 800],
      [1424, 800],
    ],
    [[1024, 1024], s({ mode: 'targetSize' }), [0, 0, 0, 256], [1280, 1024], [1280, 1024]],
    // An odd extra shared by two sides: together they add exactly the extra, no pixel more.
    [
      [1000, 1000],
      s({
        mode: 'targetSize',
        directions: ['left', 'right', 'up', 'down'],
        targetWidth: 1283,
        targetHeight: 1001,
      }),
      [1, 0, 142, 141],
      [1283, 1001],
      [1296, 1008],
    ],
    // Fixed size keeps the canvas in ratio mode while the pads are still reported.
    [[800, 800], s({ fixedSize: true }), [0, 0, 0, 200], [800, 800], [1008, 1008]],
  ])('%j with %j', (src, settings, pads, canvas, submit) => {
    const p = computeOutpaintPadding(src[0], src[1], settings)!;
    expect([p.top, p.bottom, p.left, p.right]).toEqual(pads);
    expect([p.maxWidth, p.maxHeight]).toEqual(canvas);
    const size = alignOutpaintSize(p.maxWidth, p.maxHeight);
    expect([size.submitWidth, size.submitHeight]).toEqual(submit);
  });

  it('gives no parameters without a size or, outside preset mode, without a direction', () => {
    expect(computeOutpaintPadding(undefined, 800, D)).toBeNull();
    expect(computeOutpaintPadding(800, 800, s({ directions: [] }))).toBeNull();
    expect(computeOutpaintPadding(800, 800, s({ directions: [], mode: 'preset' }))).not.toBeNull();
  });

  it('rejects a missing side and counts a size as adjusted only when it changed', () => {
    expect(() => alignOutpaintSize(0, 100)).toThrow('maxWidth/maxHeight 无效');
    expect(alignOutpaintSize(1024, 1024).adjusted).toBe(false);
    expect(alignOutpaintSize(1000, 1024).adjusted).toBe(true);
  });
});

describe('outpaint request fields', () => {
  const src = { width: 800, height: 800 };
  it.each([
    ['ratio', s({}), false],
    ['targetSize', s({ mode: 'targetSize' }), false],
    ['preset', s({ mode: 'preset', presetKey: 'banner_16to9' }), true],
  ] as const)('%s mode sends ratio always and presetKey only in preset mode', (_m, settings, hasPreset) => {
    const p = computeOutpaintPadding(800, 800, settings)!;
    const size = alignOutpaintSize(p.maxWidth, p.maxHeight);
    const extra = outpaintExtra('data:x', src, p, size, settings);
    expect(extra.ratio).toBe(25);
    expect('presetKey' in extra).toBe(hasPreset);
    expect(extra).toMatchObject({
      image_url: 'data:x',
      maxWidth: size.submitWidth,
      maxHeight: size.submitHeight,
      left: p.left,
      right: p.right,
      directions: 'right',
      mode: settings.mode,
      originalWidth: 800,
      originalHeight: 800,
    });
  });

  it('never deselects the last direction', () => {
    expect(toggleDirection(['right'], 'right')).toEqual(['right']);
    expect(toggleDirection(['right'], 'up')).toEqual(['right', 'up']);
    expect(toggleDirection(['right', 'up'], 'right')).toEqual(['up']);
  });
});
