// Reading the super detail analysis answer: the product facts, the brand DNA and one brief per direction,
// out of a strict or a damaged JSON object.
import { parseAnalysisJson } from '@kit/json/largest';
import type { BrandDna, DetailProductFacts, DirectionBrief, SuperDetailAnalysis } from './analysis';
import { SUPER_DIRECTIONS, directionOf } from './params';
import { PROFILE_LIST_FIELDS } from '../sets/analysisSummary';

const MARKER = '【STRUCTURED_DATA】';

export const text = (v: unknown): string =>
  typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';
const obj = (v: unknown): Record<string, unknown> =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};

/** A list as trimmed texts; a text split at "；", ";", "、" and line breaks, each piece without its number. */
export function splitFactList(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(text).filter((s) => s !== '');
  if (typeof value !== 'string') return [];
  return splitNumbered(value, /[；;、\r\n]+/, /[；;\r\n]/);
}

/**
 * A text split into pieces without their leading numbers ("1." or "2、"); numbers are removed first, at the
 * start and after the separators that are not "、" themselves, so "2、" never splits a piece off.
 */
export function splitNumbered(value: string, separators: RegExp, before: RegExp): string[] {
  const numbered = new RegExp(`(^|${before.source})\\s*\\d+\\s*[.、]\\s*`, 'g');
  return value
    .replace(numbered, '$1')
    .split(separators)
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

const PRODUCT_TEXTS = [
  'productName',
  'category',
  'targetAudience',
  'designStyle',
  'specs',
  'brandStory',
  'packaging',
  'afterSalePolicy',
  'colorScheme',
] as const;
const DNA_TEXTS = [
  'lighting',
  'color',
  'typography',
  'composition',
  'premiumCues',
  'layoutMotifs',
  'emotion',
] as const;

function readProduct(v: Record<string, unknown>): DetailProductFacts {
  const out = {} as Record<string, unknown>;
  for (const k of PRODUCT_TEXTS) out[k] = text(v[k]);
  for (const k of PROFILE_LIST_FIELDS) out[k] = splitFactList(v[k]);
  return out as unknown as DetailProductFacts;
}

function readDna(v: Record<string, unknown>): BrandDna {
  const out = {} as Record<string, unknown>;
  for (const k of DNA_TEXTS) out[k] = text(v[k]);
  out.avoid = splitFactList(v.avoid);
  return out as unknown as BrandDna;
}

export function emptyBrief(key: string): DirectionBrief {
  return {
    goal: directionOf(key)?.analysisKey ?? key,
    consumerIntent: '',
    productFactsToUse: [],
    visualFocus: '',
    brandApplication: '',
    compositionSuggestion: '',
    textStrategy: '',
    avoid: [],
  };
}

function readBrief(key: string, v: Record<string, unknown>): DirectionBrief {
  return {
    goal: text(v.goal) || (directionOf(key)?.analysisKey ?? key),
    consumerIntent: text(v.consumerIntent),
    productFactsToUse: splitFactList(v.productFactsToUse),
    visualFocus: text(v.visualFocus),
    brandApplication: text(v.brandApplication) || text(v.styleApplication),
    compositionSuggestion: text(v.compositionSuggestion),
    textStrategy: text(v.textStrategy),
    avoid: splitFactList(v.avoid),
  };
}

function parseObject(body: string): Record<string, unknown> | null {
  const first = body.indexOf('{');
  const last = body.lastIndexOf('}');
  if (first >= 0 && last > first) {
    try {
      const v = JSON.parse(body.slice(first, last + 1));
      if (v && typeof v === 'object' && !Array.isArray(v)) return v as Record<string, unknown>;
    } catch {
      // the tolerant extractor below
    }
  }
  const repaired = parseAnalysisJson(body);
  if (!repaired) return null;
  try {
    const v = JSON.parse(repaired);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The structured analysis of an answer: every one of the twenty directions present; nothing when no object parses. */
export function parseSuperAnalysis(answer: string | null | undefined): SuperDetailAnalysis | null {
  if (!answer || !answer.trim()) return null;
  const at = answer.indexOf(MARKER);
  const body = at >= 0 ? answer.slice(at + MARKER.length) : answer;
  const o = parseObject(body);
  if (!o) return null;
  const product = o.product !== undefined ? obj(o.product) : o;
  const dna = obj(o.brandDNA ?? o.styleDNA);
  const given = obj(o.directions);
  const directions: Record<string, DirectionBrief> = {};
  for (const d of SUPER_DIRECTIONS) directions[d.key] = readBrief(d.key, obj(given[d.key]));
  return {
    product: readProduct(product),
    brandDNA: readDna(dna),
    directions,
    selectedParams: obj(o.selectedParams),
  };
}
