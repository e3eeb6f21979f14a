// Reading a product-photo analysis answer into its fields: first from the JSON object after the
// STRUCTURED_DATA marker, else from labelled lines ("[品类] 保温杯", "材质：不锈钢"), else from a numbered list.

import { afterStructuredMarker, findFirstJsonObject, isPlainObject, tryParseJson } from '../json';

export interface ImageAnalysisResult {
  category: string;
  material: string;
  surfaceTechnique: string;
  shapeLanguage: string;
  colors: string[];
  targetAudience: string;
  priceRange: string;
  sellingPoints: string[];
  visualKeywords: string[];
  suitableStyles: string[];
  suitableScenes: string[];
  ecommerceClickElements: string[];
  platformSuggestions: string[];
  riskElements: string[];
  raw: string;
}

/**
 * The labelled lines an instruction asks the answer to be written in (the labels this parser reads first);
 * `sellingPoints` is the example after "[卖点]".
 */
export const analysisFieldLines = (sellingPoints: string) => [
  '[品类] xxx',
  '[材质] xxx',
  '[表面工艺] xxx',
  '[形状语言] xxx',
  '[主色] xxx, xxx',
  '[目标人群] xxx',
  '[价格区间] xxx',
  '[卖点] ' + sellingPoints,
  '[视觉联想词] 词1, 词2, 词3',
  '[适合视觉风格] 风格1, 风格2',
  '[适合场景] 场景1, 场景2',
  '[电商点击元素] 元素1, 元素2',
  '[平台适配建议] 建议1; 建议2',
  '[风险元素] 元素1, 元素2',
];

export const DEFAULT_IMAGE_ANALYSIS_PROMPT = [
  '请分析这张电商商品图片，必须按以下结构化字段输出：',
  ...analysisFieldLines('点1; 点2; 点3'),
  '不要写多余解释。',
].join('\n');

type TextMember =
  'category' | 'material' | 'surfaceTechnique' | 'shapeLanguage' | 'targetAudience' | 'priceRange';
type ListMember = Exclude<keyof ImageAnalysisResult, TextMember | 'raw'>;
type Source = 'product' | 'style' | 'direction';

const TEXT_KEYS: Record<TextMember, string[]> = {
  category: ['category', 'productCategory', '品类', '商品品类'],
  material: ['material', 'materials', '材质', '材质工艺'],
  surfaceTechnique: ['surfaceTechnique', 'surface', 'craft', '表面工艺', '工艺'],
  shapeLanguage: ['shapeLanguage', 'shape', 'form', '形状语言', '造型'],
  targetAudience: ['targetAudience', 'audience', '目标人群', '受众'],
  priceRange: ['priceRange', 'price', '价格区间', '价位'],
};

// Each list member: its cap and its sources, each with its keys and its own cap.
const LIST_SOURCES: Record<ListMember, { cap: number; sources: [Source, string[], number][] }> = {
  colors: { cap: 6, sources: [['product', ['colors', 'mainColors', '主色', '主要颜色'], 6]] },
  sellingPoints: {
    cap: 8,
    sources: [['product', ['sellingPoints', 'selling_points', '卖点', '核心卖点'], 8]],
  },
  visualKeywords: {
    cap: 10,
    sources: [
      ['product', ['visualKeywords', 'keywords', '视觉联想词'], 8],
      ['style', ['keywords', 'visualKeywords', '视觉关键词'], 8],
    ],
  },
  suitableStyles: {
    cap: 10,
    sources: [
      ['product', ['suitableStyles', 'styles', '适合视觉风格'], 8],
      ['style', ['suitableStyles', 'styles', 'styleTags'], 8],
    ],
  },
  suitableScenes: {
    cap: 10,
    sources: [
      ['product', ['suitableScenes', 'scenes', '适合场景'], 8],
      ['style', ['suitableScenes', 'scenes'], 8],
      ['direction', ['scene', 'scenes', 'background'], 4],
    ],
  },
  ecommerceClickElements: {
    cap: 8,
    sources: [['product', ['ecommerceClickElements', 'clickElements', '电商点击元素'], 8]],
  },
  platformSuggestions: {
    cap: 8,
    sources: [['product', ['platformSuggestions', 'platform', '平台适配建议'], 8]],
  },
  riskElements: { cap: 8, sources: [['product', ['riskElements', 'risks', '风险元素'], 8]] },
};

const TEXT_LABELS: Record<TextMember, string[]> = {
  category: ['品类', '商品品类'],
  material: ['材质'],
  surfaceTechnique: ['表面工艺'],
  shapeLanguage: ['形状语言'],
  targetAudience: ['目标人群', '受众'],
  priceRange: ['价格区间', '价位'],
};

const LIST_LABELS: Record<ListMember, string[]> = {
  colors: ['主色', '主要颜色'],
  sellingPoints: ['卖点', '核心卖点'],
  visualKeywords: ['视觉联想词'],
  suitableStyles: ['适合视觉风格'],
  suitableScenes: ['适合场景'],
  ecommerceClickElements: ['电商点击元素'],
  platformSuggestions: ['平台适配建议'],
  riskElements: ['风险元素'],
};

const SPLIT = /[;,；、，]/;
const SPLIT_CAP = 16;
// List numbering ("1.", "2、", "3)", "4）", but not the "1." of "1.5L") and bullets at the start of an item.
const LEADING_MARKS = /^(?:[\s\-•*]+|\d+(?:\.(?!\d)|[、)）]))+/;
const NUMBERED_LINE = /^\s*(?:\d+(?:\.(?!\d)|[、)）])|[-•*])\s*(.*)$/;

