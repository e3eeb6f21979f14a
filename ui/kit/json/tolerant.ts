// The merging reader of long storyboard answers: every readable fragment of a damaged answer is kept and
// their keys merged, so that whole shots survive an answer that was cut off or has stray brackets.

import {
  CLOSE_BRACE,
  CLOSE_BRACKET,
  closeOpenBrackets,
  isPlainObject,
  OPEN_BRACE,
  OPEN_BRACKET,
  tryParseJson,
  walkJson,
} from './scan';
import { stripCodeFence } from './strip';

export const TOLERANT_JSON_ERROR = '分析结果不是有效 JSON';

function withoutIndices(text: string, from: number, to: number, skip: number[]): string {
  let out = '';
  let copied = from;
  for (const i of skip) {
    if (i >= to) break;
    out += text.slice(copied, i);
    copied = i + 1;
  }
  return out + text.slice(copied, to);
}

function closed(text: string): string {
  return text + closeOpenBrackets(text);
}

/**
 * The readable objects that start at the "{" at `start`: the first balanced object there that parses, else
 * the repaired tails (stray closers removed, cut at the first stray, the whole tail, the tail cut back to its
 * last complete value), each closed by its open brackets. `covered` is the last index of the text that the
 * objects read (-1 when none was read).
 */
function objectsFrom(text: string, start: number): { values: Record<string, unknown>[]; covered: number } {
  const stack: number[] = [];
  const strays: number[] = [];
  let lastComplete = -1;
  const found: { value?: Record<string, unknown>; end: number } = { end: -1 };
  walkJson(text, start, (c, at) => {
    if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      stack.push(c === OPEN_BRACE ? CLOSE_BRACE : CLOSE_BRACKET);
      return false;
    }
    if (c !== CLOSE_BRACE && c !== CLOSE_BRACKET) return false;
    if (stack[stack.length - 1] !== c) {
      strays.push(at);
      return false;
    }
    stack.pop();
    if (stack.length > 0) {
      lastComplete = at;
      return false;
    }
    const value = tryParseJson(text.slice(start, at + 1));
    if (isPlainObject(value)) {
      found.value = value;
      found.end = at;
      return true;
    }
    stack.push(CLOSE_BRACE);
    return false;
  });
  if (found.value) return { values: [found.value], covered: found.end };

  const candidates: [text: string, covered: number][] = [];
  if (strays.length > 0) {
    candidates.push([closed(withoutIndices(text, start, text.length, strays)), text.length - 1]);
    candidates.push([closed(text.slice(start, strays[0])), strays[0] - 1]);
  }
  candidates.push([closed(text.slice(start)), text.length - 1]);
  const values: Record<string, unknown>[] = [];
  let covered = -1;
  for (const [candidate, end] of candidates) {
    const value = tryParseJson(candidate);
    if (!isPlainObject(value)) continue;
    values.push(value);
    covered = Math.max(covered, end);
  }
  // An answer that ran out inside a string or after a comma: cut back to the last complete value.
  if (values.length === 0 && lastComplete >= 0) {
    const value = tryParseJson(closed(withoutIndices(text, start, lastComplete + 1, strays)));
    if (isPlainObject(value)) {
      values.push(value);
      covered = lastComplete;
    }
  }
  return { values, covered };
}

/**
 * Reads a model's answer as one JSON object: the whole text without its code fence when it parses, else
 * the merge of every fragment that can be read from a "{" (the first occurrence of a key wins, so inner
 * objects only fill in what outer ones lack). A "{" inside a fragment already read is not read again: its
 * keys are in that fragment already. Fails with "分析结果不是有效 JSON" when nothing is read.
 */
export function parseTolerantJson(text: string): Record<string, unknown> {
  const body = stripCodeFence(text ?? '');
  const whole = tryParseJson(body);
  if (isPlainObject(whole)) return whole;
  const merged: Record<string, unknown> = {};
  let covered = -1;
  for (let start = body.indexOf('{'); start >= 0; start = body.indexOf('{', start + 1)) {
    if (start <= covered) continue;
    const read = objectsFrom(body, start);
    covered = Math.max(covered, read.covered);
    for (const value of read.values) {
      for (const [key, v] of Object.entries(value)) {
        if (!Object.hasOwn(merged, key)) {
          Object.defineProperty(merged, key, {
            value: v,
            enumerable: true,
            writable: true,
            configurable: true,
          });
        }
      }
    }
  }
  if (Object.keys(merged).length === 0) throw new Error(TOLERANT_JSON_ERROR);
  return merged;
}
