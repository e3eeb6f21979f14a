// The one string-aware walk over JSON-like text that every tolerant reader of model answers shares:
// strings are skipped (a backslash inside a string skips the next character, a quote closes it), and
// only the structural characters outside strings are shown to the caller.
import { isPlainObject } from '@core/app/plainObject';

export const QUOTE = 34; // "
export const BACKSLASH = 92; // \
export const OPEN_BRACE = 123; // {
export const CLOSE_BRACE = 125; // }
export const OPEN_BRACKET = 91; // [
export const CLOSE_BRACKET = 93; // ]
export const COMMA = 44; // ,
export const COLON = 58; // :

/** What `walkJson` returns when the text ran out outside a string. */
export const WALK_END = -1;
/** What `walkJson` returns when the text ran out inside a string. */
export const WALK_IN_STRING = -2;

/** Whether the quote at `quote` is escaped: an odd run of backslashes stands right before it. */
export function isEscapedQuote(text: string, quote: number): boolean {
  let b = quote - 1;
  while (b >= 0 && text.charCodeAt(b) === BACKSLASH) b--;
  return (quote - 1 - b) % 2 === 1;
}

/**
 * Index of the quote that closes the string opened at `open`, or -1 when the text ends inside it. A backslash
 * skips the next character, so a quote closes the string when an even run of backslashes stands before it
 * (the run never reaches back past the opening quote); the quotes are found by `indexOf`, which keeps long
 * string values cheap to skip.
 */
export function stringEnd(text: string, open: number): number {
  for (let q = text.indexOf('"', open + 1); q >= 0; q = text.indexOf('"', q + 1)) {
    if (!isEscapedQuote(text, q)) return q;
  }
  return -1;
}

function isStructural(c: number): boolean {
  return (
    c === OPEN_BRACE ||
    c === CLOSE_BRACE ||
    c === OPEN_BRACKET ||
    c === CLOSE_BRACKET ||
    c === COMMA ||
    c === COLON
  );
}

/**
 * Walks `text` from `from`, skipping strings, and calls `visit` with the code and index of every brace,
 * bracket, comma and colon outside strings; a visit that returns true stops the walk at that index.
 * `escapesOutsideStrings`: a backslash outside a string also skips the next character.
 * Returns the index where the walk stopped, else `WALK_END` or `WALK_IN_STRING`.
 */
export function walkJson(
  text: string,
  from: number,
  visit: (code: number, at: number) => boolean | void,
  escapesOutsideStrings = false,
): number {
  const n = text.length;
  for (let i = from; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      const end = stringEnd(text, i);
      if (end < 0) return WALK_IN_STRING;
      i = end;
    } else if (c === BACKSLASH && escapesOutsideStrings) {
      i++;
    } else if (isStructural(c) && visit(c, i) === true) {
      return i;
    }
  }
  return WALK_END;
}

/**
 * The balanced-object scan: from the "{" at `start`, the index of the "}" that brings the brace depth back to
 * zero (square brackets are not counted), or -1 when the object never closes.
 */
export function scanBalancedObject(text: string, start: number, escapesOutsideStrings = false): number {
  let depth = 0;
  const end = walkJson(
    text,
    start,
    (c) => {
      if (c === OPEN_BRACE) depth++;
      else if (c === CLOSE_BRACE) return --depth === 0;
      return false;
    },
    escapesOutsideStrings,
  );
  return end >= 0 ? end : -1;
}

/** The first balanced object from the first "{" at or after `from`, as text, or null. */
export function findFirstJsonObject(text: string, from = 0, escapesOutsideStrings = false): string | null {
  const start = text.indexOf('{', from);
  if (start < 0) return null;
  const end = scanBalancedObject(text, start, escapesOutsideStrings);
  return end < 0 ? null : text.slice(start, end + 1);
}

/** Every "{" of the text (also nested ones and ones inside strings), left to right, with its balanced slice. */
export function* balancedObjectSlices(
  text: string,
): Generator<{ start: number; end: number; slice: string }> {
  for (let start = text.indexOf('{'); start >= 0; start = text.indexOf('{', start + 1)) {
    const end = scanBalancedObject(text, start);
    if (end >= 0) yield { start, end, slice: text.slice(start, end + 1) };
  }
}

function closerOf(opener: number): string {
  return opener === OPEN_BRACE ? '}' : ']';
}

/** The closers of the openers on `stack` (bottom first), innermost first. */
export function closersOf(stack: number[]): string {
  let out = '';
  for (let i = stack.length - 1; i >= 0; i--) out += closerOf(stack[i]);
  return out;
}

/**
 * The closing brackets that the unclosed openings of `text` need, innermost first. A closer pops its opener
 * only when it matches; a text that ends inside a string is not closed (its string stays open).
 */
export function closeOpenBrackets(text: string): string {
  const stack: number[] = [];
  walkJson(text, 0, (c) => {
    if (c === OPEN_BRACE || c === OPEN_BRACKET) stack.push(c);
    else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
      const top = stack[stack.length - 1];
      if ((c === CLOSE_BRACE && top === OPEN_BRACE) || (c === CLOSE_BRACKET && top === OPEN_BRACKET))
        stack.pop();
    }
  });
  return closersOf(stack);
}

/** Parses a text as JSON, or gives undefined. */
export function tryParseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export { isPlainObject };
