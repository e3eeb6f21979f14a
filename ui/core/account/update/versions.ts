// Dotted version numbers ("1.2.10", "v0.2") compared part by part as numbers.

/** The numeric parts of a version, or null when it is not a dotted number. */
export function versionParts(version: string): number[] | null {
  const text = version.trim().replace(/^v/i, '');
  if (!/^\d+(\.\d+)*$/.test(text)) return null;
  return text.split('.').map(Number);
}

/** Negative, zero or positive as `a` is lower, equal or higher than `b`; missing parts count as 0. */
export function compareVersions(a: number[], b: number[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const d = (a[i] ?? 0) - (b[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

/** Whether an offered version is a higher release than the client's own. */
export function isNewerVersion(offered: unknown, own: string): boolean {
  if (typeof offered !== 'string') return false;
  const a = versionParts(offered);
  const b = versionParts(own);
  return a !== null && b !== null && compareVersions(a, b) > 0;
}
