import { useEffect, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ModelConfig } from '@core/catalogue/models-config';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import { chooseOption, openOptions, render, type Rendered } from '@test/render';
import { GlobalSizeSelector } from './GlobalSizeSelector';
import { mapSizeToSubmitFields, modelSizeOptions } from './sizeOptions';

const MODELS: Partial<ModelConfig>[] = [
  {
    id: 1,
    model_name: 'ratio-model',
    param_definitions: [
      { name: 'ratio', options: ['1:1', '3:4', '9:16'] },
      { name: 'resolution', options: ['2K', '4K'] },
    ],
    request_mapping: { ratio: 'aspect_ratio', resolution: 'image_size', size: 'size' },
  },
  // Named and hosted like the gpt-image models that take 1K only.
  { id: 2, model_name: 'gpt-image-1', provider: 'grsai', param_definitions: [{ name: 'ratio' }] },
  {
    id: 3,
    model_name: 'fixed-model',
    param_definitions: [
      {
        name: 'size',
        options: [
          { label: '方形', value: '1024x1024' },
          { label: '竖版', value: '1024x1536' },
        ],
      },
    ],
    request_mapping: { size: 'size' },
  },
  {
    id: 4,
    model_name: 'free-model',
    param_definitions: [{ name: 'width' }, { name: 'height' }],
    request_mapping: { width: 'w', height: 'h' },
  },
  { id: 5, model_name: 'unmapped-model', param_definitions: [{ name: 'ratio' }] },
];

beforeEach(() => localStorage.setItem('modelConfigs', JSON.stringify(MODELS)));

describe('mapSizeToSubmitFields', () => {
  it.each([
    [
      '9:16 at 4k',
      'ratio-model',
      { ratio: '9:16', resolution: '4k' },
      { aspect_ratio: '9:16', image_size: '4k', size: '2160x3840' },
    ],
    [
      '1:3 at 4K takes its last tier',
      'ratio-model',
      { ratio: '1:3', resolution: '4K' },
      { aspect_ratio: '1:3', image_size: '4K', size: '1280x3840' },
    ],
    [
      'an unknown tier takes the second',
      'ratio-model',
      { ratio: '3:4', resolution: 'HD' },
      { aspect_ratio: '3:4', image_size: 'HD', size: '1728x2304' },
    ],
    [
      '"large" is the third tier',
      'ratio-model',
      { ratio: '1:1', resolution: 'large' },
      { aspect_ratio: '1:1', image_size: 'large', size: '2880x2880' },
    ],
    [
      'a ratio outside the table sets no size',
      'ratio-model',
      { ratio: 'auto', resolution: '2K' },
      { aspect_ratio: 'auto', image_size: '2K' },
    ],
    ['a ratio without resolution', 'ratio-model', { ratio: '3:4' }, { aspect_ratio: '3:4' }],
    ['a fixed option', 'fixed-model', { sizeOption: '1024x1536', ratio: '1:1' }, { size: '1024x1536' }],
    ['free sizes', 'free-model', { customWidth: 800, customHeight: 600 }, { w: 800, h: 600 }],
    ['no request mapping', 'unmapped-model', { ratio: '1:1', resolution: '2K' }, {}],
    ['an unknown model', 'nope', { ratio: '1:1', resolution: '2K' }, {}],
  ] as Array<[string, string, SizeValue, Record<string, unknown>]>)('%s', (_what, model, size, expected) => {
    expect(mapSizeToSubmitFields(model, size)).toEqual(expected);
  });
});

describe('modelSizeOptions', () => {
  it('appends extra ratios and gives the tiers in the asked case, 2K and 4K disabled for 1K-only models', () => {
    const upper = modelSizeOptions('ratio-model', ['1:3'], 'upper');
    expect(upper.ratioOptions).toHaveLength(15);
    expect(upper.ratioOptions[14]).toEqual({ label: '1:3', value: '1:3' });
    expect(upper.resolutionOptions.map((o) => o.value)).toEqual(['1K', '2K', '4K']);
    expect(upper.forcedResolution).toBeNull();

    const oneK = modelSizeOptions('gpt-image-1');
    expect(oneK.ratioOptions).toHaveLength(14);
    expect(oneK.resolutionOptions).toEqual([
      { label: '1k', value: '1k', disabled: false },
      { label: '2k', value: '2k', disabled: true },
      { label: '4k', value: '4k', disabled: true },
    ]);
    expect(oneK.forcedResolution).toBe('1k');
  });
});

