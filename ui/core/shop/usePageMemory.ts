// Page memory: a production page's fields kept in session storage ("pm_" + page key) so the page looks as it
// was left when the seller comes back; and the page reset, which forgets such state.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { isPlainObject } from '@core/app/plainObject';
import { localStore, sessionStore } from '@core/session/storage';

export type PageMemoryFields = Record<string, [unknown, (value: any) => void]>;

/**
 * Page-memory fields for members of one state object: each stored name (the member's own name, or the
 * name given in a table of stored name to member) reads the member and writes it back into the object.
 */
export function objectFields<T extends object>(
  value: T,
  setValue: (update: (old: T) => T) => void,
  members: ReadonlyArray<keyof T & string> | Readonly<Record<string, keyof T & string>>,
): PageMemoryFields {
  const pairs: Array<[string, keyof T & string]> = Array.isArray(members)
    ? members.map((m: keyof T & string) => [m, m])
    : Object.entries(members as Record<string, keyof T & string>);
  const fields: PageMemoryFields = {};
  for (const [name, member] of pairs)
    fields[name] = [value[member], (v: unknown) => setValue((old) => ({ ...old, [member]: v }))];
  return fields;
}

export interface PageMemoryOptions {
  /** "all", or the fields that are never restored. */
  clearOnReset?: 'all' | string[];
  clearOnReload?: 'all' | string[];
  /** Values the fields take when the page mounts right after a reset. */
  resetToInitial?: Record<string, unknown>;
  /** Rewrites the stored object before the fields are restored from it. */
  beforeRestore?: (stored: Record<string, unknown>) => Record<string, unknown>;
  /** false: no write when the page unmounts. */
  persistOnUnmount?: boolean;
}

export interface PageResetOptions {
  /** Include every page's state (the lists below). Defaults to true only when the call names no scope. */
  global?: boolean;
  pageKeys?: string[];
  sessionPrefixes?: string[];
  sessionKeys?: string[];
  localKeys?: string[];
}

export const RELOAD_FLAG_KEY = '__nav_reload_flag__';

export const PAGE_SESSION_PREFIXES: readonly string[] = [
  'detailPage:',
  'detail_page_',
  'mainImage:',
  'main_image_',
  'allpower:',
  'poster:',
  'mainPoster:',
  'modelTryon:',
  'buyerShow:',
  'imageToVideo:',
  'changebg:',
  'inpaint:',
  'inspiration:',
  'detailReplica:',
  'detailReplace:',
  'productFusion:',
  'pm_',
];

export const PAGE_LOCAL_KEYS: readonly string[] = [
  'amq_main_image_state',
  'amq_tryon_page_state',
  'amq_model_system_state',
  'amq_product_fusion_tasks',
  'amq_buyer_show_tasks',
  'amq_white_bg_tasks',
  'amq_analysis_cost',
  'amq_reference_images',
  'amq_running_tasks',
];

/**
 * The page-state keys as the reload reset found them. The stores of the page states read their state before
 * the reset (the global store does so at document start); a page whose store is made later, when its code
 * first loads, takes its state from here once, so a reload keeps its tasks in memory as the others do. Pages
 * whose state outlives a reload (their features name the session keys, `keptOnReload`) take it from here too.
 */
const reloadSnapshot = new Map<string, string>();

/** Session keys whose values a reload hands to their page once (registered by the features). */
const keptOnReload = new Set<string>();

export function registerKeptOnReload(sessionKeys: readonly string[]): void {
  for (const k of sessionKeys) keptOnReload.add(k);
}

/**
 * Keeps the values of the given local keys, and of the session keys that pages keep across a reload, before
 * a reload reset removes them.
 */
export function keepReloadSnapshot(
  keys: readonly string[] = PAGE_LOCAL_KEYS,
  sessionKeys: Iterable<string> = keptOnReload,
): void {
  for (const k of keys) {
    const value = localStore.get(k);
    if (value !== null && value !== undefined) reloadSnapshot.set(k, value);
  }
  for (const k of sessionKeys) {
    const value = sessionStore.get(k);
    if (value !== null && value !== undefined) reloadSnapshot.set(k, value);
  }
}

/** A key's value as the reload reset found it, handed out once (null when there is none). */
export function takeReloadSnapshot(key: string): string | null {
  const value = reloadSnapshot.get(key);
  reloadSnapshot.delete(key);
  return value ?? null;
}

/**
 * Local keys that no reset removes although the register above names them: the persisted running-task list.
 * A page that resets and then reloads the window would otherwise lose every page's tasks in flight (paid
 * work whose results would never be saved), since the new document's store reads its tasks from this key.
 */
export const KEPT_LOCAL_KEYS: readonly string[] = ['amq_running_tasks'];

