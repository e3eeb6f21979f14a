// The drawing engine's submission and waiting, apart from its view: references made sendable (a presigned
// upload, a data URL when that fails), single submissions of every image asked (the accepted ones become
// entries), batches with one request per size, and the wait of one task whose result the page saves into
// its own gallery folder. Every task is submitted with its save plan (the page's folder and metadata) and
// claimed while the page's wait runs; the save goes through the task ledger's gate, so a wait started
// again when the page comes back, or the runtime after a reload, never writes a second copy.
import { findModel } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { pollTask } from '@core/tasks/pollTask';
import { claimTaskSave, saveTaskOnce, setTaskPlan, type SavePlan } from '@core/tasks/taskLedger';
import { submitTask, type SubmitTaskResult } from '@core/tasks/unifiedSubmit';
import { downloadFile, saveImage } from '@media/fileSystem';
import { requestReferenceUpload } from './api';
import { GALLERY_DIR, ROUTE, type EngineReference } from './engineModel';

export const FALLBACK_ROOT = '~/AmbermoorTower/assets/works';

// References.
const sendable = (url: string) => /^(https?:|data:)/.test(url);

function shownImage(url: string): HTMLImageElement | null {
  for (const img of Array.from(document.images))
    if (img.getAttribute('src') === url || img.src === url) return img;
  return null;
}

/** A picture's PNG uploaded through a presigned address; answers the final address. */
export async function presignedUpload(blob: Blob): Promise<string> {
  const reply: any = await requestReferenceUpload();
  let res: Response;
  try {
    res = await fetch(reply.presigned_url, {
      method: 'PUT',
      body: blob,
      headers: { 'Content-Type': 'image/png' },
    });
  } catch {
    throw new Error('上传失败: 网络错误');
  }
  if (!res.ok) throw new Error('上传失败: HTTP ' + res.status);
  return reply.final_url;
}

/**
 * Every reference the service can read: staged and in-page pictures are drawn from the image element that
 * shows them and uploaded (a data URL of the drawing when the upload fails); others stay as they are.
 */
export async function makeReferencesSendable<T extends EngineReference>(refs: readonly T[]): Promise<T[]> {
  return Promise.all(
    refs.map(async (r) => {
      if (sendable(r.url)) return r;
      const img = shownImage(r.url);
      if (!img || !img.naturalWidth) return r;
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const ctx = canvas.getContext('2d');
      if (!ctx) return r;
      ctx.drawImage(img, 0, 0);
      try {
        const blob = await new Promise<Blob>((resolve, reject) =>
          canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('生成图片失败'))), 'image/png'),
        );
        return { ...r, url: await presignedUpload(blob) };
      } catch (e) {
        console.warn('[DrawingEngine] 上传异常: ' + ((e as Error)?.message ?? e));
        return { ...r, url: canvas.toDataURL('image/png') };
      }
    }),
  );
}

// Submission.
/** The running task of an accepted submission: named for the page, its copy saved in the page's folder. */
function claim(id: number | string, taskType: string): () => void {
  useStore.getState().updateRunningTask(id, { taskNo: 'DRW-' + id, taskType, saveSubDir: GALLERY_DIR });
  return claimTaskSave(id);
}

/** The ledger's plan of an engine task: the page's gallery folder and the metadata its save writes. */
export function enginePlan(meta: {
  prompt: string;
  negativePrompt?: string;
  model: string;
  width?: number;
  height?: number;
}): SavePlan {
  return {
    kind: 'gallery',
    page: ROUTE,
    route: ROUTE,
    metadata: {
      prompt: meta.prompt,
      negative_prompt: meta.negativePrompt ?? '',
      model: meta.model,
      size: (meta.width ?? 1024) + 'x' + (meta.height ?? 1024),
    },
  };
}

const holds = new Map<string, () => void>();
export function releaseHold(id: number | string): void {
  holds.get(String(id))?.();
  holds.delete(String(id));
}

export interface SingleSubmission {
  mode: string;
  prompt: string;
  model: string;
  width: number;
  height: number;
  count: number;
  imageUrl?: string;
  mask?: string;
  fields: Record<string, unknown>;
  negativePrompt?: string;
}

