// The product picture slots of the super detail page (at most six filled, then one empty slot while fewer
// are filled), the drop placement of several pictures, and which dropped text lines may be fetched.

export const MAX_PRODUCT_IMAGES = 6;

const filledOf = (list: readonly string[]) => list.filter((u) => typeof u === 'string' && u !== '');

/** The filled slots in order, cut to six, with one empty slot after them while fewer than six are filled. */
export function normalizeSlots(list: readonly string[]): string[] {
  const filled = filledOf(list).slice(0, MAX_PRODUCT_IMAGES);
  return filled.length < MAX_PRODUCT_IMAGES ? [...filled, ''] : filled;
}

/** Places a picture at slot i (gaps filled with empty slots), then normalises. */
export function setSlot(list: readonly string[], i: number, url: string): string[] {
  const next = [...list];
  while (next.length <= i) next.push('');
  next[i] = url;
  return normalizeSlots(next);
}

/** Moves the dragged picture to the place of the filled picture it is dropped on; pads to six slots. */
export function reorderSlots(list: readonly string[], from: number, to: number): string[] {
  const next = [...list];
  if (!next[from] || !next[to] || from === to) return padSlots(next);
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return padSlots(next);
}

const padSlots = (list: string[]) => {
  const out = list.slice(0, MAX_PRODUCT_IMAGES);
  while (out.length < MAX_PRODUCT_IMAGES) out.push('');
  return out;
};

/** A picture sent from the gallery: appended, or replacing the last one when six are filled. */
export function appendSlot(list: readonly string[], url: string): string[] {
  const filled = filledOf(list);
  if (filled.length >= MAX_PRODUCT_IMAGES) filled[MAX_PRODUCT_IMAGES - 1] = url;
  else filled.push(url);
  return normalizeSlots(filled);
}

/**
 * Where dropped pictures go: each into the next empty product slot up to six, then one into the brand slot
 * when it is empty; the rest are ignored.
 */
export function placeDropped(
  slots: readonly string[],
  brand: string,
  urls: readonly string[],
): { slots: string[]; brand: string } {
  const filled = filledOf(slots);
  let b = brand;
  for (const u of urls) {
    if (filled.length < MAX_PRODUCT_IMAGES) filled.push(u);
    else if (!b) b = u;
  }
  return { slots: normalizeSlots(filled), brand: b };
}

/** The lines of dropped text that are fetched: no comments, only http(s), data and blob addresses. */
export function droppedLinks(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '' && !l.startsWith('#'))
    .filter((l) => /^(https?:\/\/|data:|blob:)/i.test(l));
}
