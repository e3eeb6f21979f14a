// Until the app's slots arrive: the same shape (a named value a higher room fills).
export interface Slot<T> {
  readonly name: string;
  get(): T | undefined;
  fill(value: T): void;
}
export function defineSlot<T>(name: string): Slot<T> {
  let value: T | undefined;
  return { name, get: () => value, fill: (next) => void (value = next) };
}
