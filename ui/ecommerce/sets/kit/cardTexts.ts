// What a set page's result cards and cost label show: the cards' aspect ratio and the cost text.

/** The aspect ratio of result cards: "w / h" for a ratio with exactly one colon, else "1 / 1". */
export function cardAspect(ratio: string): string {
  const parts = String(ratio ?? '').split(':');
  if (parts.length !== 2) return '1 / 1';
  const [w, h] = parts.map((p) => Number(p));
  return w > 0 && h > 0 ? `${w} / ${h}` : '1 / 1';
}

export const costText = (total: number) => (total > 0 ? `${total} 翎币` : '? 翎币');
