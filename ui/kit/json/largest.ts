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
import { isPlainObject, scanBalancedObject, tryParseJson } from './scan';

/**
 * The largest balanced object of the text that parses (the first found wins ties), tried from every "{"
 * including nested ones; a winner wrapped as {"STRUCTURED_DATA": {...}} gives its inner object.
 */
export function findLargestJsonObject(text: string): Record<string, unknown> | null {
  let best: Record<string, unknown> | null = null;
  let bestSize = 0;
  for (let start = text.indexOf('{'); start >= 0; start = text.indexOf('{', start + 1)) {
    // A slice can only win when it is longer than the best so far; skip the scan of shorter ones.
    if (text.length - start <= bestSize) break;
    const end = scanBalancedObject(text, start);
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

/** The readings that `parseAnalysisJson` searches, in order, for a text whose list slips are mended. */
export function analysisCandidates(repaired: string): string[] {
  const escaped = escapeStrayQuotes(repaired);
  return [
    repaired,
    balanceBrackets(repaired),
    closeArraysBeforeKeys(repaired),
    escaped,
    balanceBrackets(escaped),
    swapSingleQuotes(repaired),
  ].map(removeTrailingCommas);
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
