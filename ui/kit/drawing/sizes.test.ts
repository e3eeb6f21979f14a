import { beforeEach, describe, expect, it } from 'vitest';
import type { ModelConfig } from '@core/catalogue/models-config';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import {
  buildDrawingRequest,
  readSizeOption,
  resolveModelSize,
  resolveModelSizeWithFallback,
  toSubmitSize,
} from './sizes';

const MODELS: Partial<ModelConfig>[] = [
  { id: 1, model_name: 'ratio-model', param_definitions: [{ name: 'ratio' }, { name: 'resolution' }] },
  {
    id: 2,
    model_name: 'fixed-model',
    param_definitions: [{ name: 'size', options: ['1536x1024', '竖版|1024x1536', 'bad'] }],
  },
];
beforeEach(() => localStorage.setItem('modelConfigs', JSON.stringify(MODELS)));

describe('resolveModelSize', () => {
  it.each([
    [
      '3:4 at 2K from the table',
      'ratio-model',
      { ratio: '3:4', resolution: '2K' },
      { width: 1728, height: 2304, size: '1728x2304' },
    ],
    [
      '3:4 at "large"',
      'ratio-model',
      { ratio: '3:4', resolution: 'large' },
      { width: 2448, height: 3264, size: '2448x3264' },
    ],
    [
      'an unknown tier takes the second',
      'ratio-model',
      { ratio: '3:4', resolution: 'HD' },
      { width: 1728, height: 2304, size: '1728x2304' },
    ],
    [
      '1:3 at 4K takes its last tier',
      'ratio-model',
      { ratio: '1:3', resolution: '4K' },
      { width: 1280, height: 3840, size: '1280x3840' },
    ],
    [
      '7:5 at 4K by the fallback multiplier',
      'ratio-model',
      { ratio: '7:5', resolution: '4K' },
      { width: 4096, height: 4096 },
    ],
    [
      'auto at 2K by the fallback multiplier',
      'ratio-model',
      { ratio: 'auto', resolution: '2k' },
      { width: 2048, height: 2048 },
    ],
    [
      'custom sides',
      'ratio-model',
      { customWidth: 640, customHeight: 480, ratio: '1:1', resolution: '1K' },
      { width: 640, height: 480 },
    ],
    ['a fixed option "WxH"', 'fixed-model', { sizeOption: '1536x1024' }, { width: 1536, height: 1024 }],
    [
      'a fixed option "label|WxH"',
      'fixed-model',
      { sizeOption: '竖版|1024x1536' },
      { width: 1024, height: 1536 },
    ],
    [
      'a fixed option that does not read',
      'fixed-model',
      { sizeOption: 'bad' },
      { width: 1024, height: 1024 },
    ],
    ['an incomplete choice', 'ratio-model', { ratio: '3:4' }, { width: 1024, height: 1024 }],
    [
      'an unknown model, even with custom sides',
      'nope',
      { customWidth: 640, customHeight: 480 },
      { width: 1024, height: 1024 },
    ],
  ] as Array<[string, string, SizeValue, object]>)('%s', (_what, model, choice, expected) => {
    expect(resolveModelSize(model, choice)).toEqual(expected);
  });

  it('takes the natural size for "auto" only in the fallback form, which has no table text', () => {
    const auto = { ratio: 'auto', resolution: '2K' };
    expect(resolveModelSizeWithFallback('ratio-model', auto, { width: 1200, height: 1600 })).toEqual({
      width: 1200,
      height: 1600,
    });
    expect(resolveModelSizeWithFallback('ratio-model', auto)).toEqual({ width: 2048, height: 2048 });
    expect(resolveModelSizeWithFallback('ratio-model', { ratio: '3:4', resolution: '2K' })).toEqual({
      width: 1728,
      height: 2304,
    });
    expect(resolveModelSizeWithFallback('fixed-model', { sizeOption: '竖版|1024x1536' })).toEqual({
      width: 1024,
      height: 1536,
    });
    expect(resolveModelSizeWithFallback('nope', auto, { width: 5, height: 5 })).toEqual({
      width: 1024,
      height: 1024,
    });
  });

  it('reads sizes with either separator', () => {
    expect(readSizeOption('高清|2048×1152')).toEqual({ width: 2048, height: 1152 });
    expect(readSizeOption('800x')).toEqual({ width: 800, height: 1024 });
  });
});

describe('toSubmitSize and buildDrawingRequest', () => {
  it('leaves the sides unset for "auto" and fills missing ones with 1024', () => {
    expect(toSubmitSize({ ratio: 'auto', resolution: '2K' }, { width: 2048, height: 2048 })).toEqual({
      aspectRatio: 'auto',
    });
    expect(toSubmitSize({}, { width: 800 })).toEqual({ width: 800, height: 1024 });
  });

  it('builds the request with extra fields winning', () => {
    expect(
      buildDrawingRequest(
        '猫',
        'ratio-model',
        { ratio: '16:9', resolution: '1K' },
        { resolution: '4K', seed: 7 },
      ),
    ).toEqual({
      prompt: '猫',
      model: 'ratio-model',
      width: 1280,
      height: 720,
      aspect_ratio: '16:9',
      resolution: '4K',
      seed: 7,
    });
  });
});
