// Reading a set page's structured analysis answer: finding its JSON (after the "【STRUCTURED_DATA】" marker,
// the first balanced object, the fix for directions wrapped in braces of their own, the repair of a cut
// text, the kit's tolerant extraction), and normalising its lists, product parameters, style description and
// directions. The main-poster page and the detail-set pages differ in a few steps; those are options.
import { findFirstJsonObject, parseAnalysisJson, scanBalancedObject } from '@kit/json';

export const STRUCTURED_MARKERS = ['【STRUCTURED_DATA】', 'STRUCTURED_DATA'] as const;

const parse = (text: string): Record<string, unknown> | null => {
  try {
    const v: unknown = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
};

/** Index just after the first structured-data marker, or -1. */
export function markerEnd(text: string): number {
  for (const m of STRUCTURED_MARKERS) {
    const at = text.indexOf(m);
    if (at >= 0) return at + m.length;
  }
  return -1;
}

/**
 * The repair of a cut JSON text: the whole text; then every point where brace and bracket depth return to 0
 * outside a string; then the text closed (an open string, then every open bracket) as it ends, without
 * trailing separators, without an incomplete member or key, or with a trailing ":" completed as null.
 */
export function repairCutJson(text: string): Record<string, unknown> | null {
  const whole = parse(text);
  if (whole) return whole;
  const start = text.indexOf('{');
  if (start < 0) return null;
  const body = text.slice(start);
  const stack: string[] = [];
  let inString = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') inString = false;
      continue;
    }
    if (c === '"') inString = true;
    else if (c === '{' || c === '[') stack.push(c);
    else if (c === '}' || c === ']') {
      stack.pop();
      if (stack.length === 0) {
        const candidate = parse(body.slice(0, i + 1));
        if (candidate) return candidate;
      }
    }
  }
  const closers = stack
    .slice()
    .reverse()
    .map((o) => (o === '{' ? '}' : ']'))
    .join('');
  const open = inString ? body + '"' : body;
  const attempts = [
    open,
    open.replace(/[,:\s]+$/, ''),
    open.replace(/,\s*"[^"]*"\s*:\s*$/, ''),
    open.replace(/,\s*"[^"]*"\s*$/, ''),
    open.replace(/:\s*$/, ':null').replace(/,\s*$/, ''),
  ];
  for (const a of attempts) {
    const candidate = parse(a + closers);
    if (candidate) return candidate;
  }
  return null;
}

/**
 * Removes the braces that wrap each direction of a `directions` member (`{"key": {...}}, {"key2": ...}`): an
 * opening brace after a comma or another opening brace that is directly followed by a known quoted key and
 * a colon goes, together with its closing brace.
 */
export function unwrapDirections(span: string, keys: readonly string[]): string {
  if (keys.length === 0) return span;
  const known = new Set(keys);
  const drop = new Set<number>();
  const stack: Array<{ at: number; dropped: boolean }> = [];
  let lastStructural = '';
  for (let i = 0; i < span.length; i++) {
    const c = span[i];
    if (c === '"') {
      const end = stringEndAt(span, i);
      i = end;
      lastStructural = '"';
      continue;
    }
    if (/\s/.test(c)) continue;
    if (c === '{') {
      let dropped = false;
      if (lastStructural === ',' || lastStructural === '{') {
        const m = /^\s*"([^"\\]*)"\s*:/.exec(span.slice(i + 1, i + 200));
        if (m && known.has(m[1])) dropped = true;
      }
      stack.push({ at: i, dropped });
      if (dropped) drop.add(i);
    } else if (c === '}') {
      const open = stack.pop();
      if (open?.dropped) drop.add(i);
    }
    lastStructural = c;
  }
  if (drop.size === 0) return span;
  return [...span].filter((_, i) => !drop.has(i)).join('');
}

/** The index of the closing quote of the string that opens at `open` (the end of the text when none). */
function stringEndAt(text: string, open: number): number {
  for (let i = open + 1; i < text.length; i++) {
    if (text[i] === '\\') i++;
    else if (text[i] === '"') return i;
  }
  return text.length;
}

function balancedAfter(text: string, from: number): Record<string, unknown> | null {
  const start = text.indexOf('{', from);
  if (start < 0) return null;
  const end = scanBalancedObject(text, start);
  return end < 0 ? null : parse(text.slice(start, end + 1));
}

export interface FindJsonOptions {
  /** Position keys (and analysis keys) whose wrapped form is unwrapped. */
  keys: readonly string[];
  /** Without a marker: try the span from the first "{" to the last "}" as a whole first. */
  wholeSpanFirst?: boolean;
  /** With a marker: skip the bracket-closing repair. */
  skipRepair?: boolean;
}

