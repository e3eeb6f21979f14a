// The download chain of result images: the first way that yields the picture's bytes wins (a data URL,
// bare Base64, a same-origin fetch, the desktop host's download, the service's image proxy, a picture the
// page already shows, a direct fetch). At most four downloads run at once.
import { downloadBytes, isDesktopShell } from '@core/host';
import { getProxiedBytes } from '@core/service/api/media';
import { decodeBase64, imageFormat, looksLikeDocument, toBytes } from './formats';
import { createLimiter } from './limiter';
import { redrawShownImage } from './toPng';

export const DOWNLOAD_FAILED_PREFIX = '图片下载失败（所有方式均不可用）: ';
export const FETCH_LIMIT_MS = 10000;
export const PROXY_LIMIT_MS = 30000;
export const DOWNLOAD_CONCURRENCY = 4;

export const downloadLimiter = createLimiter(DOWNLOAD_CONCURRENCY);

const HTTP = /^https?:\/\//i;
const BASE64_ONLY = /^[A-Za-z0-9+/=]+$/;
const BASE64_SPACED = /^[A-Za-z0-9+/=\s]+$/;

export const isHttpAddress = (address: string) => HTTP.test(address);

export function isSameOrigin(address: string): boolean {
  if (typeof location === 'undefined') return false;
  try {
    return new URL(address, location.href).origin === location.origin;
  } catch {
    return false;
  }
}

/** The bytes of bare Base64 text, only when they decode to a known image signature. */
function bareBase64(address: string): Uint8Array | null {
  const body = address.replace(/^\//, '').trim();
  if (body === '') return null;
  const text = BASE64_ONLY.test(body) ? body : BASE64_SPACED.test(body) ? body.replace(/\s+/g, '') : '';
  if (text === '') return null;
  try {
    const bytes = decodeBase64(text);
    // A relative address made of letters, digits and slashes also reads as Base64: only a picture counts.
    if (imageFormat(bytes) !== null) return bytes;
  } catch {
    // not Base64 after all
  }
  return null;
}

/** A fetch within the time limit; the body's bytes for a success status that is not a page or JSON. */
export async function fetchBytes(address: string, limitMs = FETCH_LIMIT_MS): Promise<Uint8Array> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), limitMs);
  try {
    const res = await fetch(address, { mode: 'cors', signal: controller.signal });
    if (!res.ok) throw new Error('HTTP ' + res.status);
    const bytes = new Uint8Array(await res.arrayBuffer());
    if (looksLikeDocument(bytes, res.headers.get('content-type') ?? '')) throw new Error('不是图片');
    return bytes;
  } finally {
    clearTimeout(timer);
  }
}

/** The host's `download_bytes` answer as bytes: raw bytes, a typed view, a list of numbers or Base64 text. */
export function hostReplyBytes(reply: unknown): Uint8Array {
  let bytes = toBytes(reply);
  if (!bytes && typeof reply === 'string') bytes = decodeBase64(reply);
  if (!bytes) throw new Error('download_bytes 返回了无法识别的类型');
  if (bytes.length === 0) throw new Error('download_bytes 返回空数据');
  if (looksLikeDocument(bytes)) throw new Error('不是图片');
  return bytes;
}

/** The service's image proxy for an address (`path` under the REST base), within 30 s. */
export async function proxyBytes(path: string, address: string): Promise<Uint8Array> {
  const reply = await getProxiedBytes(address, { path, timeout: PROXY_LIMIT_MS });
  if (looksLikeDocument(reply.bytes, reply.contentType)) throw new Error('不是图片');
  return reply.bytes;
}

/** The proxy status of a failed request, when the service answered. */
export const replyStatus = (e: unknown) => (e as { response?: { status?: number } })?.response?.status;

/** The bytes a way of fetching gives, or null when it fails. */
export const attempt = async (run: () => Promise<Uint8Array | null>): Promise<Uint8Array | null> => {
  try {
    return await run();
  } catch {
    return null;
  }
};

/** The service proxy's bytes of an address (through `run`, a limiter say), or null after a warning. */
export async function proxyAttempt(
  path: string,
  url: string,
  run: (fetch: () => Promise<Uint8Array>) => Promise<Uint8Array> = (fetch) => fetch(),
): Promise<Uint8Array | null> {
  try {
    return await run(() => proxyBytes(path, url));
  } catch (e) {
    const status = replyStatus(e);
    if (status !== undefined) console.warn('[downloadFile] 代理返回非200:', status, url.slice(0, 60));
    else console.warn('[downloadFile] 代理下载异常:', e);
    return null;
  }
}

/**
 * The last tries of a download chain: the picture as the page already shows it, then, where the proxy was
 * not allowed, a direct fetch of a web address; else the chain's failure.
 */
export async function lastAttempts(url: string, allowProxy: boolean): Promise<Uint8Array> {
  const shown = await redrawShownImage(url);
  if (shown) return shown;
  if (!allowProxy && isHttpAddress(url)) {
    const bytes = await attempt(() => fetchBytes(url));
    if (bytes) return bytes;
  }
  throw new Error(DOWNLOAD_FAILED_PREFIX + url.slice(0, 80));
}

/** The image bytes behind an address; throws "图片下载失败（所有方式均不可用）: " and its beginning. */
export async function downloadFile(address: string, allowProxy = true): Promise<Uint8Array> {
  const url = String(address ?? '');
  const http = isHttpAddress(url);

  if (url.startsWith('data:')) {
    const comma = url.indexOf(',');
    if (comma >= 0 && comma < url.length - 1) {
      const bytes = await attempt(async () => decodeBase64(url.slice(comma + 1)));
      if (bytes) return bytes;
    }
  }
  if (!http) {
    const bytes = bareBase64(url);
    if (bytes) return bytes;
  }
  if (!http || isSameOrigin(url)) {
    const bytes = await attempt(() => downloadLimiter.run(() => fetchBytes(url)));
    if (bytes) return bytes;
  }
  if (allowProxy && http && isDesktopShell()) {
    try {
      return await downloadLimiter.run(async () => hostReplyBytes(await downloadBytes({ url })));
    } catch (e) {
      console.warn('[downloadFile] download_bytes 失败:', e);
    }
  }
  if (allowProxy && http) {
    const bytes = await proxyAttempt('/proxy/proxy-image', url, (fetch) => downloadLimiter.run(fetch));
    if (bytes) return bytes;
  }
  return lastAttempts(url, allowProxy);
}

/** The image's bytes and a new blob address of them, typed by the address's extension. */
export async function downloadImageWithDisplayUrl(
  address: string,
): Promise<{ displayUrl: string; imageData: Uint8Array }> {
  const imageData = await downloadFile(address, true);
  const path = address.split('?')[0].toLowerCase();
  const type = /\.(jpe?g)$/.test(path) ? 'image/jpeg' : path.endsWith('.webp') ? 'image/webp' : 'image/png';
  const displayUrl = URL.createObjectURL(new Blob([imageData as BlobPart], { type }));
  return { displayUrl, imageData };
}