const featureResetKeys = {
  sessionPrefixes: new Set<string>(),
  sessionKeys: new Set<string>(),
  localKeys: new Set<string>(),
};

/**
 * Adds a feature's keys to those that the global page reset clears (the app registers each manifest's);
 * the two lists above stay the register of the pages' keys.
 */
export function registerPageResetKeys(keys: {
  sessionPrefixes?: readonly string[];
  sessionKeys?: readonly string[];
  localKeys?: readonly string[];
}): void {
  for (const p of keys.sessionPrefixes ?? []) featureResetKeys.sessionPrefixes.add(p);
  for (const k of keys.sessionKeys ?? []) featureResetKeys.sessionKeys.add(k);
  for (const k of keys.localKeys ?? []) featureResetKeys.localKeys.add(k);
}

export function pmKey(pageKey: string): string {
  return pageKey.startsWith('pm_') ? pageKey : `pm_${pageKey}`;
}

export function isReloadFlag(): boolean {
  return sessionStore.get(RELOAD_FLAG_KEY) === '1';
}

export function consumeReloadFlag(): boolean {
  const set = isReloadFlag();
  // A flag that cannot be removed stays for the next reader.
  if (set) sessionStore.remove(RELOAD_FLAG_KEY);
  return set;
}

export function setReloadFlag(): void {
  // Storage unavailable: pages simply restore.
  sessionStore.set(RELOAD_FLAG_KEY, '1');
}

// A Blob is kept as it is, never walked as an object.
const isMemberObject = (v: unknown): v is Record<string, unknown> => isPlainObject(v) && !(v instanceof Blob);
const isFile = (v: unknown) => typeof File !== 'undefined' && v instanceof File;
const URL_MEMBERS = new Set(['url', 'imageUrl', 'previewUrl', 'resultUrl']);

/**
 * The storable form of a field value: files are dropped, and an in-memory "blob:" address is left out of a record
 * that also names its local file (the address is rebuilt from the file). Gives undefined for a dropped value.
 */
export function sanitizeForMemory(value: unknown): unknown {
  if (isFile(value)) return undefined;
  if (Array.isArray(value)) return value.map(sanitizeForMemory).filter((v) => v !== undefined);
  if (isMemberObject(value)) {
    const rebuildable = Boolean(value.localPath || value.savedPath);
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) {
      if (isFile(v)) continue;
      if (rebuildable && URL_MEMBERS.has(k) && typeof v === 'string' && v.startsWith('blob:')) continue;
      const clean = sanitizeForMemory(v);
      if (clean !== undefined) out[k] = clean;
    }
    return out;
  }
  return value;
}

function readStored(key: string): Record<string, unknown> {
  const parsed = sessionStore.getJson(key);
  return isMemberObject(parsed) ? parsed : {};
}

function restoredValue(name: string, current: unknown, stored: unknown): unknown {
  if (name === 'assets' && Array.isArray(stored)) {
    return stored.map((a: any) => ({
      id: a?.id,
      url: a?.url ?? '',
      name: a?.name,
      type: a?.type ?? 'style',
    }));
  }
  if (isMemberObject(current) && isMemberObject(stored)) {
    const merged: Record<string, unknown> = { ...current };
    for (const [k, v] of Object.entries(stored)) if (v !== undefined && v !== null) merged[k] = v;
    return merged;
  }
  return stored;
}

/**
 * Keeps the page's fields in session storage: restores them once when the page mounts, writes them after every
 * render and when the page unmounts. A field the seller empties is stored empty, so it stays empty next time.
 */
