// Wrappers that models put around their JSON: code fences, think blocks and the STRUCTURED_DATA marker.

const LEADING_FENCE = /^```(?:json\b)?[ \t]*/i;
const TRAILING_FENCE = /```\s*$/;
const FENCED_BLOCK = /```(?:json\b)?[ \t]*\r?\n?([\s\S]*?)```/gi;
const THINK_BLOCK = /<think>[\s\S]*?<\/think>/gi;
const MARKER = /(?:【\s*)?STRUCTURED_DATA(?:\s*】)?/i;

/** The text trimmed, without a leading fence (three backticks, optionally "json") and a trailing one. */
export function stripCodeFence(text: string): string {
  return text.trim().replace(LEADING_FENCE, '').replace(TRAILING_FENCE, '').trim();
}

/** The contents of every fenced block of the text, in order. */
export function codeFenceBlocks(text: string): string[] {
  return [...text.matchAll(FENCED_BLOCK)].map((m) => m[1]);
}

/** The text without its "<think>…</think>" blocks. */
export function stripThinkBlocks(text: string): string {
  return text.replace(THINK_BLOCK, '');
}

/**
 * The text after the first STRUCTURED_DATA marker (in any letter case, optionally as 【STRUCTURED_DATA】
 * with blanks inside the brackets), or null when there is none.
 */
export function afterStructuredMarker(text: string): string | null {
  const m = MARKER.exec(text);
  return m ? text.slice(m.index + m[0].length) : null;
}
