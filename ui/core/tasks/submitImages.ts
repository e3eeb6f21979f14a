// Image preparation for a submission: local and in-memory pictures re-encoded to PNG and uploaded, hosted
// copies probed and renewed.
import { downloadBytes, isDesktopShell } from '@core/host';
import { getProxiedBlob } from '@core/service/api/media';
import { canonicalModelName } from '@core/catalogue/models-config';
import { cacheProductImage, getCachedProductImageByCosUrl } from './productImageCache';
import { blobToDataUrl, reencodeToPngDataUrl } from './referenceImageNormalizer';
import { UPLOAD_MAX_EDGE } from './submitRecords';
import { isObjectStorageUrl, isRhHostedUrl } from './hostedImages';
import { postServiceJson } from './submitRequests';

function isAssetAddress(address: string): boolean {
  return /^asset:\/\/localhost\//.test(address) || /^https?:\/\/asset\.localhost\//.test(address);
}

export function isLocalImageAddress(address: string): boolean {
  return (
    address.startsWith('data:') ||
    address.startsWith('blob:') ||
    address.startsWith('/api/v1/proxy/read-image') ||
    address.startsWith('http://127.0.0.1:') ||
    address.startsWith('http://localhost:') ||
    isAssetAddress(address)
  );
}

/** Converts a fetched local image into the PNG data URL that is uploaded; replaceable (tests, EXIF rotation). */
export type PngConverter = (blob: Blob, maxEdge: number) => Promise<string>;
let pngConverter: PngConverter = reencodeToPngDataUrl;

export function setPngConverter(next: PngConverter | null): void {
  pngConverter = next ?? reencodeToPngDataUrl;
}

async function fetchBlob(address: string): Promise<Blob> {
  let res: Response;
  try {
    res = await fetch(address);
  } catch (e) {
    // A loopback address of the service itself (its uploads and results, served like an object store
    // without CORS headers) cannot be read by the page: the host downloads it, a browser asks the proxy.
    if (!/^http:\/\/(127\.0\.0\.1|localhost):/.test(address)) throw e;
    return fetchBlobAround(address);
  }
  if (!res.ok) throw new Error('读取图片失败: ' + res.status);
  return res.blob();
}

async function fetchBlobAround(address: string): Promise<Blob> {
  if (isDesktopShell()) {
    const reply = await downloadBytes({ url: address });
    const bytes = reply instanceof Uint8Array ? reply : Uint8Array.from(reply as unknown as number[]);
    if (bytes.length === 0) throw new Error('读取图片失败: 空数据');
    return new Blob([bytes as BlobPart]);
  }
  return getProxiedBlob(address);
}

export async function readAsDataUrl(address: string): Promise<string> {
  if (address.startsWith('data:')) return address;
  return blobToDataUrl(await fetchBlob(address));
}

async function uploadDataUrl(dataUrl: string): Promise<string> {
  const reply: any = await postServiceJson('/materials/upload-base64', { data_url: dataUrl });
  const url = reply?.url ?? reply?.data?.url;
  if (typeof url !== 'string' || !url) throw new Error('上传图片失败：服务未返回地址');
  return url;
}

export async function probeHostedImage(address: string): Promise<{ alive: boolean; freshUrl?: string }> {
  try {
    const reply: any = await postServiceJson('/materials/check-cas', { cos_url: address });
    const fresh = typeof reply?.cos_url === 'string' && reply.cos_url ? reply.cos_url : undefined;
    return { alive: reply?.alive === true, freshUrl: fresh };
  } catch (e) {
    console.warn('[CAS] check-cas 调用失败(放行):', e);
    return { alive: true };
  }
}

const short = (s: string, n: number) => s.slice(0, n);

async function prepareLocal(address: string): Promise<string> {
  let dataUrl: string;
  if (address.startsWith('data:')) {
    dataUrl = address;
  } else {
    try {
      dataUrl = await pngConverter(await fetchBlob(address), UPLOAD_MAX_EDGE);
    } catch {
      // The picture could not be redrawn: upload its bytes as they are.
      dataUrl = await readAsDataUrl(address);
    }
  }
  const hosted = await uploadDataUrl(dataUrl);
  void cacheProductImage(dataUrl, hosted);
  return hosted;
}

