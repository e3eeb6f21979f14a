// The post-process page's rules as plain functions: its four operations with endpoints and gallery
// folders, the request body of each, the result cards (the newest first, at most eight) and their labels.
import type { RunningTask } from '@core/tasks/runningTask';

export const PAGE_KEY = 'post-process';
export const ROUTE = '/postprocess';
export const PREVIEW_KEY = 'pm_post-process_preview';
export const MAX_CARDS = 8;
export const MAX_FILE_BYTES = 20 * 1024 * 1024;

export type Operation = 'remove-bg' | 'background-replace' | 'inpaint' | 'outpaint';

export interface OperationInfo {
  label: string;
  endpoint: string;
  galleryDir: string;
}

export const OPERATIONS: Readonly<Record<Operation, OperationInfo>> = Object.freeze({
  'remove-bg': { label: '抠图', endpoint: '/tasks/submit/remove-background', galleryDir: 'beijing-yichu' },
  'background-replace': {
    label: '背景替换',
    endpoint: '/tasks/submit/background-replace',
    galleryDir: 'rongru-beijing',
  },
  inpaint: { label: '局部重绘', endpoint: '/tasks/submit/inpaint', galleryDir: 'tupian-gaoqinghua' },
  outpaint: { label: '扩展画布', endpoint: '/tasks/submit/outpaint', galleryDir: 'tupian-gaoqinghua' },
});

export const OPERATION_ORDER: readonly Operation[] = [
  'remove-bg',
  'background-replace',
  'inpaint',
  'outpaint',
];

export interface FormValues {
  image_url: string;
  result_name?: string;
  background_prompt?: string;
  mask_prompt?: string;
  user_prompt?: string;
  width?: number;
  height?: number;
}

export interface Margins {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export const ZERO_MARGINS: Readonly<Margins> = Object.freeze({ left: 0, right: 0, top: 0, bottom: 0 });
export const DEFAULT_RESOLUTION = Object.freeze({ width: 1024, height: 1024 });

/** The missing field of a submission, as its message; null when the form is complete. */
export function missingField(op: Operation, v: FormValues): string | null {
  if (!v.image_url?.trim()) return '请输入图片URL';
  if (op === 'background-replace' && !v.background_prompt?.trim()) return '请输入目标场景';
  if (op === 'inpaint' && !v.mask_prompt?.trim()) return '请输入重绘提示词';
  return null;
}

/** The platform rule check's request of an operation. */
export function platformCheckOf(op: Operation) {
  return op === 'remove-bg'
    ? { rule_type: 'main_image' as const, width: 1024, height: 1024 }
    : op === 'inpaint'
      ? { rule_type: 'detail_page' as const, width: 1024, height: 1024 }
      : { rule_type: 'detail_page' as const };
}

/** The request body of an operation; `imageUrl` is the prepared source, `mask` a PNG data URL. */
export function requestBody(
  op: Operation,
  v: FormValues,
  imageUrl: string,
  o: { margins: Margins; resolution: { width: number; height: number }; mask?: string },
): Record<string, unknown> {
  if (op === 'remove-bg') {
    const body: Record<string, unknown> = { image_url: imageUrl };
    if (v.width && v.height) Object.assign(body, { width: v.width, height: v.height });
    return body;
  }
  if (op === 'background-replace') return { image_url: imageUrl, background_prompt: v.background_prompt };
  if (op === 'inpaint') {
    const body: Record<string, unknown> = {
      image_url: imageUrl,
      mask_prompt: v.mask_prompt,
      width: v.width || 1024,
      height: v.height || 1024,
    };
    if (o.mask) body.mask_image = o.mask;
    return body;
  }
  const m = o.margins;
  return {
    image_url: imageUrl,
    extend_left: m.left,
    extend_right: m.right,
    extend_top: m.top,
    extend_bottom: m.bottom,
    user_prompt: v.user_prompt || '',
    width: o.resolution.width + m.left + m.right,
    height: o.resolution.height + m.top + m.bottom,
  };
}

export type CardStatus = 'queued' | 'running' | 'success' | 'failed';

export interface ResultCard {
  id: number | string;
  name: string;
  mode: Operation;
  imageUrl: string;
  status: CardStatus;
  resultUrls: string[];
  error?: string;
}

/** The task type each operation's task is recorded under. */
export const TASK_TYPES: Readonly<Record<Operation, string>> = Object.freeze({
  'remove-bg': 'remove_bg',
  'background-replace': 'background_replace',
  inpaint: 'inpaint',
  outpaint: 'outpaint',
});

/**
 * The card of a task found in the task ledger when the page comes back (a run it was left during): its
 * name from its save plan, waiting for its result; null for a task of no operation of the page.
 */
export function restoredCard(task: RunningTask): ResultCard | null {
  const mode = OPERATION_ORDER.find((op) => TASK_TYPES[op] === task.taskType);
  if (!mode) return null;
  const name = task.savePlan?.metadata?.name;
  return {
    id: task.id,
    name: typeof name === 'string' && name ? name : '后期结果',
    mode,
    imageUrl: '',
    status: 'queued',
    resultUrls: [],
  };
}

export const STATUS_LABELS: Readonly<Record<CardStatus, string>> = Object.freeze({
  queued: '排队中',
  running: '生成中',
  success: '已完成',
  failed: '失败',
});

/** The name of a new card: the user's, else "后期结果 " + (cards + 1). */
export const cardName = (given: string | undefined, cards: number) =>
  given?.trim() ? given.trim() : '后期结果 ' + (cards + 1);

/** The cards with a new one first, at most eight. */
export const addCard = (cards: readonly ResultCard[], card: ResultCard) =>
  [card, ...cards].slice(0, MAX_CARDS);

/** The size line of the outpaint preview. */
export const resolutionPreview = (w: number, h: number, m: Margins) =>
  '分辨率预览：原分辨率 ' +
  w +
  '×' +
  h +
  ' → 扩展后 ' +
  (w + m.left + m.right) +
  '×' +
  (h + m.top + m.bottom);