export function usePageMemory(
  pageKey: string,
  fields: PageMemoryFields,
  options: PageMemoryOptions = {},
): void {
  const key = pmKey(pageKey);
  const fieldsRef = useRef(fields);
  const optionsRef = useRef(options);
  useLayoutEffect(() => {
    fieldsRef.current = fields;
    optionsRef.current = options;
  });
  // Until the restored values have rendered, the fields still hold their initial values: writing those would
  // overwrite the record being restored (also when strict mode runs the unmount write right after mounting).
  const pendingRestore = useRef<unknown[] | null>(null);
  const restoreRendered = () => {
    const pending = pendingRestore.current;
    if (!pending) return true;
    const values = Object.values(fieldsRef.current).map(([v]) => v);
    if (values.length === pending.length && values.every((v, i) => Object.is(v, pending[i]))) return false;
    pendingRestore.current = null;
    return true;
  };

  const persistNow = useRef(() => {
    try {
      const stored = readStored(key);
      for (const [name, [value]] of Object.entries(fieldsRef.current)) {
        const clean = sanitizeForMemory(value);
        if (clean !== undefined) stored[name] = clean;
      }
      if (!sessionStore.set(key, JSON.stringify(stored))) return;
      const images = Array.isArray(stored.images) ? stored.images.length : 0;
      console.debug(
        `[persistNow] saved ${Object.keys(stored).length} keys, images=${images}, selectedDrawingModel=${String(stored.selectedDrawingModel)}`,
      );
    } catch {
      // storage full or unavailable: the page keeps working without memory
    }
  });

  // Restore once, before the first write.
  useEffect(() => {
    const { resetToInitial, beforeRestore } = optionsRef.current;
    const clear = optionsRef.current.clearOnReset ?? optionsRef.current.clearOnReload;
    try {
      if (isReloadFlag()) {
        sessionStore.remove(key);
        for (const [name, value] of Object.entries(resetToInitial ?? {})) fieldsRef.current[name]?.[1](value);
        consumeReloadFlag();
        return;
      }
      const raw = sessionStore.get(key);
      if (raw === null) {
        console.debug(`[restore] ${pageKey}: raw=null`);
        return;
      }
      let stored: Record<string, unknown> = JSON.parse(raw);
      if (beforeRestore) stored = beforeRestore(stored);
      const initial = Object.values(fieldsRef.current).map(([v]) => v);
      for (const [name, [current, setter]] of Object.entries(fieldsRef.current)) {
        if (clear === 'all' || clear?.includes(name)) continue;
        if (!stored || !(name in stored) || stored[name] === undefined) continue;
        const value = stored[name];
        console.debug(`[restore] ${pageKey}: setting ${name}=${String(JSON.stringify(value)).slice(0, 60)}`);
        pendingRestore.current = initial;
        setter(restoredValue(name, current, value));
      }
    } catch {
      // an unreadable record: the page starts from its initial values
    }
  }, [key, pageKey]);

  // Write after every render, unless a reset is pending for the next page to mount.
  useEffect(() => {
    if (restoreRendered() && !isReloadFlag()) persistNow.current();
  });

  useEffect(() => {
    if (isReloadFlag() || optionsRef.current.persistOnUnmount === false) return;
    const write = persistNow.current;
    return () => {
      try {
        if (restoreRendered()) write();
      } catch {
        // ignored
      }
    };
  }, []);
}

function removeSessionKeys(test: (key: string) => boolean): void {
  for (const k of sessionStore.keys()) if (k !== RELOAD_FLAG_KEY && test(k)) sessionStore.remove(k);
}

function isScoped(options: PageResetOptions): boolean {
  return Boolean(
    options.pageKeys?.length ||
    options.sessionPrefixes?.length ||
    options.sessionKeys?.length ||
    options.localKeys?.length,
  );
}

/**
 * Removes persisted page state. Without a scope (the reload reset) every page's state goes; a call that names its
 * page keys or own keys clears only those unless it asks for `global` itself. The running-task list stays in
 * every case (`KEPT_LOCAL_KEYS`).
 */
export function clearPagePersistence(options: PageResetOptions = {}): void {
  try {
    const global = options.global ?? !isScoped(options);
    const prefixes = [
      ...new Set([
        ...(global ? [...PAGE_SESSION_PREFIXES, ...featureResetKeys.sessionPrefixes] : []),
        ...(options.sessionPrefixes ?? []),
      ]),
    ];
    const exact = new Set([
      ...(global ? featureResetKeys.sessionKeys : []),
      ...(options.sessionKeys ?? []),
      ...(options.pageKeys ?? []).map(pmKey),
    ]);
    removeSessionKeys((k) => exact.has(k) || prefixes.some((p) => k.startsWith(p)));
    const localKeys = new Set([
      ...(global ? [...PAGE_LOCAL_KEYS, ...featureResetKeys.localKeys] : []),
      ...(options.localKeys ?? []),
    ]);
    for (const k of localKeys) if (!KEPT_LOCAL_KEYS.includes(k)) localStore.remove(k);
  } catch {
    // storage errors are ignored
  }
}

/**
 * Clears page state. A global reset also sets the reload flag, so the next page to mount starts from its initial
 * values; a page's own reset leaves the flag alone, because the next page to mount may be another page.
 */
export function pageReset(options: PageResetOptions = {}): void {
  clearPagePersistence(options);
  if (options.global ?? !isScoped(options)) setReloadFlag();
}

const ANALYSIS_MARKERS = [
  '【STRUCTURED_DATA】',
  '【风格DNA】',
  '【商品分析】',
  '【创意方向】',
  'STRUCTURED_DATA',
  '风格DNA',
  '商品分析结果',
  'sellingPoints',
  '视觉风格建议',
  '核心卖点',
  'productName',
];

/** Whether a text looks like machine analysis output rather than the seller's own words. */
export function looksLikeStructuredAnalysis(text: string | null | undefined): boolean {
  if (!text) return false;
  if (text.length > 1000) return true;
  return ANALYSIS_MARKERS.some((m) => text.includes(m));
}
