import { beforeEach, describe, expect, it } from 'vitest';
import type { ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { buildFontPrompt, DEFAULT_FONT_SETTINGS } from '@kit/controls/fontPrompt';
import {
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  buildTextFidelityRule,
  DEFAULT_PRODUCT_FIDELITY,
} from '@kit/controls/productFidelity';
import { getScaleReference, getScaleStrictness } from '@kit/controls/scaleReferences';
import {
  DIRECTOR_CAMERA_ANGLES,
  DIRECTOR_COMPOSITIONS,
  DIRECTOR_EMOTIONS,
  DIRECTOR_FOCAL_LENGTHS,
  DIRECTOR_LIGHTINGS,
  DIRECTOR_SCENES,
} from './director';
import {
  ANALYSIS_CLAUSE_MARKERS,
  BASE_NEGATIVE_TERMS,
  buildFinalMainImagePrompt,
  buildMainImageNegativePrompt,
  pressNegativePrompt,
  type FinalPromptState,
} from './prompt';
import { defaultMainImageState, type MainImageProduct, type MainImageStrategy } from './state';
import { buildStrategyDeltas } from './strategies';
import {
  BRAND_DNA_PRESETS,
  MAIN_IMAGE_TYPES,
  PLATFORM_STYLES,
  SELLING_POINT_VISUALS,
  USER_SELLING_POINTS_KEY,
} from './styleVocabulary';

beforeEach(() => localStorage.clear());

const IMAGE = { id: 'p', url: 'http://127.0.0.1/p.png', type: 'product' as const, weight: 1 };
const frag = (table: readonly { key: string; fragment: string }[], key: string) =>
  table.find((r) => r.key === key)!.fragment;
const typeFragment = (key: string) => frag(MAIN_IMAGE_TYPES, key);
const platform = (key: string) => frag(PLATFORM_STYLES, key);
const visual = (label: string) => SELLING_POINT_VISUALS.find((v) => v.label === label)!.visual;
const strict = getScaleStrictness('strict')!;
const DEFAULT_DIRECTOR = [
  frag(DIRECTOR_COMPOSITIONS, 'center_hero'),
  frag(DIRECTOR_CAMERA_ANGLES, 'eye_level'),
  frag(DIRECTOR_FOCAL_LENGTHS, 'std_50'),
  frag(DIRECTOR_LIGHTINGS, 'soft_studio'),
  frag(DIRECTOR_SCENES, 'pure_white'),
  frag(DIRECTOR_EMOTIONS, 'premium'),
].join(', ');
const languageRule = (phrase: string) =>
  `TEXT LANGUAGE HARD RULE: all newly generated overlay copy, titles, subtitles, tags, CTA buttons, and poster typography MUST ${phrase}. Do not output newly generated marketing text in any other language. Preserve existing on-product text from the reference image exactly; do not translate or rewrite product labels, logo, package text, or decorative text already printed on the product.`;
const copyRule = (L: string) =>
  `COPY LANGUAGE RENDERING RULE: treat the following copy fields as semantic source only, not as literal text to copy. Rewrite and render all newly generated overlay text in ${L}. If the source text is in another language, translate/adapt it into ${L} before drawing it. Keep it short, commercial, and readable; do not draw both the source language and ${L}.`;
const PHOTO_LEAD =
  'professional e-commerce main product image, commercial advertising hero shot, ultra high quality product photography';
const POSTER_LEAD =
  'professional e-commerce product poster design, preserve original product appearance completely unchanged, graphic design layout, editorial typography composition, brand visual hierarchy, high-end poster aesthetics';
const PHOTO_KEEP =
  'preserve product identity, accurate product shape, clean edges, realistic material, no deformation, conversion-oriented layout';
const POSTER_KEEP =
  'preserve product identity completely unchanged, accurate product shape, clean edges, realistic material, no deformation, no redesign, do NOT change camera angle or perspective of the product';
const FIDELITY = buildProductFidelityPrompt({ ...DEFAULT_PRODUCT_FIDELITY });

function pageState(patch: {
  product?: Partial<MainImageProduct>;
  strategy?: Partial<MainImageStrategy>;
  posterMode?: boolean;
  userPrompt?: string;
  fontEnabled?: boolean;
}): FinalPromptState {
  const d = defaultMainImageState();
  return {
    product: { ...d.product, ...patch.product },
    strategy: { ...d.strategy, ...patch.strategy },
    posterMode: patch.posterMode ?? false,
    userPrompt: patch.userPrompt ?? '',
    fontConfig: { ...DEFAULT_FONT_SETTINGS, enabled: patch.fontEnabled ?? true },
    fidelity: { ...DEFAULT_PRODUCT_FIDELITY },
  };
}

const FULL: ImageAnalysisResult = {
  category: '蓝牙耳机',
  material: '铝合金',
  surfaceTechnique: '喷砂阳极',
  shapeLanguage: '流线',
  colors: ['白色', '黑色', '银色', '金色', '蓝色'],
  targetAudience: '通勤白领',
  priceRange: '中高端',
  sellingPoints: ['x'],
  visualKeywords: ['科技', '简约', '精致', '通透', '轻盈', '第六个'],
  suitableStyles: ['极简', '科技', '商务', '第四个'],
  suitableScenes: [],
  ecommerceClickElements: [],
  platformSuggestions: [],
  riskElements: [],
  raw: '',
};

/** The opening segments of a photo prompt with nothing known of the product, in Chinese. */
const plainPhotoHead = () => [
  PHOTO_LEAD,
  buildTextFidelityBlock(),
  'main image type: ' + typeFragment('minimal_white'),
  'director system: ' + DEFAULT_DIRECTOR,
  languageRule('output text in Chinese (Simplified)'),
  'physical scale strictness: ' + strict.promptFragment,
];

describe('buildFinalMainImagePrompt', () => {
  it('premium with a photo and nothing known: the Part segments in order, then the fidelity paragraph', () => {
    const state = pageState({ product: { image: IMAGE } });
    const delta = buildStrategyDeltas(state.product).find((d) => d.key === 'premium')!.promptDelta;
    const expected =
      [
        ...plainPhotoHead(),
        'no extra text overlay unless necessary',
        'AB strategy: 高级艺术',
        delta,
        'language requirement: output text in Chinese (Simplified)',
        'BRIEF',
        PHOTO_KEEP + ', ' + buildTextFidelityRule(),
      ].join(', ') +
      '\n' +
      FIDELITY;
    expect(buildFinalMainImagePrompt(state, 'premium', 'BRIEF')).toBe(expected);
  });

  it('everything on: analysis, motifs, platforms, brand, ar-ME copy, scale, director, template delta, override', () => {
    localStorage.setItem(
      USER_SELLING_POINTS_KEY,
      JSON.stringify([{ label: '超长续航', keywords: ['续航'], visual: 'own endurance motif' }]),
    );
    localStorage.setItem('main_image_tpl_ab_ctr', 'MY CTR DELTA');
    const dna = BRAND_DNA_PRESETS[0];
    const scaleKey = 'human_hand';
    const state = pageState({
      product: {
        image: IMAGE,
        analysis: FULL,
        sellingPoints: ['40H续航', '高清护眼 久看不累', '航空铝机身'],
      },
      strategy: {
        platforms: ['jd', 'generic', 'taobao'],
        mainImageType: 'minimal_white',
        language: 'ar-ME',
        brandDNA: dna,
        director: {
          composition: 'center_hero',
          cameraAngle: 'macro_closeup',
          focalLength: 'std_50',
          lighting: 'soft_studio',
          scene: 'pure_white',
          emotion: 'premium',
        },
        scaleRefs: ['no_such_reference', scaleKey],
        scaleStrictness: 'strict',
        copy: {
          enabled: true,
          mainTitle: '主标题',
          subTitle: '副标题',
          sellingTags: ['降噪', '长续航'],
          cta: '立即抢购',
          mood: '沉浸式',
          position: 'top_left',
        },
      },
      userPrompt: 'make it blue',
    });
    const brand = [
      'brand identity: ' + dna.name,
      'brand tone: ' + dna.description,
      'brand color palette: ' + dna.colorPalette.join(', '),
      'brand hex colors: ' + dna.requiredColors.join(', '),
      'brand font style: ' + dna.fontStyle,
      'brand mood: ' + dna.mood.join(', '),
      'layout style: ' + dna.layoutStyle.join(', '),
      'must preserve: ' + dna.lockedElements.join(', '),
    ].join(', ');
    const director = [
      frag(DIRECTOR_COMPOSITIONS, 'center_hero'),
      frag(DIRECTOR_FOCAL_LENGTHS, 'std_50'),
      frag(DIRECTOR_LIGHTINGS, 'soft_studio'),
      frag(DIRECTOR_SCENES, 'pure_white'),
      frag(DIRECTOR_EMOTIONS, 'premium'),
    ].join(', ');
    const expected =
      [
        PHOTO_LEAD,
        buildTextFidelityBlock(),
        'product category: 蓝牙耳机',
        'material: 铝合金',
        'keep product main colors: 白色, 黑色, 银色, 金色, 蓝色',
        'surface finishing: 喷砂阳极',
        'product shape language: 流线',
        'visual style keywords: 科技, 简约, 精致, 通透, 轻盈',
        'suitable photography style: 极简, 科技, 商务',
        'target audience: 通勤白领',
        'price positioning: 中高端',
        'core selling points: 40H续航, 高清护眼 久看不累, 航空铝机身',
        'visualize benefits as: own endurance motif, ' + visual('护眼') + ', 航空铝机身',
        'platform requirements: ' + platform('jd') + ', ' + platform('taobao'),
        'main image type: ' + typeFragment('minimal_white'),
        'brand visual DNA: ' + brand,
        'director system: ' + director,
        languageRule('output text in Arabic'),
        'physical scale strictness: ' + strict.promptFragment,
        'scale reference: ' + getScaleReference(scaleKey)!.promptFragment,
        '[NEW OVERLAY TEXT — separate from on-product text] ' + copyRule('Arabic'),
        'mainTitle(source semantics): 主标题',
        'subTitle(source semantics): 副标题',
        'sellingTags(source semantics): 降噪 / 长续航',
        'cta(source semantics): 立即抢购',
        'mood(source semantics): 沉浸式',
        'copy layout position: top_left',
        'AB strategy: 强 CTR',
        'MY CTR DELTA',
        'language requirement: output text in Arabic',
        'BRIEF',
        PHOTO_KEEP + ', ' + buildTextFidelityRule(),
        '[USER OVERRIDE - HIGHEST PRIORITY] make it blue',
      ].join(', ') +
      '\n' +
      FIDELITY;
    expect(buildFinalMainImagePrompt(state, 'ctr', 'BRIEF')).toBe(expected);
  });

  it('poster without a photo, typography on, a language without a phrase', () => {
    const state = pageState({ posterMode: true, strategy: { language: 'xx-XX' } });
    const delta = buildStrategyDeltas(state.product).find((d) => d.key === 'brand_poster')!.promptDelta;
    const expected =
      [
        POSTER_LEAD,
        'main image type: ' + typeFragment('minimal_white'),
        'director system: ' + DEFAULT_DIRECTOR,
        'physical scale strictness: ' + strict.promptFragment,
        'typography/font control enabled: allow necessary integrated text or typographic layout areas when required by the selected font configuration; any newly generated text must be in the selected output language; avoid meaningless random text',
        'AB strategy: 海报·品牌',
        delta,
        'BRIEF',
        POSTER_KEEP,
      ].join(', ') +
      '\n' +
      buildFontPrompt(state.fontConfig) +
      '\n' +
      FIDELITY;
    expect(buildFontPrompt(state.fontConfig)).not.toBe('');
    expect(buildFinalMainImagePrompt(state, 'brand_poster', 'BRIEF')).toBe(expected);
  });

  it('no strategy, copy on with every field empty: the rule and "copy layout position: auto" only', () => {
    const state = pageState({
      product: { image: IMAGE },
      strategy: { copy: { ...defaultMainImageState().strategy.copy, enabled: true } },
    });
    const expected =
      [
        ...plainPhotoHead(),
        '[NEW OVERLAY TEXT — separate from on-product text] ' + copyRule('Chinese (Simplified)'),
        'copy layout position: auto',
        'language requirement: output text in Chinese (Simplified)',
        PHOTO_KEEP + ', ' + buildTextFidelityRule(),
      ].join(', ') +
      '\n' +
      FIDELITY;
    expect(buildFinalMainImagePrompt(state)).toBe(expected);
  });

  it.each([
    ['the custom prompt names STRUCTURED_DATA', 'use STRUCTURED_DATA please', 'STRUCTURED_DATA'],
    [
      'two markers: the first of the list is named',
      '方向key必须全覆盖 【商品与参考图规则',
      '【商品与参考图规则',
    ],
  ])('refuses a prompt with an analysis-layer clause: %s', (_, userPrompt, marker) => {
    expect(ANALYSIS_CLAUSE_MARKERS).toHaveLength(9);
    expect(() => buildFinalMainImagePrompt(pageState({ userPrompt }), 'premium', 'B')).toThrow(
      `超能主图 Prompt 包含分析层内部条款「${marker}」，已阻止提交`,
    );
  });
});

describe('negative prompts', () => {
  const LOCKS = [
    'do not change the product color, must remain original product color',
    'color shift, hue distortion',
    'do not change the material, must remain original material',
    'material swap, wrong texture',
    'do not change the product type, must remain a original product category and structure',
    'wrong product category',
    'do not alter the brand mark or logo of original brand logo',
    'logo distortion, brand misrepresentation',
  ].join(', ');
  const TEXT_FIRST =
    'do NOT alter, translate, simplify, correct, normalize, or rewrite any text characters, glyphs, logos, or brand marks already visible on the product in the reference image';
  const TEXT_LAST =
    'on-product text translation, character rewriting, font substitution, glyph simplification, traditional-to-simplified conversion';

  it('keeps the base list of 44 terms with its repeated term', () => {
    const terms = BASE_NEGATIVE_TERMS.split(', ');
    expect(terms).toHaveLength(44);
    expect(terms.filter((t) => t === 'bad proportions')).toHaveLength(2);
    expect(
      BASE_NEGATIVE_TERMS.startsWith('low quality, blurry, out of focus, distorted product, wrong color'),
    ).toBe(true);
    expect(
      BASE_NEGATIVE_TERMS.endsWith('bad commercial composition, poor lighting, unrealistic materials'),
    ).toBe(true);
  });

  it.each([
    ['photo, strict', 'strict', true],
    ['no photo, strict', 'strict', false],
    ['photo, artistic (no scale fragment)', 'artistic', true],
  ])('%s', (_, scaleStrictness, hasImage) => {
    const got = buildMainImageNegativePrompt({ scaleStrictness }, hasImage);
    const level = getScaleStrictness(scaleStrictness)!;
    expect(got.startsWith(BASE_NEGATIVE_TERMS + ', ' + LOCKS)).toBe(true);
    expect(got.includes(TEXT_FIRST)).toBe(hasImage);
    if (hasImage) expect(got).toContain(TEXT_LAST);
    const tail = level.negativeFragment ? ', ' + level.negativeFragment : '';
    expect(got.endsWith((hasImage ? TEXT_LAST : LOCKS) + tail)).toBe(true);
  });

  it('a press adds ", " and the custom text only when there is one', () => {
    const base = buildMainImageNegativePrompt({ scaleStrictness: 'strict' }, true);
    expect(pressNegativePrompt({ scaleStrictness: 'strict' }, 'neon, fog')).toBe(base + ', neon, fog');
    expect(pressNegativePrompt({ scaleStrictness: 'strict' }, '  ')).toBe(base);
  });
});
