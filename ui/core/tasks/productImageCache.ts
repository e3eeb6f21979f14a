// The product-image cache in IndexedDB: which data URL a hosted copy was made from, so an expired hosted copy
// can be uploaded again. Entries are keyed by the content hash of the data URL. Failures are logged and never
// fail a submission.
import { del, get, set } from 'idb-keyval';

export interface ProductImageCacheEntry {
  contentHash: string;
  dataUrl: string;
  cosUrl: string;
  savedAt: number;
  lastSeenAt: number;
  hits: number;
}

export const HASH_KEY_PREFIX = 'productImg:hash:';
export const COS_KEY_PREFIX = 'productImg:cosUrl:';

/** The key-value store behind the cache (IndexedDB through idb-keyval unless replaced). */
export interface KeyValueBackend {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  del(key: string): Promise<void>;
}

const idbBackend: KeyValueBackend = {
  get: (k) => get(k),
  set: (k, v) => set(k, v),
  del: (k) => del(k),
};

let backend: KeyValueBackend = idbBackend;

/** Replaces the store (null restores IndexedDB); the test page has no IndexedDB. */
export function setProductImageCacheBackend(next: KeyValueBackend | null): void {
  backend = next ?? idbBackend;
}

function hex(bytes: ArrayBuffer): string {
  return Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');
}

/** 32-bit fallback hash (times 33 plus each UTF-16 unit), as unsigned hex, "-" and the text length. */
export function fallbackHash(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(16) + '-' + text.length;
}

/** SHA-256 of the data URL's UTF-8 text as 64 lower-case hex digits; the 32-bit hash without crypto.subtle. */
export async function hashImageData(dataUrl: string): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (subtle && typeof subtle.digest === 'function') {
    try {
      return hex(await subtle.digest('SHA-256', new TextEncoder().encode(dataUrl)));
    } catch {
      // Fall through to the 32-bit hash.
    }
  }
  return fallbackHash(dataUrl);
}

export async function cacheProductImage(dataUrl: string, cosUrl: string): Promise<string | undefined> {
  try {
    const hash = await hashImageData(dataUrl);
    const existing = (await backend.get(HASH_KEY_PREFIX + hash)) as ProductImageCacheEntry | undefined;
    const now = Date.now();
    const entry: ProductImageCacheEntry = {
      contentHash: hash,
      dataUrl,
      cosUrl,
      savedAt: existing?.savedAt ?? now,
      lastSeenAt: now,
      hits: (existing?.hits ?? 0) + 1,
    };
    await backend.set(HASH_KEY_PREFIX + hash, entry);
    await backend.set(COS_KEY_PREFIX + cosUrl, hash);
    return hash;
  } catch (e) {
    console.warn('[productImageCache] cacheProductImage failed:', e);
    return undefined;
  }
}

export async function getCachedProductImageByCosUrl(
  cosUrl: string,
): Promise<ProductImageCacheEntry | undefined> {
  try {
    const hash = (await backend.get(COS_KEY_PREFIX + cosUrl)) as string | undefined;
    if (!hash) return undefined;
    const entry = (await backend.get(HASH_KEY_PREFIX + hash)) as ProductImageCacheEntry | undefined;
    if (!entry) {
      await backend.del(COS_KEY_PREFIX + cosUrl);
      return undefined;
    }
    const seen = { ...entry, lastSeenAt: Date.now(), hits: (entry.hits ?? 0) + 1 };
    backend.set(HASH_KEY_PREFIX + hash, seen).catch((e) => {
      console.warn('[productImageCache] getCachedProductImageByCosUrl failed:', e);
    });
    return entry;
  } catch (e) {
    console.warn('[productImageCache] getCachedProductImageByCosUrl failed:', e);
    return undefined;
  }
}

export const productImageCache = { hashImageData, cacheProductImage, getCachedProductImageByCosUrl };
