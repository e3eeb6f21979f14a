// The one test for a plain JSON object: stored state, service replies and model answers are read through it.

/** Whether a value is an object that is not an array (or null): what JSON calls an object. */
export function isPlainObject<T extends object = Record<string, unknown>>(value: unknown): value is T {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
