// The single submission function of every production page. It records a placeholder running task first (so
// a reload or the global poller can pick it up), prepares every image the request refers to (local and
// in-memory images re-encoded to PNG and uploaded, hosted copies probed and renewed), posts the request to
// the endpoint of its task type and replaces the placeholder by the service's task. The placeholder carries
// the submission's save plan into the task ledger before the request goes out (see taskLedger.ts); batch
// children inherit it with their index.
import { downloadBytes, isDesktopShell } from '@core/host';
import { getProxiedBlob } from '@core/service/api/media';
import { submitDirect } from '@core/service/api/tasks';
import { submissionErrorText } from '@core/service/errors';
import {
  canonicalModelName,
  findModel,
  isOneKOnlyModel,
  loadModelConfigs,
  modelNameOf,
} from '@core/catalogue/models-config';
import { cacheProductImage, getCachedProductImageByCosUrl } from './productImageCache';
import { blobToDataUrl, reencodeToPngDataUrl } from './referenceImageNormalizer';
import { setSubmissionInFlight, type RunningTask, type SavePlan } from './runningTask';
import type { SaveClaims } from './taskLedger';
import { useStore } from '@core/session/store';
import { showToast } from './taskToast';

export {
  ImageConstraintError,
  MAX_IMAGE_BYTES,
  MAX_IMAGE_EDGE,
  blobToDataUrl,
  describeNormalizationFailure,
  describeNormalizationResult,
  normalizeReferenceImage,
} from './referenceImageNormalizer';
export type { NormalizedImage } from './referenceImageNormalizer';

// ---------- records ----------

export interface SizeValue {
  ratio?: string;
  resolution?: string;
  customWidth?: number;
  customHeight?: number;
  sizeOption?: string;
}

export interface SubmitTaskInput {
  taskType: string;
  prompt?: string;
  model?: string | number;
  width?: number;
  height?: number;
  count?: number;
  images?: string[];
  mask?: string;
  extra?: Record<string, any>;
  billing_task_id?: string;
  sizeValue?: SizeValue;
  size?: string;
  batchName?: string;
  /** A batch of its own items: each goes out with its own prompt, size, model and image. */
  batchItems?: BatchItemInput[];
  /** How the result is saved; recorded in the ledger before the request goes out. */
  savePlan?: SavePlan;
  /** The page's claims: the page saves the result while it is mounted (see taskLedger.ts). */
  claims?: SaveClaims;
}

/** One item of a batch with values of its own. */
export interface BatchItemInput {
  prompt: string;
  width?: number;
  height?: number;
  model?: string | number;
  negative_prompt?: string;
  aspect_ratio?: string;
  size?: string;
  /** Prepared as every image of a submission is (local images uploaded, hosted copies renewed). */
  image_url?: string;
}

export interface SubmitTaskResult {
  taskId: number | string;
  pointsConsumed: number;
  batchId?: number | string;
  taskIds?: Array<number | string>;
}

export interface TaskApiEntry {
  path: string;
  method: 'POST';
  isBatch: false;
  parseResponse(body: any): { task_id: any; points_consumed: any };
}

const entry = (path: string): TaskApiEntry => ({
  path,
  method: 'POST',
  isBatch: false,
  parseResponse: (body: any) => ({ task_id: body?.task_id, points_consumed: body?.points_consumed }),
});

