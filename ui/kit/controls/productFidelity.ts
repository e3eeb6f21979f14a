// Product-fidelity options and their prompt text: text on the product kept as part of the picture, and the
// physical scale, by chosen scale references and a strictness level or, for settings kept from the earlier
// form of the option, four fixed Chinese scale rules.
import { DEFAULT_SCALE_STRICTNESS, getScaleReference, getScaleStrictness } from './scaleReferences';

export interface ScaleControl {
  enabled: boolean;
  humanScale: boolean;
  dailyObjectScale: boolean;
  furnitureScale: boolean;
  doorHeightScale: boolean;
}

export interface ProductFidelityOptions {
  preserveText: boolean;
  scaleControl: ScaleControl;
  scaleRefs: string[];
  scaleStrictness: string;
}

export const DEFAULT_PRODUCT_FIDELITY: Readonly<ProductFidelityOptions> = Object.freeze({
  preserveText: true,
  scaleControl: Object.freeze({
    enabled: true,
    humanScale: true,
    dailyObjectScale: true,
    furnitureScale: true,
    doorHeightScale: true,
  }),
  scaleRefs: Object.freeze([]) as unknown as string[],
  scaleStrictness: 'strict',
});

export const TEXT_PROTECTION_TEXT =
  '商品文字处理：商品表面的文字、Logo、变形字、错体字均作为图案纹理保留，禁止识别为可提取的标准字体，禁止以标准字体重新渲染，禁止改变文字形态。';

const LEGACY_LINES: Array<[keyof Omit<ScaleControl, 'enabled'>, string]> = [
  [
    'humanScale',
    '人体尺度参照：商品尺寸以身边真实人物为基准。马克杯约等于手掌张开大小（约8cm高）；300ml饮料罐约等于人手握持直径（约6.6cm）。',
  ],
  [
    'dailyObjectScale',
    '日常物件尺度：日常生活中常见物件作为参照。500ml矿泉水瓶约28cm高；普通手机约15-16cm长；一元硬币直径约2.5cm。',
  ],
  [
    'furnitureScale',
    '家具陈设尺度：室内家具作为真实体量参照。餐椅座面距地约45cm；餐桌约75cm高；沙发靠背约70-90cm；书架层高约20-30cm。',
  ],
  [
    'doorHeightScale',
    '建筑门高尺度：室内门框作为高度标尺。标准室内门高约200cm，门宽约80cm；普通窗台距地约90cm；踢脚线约10-15cm高。',
  ],
];

/** The strictness fragment and one "scale reference: " line per known reference; empty without references. */
export function buildScaleReferencePrompt(
  keys: readonly string[] | null | undefined,
  strictness?: string,
): string {
  const wanted = (keys ?? []).filter((k) => typeof k === 'string' && k !== '');
  if (wanted.length === 0) return '';
  const level = getScaleStrictness(strictness || DEFAULT_SCALE_STRICTNESS);
  const fragments = wanted.map((k) => getScaleReference(k)?.promptFragment).filter((f): f is string => !!f);
  if (fragments.length === 0) return '';
  const lines = level ? [level.promptFragment] : [];
  for (const f of fragments) lines.push('scale reference: ' + f);
  return lines.join('\n');
}

/** The earlier form: 【真实尺度约束】 and one fixed line per flag that is on; empty when none is. */
export function buildLegacyScalePrompt(control: Partial<ScaleControl> | null | undefined): string {
  const lines = LEGACY_LINES.filter(([flag]) => control?.[flag]).map(([, line]) => line);
  return lines.length > 0 ? '【真实尺度约束】\n' + lines.join('\n') : '';
}

export function buildProductFidelityPrompt(options: ProductFidelityOptions): string {
  const parts: string[] = [];
  if (options.preserveText) parts.push(TEXT_PROTECTION_TEXT);
  if (options.scaleRefs && options.scaleRefs.length > 0) {
    const block = buildScaleReferencePrompt(options.scaleRefs, options.scaleStrictness);
    if (block) parts.push(block);
  } else if (options.scaleControl?.enabled) {
    const block = buildLegacyScalePrompt(options.scaleControl);
    if (block) parts.push(block);
  }
  return parts.join('\n\n');
}

export function buildTextFidelityRule(): string {
  return 'do NOT alter any text/characters/glyphs/logos already present on the product — they are part of the image';
}

export function buildTextFidelityNegatives(): string {
  return [
    'do not alter, translate, simplify, correct, normalize or rewrite any text, glyph, logo or brand mark already visible on the product in the reference image',
    'keep the script of all on-product text verbatim (traditional Chinese stays traditional, simplified Chinese stays simplified, English, Japanese and Korean unchanged)',
    'custom-designed glyphs, variant characters, stylized letters and "incorrect-looking" letterforms that were designed so are graphic elements and must be preserved exactly',
    'on-product text translation, character rewriting, font substitution, glyph simplification, traditional-to-simplified conversion',
  ].join(', ');
}

export function buildTextFidelityBlock(): string {
  return [
    '[PRODUCT ON-IMAGE TEXT FIDELITY - HIGHEST PRIORITY]',
    '1. Every character, glyph, brand mark, logo, slogan, certification mark, model number, batch code, decorative character, custom glyph, variant character and stylized letterform ALREADY VISIBLE on the product in the reference image is a graphic element OF the image, not new text to be generated or rewritten.',
    '2. MUST preserve verbatim: characters, script (Traditional Chinese stays Traditional, Simplified Chinese stays Simplified, English/Japanese/Korean unchanged), position, font style, colour.',
    '3. MUST NOT translate, simplify, correct, normalize, replace, "fix", re-typeset or alter any on-product character under any circumstance, even if it looks like a typo, an uncommon variant or a custom design choice; the characters are part of the product\'s visual identity and must be reproduced pixel-faithful.',
    '4. Any newly rendered text or typography is ADDITIONAL overlay content placed AROUND or BESIDE the product and must not overlap, replace or alter the characters already on the product.',
  ].join('\n');
}

/** Scale-reference keys that switch each earlier flag on. */
const FLAG_KEYS: Array<[keyof Omit<ScaleControl, 'enabled'>, string[]]> = [
  ['humanScale', ['human_body', 'human_hand']],
  ['dailyObjectScale', ['everyday_objects']],
  ['furnitureScale', ['furniture']],
  ['doorHeightScale', ['architectural']],
];

/**
 * The options after a change from the scale-reference selector: the changed member replaces the current one
 * and the earlier flags are switched on to match the list (never off).
 */
export function mergeScaleChange(
  current: ProductFidelityOptions,
  change: { scaleRefs?: string[]; scaleStrictness?: string },
): ProductFidelityOptions {
  const scaleRefs = change.scaleRefs ?? current.scaleRefs ?? [];
  const scaleStrictness = change.scaleStrictness ?? current.scaleStrictness;
  const none: ScaleControl = {
    enabled: false,
    humanScale: false,
    dailyObjectScale: false,
    furnitureScale: false,
    doorHeightScale: false,
  };
  const control: ScaleControl = { ...none, ...(current.scaleControl as Partial<ScaleControl> | undefined) };
  for (const [flag, keys] of FLAG_KEYS) if (keys.some((k) => scaleRefs.includes(k))) control[flag] = true;
  if (scaleRefs.length > 0) control.enabled = true;
  return { ...current, scaleRefs, scaleStrictness, scaleControl: control };
}
