// The drawing prompt of a main-image task: the analysis facts, selling points and their motifs, the
// platform, type, brand, director, language, scale and copy settings, the direction (label, English delta,
// Chinese brief) and the seller's override; then the typography and product-fidelity paragraphs. Prompts
// that carry internal analysis-layer clauses are refused. Also the negative prompts.

import { normalizeList } from '@core/service/normalizeList';
import { localStore } from '@core/session/storage';
import { buildFontPrompt, type FontSettings } from '@kit/controls/fontPrompt';
import {
  buildProductFidelityPrompt,
  buildTextFidelityBlock,
  buildTextFidelityRule,
  type ProductFidelityOptions,
} from '@kit/controls/productFidelity';
import {
  getScaleReference,
  getScaleStrictness,
  SCALE_STRICTNESS_LEVELS,
} from '@kit/controls/scaleReferences';
import {
  DIRECTOR_CAMERA_ANGLES,
  DIRECTOR_COMPOSITIONS,
  DIRECTOR_EMOTIONS,
  DIRECTOR_FOCAL_LENGTHS,
  DIRECTOR_LIGHTINGS,
  DIRECTOR_SCENES,
  directorRow,
} from './director';
import type { MainImageProduct, MainImageStrategy } from './state';
import { strategyDelta, strategyLabel, strategyRow } from './strategies';
import {
  LANGUAGE_PHRASES,
  listUserSellingPointVisuals,
  MAIN_IMAGE_TYPES,
  PLATFORM_STYLES,
  SELLING_POINT_VISUALS,
  visualMatches,
  type BrandDnaPreset,
  type SellingPointVisual,
} from './styleVocabulary';

export const ANALYSIS_CLAUSE_MARKERS: readonly string[] = Object.freeze([
  '【方向单一性规则',
  '【经典版全局高级感与方向边界】',
  '【商品与参考图规则',
  '【高级沉浸式场景规则】',
  '【20页套图分工',
  '分析结果消费原则',
  '相邻方向的信息必须主动避让',
  '方向key必须全覆盖',
  'STRUCTURED_DATA',
]);

export const BASE_NEGATIVE_TERMS = [
  'low quality',
  'blurry',
  'out of focus',
  'distorted product',
  'wrong color',
  'watermark',
  'signature',
  'text artifacts',
  'garbled text',
  'bad anatomy',
  'extra fingers',
  'missing fingers',
  'deformed hands',
  'bad proportions',
  'oversaturated',
  'undersaturated',
  'overexposed',
  'underexposed',
  'noisy',
  'grainy',
  'jpeg artifacts',
  'low resolution',
  'pixelated',
  'cropped',
  'out of frame',
  'deformed product',
  'duplicate product',
  'incorrect product structure',
  'wrong logo',
  'warped edges',
  'melted shape',
  'broken parts',
  'floating parts',
  // Listed twice on purpose: the repeat weighs the term more for some models.
  'bad proportions',
  'asymmetric distortion',
  'cluttered background',
  'messy props',
  'cartoon',
  'cgi look',
  'plastic look',
  'fake reflections',
  'bad commercial composition',
  'poor lighting',
  'unrealistic materials',
].join(', ');

/** The refusal of a prompt carrying an analysis-layer clause; the first marker of the list is named. */
export function assertNoAnalysisClauses(prompt: string): string {
  const marker = ANALYSIS_CLAUSE_MARKERS.find((m) => prompt.includes(m));
  if (marker) throw new Error(`超能主图 Prompt 包含分析层内部条款「${marker}」，已阻止提交`);
  return prompt;
}

const POSTER_LEAD =
  'professional e-commerce product poster design, preserve original product appearance completely unchanged, graphic design layout, editorial typography composition, brand visual hierarchy, high-end poster aesthetics';
const PHOTO_LEAD =
  'professional e-commerce main product image, commercial advertising hero shot, ultra high quality product photography';
const POSTER_PRESERVATION =
  'preserve product identity completely unchanged, accurate product shape, clean edges, realistic material, no deformation, no redesign, do NOT change camera angle or perspective of the product';
