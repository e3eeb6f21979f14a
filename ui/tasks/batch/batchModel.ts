// The batch page's rules: entries and their defaults, the JSON file, the size choices, the image
// addresses a batch may carry, the items sent, the status display and the open batch's polling steps.
import type { BatchItemInput } from '@core/tasks/unifiedSubmit';

export interface BatchDrawingEntry {
  key: string;
  prompt: string;
  width: number;
  height: number;
  steps: number;
  count: number;
  model: string;
  aspect_ratio?: string;
  size?: string;
  seed?: number;
  negative_prompt?: string;
  cfg_scale?: number;
  sampler?: string;
  quality?: string;
  format?: string;
  image_url?: string;
}

export const DEFAULT_MODEL = 'nano-banana-2';
export const MODEL_CHOICES = ['nano-banana-2', 'nano-banana-1'];
export const STEP_CHOICES = [10, 20, 30];
export const SIZE_CHOICES = ['1024×1024', '1024×1280', '1280×1024', '1536×1536', '1920×1080', '800×800'];
export const BATCH_LIST_MS = 10000;

let keyCounter = 0;
const nextKey = () => 'entry-' + Date.now() + '-' + ++keyCounter;

export function newEntry(): BatchDrawingEntry {
  return { key: nextKey(), prompt: '', width: 800, height: 800, steps: 20, count: 1, model: DEFAULT_MODEL };
}

export const isValidEntry = (e: BatchDrawingEntry) => e.prompt.trim() !== '';

/** Width and height of a size text "W×H"; a part that does not read as a whole number is 800. */
export function sizeOf(value: string): { width: number; height: number } {
  const [w, h] = String(value).split('×');
  const read = (part: string | undefined) => {
    const n = Number.parseInt(String(part ?? ''), 10);
    return Number.isFinite(n) && n > 0 ? n : 800;
  };
  return { width: read(w), height: read(h) };
}

const OPTIONAL = [
  'aspect_ratio',
  'size',
  'seed',
  'negative_prompt',
  'cfg_scale',
  'sampler',
  'quality',
  'format',
  'image_url',
] as const;

export type JsonLoad = { error: string } | { entries: BatchDrawingEntry[]; warnings: string[] };

/** Reads a batch file: an array whose elements with a prompt become entries (empty values take defaults). */
export function parseBatchJson(text: string): JsonLoad {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { error: 'JSON 解析失败，请检查文件格式' };
  }
  if (!Array.isArray(value)) return { error: 'JSON 文件必须是一个数组' };
  const entries: BatchDrawingEntry[] = [];
  const warnings: string[] = [];
  value.forEach((raw, i) => {
    const item = (raw && typeof raw === 'object' ? raw : {}) as Record<string, any>;
    if (!item.prompt) {
      warnings.push('第 ' + (i + 1) + ' 项缺少 prompt 字段，已跳过');
      return;
    }
    const entry: BatchDrawingEntry = {
      key: nextKey(),
      prompt: String(item.prompt),
      width: Number(item.width) || 800,
      height: Number(item.height) || 800,
      steps: Number(item.steps) || 20,
      count: Number(item.count) || 1,
      model: item.model ? String(item.model) : DEFAULT_MODEL,
    };
    for (const k of OPTIONAL) if (item[k]) (entry as any)[k] = item[k];
    entries.push(entry);
  });
  return { entries, warnings };
}

const LOOPBACK_HOSTS =
  /^(localhost|127(?:\.\d{1,3}){3}|\[::1\]|0\.0\.0\.0|\[::\]|\[::ffff:127(?:\.\d{1,3}){3}\])$/i;

/**
 * Whether a batch file's image address may be sent: an http(s) address off this machine or an image data
 * URL. Local paths and loopback addresses would be read from this machine and uploaded.
 */
export function isSendableImageUrl(address: string): boolean {
  if (/^data:image\//i.test(address)) return true;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
  const host = url.hostname.toLowerCase();
  return !LOOPBACK_HOSTS.test(host) && !host.endsWith('.localhost');
}

/** The valid entries as batch items; an image address that may not be sent is left out with a warning. */
export function batchItemsOf(entries: BatchDrawingEntry[]): { items: BatchItemInput[]; warnings: string[] } {
  const warnings: string[] = [];
  const items = entries.filter(isValidEntry).map((e, i) => {
    const item: BatchItemInput = {
      prompt: e.prompt,
      width: e.width,
      height: e.height,
      model: e.model,
      negative_prompt: e.negative_prompt,
      aspect_ratio: e.aspect_ratio,
      size: e.size,
    };
    if (e.image_url) {
      if (isSendableImageUrl(e.image_url)) item.image_url = e.image_url;
      else warnings.push('第 ' + (i + 1) + ' 个任务的 image_url 不是可用的网络图片地址，已忽略');
    }
    return item;
  });
  return { items, warnings };
}

export const BATCH_STATUS: Record<
  string,
  { label: string; color: string; icon?: 'check' | 'cross' | 'spin' }
> = {
  success: { label: '已完成', color: 'success', icon: 'check' },
  completed: { label: '已完成', color: 'success', icon: 'check' },
  failed: { label: '失败', color: 'error', icon: 'cross' },
  running: { label: '生成中', color: 'processing', icon: 'spin' },
  pending: { label: '排队中', color: 'default' },
};

export const batchStatus = (s: string | undefined) =>
  BATCH_STATUS[String(s)] ?? { label: String(s ?? ''), color: 'default' };

export const isFinalBatchStatus = (s: unknown) => s === 'completed' || s === 'failed';

/** round(completed ÷ total × 100), 0 without a total. */
export const listPercent = (completed: number, total: number) =>
  total > 0 ? Math.round((completed / total) * 100) : 0;

/** The wait before the next progress fetch of the open batch, after `fetches` fetches. */
export const nextProgressDelay = (fetches: number) => (fetches > 3 ? 10000 : 3000);

export interface BatchHeaderFigures {
  status: string | undefined;
  done: number;
  total: number;
  percent: number;
}

/**
 * The figures of a batch card's header: the list row's, or, for the open batch, those of its latest
 * progress reply, which is fetched every few seconds while the list reloads only every 10 s (the header
 * otherwise read "排队中 0%" above details at 100 %).
 */
export function batchHeader(
  row: { status?: string; total_count?: number; completed_count?: number },
  progress?: {
    status?: string;
    total_count?: number;
    completed_count?: number;
    progress_percent?: number;
  } | null,
): BatchHeaderFigures {
  const source = progress && typeof progress.status === 'string' ? progress : row;
  const total = Number(source.total_count ?? row.total_count) || 0;
  const done = Number(source.completed_count ?? row.completed_count) || 0;
  return { status: source.status, done, total, percent: listPercent(done, total) };
}
