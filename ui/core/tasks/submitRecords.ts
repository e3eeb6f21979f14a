// The records of a task submission: its input and result, the endpoint of each task type and the texts and
// limits the submission uses.
import { type SavePlan } from './runningTask';
import type { SaveClaims } from './taskLedger';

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
export const IMAGES_FIELD_TYPES = new Set([
  'image_analysis',
  'image_to_video',
  'video_clone_analysis',
  'video_clone_storyboard',
  'video_clone_shot',
]);
export const SINGLE_ONLY_TYPES = new Set(['inpaint', 'image_analysis']);