export interface SubmittedTask {
  index: number;
  result: SubmitTaskResult;
}

/**
 * Every image asked of a single submission, in parallel. The accepted ones are answered (with their index)
 * and the refused ones counted, so the page shows the charged tasks even when some were refused.
 */
export async function submitSingle(
  s: SingleSubmission,
): Promise<{ accepted: SubmittedTask[]; refused: unknown[] }> {
  const inpaint = s.mode === 'inpaint';
  const outpaint = s.mode === 'outpaint';
  const savePlan = enginePlan(s);
  const settled = await Promise.allSettled(
    Array.from({ length: Math.max(1, s.count) }, () =>
      inpaint
        ? submitTask({
            taskType: 'inpaint',
            prompt: s.prompt,
            model: s.model,
            width: s.width,
            height: s.height,
            mask: s.mask,
            images: s.imageUrl ? [s.imageUrl] : undefined,
            extra: { ...s.fields, mask: undefined, image_url: undefined, mask_tool: 'brush' },
            savePlan,
          })
        : submitTask({
            taskType: 'drawing',
            billing_task_id: outpaint ? 'outpaint' : undefined,
            prompt: s.prompt,
            model: s.model,
            width: s.width,
            height: s.height,
            images: s.imageUrl ? [s.imageUrl] : undefined,
            extra: { quality: 'high', ...s.fields, image_url: s.imageUrl },
            savePlan,
          }),
    ),
  );
  const accepted: SubmittedTask[] = [];
  const refused: unknown[] = [];
  settled.forEach((r, index) => {
    if (r.status === 'fulfilled') {
      accepted.push({ index, result: r.value });
      holds.set(
        String(r.value.taskId),
        claim(r.value.taskId, inpaint ? 'inpaint' : outpaint ? 'outpaint' : 'drawing'),
      );
    } else refused.push(r.reason);
  });
  return { accepted, refused };
}

export interface BatchRequest {
  prompt: string;
  model: string;
  width?: number;
  height?: number;
  aspect_ratio?: string;
  negative_prompt?: string;
  image_url?: string;
}

/** One batch of one request per size; each child carries its own size. */
export async function submitBatchSizes(
  requests: BatchRequest[],
  batchName: string,
): Promise<SubmitTaskResult> {
  const first = requests[0];
  const result = await submitTask({
    taskType: 'drawing',
    prompt: first.prompt,
    model: first.model,
    width: first.width,
    height: first.height,
    count: requests.length,
    batchName,
    extra: { negative_prompt: first.negative_prompt, aspect_ratio: first.aspect_ratio },
    batchItems: requests.map((r) => ({
      prompt: r.prompt,
      model: r.model,
      width: r.width,
      height: r.height,
      aspect_ratio: r.aspect_ratio,
      negative_prompt: r.negative_prompt,
      image_url: r.image_url,
    })),
    savePlan: enginePlan({ ...first, negativePrompt: first.negative_prompt }),
  });
  (result.taskIds ?? []).forEach((id, i) => {
    holds.set(String(id), claim(id, 'drawing'));
    // Each child is its own size.
    const r = requests[i] ?? first;
    setTaskPlan(id, { ...enginePlan({ ...r, negativePrompt: r.negative_prompt }), index: i });
  });
  if (result.batchId !== undefined) {
    useStore.getState().addRunningTask({
      id: result.batchId,
      taskNo: 'BATCH-' + result.batchId,
      taskType: 'batch',
      status: 'queued',
      prompt: first.prompt.slice(0, 100),
      submittedAt: Date.now(),
    });
  }
  return result;
}

// Waiting and saving.
export interface WaitOutcome {
  success: boolean;
  images: string[];
  /** The bytes of every shown image, in order (for saving). */
  bytes: Uint8Array[];
  error?: string;
}

