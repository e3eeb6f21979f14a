// What the image tools' tasks tell the tests: an outpainting's size and pads, an inpainting's mask (its
// size, white area and the box around the white pixels).
import { decodePng } from './png.mjs';

/** The mask of an inpainting body as RGBA pixels, or null when it is missing or not a PNG. */
export function decodeMask(body) {
  const text = String(body?.mask_image ?? body?.mask ?? '');
  if (!text) return null;
  const b64 = text.startsWith('data:') ? text.slice(text.indexOf(',') + 1) : text;
  try {
    return decodePng(Buffer.from(b64, 'base64'));
  } catch {
    return null;
  }
}

/** The mask's size, how many pixels are white and grey, and the box of the white ones. */
export function maskSummary(mask) {
  let white = 0;
  let grey = 0;
  let box = null;
  for (let y = 0; y < mask.height; y++) {
    for (let x = 0; x < mask.width; x++) {
      const i = (y * mask.width + x) * 4;
      const [r, g, b, a] = [mask.data[i], mask.data[i + 1], mask.data[i + 2], mask.data[i + 3]];
      if (r === 255 && g === 255 && b === 255 && a === 255) {
        white++;
        if (!box) box = { x0: x, y0: y, x1: x, y1: y };
        else {
          box.x0 = Math.min(box.x0, x);
          box.y0 = Math.min(box.y0, y);
          box.x1 = Math.max(box.x1, x);
          box.y1 = Math.max(box.y1, y);
        }
      } else if (!(r === 0 && g === 0 && b === 0 && a === 255)) grey++;
    }
  }
  return { width: mask.width, height: mask.height, white, grey, box };
}

/** The drawing types whose bodies are recorded in `state.drawings`. */
export const RECORDED_DRAWINGS = new Set([
  'main_poster',
  'feature_image',
  'white_background',
  'model_tryon',
  'detail_replica',
  'detail_replace',
]);
/** Drawing types whose every own field is recorded in `extra`, and whose pictures are listed in order. */
const WHOLE_BODY_DRAWINGS = new Set(['detail_replica', 'detail_replace']);
const NOT_EXTRA = new Set([
  'prompt',
  'negative_prompt',
  'image_url',
  'reference_images',
  'images',
  'image_data_urls',
]);
const DRAWING_FIELDS = [
  'mode',
  'position_id',
  'position_label',
  'quality',
  'aspect_ratio',
  'resolution',
  'model',
];

/**
 * Records a product scene drawing: its prompt and negative prompt, its main image, its references in order
 * (address and type) and the page's own fields, with the id of the task it became.
 */
export function recordDrawing(state, taskType, body, taskId) {
  if (!RECORDED_DRAWINGS.has(taskType)) return;
  const refs = Array.isArray(body?.reference_images) ? body.reference_images : [];
  const extra = {};
  for (const k of DRAWING_FIELDS) if (body?.[k] !== undefined) extra[k] = body[k];
  const whole = WHOLE_BODY_DRAWINGS.has(taskType);
  if (whole) for (const [k, v] of Object.entries(body ?? {})) if (!NOT_EXTRA.has(k)) extra[k] = v;
  const urlOf = (r) => (typeof r === 'string' ? r : (r?.url ?? null));
  state.drawings.push({
    taskId,
    taskType,
    prompt: String(body?.prompt ?? ''),
    negativePrompt: body?.negative_prompt ?? null,
    imageUrl: body?.image_url ?? null,
    references: refs.map((r) => ({
      url: typeof r === 'string' ? r : (r?.url ?? null),
      type: typeof r === 'string' ? null : (r?.type ?? null),
    })),
    extra,
    ...(whole ? { images: [...(Array.isArray(body?.images) ? body.images : []), ...refs].map(urlOf) } : {}),
  });
}

/** Records the tool request of a task body in the state (`state.outpaints`, `state.inpaints`). */
export function recordToolRequest(state, taskType, body) {
  if (taskType === 'outpaint') {
    const n = (k) => (Number.isFinite(Number(body?.[k])) ? Number(body[k]) : null);
    state.outpaints.push({
      width: n('width'),
      height: n('height'),
      top: n('top'),
      bottom: n('bottom'),
      left: n('left'),
      right: n('right'),
      mode: body?.mode ?? null,
      presetKey: body?.presetKey ?? null,
    });
  } else if (taskType === 'inpaint') {
    const mask = decodeMask(body);
    state.inpaints.push(mask ? maskSummary(mask) : { width: 0, height: 0, white: 0, grey: 0, box: null });
  }
}
