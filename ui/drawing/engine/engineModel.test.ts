import { describe, expect, it } from 'vitest';
import {
  availableModes,
  batchOnTurningOn,
  keepMode,
  mergedStatus,
  referencePayload,
  requestFields,
  toggleBatchSize,
  unknownModelEstimate,
  viewAddition,
  withOutpaintPrompt,
  DEFAULT_ADVANCED,
  DEFAULT_MARGINS,
  OUTPAINT_PROMPT,
} from './engineModel';
import {
  autoNegativePrompt,
  baseAfterEdit,
  drawSceneText,
  needsRebuild,
  polishAdditions,
  polishedPrompt,
  seededRandom,
  SCENE_KEYWORDS,
  STYLE_KEYWORDS,
} from './promptAids';

describe('estimate of a model the catalogue does not know', () => {
  it.each([
    [1920, 1080, 2, 'inpaint', 50],
    [3839, 1000, 1, 'text2img', 20],
    [3840, 1000, 1, 'text2img', 30],
    [1919, 1000, 1, 'text2img', 15],
    [1024, 1024, 3, 'outpaint', 50],
  ])('%i×%i, %i image(s), %s: %i', (w, h, n, mode, points) =>
    expect(unknownModelEstimate(w, h, n, mode)).toBe(points),
  );
});

it('offers the mode buttons the capabilities allow and leaves a mode that became unavailable', () => {
  expect(availableModes(['text2img', 'inpainting'])).toEqual(['inpaint', 'removebg']);
  expect(availableModes([])).toEqual(['removebg']);
  expect(keepMode('inpaint', ['text2img', 'outpaint'])).toBe('outpaint');
  expect(keepMode('inpaint', ['inpaint'])).toBe('inpaint');
  expect(keepMode('text2img', [])).toBe('text2img');
});

it('appends the active view switches after "，"', () => {
  expect(viewAddition(['side_view', 'front_view'])).toBe('，正视，侧视');
  expect(viewAddition([])).toBe('');
});

it('sends each reference with its own weight, 0.7 when it has none', () => {
  expect(
    referencePayload([
      { url: 'a', weight: 1 },
      { url: 'b', type: 'product' },
      { url: 'c', weight: 0 },
    ]),
  ).toEqual([
    { url: 'a', type: 'style', weight: 1 },
    { url: 'b', type: 'product', weight: 0.7 },
    { url: 'c', type: 'style', weight: 0 },
  ]);
});

describe('request fields of the controls', () => {
  const base = {
    model: 'm',
    advanced: DEFAULT_ADVANCED,
    negativePrompt: 'neg',
    references: [{ url: 'https://r/1.png', weight: 1 }],
    margins: DEFAULT_MARGINS,
  };
  it('repaint with advanced parameters: the mask, the first reference and the denoise strength', () => {
    const f = requestFields({ ...base, mode: 'inpaint', advancedOn: true, mask: 'data:m' });
    expect(f).toMatchObject({
      image_url: 'https://r/1.png',
      mask: 'data:m',
      denoise_strength: 0.75,
      steps: 20,
      cfg_scale: 7.5,
      sampler: 'dpmpp_2m_karras',
      negative_prompt: 'neg',
    });
    expect(f).not.toHaveProperty('seed');
  });
  it('outpaint carries its four margins; advanced parameters off leave them out', () => {
    const f = requestFields({ ...base, mode: 'outpaint', advancedOn: false });
    expect(f).toMatchObject({ outpaint_top: 128, outpaint_left: 128, image_url: 'https://r/1.png' });
    expect(f).not.toHaveProperty('steps');
  });
});

it('batch sizes: a preset size on turning on, else 1:1 2K; the last one stays', () => {
  expect(batchOnTurningOn('16:9', '1K')).toEqual(['16:9|1K']);
  expect(batchOnTurningOn('3:4', '2K')).toEqual(['1:1|2K']);
  expect(toggleBatchSize(['1:1|2K'], '1:1|2K')).toEqual(['1:1|2K']);
  expect(toggleBatchSize(['1:1|2K', '4:3|1K'], '1:1|2K')).toEqual(['4:3|1K']);
});

it('merges a batch entry: failed with any failed child, success after the last', () => {
  expect(mergedStatus(['success', 'success'], 3)).toBe('running');
  expect(mergedStatus(['success', 'success', 'success'], 3)).toBe('success');
  expect(mergedStatus(['success', 'failed'], 3)).toBe('failed');
});

it('adds the outpaint text once', () => {
  expect(withOutpaintPrompt('海边')).toBe('海边，' + OUTPAINT_PROMPT);
  expect(withOutpaintPrompt('海边，' + OUTPAINT_PROMPT)).toBeNull();
});

describe('automatic polish', () => {
  it('draws two distinct scene words, one lighting and one quality word from its source', () => {
    const text = drawSceneText('产品', seededRandom(7));
    const [a, b] = text.split('，');
    expect(SCENE_KEYWORDS['产品']).toContain(a);
    expect(SCENE_KEYWORDS['产品']).toContain(b);
    expect(a).not.toBe(b);
    expect(text.split('，')).toHaveLength(4);
    expect(drawSceneText('产品', seededRandom(7))).toBe(text);
  });

  it('with a fixed seed: on appends once, typing after the keywords keeps them once, off restores exactly', () => {
    const additions = polishAdditions('写实', drawSceneText('产品', seededRandom(3)));
    expect(additions.startsWith(STYLE_KEYWORDS['写实'] + '，')).toBe(true);
    const base = '一只白色陶瓷杯';
    const on = polishedPrompt(base, additions);
    expect(on).toBe(base + '，' + additions);
    // Text typed after the keywords: the new base leaves them out, so they appear once.
    const edited = on + ' 放在木桌上';
    expect(needsRebuild(edited, additions)).toBe(true);
    const nextBase = baseAfterEdit(edited, additions);
    expect(nextBase).toBe(base + ' 放在木桌上');
    const rebuilt = polishedPrompt(nextBase, additions);
    expect(rebuilt.split(additions)).toHaveLength(2);
    // Off puts the base back exactly.
    expect(baseAfterEdit(on, additions)).toBe(base);
  });

  it('fills the negative prompt with the first 15 negative words', () => {
    expect(autoNegativePrompt('nano-banana-2')).toBe(
      '模糊，低质量，变形，残缺，错位，水印，文字，logo，签名，噪点，颗粒感，过曝，欠曝，畸形，多余的手指',
    );
  });
});
