// The rules of the drawing engine page as plain functions: modes and their availability, the page's own
// points rule, batch sizes, request fields, view additions, the outpaint text, task-list entries and the
// plain file name of an edited copy.
import type { RunningTask } from '@core/tasks/runningTask';
import { VIEW_SWITCH_KEYS, VIEW_SWITCHES } from '@drawing/vocab';

export const PAGE_KEY = 'drawing-engine';
export const GALLERY_DIR = 'huitu-yingqing';
export const ROUTE = '/drawing-engine';
export const MAX_ENTRIES = 50;
export const DEFAULT_MODEL = 'nano-banana-2';
export const EDIT_IMAGE_KEY = 'drawingEngine:editImageUrl';
export const POST_PROCESS_IMAGE_KEY = 'drawingEngine:postProcessImage';
export const MASK_IMAGE_KEY = 'drawingEngine:maskImage';

export type DrawingMode = 'text2img' | 'inpaint' | 'outpaint' | 'removebg';

export const MODE_BUTTONS: ReadonlyArray<{
  mode: Exclude<DrawingMode, 'text2img'>;
  label: string;
  hint: string;
}> = [
  { mode: 'inpaint', label: '重绘', hint: '蒙版区域重绘' },
  { mode: 'outpaint', label: '扩图', hint: '画面扩展' },
  { mode: 'removebg', label: '背景移除', hint: '一键拔图' },
];

/** The mode buttons a model's capabilities allow, in button order. */
export function availableModes(capabilities: readonly string[]): DrawingMode[] {
  const has = (...tags: string[]) => tags.some((t) => capabilities.includes(t));
  const out: DrawingMode[] = [];
  if (has('inpaint', 'inpainting')) out.push('inpaint');
  if (has('outpaint', 'outpainting')) out.push('outpaint');
  out.push('removebg');
  return out;
}

/** The mode kept after the capabilities changed: text2img, the same mode, else the first available button. */
export function keepMode(mode: DrawingMode, capabilities: readonly string[]): DrawingMode {
  if (mode === 'text2img') return mode;
  const modes = availableModes(capabilities);
  return modes.includes(mode) ? mode : modes[0];
}

/** The page's own points rule for a model the catalogue does not know. */
export function unknownModelEstimate(width: number, height: number, count: number, mode: string): number {
  const long = Math.max(width, height);
  const base = long < 1920 ? 10 : long < 3840 ? 15 : 25;
  const factor = ['img2img', 'inpaint', 'outpaint', 'removebg'].includes(mode) ? 1.5 : 1;
  return Math.round(base * count * factor) + 5;
}

export interface BatchSizePreset {
  label: string;
  ratio: string;
  resolution: string;
}

export const BATCH_SIZE_PRESETS: readonly BatchSizePreset[] = ['1:1', '16:9', '9:16', '4:3'].flatMap(
  (ratio) => ['1K', '2K'].map((resolution) => ({ label: ratio + ' ' + resolution, ratio, resolution })),
);

export const DEFAULT_BATCH_SIZE = '1:1|2K';
export const batchKey = (p: { ratio: string; resolution: string }) => p.ratio + '|' + p.resolution;

export function parseBatchKey(key: string): { ratio: string; resolution: string } {
  const [ratio, resolution] = key.split('|');
  return { ratio, resolution };
}

/** The batch selection when batch mode is turned on: the current size when it is a preset, else 1:1 2K. */
export function batchOnTurningOn(ratio?: string, resolution?: string): string[] {
  const key = (ratio ?? '') + '|' + (resolution ?? '');
  return BATCH_SIZE_PRESETS.some((p) => batchKey(p) === key) ? [key] : [DEFAULT_BATCH_SIZE];
}

/** A batch size toggled; the last one stays checked. */
export function toggleBatchSize(selected: readonly string[], key: string): string[] {
  if (selected.includes(key)) return selected.length > 1 ? selected.filter((k) => k !== key) : [...selected];
  return [...selected, key];
}

export interface AdvancedParams {
  steps: number;
  cfgScale: number;
  sampler: string;
  seed: string;
  quantity: number;
  denoiseStrength: number;
}

export const DEFAULT_ADVANCED: Readonly<AdvancedParams> = Object.freeze({
  steps: 20,
  cfgScale: 7.5,
  sampler: 'dpmpp_2m_karras',
  seed: '',
  quantity: 1,
  denoiseStrength: 0.75,
});

export const SAMPLERS: ReadonlyArray<{ label: string; value: string }> = [
  ['Euler', 'euler'],
  ['Euler a', 'euler_a'],
  ['DPM++ 2M', 'dpmpp_2m'],
  ['DPM++ 2M Karras', 'dpmpp_2m_karras'],
  ['DPM++ SDE', 'dpmpp_sde'],
  ['DDIM', 'ddim'],
  ['UniPC', 'unipc'],
  ['LCM', 'lcm'],
].map(([label, value]) => ({ label, value }));