const PHOTO_PRESERVATION =
  'preserve product identity, accurate product shape, clean edges, realistic material, no deformation, conversion-oriented layout';
const NEW_OVERLAY_PREFIX = '[NEW OVERLAY TEXT — separate from on-product text] ';
export const STRATEGY_TEMPLATE_PREFIX = 'main_image_tpl_ab_';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const items = (v: unknown) => normalizeList(v).filter((s) => s.trim() !== '');
const labelled = (label: string, value: string) => (value.trim() !== '' ? label + value : '');

/** The selling-point motifs: the user's mappings first, then the built-in ones. */
export function sellingPointRules(): SellingPointVisual[] {
  return [...listUserSellingPointVisuals(), ...SELLING_POINT_VISUALS];
}

/** Each point's first matching rule gives its visual; points without one follow the visuals as they are. */
export function benefitList(points: readonly string[], rules: readonly SellingPointVisual[]): string[] {
  const visuals: string[] = [];
  const unmatched: string[] = [];
  for (const point of points) {
    const rule = rules.find((r) => visualMatches(r, point));
    if (rule) visuals.push(rule.visual);
    else unmatched.push(point);
  }
  return [...visuals, ...unmatched];
}

function brandBlock(dna: BrandDnaPreset | null | undefined): string {
  if (!dna) return '';
  return [
    labelled('brand identity: ', text(dna.name)),
    labelled('brand tone: ', text(dna.description)),
    labelled('brand color palette: ', items(dna.colorPalette).join(', ')),
    labelled('brand hex colors: ', items(dna.requiredColors).join(', ')),
    labelled('brand font style: ', text(dna.fontStyle)),
    labelled('brand mood: ', items(dna.mood).join(', ')),
    labelled('layout style: ', items(dna.layoutStyle).join(', ')),
    labelled('must preserve: ', items(dna.lockedElements).join(', ')),
  ]
    .filter((s) => s !== '')
    .join(', ');
}

function directorFragments(director: MainImageStrategy['director'] | undefined): string {
  if (!director) return '';
  const pairs = [
    [DIRECTOR_COMPOSITIONS, director.composition],
    [DIRECTOR_CAMERA_ANGLES, director.cameraAngle],
    [DIRECTOR_FOCAL_LENGTHS, director.focalLength],
    [DIRECTOR_LIGHTINGS, director.lighting],
    [DIRECTOR_SCENES, director.scene],
    [DIRECTOR_EMOTIONS, director.emotion],
  ] as const;
  return pairs
    .map(([table, key]) => directorRow(table, key)?.fragment ?? '')
    .filter((f) => f !== '')
    .join(', ');
}

/** The phrase of a language value, or empty for a value without one. */
export function languagePhrase(language: string | null | undefined): string {
  return Object.prototype.hasOwnProperty.call(LANGUAGE_PHRASES, language ?? '')
    ? LANGUAGE_PHRASES[language as string]
    : '';
}

function copySegment(
  strategy: MainImageStrategy,
  phrase: string,
  hasImage: boolean,
  typographyWithoutImage: boolean,
): string {
  const L = phrase.replace(/^output text in /i, '').trim() || 'the selected output language';
  const copy = strategy.copy;
  if (copy?.enabled) {
    const rule =
      (hasImage ? NEW_OVERLAY_PREFIX : '') +
      `COPY LANGUAGE RENDERING RULE: treat the following copy fields as semantic source only, not as literal text to copy. Rewrite and render all newly generated overlay text in ${L}. If the source text is in another language, translate/adapt it into ${L} before drawing it. Keep it short, commercial, and readable; do not draw both the source language and ${L}.`;
    return [
      rule,
      labelled('mainTitle(source semantics): ', text(copy.mainTitle)),
      labelled('subTitle(source semantics): ', text(copy.subTitle)),
      labelled('sellingTags(source semantics): ', items(copy.sellingTags).join(' / ')),
      labelled('cta(source semantics): ', text(copy.cta)),
      labelled('mood(source semantics): ', text(copy.mood)),
      labelled('copy layout position: ', text(copy.position)),
    ]
      .filter((s) => s !== '')
      .join(', ');
  }
  if (typographyWithoutImage)
    return `typography/font control enabled: allow necessary integrated text or typographic layout areas when required by the selected font configuration; any newly generated text must be in ${L}; avoid meaningless random text`;
  return 'no extra text overlay unless necessary';
}