export const TASK_API_MAP: Readonly<Record<string, TaskApiEntry>> = Object.freeze({
  drawing: entry('/tasks/drawing'),
  inpaint: entry('/tasks/submit/inpaint'),
  main_image: entry('/tasks/drawing'),
  main_poster: entry('/tasks/drawing'),
  product_fusion: entry('/tasks/drawing'),
  detail_page_analyze: entry('/prompts/image-analysis'),
  image_analysis: entry('/prompts/image-analysis'),
  remove_bg: entry('/tasks/submit/remove-background'),
  detail_page_generate: entry('/tasks/drawing'),
  detail_page_inspiration: entry('/tasks/drawing'),
  feature_image: entry('/tasks/drawing'),
  creative: entry('/tasks/drawing'),
  all_power_drawing: entry('/tasks/drawing'),
  model_library: entry('/tasks/drawing'),
  model_tryon: entry('/tasks/drawing'),
  text_generation: entry('/prompts/text-generation'),
  white_background: entry('/tasks/drawing'),
  outpaint: entry('/tasks/drawing'),
  detail_replica: entry('/tasks/drawing'),
  detail_replace: entry('/tasks/drawing'),
  music_generation: entry('/tasks/submit/image-to-video'),
  image_to_video: entry('/tasks/submit/image-to-video'),
  tts_speech: entry('/tasks/submit/tts-speech'),
  video_clone_analysis: entry('/tasks/submit/video-clone-analysis'),
  video_clone_storyboard: entry('/tasks/submit/video-clone-storyboard'),
  video_clone_shot: entry('/tasks/submit/video-clone-shot'),
});

export const BATCH_PATH = '/tasks/submit/batch';
export const PREPARE_FAILED_PREFIX = '图片准备失败：';
export const SUBMIT_FAILED_TEXT = '提交失败';
/** Longest edge of local images before upload. */
export const UPLOAD_MAX_EDGE = 2048;

/** Task types whose prepared images go into the body as `images` rather than `reference_images`. */
const IMAGES_FIELD_TYPES = new Set([
  'image_analysis',
  'image_to_video',
  'video_clone_analysis',
  'video_clone_storyboard',
  'video_clone_shot',
]);
const SINGLE_ONLY_TYPES = new Set(['inpaint', 'image_analysis']);

// ---------- size fields ----------

/** Pixel sizes of the ratios at the tiers 1K, 2K and 4K (some ratios have two tiers only). */
export const RATIO_TIER_PIXELS: Readonly<Record<string, readonly string[]>> = Object.freeze({
  '1:1': ['1024x1024', '2048x2048', '2880x2880'],
  '16:9': ['1280x720', '2048x1152', '3840x2160'],
  '9:16': ['720x1280', '1152x2048', '2160x3840'],
  '4:3': ['1152x864', '2304x1728', '3264x2448'],
  '3:4': ['864x1152', '1728x2304', '2448x3264'],
  '3:2': ['1536x1024', '2048x1360', '3504x2336'],
  '2:3': ['1024x1536', '1360x2048', '2336x3504'],
  '5:4': ['1120x896', '2240x1792', '3200x2560'],
  '4:5': ['896x1120', '1792x2240', '2560x3200'],
  '21:9': ['1456x624', '2912x1248', '3840x1648'],
  '9:21': ['624x1456', '1248x2912', '1648x3840'],
  '1:3': ['688x2048', '1280x3840'],
  '3:1': ['2048x688', '3840x1280'],
  '2:1': ['1536x768', '3072x1536', '3840x1920'],
  '1:2': ['768x1536', '1536x3072', '1920x3840'],
});

function tierIndex(resolution: string): number {
  const r = resolution.toLowerCase();
  if (r === '1k' || r === 'small') return 0;
  if (r === '4k' || r === 'large') return 2;
  return 1;
}

/** The request fields of a size choice. */
export function sizeValueToFields(sizeValue: SizeValue | undefined, modelKey: unknown): Record<string, any> {
  const out: Record<string, any> = {};
  if (!sizeValue) return out;
  const { ratio, customWidth, customHeight, sizeOption } = sizeValue;
  if (ratio) {
    out.aspectRatio = ratio;
    out.aspect_ratio = ratio;
  }
  let resolution = typeof sizeValue.resolution === 'string' ? sizeValue.resolution.toUpperCase() : '';
  if (resolution && isOneKOnlyModel(modelKey)) resolution = '1K';
  if (resolution) {
    out.imageSize = resolution;
    out.resolution = resolution;
  }
  if (customWidth !== undefined && customWidth !== null) out.width = customWidth;
  if (customHeight !== undefined && customHeight !== null) out.height = customHeight;
  if (sizeOption) {
    out.size = sizeOption;
  } else if (ratio && resolution && customWidth == null && customHeight == null) {
    const tiers = RATIO_TIER_PIXELS[ratio];
    if (tiers) {
      const text = tiers[Math.min(tierIndex(resolution), tiers.length - 1)];
      out.size = text;
      if (ratio !== 'auto') {
        const [w, h] = text.split('x').map(Number);
        out.width = w;
        out.height = h;
      }
    }
  }
  return out;
}