export interface OutpaintMargins {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export const DEFAULT_MARGINS: Readonly<OutpaintMargins> = Object.freeze({
  top: 128,
  bottom: 128,
  left: 128,
  right: 128,
});

export interface EngineReference {
  url: string;
  type?: string;
  weight?: number;
}

export const DEFAULT_WEIGHT = 0.7;

/** Each reference as it is sent: its own type (style by default) and its own weight (0.7 without one). */
export const referencePayload = (refs: readonly EngineReference[]) =>
  refs.map((r) => ({
    url: r.url,
    type: r.type || 'style',
    weight: typeof r.weight === 'number' && Number.isFinite(r.weight) ? r.weight : DEFAULT_WEIGHT,
  }));

/** The request fields the controls give (the size is added by the caller). */
export function requestFields(o: {
  model: string;
  mode: DrawingMode;
  advancedOn: boolean;
  advanced: AdvancedParams;
  negativePrompt: string;
  references: readonly EngineReference[];
  mask?: string;
  margins: OutpaintMargins;
}): Record<string, unknown> {
  const f: Record<string, unknown> = { model: o.model };
  if (o.advancedOn) {
    f.steps = o.advanced.steps;
    f.negative_prompt = o.negativePrompt;
    f.cfg_scale = o.advanced.cfgScale;
    f.sampler = o.advanced.sampler;
    if (o.advanced.seed !== '') f.seed = o.advanced.seed;
  }
  const first = o.references[0]?.url;
  if (o.references.length > 0) f.reference_images = referencePayload(o.references);
  if (o.mode === 'inpaint' && first) {
    f.image_url = first;
    if (o.mask) f.mask = o.mask;
    if (o.advancedOn) f.denoise_strength = o.advanced.denoiseStrength;
  }
  if (o.mode === 'outpaint') {
    if (first) f.image_url = first;
    f.outpaint_top = o.margins.top;
    f.outpaint_bottom = o.margins.bottom;
    f.outpaint_left = o.margins.left;
    f.outpaint_right = o.margins.right;
  }
  if (o.mode === 'removebg' && first) f.image_url = first;
  return f;
}

/** The labels of the active view switches appended after "，" (nothing without any). */
export function viewAddition(active: readonly string[]): string {
  const labels = VIEW_SWITCH_KEYS.filter((k) => active.includes(k)).map((k) => VIEW_SWITCHES[k].label);
  return labels.length > 0 ? '，' + labels.join('，') : '';
}

export const OUTPAINT_PROMPT =
  '继续延伸画面，保持风格一致，光照协调，透视正确，自然过渡，无缝衔接，保持原有构图和内容的逻辑连贯性，高质量，高细节';

/** The prompt with the outpaint text appended once; null when it is already there. */
export function withOutpaintPrompt(prompt: string): string | null {
  if (prompt.includes(OUTPAINT_PROMPT)) return null;
  return prompt + '，' + OUTPAINT_PROMPT;
}

export type EntryStatus = 'pending' | 'running' | 'success' | 'failed';

export interface DrawingEngineTask {
  id: string;
  title: string;
  model: string;
  mode: DrawingMode;
  width: number;
  height: number;
  taskId?: number | string;
  batchId?: number | string;
  taskIds?: Array<number | string>;
  taskStatuses?: Record<string, EntryStatus>;
  status: EntryStatus;
  images: string[];
  pointsConsumed: number;
  createdAt: number;
  prompt: string;
  negativePrompt?: string;
  error?: string;
  savedToWorks?: boolean;
}

function base36(n: number, random: () => number): string {
  let s = '';
  for (let i = 0; i < n; i++) s += Math.floor(random() * 36).toString(36);
  return s;
}

export const entryId = (now = Date.now(), random: () => number = Math.random) =>
  'task-' + now + '-' + base36(4, random);

/** "绘图任务 N", followed by " i/n" when several images were asked. */
export const entryTitle = (n: number, i: number, of: number) =>
  '绘图任务 ' + n + (of > 1 ? ' ' + i + '/' + of : '');

export const batchTitle = (n: number) => '批量绘图 ' + n + '尺寸' + ' (' + n + '个尺寸)';

/** The list with an entry put first, at most 50 kept. */
export const prependEntries = (list: readonly DrawingEngineTask[], entries: DrawingEngineTask[]) =>
  [...entries, ...list].slice(0, MAX_ENTRIES);

/**
 * The entry of a task found in the task ledger when the page comes back (a run it was left during): named
 * "绘图任务 N", with the model, size and prompts of its save plan, waiting for its pictures.
 */
export function restoredEntry(task: RunningTask, n: number, now = Date.now()): DrawingEngineTask {
  const meta = task.savePlan?.metadata ?? {};
  const [width, height] = String(meta.size ?? '')
    .split('x')
    .map((v) => Number(v) || 1024);
  return {
    id: entryId(now),
    title: entryTitle(n, 1, 1),
    model: String(meta.model ?? ''),
    mode: task.taskType === 'inpaint' ? 'inpaint' : task.taskType === 'outpaint' ? 'outpaint' : 'text2img',
    width: width ?? 1024,
    height: height ?? 1024,
    taskId: task.id,
    status: 'pending',
    images: [],
    pointsConsumed: Number(task.pointsConsumed) || 0,
    createdAt: Number(task.submittedAt) || now,
    prompt: String(meta.prompt ?? task.prompt ?? ''),
    negativePrompt: String(meta.negative_prompt ?? ''),
  };
}

/** A merged batch entry's status from its children: failed when any failed, success when all succeeded. */
export function mergedStatus(statuses: readonly EntryStatus[], total: number): EntryStatus {
  if (statuses.some((s) => s === 'failed')) return 'failed';
  if (statuses.length >= total && statuses.every((s) => s === 'success')) return 'success';
  return statuses.some((s) => s === 'success' || s === 'running') ? 'running' : 'pending';
}