/** The text replacing a direction's delta, when a template of it has been applied. */
export function strategyTemplateText(key: string): string | null {
  return localStore.get(STRATEGY_TEMPLATE_PREFIX + key);
}

/** The core prompt; the key and the brief may be absent (a prompt without a direction). */
export function buildMainImagePrompt(
  product: MainImageProduct,
  strategy: MainImageStrategy,
  key: string | null | undefined,
  brief: string | null | undefined,
  posterMode: boolean,
  customPrompt: string | null | undefined,
  typographyWithoutImage: boolean,
): string {
  const a = product.analysis;
  const hasImage = !!product.image;
  const points = items(product.sellingPoints);
  const phrase = languagePhrase(strategy.language);
  const level = getScaleStrictness(strategy.scaleStrictness) ?? SCALE_STRICTNESS_LEVELS[0];
  const type = MAIN_IMAGE_TYPES.find((t) => t.key === strategy.mainImageType);
  const platforms = items(strategy.platforms)
    .map((k) => PLATFORM_STYLES.find((p) => p.key === k)?.fragment ?? '')
    .filter((f) => f !== '')
    .join(', ');
  const delta = key ? (strategyTemplateText(key) ?? strategyDelta(product, key) ?? '') : '';
  const preservation =
    (posterMode ? POSTER_PRESERVATION : PHOTO_PRESERVATION) +
    (hasImage ? ', ' + buildTextFidelityRule() : '');

  const segments = [
    posterMode ? POSTER_LEAD : PHOTO_LEAD,
    hasImage ? buildTextFidelityBlock() : '',
    labelled('product category: ', text(a?.category)),
    labelled('material: ', text(a?.material)),
    labelled('keep product main colors: ', items(a?.colors).join(', ')),
    labelled('surface finishing: ', text(a?.surfaceTechnique)),
    labelled('product shape language: ', text(a?.shapeLanguage)),
    labelled('visual style keywords: ', items(a?.visualKeywords).slice(0, 5).join(', ')),
    labelled('suitable photography style: ', items(a?.suitableStyles).slice(0, 3).join(', ')),
    labelled('target audience: ', text(a?.targetAudience)),
    labelled('price positioning: ', text(a?.priceRange)),
    labelled('core selling points: ', points.join(', ')),
    labelled('visualize benefits as: ', benefitList(points, sellingPointRules()).join(', ')),
    labelled('platform requirements: ', platforms),
    labelled('main image type: ', type?.fragment ?? ''),
    labelled('brand visual DNA: ', brandBlock(strategy.brandDNA)),
    labelled('director system: ', directorFragments(strategy.director)),
    phrase
      ? `TEXT LANGUAGE HARD RULE: all newly generated overlay copy, titles, subtitles, tags, CTA buttons, and poster typography MUST ${phrase}. Do not output newly generated marketing text in any other language. Preserve existing on-product text from the reference image exactly; do not translate or rewrite product labels, logo, package text, or decorative text already printed on the product.`
      : '',
    labelled('physical scale strictness: ', level?.promptFragment ?? ''),
    ...items(strategy.scaleRefs).map((k) =>
      labelled('scale reference: ', getScaleReference(k)?.promptFragment ?? ''),
    ),
    copySegment(strategy, phrase, hasImage, typographyWithoutImage),
    key ? 'AB strategy: ' + (strategyRow(key)?.label ?? strategyLabel(key)) : '',
    delta,
    labelled('language requirement: ', phrase),
    brief ?? '',
    preservation,
    labelled('[USER OVERRIDE - HIGHEST PRIORITY] ', text(customPrompt)),
  ];
  return segments.filter((s) => s.trim() !== '').join(', ');
}