// ---------- hosted-image settings ----------

export interface HostedImageSettings {
  /** Domain of the object-storage provider that hosts uploaded images. */
  objectStorageDomain: string;
  /** Image-host patterns of the RH provider (own domains, buckets, relay host). */
  rhHostPatterns: RegExp[];
}

const hostedSettings: HostedImageSettings = {
  objectStorageDomain: 'myqcloud.com',
  rhHostPatterns: [
    /^https?:\/\/([^/]*\.)?runninghub\.cn(\/|$)/i,
    /^https?:\/\/([^/]*\.)?runninghub\.ai(\/|$)/i,
    /^https?:\/\/rh-[a-z0-9-]+\.cos\.[a-z0-9.-]+\//i,
    /^https?:\/\/([^/]*\.)?rh-image-relay\.[a-z0-9.-]+(\/|$)/i,
  ],
};

export function configureHostedImages(patch: Partial<HostedImageSettings>): void {
  Object.assign(hostedSettings, patch);
}

function escapeRe(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function isObjectStorageUrl(address: string): boolean {
  if (typeof address !== 'string') return false;
  const domain = hostedSettings.objectStorageDomain;
  if (domain && new RegExp('(^|\\.)' + escapeRe(domain)).test(address)) return true;
  return /(^|\.)cos\.[a-z0-9.-]+/.test(address);
}

export function isRhHostedUrl(address: string): boolean {
  return typeof address === 'string' && hostedSettings.rhHostPatterns.some((re) => re.test(address));
}

const RH_KEY_FIELDS = [
  'id',
  'model_id',
  'model_name',
  'modelName',
  'display_name',
  'displayName',
  'alias',
  'brand_alias',
  'brandAlias',
];

export function isRhProviderModel(modelKey: unknown): boolean {
  if (modelKey === undefined || modelKey === null) return false;
  const key = String(modelKey).trim().toLowerCase();
  if (!key) return false;
  const rec = loadModelConfigs().find((r: any) =>
    RH_KEY_FIELDS.some(
      (f) => r[f] !== undefined && r[f] !== null && String(r[f]).trim().toLowerCase() === key,
    ),
  );
  if (!rec) return false;
  const provider = String(rec.provider ?? '')
    .trim()
    .toLowerCase();
  return provider === 'rh' || provider === 'runninghub';
}

// ---------- service requests ----------

/**
 * A POST of the task submission: through the service client as a direct request (no request log, no 401
 * handling, the store's token), failing with the submission's own error text and the reply's status.
 */
export async function postServiceJson<T = any>(path: string, body: unknown): Promise<T> {
  const reply = await submitDirect(path, body, useStore.getState().token);
  if (reply.status < 200 || reply.status >= 300) {
    const error: any = new Error(submissionErrorText(reply.status, reply.text));
    error.status = reply.status;
    throw error;
  }
  return (reply.text ? JSON.parse(reply.text) : null) as T;
}

const NETWORK_WORDS = [
  'failed to fetch',
  'network error',
  'networkerror',
  'load failed',
  'connection reset',
  'connection closed',
  'connection refused',
  'socket hang up',
  'econnreset',
  'etimedout',
  'timeout of',
];

/** Whether an error is a transport failure (the reply may have been lost after the service acted). */
export function isNetworkError(error: unknown): boolean {
  if (!error) return false;
  const e = error as { name?: unknown; message?: unknown };
  if (error instanceof TypeError) return true;
  if (e.name === 'AbortError' || e.name === 'TimeoutError') return true;
  const msg = typeof e.message === 'string' ? e.message.toLowerCase() : '';
  return NETWORK_WORDS.some((w) => msg.includes(w));
}

// ---------- image preparation ----------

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

async function readAsDataUrl(address: string): Promise<string> {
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
async function prepareMask(mask: string | undefined): Promise<string | undefined> {
  if (!mask) return undefined;
  if (mask.startsWith('blob:')) return readAsDataUrl(mask);
  return mask;
}

// ---------- submission ----------

let placeholderCounter = 0;

function modelIdOf(key: unknown): number | undefined {
  if (typeof key === 'number' && Number.isFinite(key)) return key;
  if (typeof key !== 'string' || key.trim() === '') return undefined;
  if (/^\d+$/.test(key.trim())) return Number(key.trim());
  const rec = findModel(key);
  const id = rec ? Number(rec.id) : NaN;
  return Number.isFinite(id) ? id : undefined;
}

function gptImageModelName(input: SubmitTaskInput, extra: Record<string, any> | undefined): string {
  let name =
    (input.model !== undefined && input.model !== '' ? canonicalModelName(input.model) : undefined) ??
    (typeof extra?.model === 'string' ? extra.model : '');
  if (/^\d+$/.test(name)) {
    const rec = loadModelConfigs().find(
      (r: any) => String(r.id) === name || r.model_name === name || r.modelName === name,
    );
    if (rec) name = modelNameOf(rec) || name;
  }
  return name;
}

function applyGptImageRules(
  input: SubmitTaskInput,
  extra: Record<string, any> | undefined,
  body: Record<string, any>,
): void {
  if (input.taskType === 'detail_replace' || input.taskType === 'detail_replica') return;
  const name = gptImageModelName(input, extra);
  const lower = name.toLowerCase();
  if (!lower.includes('gpt-image-2') || lower.includes('-c') || lower.includes('-edit')) return;
  // The note counts what is sent: the body's references, which hold the core images beside the caller's.
  const refs: any[] = Array.isArray(body.reference_images)
    ? body.reference_images
    : Array.isArray(extra?.reference_images)
      ? extra.reference_images
      : [];
  if (isRhProviderModel(input.model ?? extra?.model ?? name)) {
    const prompt = typeof body.prompt === 'string' ? body.prompt : '';
    if (prompt.length > 20000) {
      showToast('warning', 'prompt 长度 ' + prompt.length + ' 超过 RH 限制（最多 20000 字），后端会拒');
    }
    const images: string[] = [];
    if (typeof body.image_url === 'string') images.push(body.image_url);
    for (const r of Array.isArray(body.reference_images) ? body.reference_images : []) {
      if (r && typeof r.url === 'string') images.push(r.url);
    }
    if (images.length > 10)
      showToast('warning', '当前选了 ' + images.length + ' 张图，RH 最多支持 10 张，多余的会被后端拒');
    images.forEach((img, i) => {
      if (!img.startsWith('data:')) return;
      const payload = img.slice(img.indexOf(',') + 1);
      const bytes = (payload.length * 3) / 4;
      if (bytes > 31457280) {
        showToast(
          'warning',
          '第 ' + (i + 1) + ' 张图 ' + (bytes / 1024 / 1024).toFixed(1) + 'MB > RH 30MB 限制',
        );
      }
    });
  }
  const main = body.image_url ? 1 : 0;
  const p = main + refs.filter((r) => r && r.type === 'product').length;
  const r = refs.filter((x) => !(x && x.type === 'product')).length;
  if ((p > 0 || r > 0) && typeof body.prompt === 'string') {
    const parts: string[] = [];
    if (p > 0) parts.push('第 1～' + p + ' 张为商品主体图');
    if (r > 0) parts.push('第 ' + (p + 1) + '～' + (p + r) + ' 张为参与图生图的参考图');
    body.prompt = body.prompt + '\n\n【图片说明】上传的图片中，' + parts.join('；') + '。';
  }
}

function dropEmpty(body: Record<string, any>): Record<string, any> {
  const out: Record<string, any> = {};
  for (const [k, v] of Object.entries(body)) if (v !== undefined && v !== null) out[k] = v;
  return out;
}

async function buildSingleBody(
  input: SubmitTaskInput,
  extra: Record<string, any> | undefined,
  images: string[],
  mask: string | undefined,
): Promise<Record<string, any>> {
  const body: Record<string, any> = { ...(extra ?? {}) };
  if (typeof body.model === 'string' && body.model) body.model = canonicalModelName(body.model) ?? body.model;
  body.prompt = input.prompt;
  if (input.model !== undefined && input.model !== null && input.model !== '') {
    body.model = canonicalModelName(input.model);
  }
  const modelId =
    modelIdOf(input.model) ?? (typeof extra?.model === 'string' ? modelIdOf(extra.model) : undefined);
  if (modelId !== undefined) body.model_id = modelId;
  body.taskType = input.taskType;
  if (input.billing_task_id) body.billing_task_id = input.billing_task_id;
  // The caller's own size fields win; without them the fields derived from the size choice stay.
  if (input.width !== undefined) body.width = input.width;
  if (input.height !== undefined) body.height = input.height;
  if (input.size !== undefined) body.size = input.size;
  body.count = 1;
  if (images.length > 0) {
    if (IMAGES_FIELD_TYPES.has(input.taskType)) {
      body.images = images;
    } else {
      const core = images.map((url) => ({ url, type: 'style', weight: 0.7 }));
      const refs = Array.isArray(extra?.reference_images) ? (extra!.reference_images as any[]) : [];
      if (refs.length === 0) {
        body.reference_images = core;
      } else {
        // Core images join the caller's references instead of being dropped.
        const known = new Set(refs.map((r) => (r && typeof r.url === 'string' ? r.url : undefined)));
        body.reference_images = [...refs, ...core.filter((c) => !known.has(c.url))];
      }
    }
  }
  const inputDataUrls = (input.images ?? []).filter((a) => typeof a === 'string' && a.startsWith('data:'));
  if (inputDataUrls.length > 0) body.image_data_urls = inputDataUrls;
  if (mask) body.mask_image = mask;
  if (input.taskType === 'inpaint') {
    body.mask_prompt = body.prompt;
    delete body.prompt;
    const first = (input.images ?? [])[0];
    if (first) body.image_url = await readAsDataUrl(first);
    else delete body.image_url;
    delete body.count;
    delete body.reference_images;
  }
  applyGptImageRules(input, extra, body);
  return dropEmpty(body);
}

/** Each item as it goes out: the task type, its own values and the catalogue id of its model. */
function ownBatchItems(input: SubmitTaskInput, imageUrls: Array<string | undefined>): Record<string, any>[] {
  return (input.batchItems ?? []).map((item, i) =>
    dropEmpty({
      taskType: input.taskType,
      prompt: item.prompt,
      width: item.width,
      height: item.height,
      model: item.model,
      model_id: modelIdOf(item.model),
      negative_prompt: item.negative_prompt,
      aspect_ratio: item.aspect_ratio,
      size: item.size,
      image_url: imageUrls[i],
    }),
  );
}

async function submitBatch(
  input: SubmitTaskInput,
  extra: Record<string, any>,
  images: string[],
  count: number,
  markSent: () => void,
  ownItems?: Record<string, any>[],
): Promise<SubmitTaskResult> {
  const item = dropEmpty({
    taskType: input.taskType,
    prompt: input.prompt,
    width: extra.width ?? input.width,
    height: extra.height ?? input.height,
    size: extra.size ?? input.size,
    model: input.model,
    model_id: modelIdOf(input.model),
    negative_prompt: extra.negative_prompt,
    aspect_ratio: extra.aspect_ratio ?? extra.aspectRatio,
    aspectRatio: extra.aspectRatio,
    imageSize: extra.imageSize,
    image_url: extra.image_url ? extra.image_url : undefined,
    resolution: extra.resolution,
    reference_images: extra.reference_images,
    images: images.length > 0 ? images : undefined,
  });
  const items = ownItems ?? Array.from({ length: count }, () => ({ ...item }));
  const body = { items, batch_name: input.batchName || input.taskType + '-' + Date.now() };
  markSent();
  const reply: any = await postServiceJson(BATCH_PATH, body);
  const taskIds: Array<number | string> = Array.isArray(reply?.task_ids) ? reply.task_ids : [];
  const store = useStore.getState();
  const now = Date.now();
  const plan = planOfInput(input);
  taskIds.forEach((id, i) => {
    store.addRunningTask({
      id,
      taskNo: input.taskType.toUpperCase() + '-' + id,
      taskType: input.taskType,
      status: 'queued',
      prompt: (ownItems ? items[i]?.prompt : input.prompt) ?? '',
      submittedAt: now,
      ...(plan ? { savePlan: { ...plan, index: i } } : {}),
    });
    input.claims?.claim(id);
  });
  return {
    taskId: taskIds[0] ?? 0,
    pointsConsumed: Number(reply?.points_consumed) || 0,
    batchId: reply?.batch_id,
    taskIds,
  };
}

/** The input's plan as the ledger records it: the shop root of now when the plan names none. */
function planOfInput(input: SubmitTaskInput): SavePlan | undefined {
  if (!input.savePlan) return undefined;
  const rootPath = input.savePlan.rootPath || useStore.getState().currentProject?.rootPath || undefined;
  return {
    ...input.savePlan,
    ...(rootPath ? { rootPath } : {}),
    owner: input.savePlan.owner ?? (input.claims ? 'page' : 'runtime'),
  };
}

/** Submits one task (or a batch of copies); see the module comment for the order of the steps. */
export async function submitTask(input: SubmitTaskInput): Promise<SubmitTaskResult> {
  const modelKey = input.model ?? (typeof input.extra?.model === 'string' ? input.extra.model : undefined);
  let extra = input.extra;
  if (input.sizeValue) {
    extra = { ...sizeValueToFields(input.sizeValue, modelKey), ...(input.extra ?? {}) };
    if (isOneKOnlyModel(modelKey)) {
      extra.imageSize = '1K';
      extra.resolution = '1K';
    }
  }

  const store = useStore.getState();
  const now = Date.now();
  placeholderCounter += 1;
  const placeholderId = 'pending-' + now + '-' + placeholderCounter;
  const placeholder: RunningTask = {
    id: placeholderId,
    taskNo: input.taskType.toUpperCase() + '-' + now,
    taskType: input.taskType,
    status: 'pending',
    prompt: input.prompt ?? '',
    submittedAt: now,
  };
  const plan = planOfInput(input);
  if (plan) placeholder.savePlan = plan;
  store.addRunningTask(placeholder);
  input.claims?.claim(placeholderId);
  // This document settles the placeholder itself (by its reply or its failure), from now on: while its
  // pictures are still prepared no listed task can be its own.
  setSubmissionInFlight(placeholderId, true);

  let images: string[];
  let preparedExtra: Record<string, any> | undefined;
  let mask: string | undefined;
  const itemImages: Array<string | undefined> = [];
  // One preparation per address in a submission: the main image also listed among the references is
  // uploaded once and keeps one hosted address, so it is not sent twice.
  const prepared = new Map<string, Promise<string>>();
  const prepareOnce = (address: string, key?: unknown) => {
    let work = prepared.get(address);
    if (!work) prepared.set(address, (work = prepareSubmitImage(address, key)));
    return work;
  };
  try {
    images = [];
    for (const address of input.images ?? []) images.push(await prepareOnce(address, modelKey));
    preparedExtra = await prepareExtraImages(extra, modelKey, prepareOnce);
    mask = await prepareMask(input.mask);
    for (const item of input.batchItems ?? [])
      itemImages.push(item.image_url ? await prepareOnce(item.image_url, item.model ?? modelKey) : undefined);
  } catch (e) {
    setSubmissionInFlight(placeholderId, false);
    useStore.getState().removeRunningTask(placeholderId);
    const message = e instanceof Error ? e.message : String(e);
    showToast('error', PREPARE_FAILED_PREFIX + message);
    throw e;
  }

  // Set just before the task request goes out: only a request that went out can have created a task
  // whose reply was lost.
  let sent = false;
  const markSent = () => {
    sent = true;
  };
  try {
    const count = input.count ?? 1;
    const ownItems = input.batchItems?.length ? ownBatchItems(input, itemImages) : undefined;
    if (ownItems || (count > 1 && !SINGLE_ONLY_TYPES.has(input.taskType))) {
      const result = await submitBatch(input, preparedExtra ?? {}, images, count, markSent, ownItems);
      // The children are tracked one by one; the placeholder would otherwise stay behind as a task that
      // never resolves (and a numeric batch id would be polled as if it were a task id).
      useStore.getState().removeRunningTask(placeholderId);
      return result;
    }
    const api = TASK_API_MAP[input.taskType];
    if (!api) {
      throw new Error('[unifiedSubmit] 未知任务类型: "' + input.taskType + '"，请在 TASK_API_MAP 中注册');
    }
    const body = await buildSingleBody(input, preparedExtra, images, mask);
    markSent();
    const reply = await postServiceJson(api.path, body);
    const parsed = api.parseResponse(reply);
    const pointsConsumed = Number(parsed.points_consumed) || 0;
    useStore.getState().updateRunningTask(placeholderId, {
      id: parsed.task_id,
      status: 'queued',
      pointsConsumed,
    });
    return { taskId: parsed.task_id, pointsConsumed };
  } catch (e) {
    if (sent && isNetworkError(e)) {
      useStore.getState().updateRunningTask(placeholderId, { status: 'unconfirmed' });
      if (e && typeof e === 'object') (e as any).__amqkTempId = placeholderId;
      console.warn('[unifiedSubmit] 提交回执丢失，任务待确认:', placeholderId);
    } else {
      const message = e instanceof Error && e.message ? e.message : SUBMIT_FAILED_TEXT;
      useStore.getState().updateRunningTask(placeholderId, { status: 'failed', errorMessage: message });
    }
    throw e;
  } finally {
    setSubmissionInFlight(placeholderId, false);
  }
}

/**
 * A task a page posts itself (an endpoint of its own) recorded in the ledger as `submitTask` records its
 * tasks: a placeholder with the save plan before the request goes out, the service's id after the reply,
 * "unconfirmed" when the reply was lost (the poller reconciles it), "failed" on a refusal.
 */
export async function submitRecorded(
  record: { taskType: string; prompt?: string; savePlan?: SavePlan; claims?: SaveClaims },
  post: () => Promise<{ task_id?: unknown; points_consumed?: unknown } | null | undefined>,
): Promise<SubmitTaskResult> {
  const now = Date.now();
  placeholderCounter += 1;
  const placeholderId = 'pending-' + now + '-' + placeholderCounter;
  const plan = planOfInput({ taskType: record.taskType, savePlan: record.savePlan, claims: record.claims });
  useStore.getState().addRunningTask({
    id: placeholderId,
    taskNo: record.taskType.toUpperCase() + '-' + now,
    taskType: record.taskType,
    status: 'pending',
    prompt: record.prompt ?? '',
    submittedAt: now,
    ...(plan ? { savePlan: plan } : {}),
  });
  record.claims?.claim(placeholderId);
  setSubmissionInFlight(placeholderId, true);
  try {
    const reply = await post();
    const taskId = reply?.task_id as number | string;
    const pointsConsumed = Number(reply?.points_consumed) || 0;
    useStore.getState().updateRunningTask(placeholderId, { id: taskId, status: 'queued', pointsConsumed });
    return { taskId, pointsConsumed };
  } catch (e) {
    if (isNetworkError(e)) useStore.getState().updateRunningTask(placeholderId, { status: 'unconfirmed' });
    else
      useStore.getState().updateRunningTask(placeholderId, {
        status: 'failed',
        errorMessage: e instanceof Error && e.message ? e.message : SUBMIT_FAILED_TEXT,
      });
    throw e;
  } finally {
    setSubmissionInFlight(placeholderId, false);
  }
}
