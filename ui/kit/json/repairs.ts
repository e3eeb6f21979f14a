// Textual repairs of damaged JSON in model answers. Each takes a text and returns the repaired text; none of
// them fails. All but the two list slips respect strings, so braces, quotes and commas inside values stay.

import {
  BACKSLASH,
  CLOSE_BRACE,
  CLOSE_BRACKET,
  closersOf,
  COLON,
  COMMA,
  isEscapedQuote,
  OPEN_BRACE,
  OPEN_BRACKET,
  QUOTE,
  stringEnd,
  walkJson,
} from './scan';

const SINGLE_QUOTE = 39; // '

function isBlank(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13;
}

/** Index of the first character at or after `i` that is not white space (the text's length when none). */
function skipBlanks(text: string, i: number): number {
  while (i < text.length && isBlank(text.charCodeAt(i))) i++;
  return i;
}

/**
 * Two slips of objects in lists: a "}" followed by "," and `name":` gets back the "{" and the quote that the
 * next object lost before its first key; a `","` before "}" loses the comma and the dangling quote.
 */
export function repairListSlips(text: string): string {
  return text.replace(/\}(\s*),(\s*)name"(\s*):/g, '}$1,$2{"name"$3:').replace(/","(\s*)\}/g, '"$1}');
}

/** An edit at a closing bracket: the text up to `cut` is copied, `insert` follows, copying goes on at `resume`. */
type CloserEdit = { cut: number; insert: string; resume: number };

/**
 * Copies the text with edits at its closing brackets outside strings: each opening bracket goes on the
 * stack; at each closing one `onClose` sees the stack (and keeps it: it pops what closes) and may answer an
 * edit. Every bracket still open at the end is closed, innermost first.
 */
function editAtClosers(
  text: string,
  onClose: (c: number, at: number, stack: number[]) => CloserEdit | void,
): string {
  const stack: number[] = [];
  let out = '';
  let copied = 0;
  walkJson(text, 0, (c, at) => {
    if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      stack.push(c);
      return;
    }
    if (c !== CLOSE_BRACE && c !== CLOSE_BRACKET) return;
    const edit = onClose(c, at, stack);
    if (!edit) return;
    out += text.slice(copied, edit.cut) + edit.insert;
    copied = edit.resume;
  });
  return out + text.slice(copied) + closersOf(stack);
}

/**
 * Copies the text and mends crossed brackets outside strings: a "}" while "[" is open becomes "]}", a "]"
 * while "{" is open becomes "}]"; every bracket still open at the end is closed, innermost first.
 */
export function balanceBrackets(text: string): string {
  return editAtClosers(text, (c, at, stack) => {
    const top = stack[stack.length - 1];
    if (top === undefined || (c === CLOSE_BRACE ? top === OPEN_BRACE : top === OPEN_BRACKET)) {
      stack.pop();
      return;
    }
    stack.pop();
    stack.pop();
    return { cut: at, insert: c === CLOSE_BRACE ? ']}' : '}]', resume: at + 1 };
  });
}

/**
 * Closes a list that a model left open before the next key of the enclosing object: after a "}" that leaves
 * "[" open, a following `, "key":` gets a "]" in front of it. Every bracket still open at the end is closed.
 */
export function closeArraysBeforeKeys(text: string): string {
  return editAtClosers(text, (c, at, stack) => {
    stack.pop();
    if (c !== CLOSE_BRACE || stack[stack.length - 1] !== OPEN_BRACKET) return;
    const comma = skipBlanks(text, at + 1);
    if (text.charCodeAt(comma) !== COMMA) return;
    const open = skipBlanks(text, comma + 1);
    if (text.charCodeAt(open) !== QUOTE) return;
    const close = text.indexOf('"', open + 1);
    if (close < 0 || text.charCodeAt(skipBlanks(text, close + 1)) !== COLON) return;
    stack.pop();
    return { cut: at + 1, insert: ']', resume: at + 1 };
  });
}

/**
 * Escapes quotes that a model wrote inside a string value (标题"新品"上市): inside a string, a quote ends it
 * only when the text ends or ",", "}", "]" or ":" follows after white space; any other quote is escaped.
 */
export function escapeStrayQuotes(text: string): string {
  const n = text.length;
  let out = '';
  let copied = 0;
  let inString = false;
  // Only quotes change the state; the text between them is skipped by `indexOf`.
  for (let i = text.indexOf('"'); i >= 0; i = text.indexOf('"', i + 1)) {
    if (!inString) {
      inString = true;
      continue;
    }
    if (isEscapedQuote(text, i)) continue;
    const next = skipBlanks(text, i + 1);
    const d = text.charCodeAt(next);
    if (next >= n || d === COMMA || d === CLOSE_BRACE || d === CLOSE_BRACKET || d === COLON) {
      inString = false;
    } else {
      out += text.slice(copied, i) + '\\"';
      copied = i + 1;
    }
  }
  return out + text.slice(copied);
}

/** Drops every comma outside strings that only white space separates from a "}" or "]". */
export function removeTrailingCommas(text: string): string {
  let out = '';
  let copied = 0;
  walkJson(text, 0, (c, at) => {
    if (c !== COMMA) return;
    const d = text.charCodeAt(skipBlanks(text, at + 1));
    if (d !== CLOSE_BRACE && d !== CLOSE_BRACKET) return;
    out += text.slice(copied, at);
    copied = at + 1;
  });
  return out + text.slice(copied);
}

/**
 * Turns single-quoted keys and values into double-quoted ones ({'name': 'x'}). A single quote opens a string
 * only where a key or value starts (after "{", "[", "," or ":"), and closes it only before ",", "}", "]", ":"
 * or the end; any other one is an apostrophe and stays. Double quotes inside such a string are escaped, and
 * double-quoted strings are copied as they are.
 */
export function swapSingleQuotes(text: string): string {
  const n = text.length;
  let out = '';
  let copied = 0;
  let last = -1; // last character outside strings that is not white space
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      const end = stringEnd(text, i);
      i = end < 0 ? n : end;
      last = QUOTE;
      continue;
    }
    if (c !== SINGLE_QUOTE) {
      if (!isBlank(c)) last = c;
      continue;
    }
    if (last !== -1 && last !== OPEN_BRACE && last !== OPEN_BRACKET && last !== COMMA && last !== COLON) {
      last = c;
      continue;
    }
    // A single-quoted string from i: find its closing quote by the same rule as stray double quotes.
    let body = '';
    let from = i + 1;
    let j = i + 1;
    let closed = -1;
    for (; j < n; j++) {
      const d = text.charCodeAt(j);
      if (d === BACKSLASH && text.charCodeAt(j + 1) === SINGLE_QUOTE) {
        body += text.slice(from, j) + "'";
        from = j + 2;
        j++;
      } else if (d === BACKSLASH) {
        j++;
      } else if (d === QUOTE) {
        body += text.slice(from, j) + '\\"';
        from = j + 1;
      } else if (d === SINGLE_QUOTE) {
        const next = skipBlanks(text, j + 1);
        const e = text.charCodeAt(next);
        if (next >= n || e === COMMA || e === CLOSE_BRACE || e === CLOSE_BRACKET || e === COLON) {
          closed = j;
          break;
        }
      }
    }
    body += text.slice(from, Math.min(j, n));
    out += text.slice(copied, i) + '"' + body + (closed >= 0 ? '"' : '');
    copied = closed >= 0 ? closed + 1 : n;
    i = closed >= 0 ? closed : n;
    last = QUOTE;
  }
  return out + text.slice(copied);
}
