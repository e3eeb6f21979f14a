// The single submission function of every production page. It records a placeholder running task first (so
// a reload or the global poller can pick it up), prepares every image the request refers to (local and
// in-memory images re-encoded to PNG and uploaded, hosted copies probed and renewed), posts the request to
// the endpoint of its task type and replaces the placeholder by the service's task. The placeholder carries
// the submission's save plan into the task ledger before the request goes out (see taskLedger.ts); batch
// children inherit it with their index.
import {
  canonicalModelName,
  findModel,
  isOneKOnlyModel,
  loadModelConfigs,
  modelNameOf,
} from '@core/catalogue/models-config';
import { setSubmissionInFlight, type RunningTask, type SavePlan } from './runningTask';
import type { SaveClaims } from './taskLedger';
import { useStore } from '@core/session/store';
import { showToast } from './taskToast';
import {
  BATCH_PATH,
  IMAGES_FIELD_TYPES,
  PREPARE_FAILED_PREFIX,
  SINGLE_ONLY_TYPES,
  SUBMIT_FAILED_TEXT,
  TASK_API_MAP,
} from './submitRecords';
import type { SubmitTaskInput, SubmitTaskResult } from './submitRecords';
import { sizeValueToFields } from './sizeFields';
import { isRhProviderModel } from './hostedImages';
import { isNetworkError, postServiceJson } from './submitRequests';
import { prepareExtraImages, prepareMask, prepareSubmitImage, readAsDataUrl } from './submitImages';
export {
  BATCH_PATH,
  PREPARE_FAILED_PREFIX,
  SUBMIT_FAILED_TEXT,
  TASK_API_MAP,
  UPLOAD_MAX_EDGE,
} from './submitRecords';
export type {
  BatchItemInput,
  SizeValue,
  SubmitTaskInput,
  SubmitTaskResult,
  TaskApiEntry,
} from './submitRecords';
export { RATIO_TIER_PIXELS, sizeValueToFields } from './sizeFields';
export { configureHostedImages, isObjectStorageUrl, isRhHostedUrl, isRhProviderModel } from './hostedImages';
export type { HostedImageSettings } from './hostedImages';
export { isNetworkError, postServiceJson } from './submitRequests';
export {
  EXTRA_IMAGES_FORBIDDEN,
  isLocalImageAddress,
  prepareExtraImages,
  prepareSubmitImage,
  probeHostedImage,
  setPngConverter,
} from './submitImages';
export type { PngConverter } from './submitImages';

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

// Submission.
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
      acceptedAt: now,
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

/** The running task that stands for a submission until the service's reply names the real task. */
function placeholderTask(
  taskType: string,
  prompt: string | undefined,
  plan: SavePlan | undefined,
): RunningTask & { id: string } {
  const now = Date.now();
  placeholderCounter += 1;
  return {
    id: 'pending-' + now + '-' + placeholderCounter,
    taskNo: taskType.toUpperCase() + '-' + now,
    taskType,
    status: 'pending',
    prompt: prompt ?? '',
    submittedAt: now,
    ...(plan ? { savePlan: plan } : {}),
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
  const placeholder = placeholderTask(input.taskType, input.prompt, planOfInput(input));
  const placeholderId = placeholder.id;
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
      acceptedAt: Date.now(),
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
  const plan = planOfInput({ taskType: record.taskType, savePlan: record.savePlan, claims: record.claims });
  const placeholder = placeholderTask(record.taskType, record.prompt, plan);
  const placeholderId = placeholder.id;
  useStore.getState().addRunningTask(placeholder);
  record.claims?.claim(placeholderId);
  setSubmissionInFlight(placeholderId, true);
  try {
    const reply = await post();
    const taskId = reply?.task_id as number | string;
    const pointsConsumed = Number(reply?.points_consumed) || 0;
    useStore.getState().updateRunningTask(placeholderId, {
      id: taskId,
      status: 'queued',
      pointsConsumed,
      acceptedAt: Date.now(),
    });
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
