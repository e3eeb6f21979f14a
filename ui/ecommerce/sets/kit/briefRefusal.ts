// Whether a set page refuses an edited brief: one that would lose most of its fields, or a field that is
// only a label.

export type BriefRefusalRule = 'half-of-well-filled' | 'no-fewer';
export type BriefRefusal = 'missing' | 'label' | null;

/**
 * Whether an edited brief is refused: it loses fields (main poster: an old brief of at least 3 filled
 * fields keeping fewer than half of them, rounded up; detail sets: any fewer), or a field is only a label.
 */
export function briefEditRefusal(
  oldCount: number,
  newCount: number,
  labelOnly: boolean,
  rule: BriefRefusalRule,
): BriefRefusal {
  const missing =
    rule === 'no-fewer' ? newCount < oldCount : oldCount >= 3 && newCount < Math.ceil(oldCount / 2);
  if (missing) return 'missing';
  if (labelOnly) return 'label';
  return null;
}
