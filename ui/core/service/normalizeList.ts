// Turns a keyword field that may arrive as a list or as one typed text into a clean list of texts.

const SEPARATORS = /[,，、;；\r\n]+/;

export function normalizeList(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value.map((v) => (v === null || v === undefined ? '' : String(v))).filter((v) => v.trim() !== '');
  }
  if (typeof value === 'string') {
    return value
      .split(SEPARATORS)
      .map((p) => p.trim())
      .filter((p) => p !== '');
  }
  return [];
}
