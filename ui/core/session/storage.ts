// The web view's local and session storage behind one error rule: storage that is full, disabled or
// unavailable never throws into the interface. Reads that fail give nothing; writes answer whether they
// took, and hand the failure to the caller's `onError` when one is given.

export interface KeyValueStorage {
  /** The stored text, or null when absent or unreadable. */
  get(key: string, onError?: (error: unknown) => void): string | null;
  set(key: string, value: string, onError?: (error: unknown) => void): boolean;
  remove(key: string): void;
  /** The stored JSON value; undefined when absent, unreadable or not JSON. */
  getJson(key: string): unknown;
  setJson(key: string, value: unknown, onError?: (error: unknown) => void): boolean;
  /** Every key present now (empty when the storage cannot be read). */
  keys(): string[];
}

function guarded(area: () => Storage): KeyValueStorage {
  const get = (key: string, onError?: (error: unknown) => void): string | null => {
    try {
      return area().getItem(key);
    } catch (e) {
      onError?.(e);
      return null;
    }
  };
  const set = (key: string, value: string, onError?: (error: unknown) => void): boolean => {
    try {
      area().setItem(key, value);
      return true;
    } catch (e) {
      onError?.(e);
      return false;
    }
  };
  return {
    get,
    set,
    remove(key) {
      try {
        area().removeItem(key);
      } catch {
        // Storage unavailable: nothing to remove.
      }
    },
    getJson(key) {
      const raw = get(key);
      if (raw === null) return undefined;
      try {
        return JSON.parse(raw);
      } catch {
        return undefined;
      }
    },
    setJson(key, value, onError) {
      let text: string;
      try {
        text = JSON.stringify(value);
      } catch (e) {
        onError?.(e);
        return false;
      }
      return set(key, text, onError);
    },
    keys() {
      const out: string[] = [];
      try {
        const store = area();
        for (let i = 0; i < store.length; i++) {
          const k = store.key(i);
          if (k !== null) out.push(k);
        }
      } catch {
        // Unreadable: no keys.
      }
      return out;
    },
  };
}

/** The web view's local storage (kept across restarts). */
export const localStore: KeyValueStorage = guarded(() => globalThis.localStorage);
/** The web view's session storage (kept for this window's life). */
export const sessionStore: KeyValueStorage = guarded(() => globalThis.sessionStorage);
