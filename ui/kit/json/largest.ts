// The largest readable object of a damaged answer: several repaired readings of the text are searched for
// balanced objects, and the longest object any of them yields wins.

import {
  balanceBrackets,
  closeArraysBeforeKeys,
  escapeStrayQuotes,
  removeTrailingCommas,
  repairListSlips,
  swapSingleQuotes,
} from './repairs';
import { CLOSE_BRACE, isPlainObject, OPEN_BRACE, scanBalancedObject, tryParseJson, walkJson } from './scan';

/**
 * The closing "}" of every "{" outside strings (braces only, as `scanBalancedObject` counts them), found in one
 * walk: -1 for one that never closes. A "{" inside a string is not in the map.
 */
function braceEnds(text: string): Map<number, number> {
  const ends = new Map<number, number>();
  const open: number[] = [];
  walkJson(text, 0, (c, at) => {
    if (c === OPEN_BRACE) {
      open.push(at);
      ends.set(at, -1);
    } else if (c === CLOSE_BRACE && open.length > 0) {
      ends.set(open.pop()!, at);
    }
  });
  return ends;
}

/**
 * The largest balanced object of the text that parses (the first found wins ties), tried from every "{"
 * including nested ones; a winner wrapped as {"STRUCTURED_DATA": {...}} gives its inner object.
 */
export function findLargestJsonObject(text: string): Record<string, unknown> | null {
  let best: Record<string, unknown> | null = null;
  let bestSize = 0;
  const ends = braceEnds(text);
  for (let start = text.indexOf('{'); start >= 0; start = text.indexOf('{', start + 1)) {
    // A slice can only win when it is longer than the best so far; skip the scan of shorter ones.
    if (text.length - start <= bestSize) break;
    // A "{" inside a string starts a scan of its own, which reads the text after it differently.
    const end = ends.get(start) ?? scanBalancedObject(text, start);
    if (end < 0 || end + 1 - start <= bestSize) continue;
    const value = tryParseJson(text.slice(start, end + 1));
    if (isPlainObject(value)) {
      best = value;
      bestSize = end + 1 - start;
    }
  }
  if (best && isPlainObject(best.STRUCTURED_DATA)) return best.STRUCTURED_DATA;
  return best;
}

/**
 * The readings that `parseAnalysisJson` searches, in order, for a text whose list slips are mended; a reading
 * equal to an earlier one is left out (it would find the same object), and so is the work of making it.
 */
export function analysisCandidates(repaired: string): string[] {
  const escaped = escapeStrayQuotes(repaired);
  const balanced = balanceBrackets(repaired);
  const readings = [
    repaired,
    balanced,
    closeArraysBeforeKeys(repaired),
    escaped,
    escaped === repaired ? balanced : balanceBrackets(escaped),
    swapSingleQuotes(repaired),
  ];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const reading of readings) {
    if (seen.has(reading)) continue;
    seen.add(reading);
    const candidate = removeTrailingCommas(reading);
    if (candidate === reading || !seen.has(candidate)) out.push(candidate);
    seen.add(candidate);
  }
  return out;
}

/**
 * The tolerant extractor of analysis answers: the longest object found in any repaired reading of the text,
 * as compact JSON text (callers parse it again), or null when nothing parses.
 */
export function parseAnalysisJson(text: string | null | undefined): string | null {
  if (!text || text.trim() === '') return null;
  const repaired = repairListSlips(text);
  let best: string | null = null;
  for (const candidate of analysisCandidates(repaired)) {
    if (candidate.indexOf('{') < 0) continue;
    const found = findLargestJsonObject(candidate);
    if (!found) continue;
    const json = JSON.stringify(found);
    if (best === null || json.length > best.length) best = json;
  }
  return best;
}
