// Slots: how a lower room uses what a higher room builds without importing it. The lower room defines the
// slot (its type and name) and reads it when it needs it; the higher room's manifest fills it, and the app
// fills every slot once from the manifests before the first render.

export interface Slot<T> {
  readonly name: string;
  /** The filling, or undefined while no manifest has filled the slot. */
  get(): T | undefined;
  fill(value: T): void;
}

export function defineSlot<T>(name: string): Slot<T> {
  let value: T | undefined;
  return {
    name,
    get: () => value,
    fill: (next) => {
      value = next;
    },
  };
}

/** A manifest's filling of one slot. */
export interface SlotFilling {
  slot: Slot<any>;
  value: unknown;
}

export function fillSlot<T>(slot: Slot<T>, value: T): SlotFilling {
  return { slot, value };
}