export interface FinalPromptState {
  product: MainImageProduct;
  strategy: MainImageStrategy;
  posterMode: boolean;
  userPrompt: string;
  fontConfig: FontSettings;
  fidelity: ProductFidelityOptions;
}

/**
 * The prompt of a task: the checked core, then the typography paragraph (only without a product image)
 * and the product-fidelity paragraph, each on a line of its own; checked again.
 */
export function buildFinalMainImagePrompt(
  state: FinalPromptState,
  key?: string | null,
  brief?: string | null,
): string {
  const hasImage = !!state.product.image;
  const core = assertNoAnalysisClauses(
    buildMainImagePrompt(
      state.product,
      state.strategy,
      key,
      brief,
      state.posterMode,
      state.userPrompt,
      !!state.fontConfig?.enabled && !hasImage,
    ),
  );
  const typography = hasImage ? '' : buildFontPrompt(state.fontConfig);
  const fidelity = buildProductFidelityPrompt(state.fidelity);
  let result = core;
  if (typography) result += '\n' + typography;
  if (fidelity) result += '\n' + fidelity;
  return assertNoAnalysisClauses(result);
}

export interface NegativeLocks {
  color?: string;
  material?: string;
  category?: string;
  brand?: string;
  text?: boolean;
}

const TEXT_LOCK_PHRASES = [
  'do NOT alter, translate, simplify, correct, normalize, or rewrite any text characters, glyphs, logos, or brand marks already visible on the product in the reference image',
  'preserve the original script of all on-product text verbatim (traditional Chinese must stay traditional, simplified Chinese must stay simplified, English/Japanese/Korean unchanged)',
  'custom glyphs, variant characters and stylized letterforms on the product, even those that look wrong, are graphic elements to preserve exactly as shown',
  'on-product text translation, character rewriting, font substitution, glyph simplification, traditional-to-simplified conversion',
];

/** The base list, followed by the phrases of each lock present. */
export function buildNegativePrompt(locks: NegativeLocks): string {
  const phrases: string[] = [];
  if (locks.color)
    phrases.push(
      'do not change the product color, must remain ' + locks.color,
      'color shift, hue distortion',
    );
  if (locks.material)
    phrases.push('do not change the material, must remain ' + locks.material, 'material swap, wrong texture');
  if (locks.category)
    phrases.push('do not change the product type, must remain a ' + locks.category, 'wrong product category');
  if (locks.brand)
    phrases.push(
      'do not alter the brand mark or logo of ' + locks.brand,
      'logo distortion, brand misrepresentation',
    );
  if (locks.text) phrases.push(...TEXT_LOCK_PHRASES);
  return phrases.length > 0 ? BASE_NEGATIVE_TERMS + ', ' + phrases.join(', ') : BASE_NEGATIVE_TERMS;
}

/** The studio's negative prompt: the product locks, and the scale level's negative fragment. */
export function buildMainImageNegativePrompt(
  strategy: Pick<MainImageStrategy, 'scaleStrictness'>,
  hasImage: boolean,
): string {
  const base = buildNegativePrompt({
    color: 'original product color',
    material: 'original material',
    category: 'original product category and structure',
    brand: 'original brand logo',
    text: hasImage,
  });
  const level = getScaleStrictness(strategy.scaleStrictness) ?? SCALE_STRICTNESS_LEVELS[0];
  return level?.negativeFragment ? base + ', ' + level.negativeFragment : base;
}

/** A press's negative prompt: the studio's, then the seller's own words when there are any. */
export function pressNegativePrompt(
  strategy: Pick<MainImageStrategy, 'scaleStrictness'>,
  customNegative: string,
): string {
  const base = buildMainImageNegativePrompt(strategy, true);
  return customNegative.trim() !== '' ? base + ', ' + customNegative : base;
}