function decodeBase64(text: string): Uint8Array {
  const b64 = text.startsWith('data:') ? text.slice(text.indexOf(',') + 1) : text;
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/**
 * Waits for one task. The model's `direct_download` (true by default) prefers the result addresses, else
 * the Base64 results; when the preferred kind is empty the other one is used.
 */
export async function waitForTask(taskId: number | string, model: string): Promise<WaitOutcome> {
  const r = await pollTask(taskId, { timeoutMs: 300000, intervalMs: 3000 });
  if (!r.success) return { success: false, images: [], bytes: [], error: r.error || '生成失败' };
  const direct = findModel(model)?.direct_download !== false;
  const urls = (r.imageUrls ?? []).filter((u) => !u.startsWith('data:'));
  const base64 = r.base64Data ?? [];
  const useUrls = direct ? urls.length > 0 : base64.length === 0 && urls.length > 0;
  if (useUrls) {
    const bytes: Uint8Array[] = [];
    const shown: string[] = [];
    for (const u of urls) {
      try {
        bytes.push(await downloadFile(u, true));
        shown.push(u);
      } catch (e) {
        console.warn('[DrawingEngine] 图片下载失败:', e);
      }
    }
    if (bytes.length === 0)
      return { success: true, images: urls, bytes: [], error: '图片下载失败，请检查网络或尝试云端模式' };
    return { success: true, images: shown, bytes };
  }
  const bytes: Uint8Array[] = [];
  for (const b of base64) {
    try {
      bytes.push(decodeBase64(b));
    } catch (e) {
      console.warn('[DrawingEngine] 图片解码失败:', e);
    }
  }
  if (bytes.length === 0) return { success: true, images: [], bytes: [], error: '图片数据解码失败' };
  const images = bytes.map((b) => URL.createObjectURL(new Blob([b as BlobPart], { type: 'image/png' })));
  return { success: true, images, bytes };
}

/** The pixel size a PNG's header or a JPEG's frame header states, or null. */
export function pictureSize(bytes: Uint8Array): { width: number; height: number } | null {
  const u32 = (at: number) =>
    ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
  if (
    bytes.length >= 24 &&
    bytes[0] === 0x89 &&
    bytes[1] === 0x50 &&
    bytes[12] === 0x49 &&
    bytes[13] === 0x48
  )
    return { width: u32(16), height: u32(20) };
  if (bytes.length > 4 && bytes[0] === 0xff && bytes[1] === 0xd8) {
    for (let at = 2; at + 9 < bytes.length;) {
      if (bytes[at] !== 0xff) return null;
      const marker = bytes[at + 1];
      const length = (bytes[at + 2] << 8) | bytes[at + 3];
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
        return { width: (bytes[at + 7] << 8) | bytes[at + 8], height: (bytes[at + 5] << 8) | bytes[at + 6] };
      at += 2 + length;
    }
  }
  return null;
}

/**
 * Saves a task's pictures into the page's gallery folder, once: a save already made (by an earlier wait of
 * the page, or by the runtime) answers its paths instead. Each picture's `size` is the size it has (a batch
 * child's pictures differ from the size the entry was asked with), the metadata's own `size` when it cannot
 * be read.
 */
export async function saveTaskImages(
  taskId: number | string,
  root: string,
  bytes: Uint8Array[],
  metadata: Record<string, string>,
): Promise<string[]> {
  try {
    const rootPath = root || FALLBACK_ROOT;
    const perPicture = bytes.map((b) => {
      const size = pictureSize(b);
      return size ? { ...metadata, size: size.width + 'x' + size.height } : metadata;
    });
    const paths = await saveTaskOnce(taskId, async (ctx) => {
      const out: string[] = [];
      for (let i = 0; i < bytes.length; i++) {
        try {
          out.push(
            await saveImage({
              rootPath: ctx.plan.rootPath ? ctx.rootPath : rootPath,
              imageData: bytes[i],
              route: ROUTE,
              pageIndex: i + 1,
              metadata: perPicture[i],
              onTarget: ctx.noteTarget,
            }),
          );
        } catch (e) {
          console.warn('[fs.batchSaveImages] 第' + (i + 1) + '张保存失败:', e);
        }
      }
      return out;
    });
    return paths ?? [];
  } finally {
    releaseHold(taskId);
  }
}