/** The analysis object of an answer, or null. */
export function findStructuredJson(text: string, options: FindJsonOptions): Record<string, unknown> | null {
  const tolerant = () => {
    const found = parseAnalysisJson(text);
    return found ? parse(found) : null;
  };
  const after = markerEnd(text);
  if (after < 0) {
    if (options.wholeSpanFirst) {
      const first = text.indexOf('{');
      const last = text.lastIndexOf('}');
      if (first >= 0 && last > first) {
        const span = parse(text.slice(first, last + 1));
        if (span) return span;
      }
      return tolerant();
    }
    const first = text.indexOf('{');
    if (first >= 0) {
      const balanced = findFirstJsonObject(text, first);
      const parsed = balanced ? parse(balanced) : null;
      if (parsed) return parsed;
      const repaired = repairCutJson(text.slice(first));
      if (repaired) return repaired;
    }
    return tolerant();
  }
  const balanced = balancedAfter(text, after);
  if (balanced) return balanced;
  const brace = text.indexOf('{', after);
  if (brace < 0) return null;
  const last = text.lastIndexOf('}');
  if (last > brace) {
    const unwrapped = parse(unwrapDirections(text.slice(brace, last + 1), options.keys));
    if (unwrapped) return unwrapped;
  }
  if (!options.skipRepair) {
    const repaired = repairCutJson(text.slice(brace));
    if (repaired) return repaired;
  }
  return tolerant();
}

// Normalisation.
const NUMBERING = /^\s*(?:\d+\s*[.、．)]|[-•·])\s*/;

/** A list from an array (entries trimmed, empty ones dropped) or a text split at "；", ";", "、" or lines. */
export function toList(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value
      .map((v) =>
        (typeof v === 'string'
          ? v
          : v === null || v === undefined
            ? ''
            : typeof v === 'object'
              ? JSON.stringify(v)
              : String(v)
        ).trim(),
      )
      .filter(Boolean);
  }
  if (typeof value !== 'string') return [];
  return value
    .split(/[；;、\n]/)
    .map((s) => s.replace(NUMBERING, '').trim())
    .filter(Boolean);
}

export const toText = (value: unknown): string =>
  typeof value === 'string'
    ? value.trim()
    : typeof value === 'number'
      ? String(value)
      : Array.isArray(value)
        ? toList(value).join('；')
        : '';

/** One product attribute (规格) the analysis lists: 容量 = 500 ml. */
export interface Spec {
  name: string;
  value: string;
  unit: string;
}

function specOfLine(line: string): Spec | null {
  const clean = line.replace(NUMBERING, '').trim();
  if (!clean) return null;
  const m = /^(.+?)\s*(?:[=:：]|\s)\s*(.+)$/.exec(clean);
  if (!m) return { name: clean, value: '', unit: '' };
  const rest = m[2].trim();
  const unit = /^(.*\S)\s+(\S+)$/.exec(rest);
  return unit
    ? { name: m[1].trim(), value: unit[1], unit: unit[2] }
    : { name: m[1].trim(), value: rest, unit: '' };
}

/** Specifications from an array of texts or objects, or from a text of lines or semicolon parts. */
export function toSpecs(value: unknown): Spec[] {
  if (Array.isArray(value)) {
    return value.flatMap((v): Spec[] => {
      if (typeof v === 'string') return v.trim() ? [{ name: v.trim(), value: '', unit: '' }] : [];
      if (v && typeof v === 'object') {
        const o = v as Record<string, unknown>;
        const name = toText(o.name);
        return name ? [{ name, value: toText(o.value), unit: toText(o.unit) }] : [];
      }
      return [];
    });
  }
  if (typeof value !== 'string') return [];
  return value
    .split(/[\n;；]/)
    .map(specOfLine)
    .filter((s): s is Spec => s !== null);
}

/** A product attribute (规格) as text: name, " = " and value when there is one, a blank and the unit when there is one. */
export const specText = (s: Spec) => s.name + (s.value ? ' = ' + s.value : '') + (s.unit ? ' ' + s.unit : '');

/** A member under its camelCase or snake_case name. */
export function member(o: Record<string, unknown>, name: string): unknown {
  if (name in o) return o[name];
  const snake = name.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());
  return o[snake];
}

/**
 * The entry of each position in a `directions` member: an object keyed by position key or analysis key, or
 * an array whose entries carry `direction_id`, `key` or `id`.
 */
export function directionEntries(
  raw: unknown,
  positions: ReadonlyArray<{ key: string; analysisKey: string }>,
): Map<string, Record<string, unknown>> {
  const out = new Map<string, Record<string, unknown>>();
  let byKey: Record<string, unknown> = {};
  if (Array.isArray(raw)) {
    for (const e of raw) {
      if (!e || typeof e !== 'object') continue;
      const o = e as Record<string, unknown>;
      const id = toText(o.direction_id ?? o.directionId ?? o.key ?? o.id);
      if (id) byKey[id] = o;
    }
  } else if (raw && typeof raw === 'object') {
    byKey = raw as Record<string, unknown>;
  }
  for (const p of positions) {
    const entry = byKey[p.key] ?? byKey[p.analysisKey];
    if (entry && typeof entry === 'object' && !Array.isArray(entry))
      out.set(p.key, entry as Record<string, unknown>);
  }
  return out;
}