/** A result with every field empty. */
export function emptyImageAnalysis(raw = ''): ImageAnalysisResult {
  return {
    category: '',
    material: '',
    surfaceTechnique: '',
    shapeLanguage: '',
    colors: [],
    targetAudience: '',
    priceRange: '',
    sellingPoints: [],
    visualKeywords: [],
    suitableStyles: [],
    suitableScenes: [],
    ecommerceClickElements: [],
    platformSuggestions: [],
    riskElements: [],
    raw,
  };
}

/**
 * Cleans list items: trimmed, leading numbering and bullets removed, empty and repeated items skipped, at
 * most `cap` kept.
 */
export function cleanList(items: unknown[], cap = 12): string[] {
  const kept: string[] = [];
  for (const item of items) {
    if (kept.length >= cap) break;
    const text = String(item ?? '')
      .trim()
      .replace(LEADING_MARKS, '')
      .trim();
    if (text !== '' && !kept.includes(text)) kept.push(text);
  }
  return kept;
}

function splitText(text: string): string[] {
  return text
    .split(SPLIT)
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .slice(0, SPLIT_CAP);
}

function listItems(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value.map((v) => (v === null || v === undefined ? '' : String(v).trim())).filter((v) => v !== '');
  }
  return typeof value === 'string' ? splitText(value) : [];
}

function firstText(obj: Record<string, unknown>, keys: string[]): string {
  for (const key of keys) {
    const v = obj[key];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
    if (Array.isArray(v)) {
      const items = listItems(v);
      if (items.length > 0) return items.join('、');
    }
  }
  return '';
}

function structuredResult(text: string, raw: string): ImageAnalysisResult | null {
  const slice = findFirstJsonObject(afterStructuredMarker(text) ?? text, 0, true);
  if (slice === null) return null;
  const doc = tryParseJson(slice);
  if (!isPlainObject(doc)) return null;
  const product = [doc.product, doc.analysis].find(isPlainObject) ?? doc;
  const style = [doc.styleDNA, doc.style].find(isPlainObject) ?? {};
  const firstDirection =
    isPlainObject(doc.directions) || Array.isArray(doc.directions)
      ? Object.values(doc.directions)[0]
      : undefined;
  const objects: Record<Source, Record<string, unknown>> = {
    product,
    style,
    direction: isPlainObject(firstDirection) ? firstDirection : {},
  };
  const result = emptyImageAnalysis(raw);
  for (const member of Object.keys(TEXT_KEYS) as TextMember[])
    result[member] = firstText(product, TEXT_KEYS[member]);
  for (const member of Object.keys(LIST_SOURCES) as ListMember[]) {
    const { cap, sources } = LIST_SOURCES[member];
    const gathered = sources.map(([source, keys, sourceCap]) =>
      cleanList(
        keys.flatMap((k) => listItems(objects[source][k])),
        sourceCap,
      ),
    );
    result[member] = gathered.length === 1 ? gathered[0] : cleanList(gathered.flat(), cap);
  }
  return result;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The rest of the line after a label in one of the four label forms, or an empty text. */
function labelledValue(text: string, label: string): string {
  const l = escapeRegExp(label);
  const patterns = [
    new RegExp(`\\[${l}\\][ \\t]*[:：]?[ \\t]*(.*)`, 'i'),
    new RegExp(`【${l}】[ \\t]*[:：]?[ \\t]*(.*)`, 'i'),
    new RegExp(`^[ \\t]*${l}[ \\t]*[:：][ \\t]*(.*)`, 'im'),
    new RegExp(`^[ \\t]*\\*\\*${l}\\*\\*[ \\t]*[:：]?[ \\t]*(.*)`, 'im'),
  ];
  for (const pattern of patterns) {
    const m = pattern.exec(text);
    if (m) return m[1].trim().replace(/[，。.]+$/, '');
  }
  return '';
}

function firstLabelled(text: string, labels: string[]): string {
  for (const label of labels) {
    const value = labelledValue(text, label);
    if (value !== '') return value;
  }
  return '';
}

function labelledResult(text: string, raw: string): ImageAnalysisResult {
  const result = emptyImageAnalysis(raw);
  for (const member of Object.keys(TEXT_LABELS) as TextMember[]) {
    result[member] = firstLabelled(text, TEXT_LABELS[member]);
  }
  for (const member of Object.keys(LIST_LABELS) as ListMember[]) {
    result[member] = cleanList(splitText(firstLabelled(text, LIST_LABELS[member])), LIST_SOURCES[member].cap);
  }
  if (result.sellingPoints.length === 0) {
    const points = text.split(/\r?\n/).flatMap((line) => {
      const m = NUMBERED_LINE.exec(line);
      return m ? [m[1]] : [];
    });
    result.sellingPoints = cleanList(points, 8);
  }
  return result;
}

/** Reads an analysis answer into an `ImageAnalysisResult`; never fails. */
export function parseImageAnalysis(answer: string): ImageAnalysisResult {
  const text = (answer ?? '').trim();
  const structured = structuredResult(text, text);
  if (structured) return structured;
  const labelled = labelledResult(text, text);
  if (labelled.sellingPoints.length > 0 || labelled.category !== '' || labelled.material !== '')
    return labelled;
  return emptyImageAnalysis(text);
}