describe('GlobalSizeSelector', () => {
  let view: Rendered | undefined;
  let reports: SizeValue[];
  const onSizeChange = (v: SizeValue) => reports.push(v);
  beforeEach(() => (reports = []));
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });
  const selects = () => [...view!.container.querySelectorAll('.ant-select')];
  const shown = () => selects().map((s) => s.querySelector('.ant-select-content')?.textContent);

  it('starts a ratio model at the default ratio it offers, else at auto, and reports once per model', async () => {
    view = await render(
      <GlobalSizeSelector modelId="ratio-model" defaultRatio="9:16" onSizeChange={onSizeChange} />,
    );
    expect(reports).toEqual([{ ratio: '9:16', resolution: '2K' }]);
    // A new callback or default ratio is no new model.
    await view.rerender(
      <GlobalSizeSelector modelId="ratio-model" defaultRatio="3:4" onSizeChange={(v) => reports.push(v)} />,
    );
    expect(reports).toHaveLength(1);
    await view.rerender(
      <GlobalSizeSelector modelId="unmapped-model" defaultRatio="7:7" onSizeChange={onSizeChange} />,
    );
    expect(reports[1]).toEqual({ ratio: 'auto', resolution: '1K' });

    await chooseOption(selects()[0], '16:9');
    expect(reports[2]).toEqual({ ratio: '16:9', resolution: '1K' });
    await chooseOption(selects()[1], '4K');
    expect(reports[3]).toEqual({ ratio: '16:9', resolution: '4K' });
  });

  it('starts a 1K-only model at 1K with 2K and 4K disabled', async () => {
    view = await render(<GlobalSizeSelector modelId="gpt-image-1" onSizeChange={onSizeChange} />);
    expect(reports).toEqual([{ ratio: 'auto', resolution: '1K' }]);
    expect(await openOptions(selects()[1])).toEqual([
      { text: '1K', disabled: false },
      { text: '2K', disabled: true },
      { text: '4K', disabled: true },
    ]);
  });

  it('reports the first fixed option once, and the pair again after switching back', async () => {
    view = await render(<GlobalSizeSelector modelId="fixed-model" onSizeChange={onSizeChange} />);
    expect(reports).toEqual([{ sizeOption: '1024x1024' }]);
    expect(shown()).toEqual(['方形']);
    await chooseOption(selects()[0], '竖版');
    expect(reports[1]).toEqual({ sizeOption: '1024x1536' });
    await view.rerender(<GlobalSizeSelector modelId="ratio-model" onSizeChange={onSizeChange} />);
    expect(reports.slice(2)).toEqual([{ ratio: 'auto', resolution: '2K' }]);
  });

  it('shows a free-input model disabled at 1:1 and 2K, having reported that pair', async () => {
    view = await render(<GlobalSizeSelector modelId="free-model" onSizeChange={onSizeChange} />);
    expect(reports).toEqual([{ ratio: '1:1', resolution: '2K' }]);
    expect(shown()).toEqual(['1:1', '2K']);
    expect(selects().every((s) => s.className.includes('ant-select-disabled'))).toBe(true);
  });

  it('reports nothing for a model the catalogue lacks until the seller changes something', async () => {
    view = await render(<GlobalSizeSelector modelId="no-such-model" onSizeChange={onSizeChange} />);
    expect(reports).toEqual([]);
    const ratios = await openOptions(selects()[0]);
    expect(ratios.map((r) => r.text)).toEqual(['1:1', '3:4', '4:3', '16:9', '9:16', '3:2', '2:3']);
    await chooseOption(selects()[0], '3:4');
    expect(reports).toEqual([{ ratio: '3:4', resolution: '2K' }]);
  });

  // A page that holds its own size (and restores a remembered one after mounting), whose model and catalogue
  // come before its mount or after it.
  function SizePage({ model, remembered }: { model: string; remembered?: SizeValue }) {
    const [size, setSize] = useState<SizeValue>({ ratio: '1:1', resolution: '2K' });
    useEffect(() => {
      if (remembered) setSize(remembered);
    }, [remembered]);
    return (
      <>
        <GlobalSizeSelector modelId={model} value={size} onSizeChange={setSize} />
        <output>{JSON.stringify(size)}</output>
      </>
    );
  }

  it.each([
    ['its own size', undefined, { ratio: '1:1', resolution: '2K' }],
    ['a remembered size', { ratio: '9:16', resolution: '4K' }, { ratio: '9:16', resolution: '4K' }],
    [
      "the model's first choice for a size it does not offer",
      { ratio: '16:9', resolution: '2K' },
      { ratio: 'auto', resolution: '2K' },
    ],
  ] as Array<[string, SizeValue | undefined, SizeValue]>)(
    'a page keeps %s, shown as held, whether the catalogue comes before or after the mount',
    async (_what, remembered, want) => {
      const held = () => JSON.parse(view!.container.querySelector('output')!.textContent!);
      for (const late of [false, true]) {
        if (late) localStorage.removeItem('modelConfigs');
        view = await render(<SizePage model={late ? '' : 'ratio-model'} remembered={remembered} />);
        if (late) {
          localStorage.setItem('modelConfigs', JSON.stringify(MODELS));
          await view.rerender(<SizePage model="ratio-model" remembered={remembered} />);
        }
        expect(held(), late ? 'catalogue after the mount' : 'catalogue before it').toEqual(want);
        expect(shown()).toEqual([want.ratio, want.resolution]);
        await view.unmount();
        view = undefined;
      }
    },
  );
});