async function prepareRh(address: string): Promise<string> {
  const cached = await getCachedProductImageByCosUrl(address);
  if (!cached?.dataUrl) {
    throw new Error('RH 图片链接已过期且本地没有原图缓存,请重新添加商品图 (' + short(address, 60) + '...)');
  }
  console.warn('[RH→COS] 历史 RH URL 从缓存取 dataUrl 重传 COS: ' + short(address, 80) + '...');
  try {
    const hosted = await uploadDataUrl(cached.dataUrl);
    console.log('[RH→COS] 重传成功 → ' + hosted);
    void cacheProductImage(cached.dataUrl, hosted);
    return hosted;
  } catch (e) {
    console.warn('[RH→COS] 重传仍失败:', e);
    throw new Error('RH 图片已过期且自动重传失败,请重新添加商品图 (' + short(address, 60) + '...)');
  }
}

async function prepareObjectStorage(address: string): Promise<string> {
  const probe = await probeHostedImage(address);
  if (probe.alive) return probe.freshUrl ?? address;
  console.warn('[CAS] COS URL 已失效,尝试从本地缓存自动重传: ' + short(address, 80) + '...');
  const cached = await getCachedProductImageByCosUrl(address);
  if (!cached?.dataUrl) throw new Error('商品图已失效,请重新添加商品图 (' + short(address, 60) + '...)');
  try {
    const hosted = await uploadDataUrl(cached.dataUrl);
    console.log('[CAS] 自动重传成功 → ' + hosted);
    void cacheProductImage(cached.dataUrl, hosted);
    return hosted;
  } catch (e) {
    console.warn('[CAS] 自动重传仍失败:', e);
    throw new Error('商品图已失效且自动重传失败,请重新添加商品图 (' + short(address, 60) + '...)');
  }
}

const inFlight = new Map<string, Promise<string>>();

function modelShareKey(modelKey: unknown): string {
  if (modelKey === undefined || modelKey === null || modelKey === '') return 'default';
  return canonicalModelName(modelKey) ?? String(modelKey);
}

/** The address the service can fetch for one image; identical concurrent preparations share one promise. */
export function prepareSubmitImage(address: string, modelKey?: unknown): Promise<string> {
  const key = modelShareKey(modelKey) + '\n' + address;
  const running = inFlight.get(key);
  if (running) return running;
  const work = (async () => {
    if (isLocalImageAddress(address)) return prepareLocal(address);
    if (isRhHostedUrl(address)) return prepareRh(address);
    if (isObjectStorageUrl(address)) return prepareObjectStorage(address);
    return address;
  })();
  inFlight.set(key, work);
  const drop = () => {
    if (inFlight.get(key) === work) inFlight.delete(key);
  };
  work.then(drop, drop);
  return work;
}

export const EXTRA_IMAGES_FORBIDDEN =
  '[unifiedSubmit] images 是核心图片字段，请使用 submitTask({ images })，禁止放入 extra.images';

/** The extra fields with every image in them prepared; data URLs among them are listed in `image_data_urls`. */
export async function prepareExtraImages(
  extra: Record<string, any> | undefined,
  modelKey?: unknown,
  prepare: (address: string, modelKey?: unknown) => Promise<string> = prepareSubmitImage,
): Promise<Record<string, any> | undefined> {
  if (!extra) return undefined;
  const out: Record<string, any> = { ...extra };
  if (Array.isArray(out.images)) throw new Error(EXTRA_IMAGES_FORBIDDEN);
  const dataUrls: string[] = [];
  if (typeof out.image_url === 'string' && out.image_url) {
    if (out.image_url.startsWith('data:')) dataUrls.push(out.image_url);
    out.image_url = await prepare(out.image_url, modelKey);
  }
  if (Array.isArray(out.reference_images)) {
    const refs = out.reference_images as any[];
    for (const r of refs) {
      const url = typeof r === 'string' ? r : r && typeof r.url === 'string' ? r.url : undefined;
      if (url && url.startsWith('data:')) dataUrls.push(url);
    }
    out.reference_images = await Promise.all(
      refs.map(async (r) => {
        if (typeof r === 'string') return { url: await prepare(r, modelKey), type: 'style', weight: 0.7 };
        if (r && typeof r === 'object' && typeof r.url === 'string') {
          return { ...r, url: await prepare(r.url, modelKey) };
        }
        return r;
      }),
    );
  }
  if (dataUrls.length > 0) out.image_data_urls = dataUrls;
  return out;
}

/** A mask the service can read: a `blob:` address lives only in this page, so its bytes go as a data URL. */
export async function prepareMask(mask: string | undefined): Promise<string | undefined> {
  if (!mask) return undefined;
  if (mask.startsWith('blob:')) return readAsDataUrl(mask);
  return mask;
}
