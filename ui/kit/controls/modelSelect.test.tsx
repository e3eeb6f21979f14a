import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, describe, expect, it } from 'vitest';
import type { ModelConfig, ModelOption } from '@core/catalogue/models-config';
import { openOptions, render, type Rendered } from '@test/render';
import { getModelIcon, modelIconType } from './modelIcon';
import { ModelSelect } from './ModelSelect';

describe('modelIconType', () => {
  it.each([
    ['gpt-image-1', undefined, 'openai'],
    ['gpt-image-1', 'banana', 'banana'],
    ['gpt-image-1', 'none', 'openai'],
    ['gpt-image-1', 'no-such-icon', 'openai'],
    // Rules are tried in order: a proxied sora name that also starts like a GPT model is Sora.
    ['gpt-4o-sora-proxy', undefined, 'sora'],
    // Substrings, not words: doubao-seedance contains doubao-seed.
    ['doubao-seedance-1', undefined, 'seedream'],
    ['doubao-seedance-1', 'seedance', 'seedance'],
    ['nano-banana-2', undefined, 'banana'],
    ['Gemini-2.5-Flash', undefined, 'gemini'],
    ['my-music-gen', undefined, 'suno'],
    ['speech-02-hd', undefined, 'tts'],
    ['cosy-voice-clone', undefined, 'voice_clone'],
    ['MiniMax-Hailuo', undefined, 'minimax'],
    ['qwen-vl-plus', undefined, 'default'],
    ['', undefined, 'default'],
    [undefined, 'memefast_gemini', 'memefast_gemini'],
  ])('%s with %s → %s', (name, type, expected) => {
    expect(modelIconType(name, type)).toBe(expected);
  });

  it('draws letter badges, the logo image and the default glyph at the asked size', () => {
    const badge = renderToStaticMarkup(getModelIcon('deepseek-chat'));
    expect(badge).toContain('title="DeepSeek"');
    expect(badge).toContain('background:#2563eb');
    expect(badge).toContain('font-size:12px'); // 72 % of 16, rounded
    expect(renderToStaticMarkup(getModelIcon('x', 'grok', 10))).toContain('font-size:10px');
    expect(renderToStaticMarkup(getModelIcon('gpt-image-1'))).toMatch(/<img[^>]*alt="OpenAI"/);
    expect(renderToStaticMarkup(getModelIcon(undefined, 'gray_openai'))).toMatch(/alt=""[^>]*grayscale/);
    expect(renderToStaticMarkup(getModelIcon(null, null))).toContain('<svg data-icon="default"');
  });
});

const option = (value: string, label: string, extra: Partial<ModelOption> = {}): ModelOption => ({
  value,
  label,
  _sortOrder: 1,
  ...extra,
});

describe('ModelSelect', () => {
  let view: Rendered | undefined;
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });

  const catalogue = (list: Partial<ModelConfig>[]) =>
    localStorage.setItem('modelConfigs', JSON.stringify(list));
  const closed = () => {
    const content = view!.container.querySelector('.ant-select-content');
    return {
      text: content?.querySelector('[data-label]')?.textContent ?? '',
      icon: content?.querySelector('[data-icon]')?.getAttribute('data-icon'),
    };
  };
  const options = [
    option('1001', 'Nano Banana 2', { _modelName: 'nano-banana-2', _brandAlias: '创意大师G' }),
    option('1002', 'GPT Image 2', { _modelName: 'gpt-image-2', _iconType: 'chatgpt' }),
  ];

  it.each([
    ['an option', '1002', {}, [], { text: 'GPT Image 2', icon: 'chatgpt' }],
    [
      'a stored alias over the option label',
      '1002',
      { '1002': '霁翎楼20层' },
      [{ id: 1002, model_name: 'gpt-image-2', icon_type: 'chatgpt' }],
      { text: '霁翎楼20层', icon: 'chatgpt' },
    ],
    [
      'a model dropped from the options, found in the catalogue',
      '77',
      {},
      [{ id: 77, model_name: 'deepseek-v3', alias: '', display_name: '深度求索' }],
      { text: '深度求索', icon: 'deepseek' },
    ],
    [
      'a model found by its name without regard to case',
      'Grok-3',
      {},
      [{ id: 9, model_name: 'grok-3' }],
      { text: '未命名', icon: 'grok' },
    ],
    ['a model nowhere at all', 'gone-model', {}, [], { text: 'gone-model', icon: 'default' }],
  ])('shows %s when closed', async (_what, value, aliases, records, expected) => {
    localStorage.setItem('amq_model_aliases', JSON.stringify(aliases));
    catalogue(records);
    view = await render(<ModelSelect options={options} value={value} />);
    expect(closed()).toEqual(expected);
  });

  it('lists each option with its icon, label and brand alias', async () => {
    view = await render(<ModelSelect options={options} value="1001" />);
    const rows = await openOptions(view.container.querySelector('.ant-select'));
    expect(rows.map((r) => r.text)).toEqual(['🍌Nano Banana 2创意大师G', 'GPT Image 2']);
    const items = [...document.querySelectorAll('.ant-select-dropdown .ant-select-item-option')];
    expect(items.map((i) => i.querySelector('[data-icon]')?.getAttribute('data-icon'))).toEqual([
      'banana',
      'chatgpt',
    ]);
  });
});
