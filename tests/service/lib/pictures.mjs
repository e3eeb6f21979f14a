// The stand-in's pictures. Image-task results are drawn from what the task asked for: its size, its
// product and reference images placed on a background, its task type, the size and the ASCII words of its
// prompt written on it; the same inputs always give the same bytes. The slider captcha gets a textured
// puzzle picture with a gap at the answer and the piece cut from the same picture.
import { createHash } from 'node:crypto';
import { decodePng, encodePng, pngSize } from './png.mjs';
import { Raster, hashText, hsl, seededRandom } from './raster.mjs';
import { formatResult, resultExtension } from './resultFormats.mjs';
import { decodeMask } from './toolRequests.mjs';

export const MAX_SIDE = 4096;
const DEFAULT_SIDE = 1024;
const TIER_EDGE = { '1K': 1024, '2K': 2048, '4K': 3840 };
/** Task types that rework the given image, so without a size asked for the result keeps its size. */
const EDIT_TYPES = new Set(['inpaint', 'remove_bg', 'white_background', 'background_replace', 'outpaint']);
const MAX_IMAGES = 4;
const CACHE_LIMIT = 12;

const UPLOAD_PATH = /\/api\/v1\/media\/uploads\/([^/?#]+)/;
const GENERATED_PATH = /\/api\/v1\/media\/generated\/([^/?#]+)/;
const DATA_URL = /^data:[\w/+.-]*;base64,/;

const clampSide = (n) => Math.min(MAX_SIDE, Math.max(8, Math.round(n)));

function sizeText(text) {
  const m = /^\s*(\d{1,5})\s*[x*×]\s*(\d{1,5})\s*$/i.exec(String(text ?? ''));
  return m ? [Number(m[1]), Number(m[2])] : null;
}

/** The margins an outpainting asks for around its image. */
function margins(body) {
  const m = (k) => Math.max(0, Math.min(MAX_SIDE, Number(body?.[k]) || 0));
  return {
    left: m('extend_left'),
    right: m('extend_right'),
    top: m('extend_top'),
    bottom: m('extend_bottom'),
  };
}

/** The result size a task body asks for: width and height, else a "WxH" size, else a ratio and tier. */
export function askedSize(body, taskType, firstImage) {
  const w = Number(body?.width);
  const h = Number(body?.height);
  if (w > 0 && h > 0) return [clampSide(w), clampSide(h)];
  const fromText = sizeText(body?.size);
  if (fromText && fromText[0] > 0 && fromText[1] > 0) return fromText.map(clampSide);
  const ratio = /^\s*(\d+(?:\.\d+)?)\s*:\s*(\d+(?:\.\d+)?)\s*$/.exec(
    String(body?.aspect_ratio ?? body?.aspectRatio ?? ''),
  );
  if (ratio && Number(ratio[1]) > 0 && Number(ratio[2]) > 0) {
    const [rw, rh] = [Number(ratio[1]), Number(ratio[2])];
    const edge = TIER_EDGE[String(body.resolution ?? body.imageSize ?? '').toUpperCase()] ?? DEFAULT_SIDE;
    return rw >= rh ? [edge, clampSide((edge * rh) / rw)] : [clampSide((edge * rw) / rh), edge];
  }
  if (firstImage && EDIT_TYPES.has(taskType)) {
    const m = margins(body);
    return [clampSide(firstImage.width + m.left + m.right), clampSide(firstImage.height + m.top + m.bottom)];
  }
  return [DEFAULT_SIDE, DEFAULT_SIDE];
}

/** The image addresses of a task body, product images first. */
export function imageAddresses(body) {
  const out = [];
  const add = (v) => {
    if (typeof v === 'string' && v) out.push(v);
    else if (v && typeof v.url === 'string' && v.url) out.push(v.url);
  };
  const refs = Array.isArray(body?.reference_images) ? body.reference_images : [];
  refs.filter((r) => r?.type === 'product').forEach(add);
  add(body?.image_url);
  for (const key of ['images', 'image_urls']) if (Array.isArray(body?.[key])) body[key].forEach(add);
  refs.filter((r) => r?.type !== 'product').forEach(add);
  if (Array.isArray(body?.image_data_urls)) body.image_data_urls.forEach(add);
  return [...new Set(out)];
}

/**
 * The bytes behind an address the stand-in can read itself: a data URL, one of its uploads (also under
 * `state.hostedImageBase`) or one of its results; null for anything else.
 */
export function hostedBytes(state, address) {
  if (DATA_URL.test(address)) return Buffer.from(address.slice(address.indexOf(',') + 1), 'base64');
  const upload = UPLOAD_PATH.exec(address);
  if (upload) return state.uploads.get(decodeURIComponent(upload[1]))?.bytes ?? null;
  const generated = GENERATED_PATH.exec(address);
  if (generated) return resultFile(state, decodeURIComponent(generated[1]));
  return null;
}

/** The name of a task's result file number n, with the extension of the form it answers in. */
export const resultFileName = (task, n) => `task-${task.id}-${n}.${resultExtension(task.resultFormat)}`;

/** A task's result as it is answered: {type, bytes} in the task's result form. */
export const typedResult = (task) =>
  formatResult(task.resultFormat, renderResult(task.picture), {
    prompt: task.prompt,
    taskType: task.taskType,
  });

/** The typed result behind a result file name ("task-<id>-<n>.<ext>"), or null when no such task drew one. */
export function resultFileTyped(state, name) {
  const m = /^task-(\d+)-[\w-]+\.(png|jpg|webp)$/.exec(name);
  const task = m ? state.tasks.get(Number(m[1])) : undefined;
  return task?.picture ? typedResult(task) : null;
}

/** The bytes of a result file, or null when no such task drew a picture. */
export function resultFile(state, name) {
  return resultFileTyped(state, name)?.bytes ?? null;
}

const sha1 = (bytes) => createHash('sha1').update(bytes).digest('hex');

/** What a result picture is drawn from, read from a task body when the task is submitted. */
export function resultRecipe(state, taskType, body) {
  if (taskType === 'inpaint') {
    // An inpainting answers one flat colour at its mask's size, so a test can tell the repainted pixels.
    const mask = decodeMask(body);
    if (mask)
      return {
        taskType,
        width: mask.width,
        height: mask.height,
        solid: INPAINT_COLOUR,
        prompt: '',
        images: [],
        margins: margins({}),
      };
  }
  const images = [];
  const seen = new Set();
  for (const address of imageAddresses(body)) {
    if (images.length >= MAX_IMAGES) break;
    const bytes = hostedBytes(state, address);
    const hash = bytes ? sha1(bytes) : 'address:' + address;
    if (seen.has(hash)) continue;
    seen.add(hash);
    images.push({ hash, bytes });
  }
  const first = images[0]?.bytes ? pngSize(images[0].bytes) : null;
  const [width, height] = askedSize(body, taskType, first);
  const prompt = String(
    body?.prompt ?? body?.user_prompt ?? body?.mask_prompt ?? body?.background_prompt ?? '',
  );
  return { taskType, width, height, prompt, images, margins: margins(body) };
}

/** The colour of every inpainting result. */
export const INPAINT_COLOUR = [40, 160, 220];

const cache = new Map();

/** The PNG of a result; the last few are kept, so polling and saving the same result draws it once. */
export function renderResult(recipe) {
  if (recipe.solid) {
    const data = Buffer.alloc(recipe.width * recipe.height * 3);
    for (let i = 0; i < data.length; i += 3) data.set(recipe.solid, i);
    return encodePng({ width: recipe.width, height: recipe.height, channels: 3, data });
  }
  const { left, right, top, bottom } = recipe.margins;
  const key = [
    left,
    right,
    top,
    bottom,
    recipe.taskType,
    recipe.width,
    recipe.height,
    recipe.prompt,
    ...recipe.images.map((i) => i.hash),
  ].join('\n');
  let png = cache.get(key);
  if (png) {
    cache.delete(key);
  } else {
    png = drawResult(recipe);
    if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value);
  }
  cache.set(key, png);
  return png;
}

/** Splits words into at most `maxLines` lines of `perLine` characters, marking a cut with "...". */
function wrap(words, perLine, maxLines) {
  const lines = [];
  let line = '';
  for (const raw of words) {
    const word = raw.length > perLine ? raw.slice(0, Math.max(1, perLine - 3)) + '...' : raw;
    const next = line ? line + ' ' + word : word;
    if (next.length <= perLine) {
      line = next;
      continue;
    }
    lines.push(line);
    line = word;
    if (lines.length === maxLines) break;
  }
  if (lines.length < maxLines && line) lines.push(line);
  else if (lines.length === maxLines && line) {
    const last = lines[maxLines - 1];
    lines[maxLines - 1] = (last.length + 3 <= perLine ? last : last.slice(0, perLine - 3)) + '...';
  }
  return lines.filter(Boolean);
}

function fitRect(iw, ih, bx, by, bw, bh) {
  const scale = Math.min(bw / iw, bh / ih);
  const w = Math.max(1, Math.round(iw * scale));
  const h = Math.max(1, Math.round(ih * scale));
  return { x: Math.round(bx + (bw - w) / 2), y: Math.round(by + (bh - h) / 2), w, h };
}

/** An input the stand-in cannot read (a JPEG, a foreign address): a striped tile marked "IMAGE". */
function drawPlaceholder(canvas, box, seed, scale) {
  const rect = fitRect(4, 3, box.x, box.y, box.w, box.h);
  const hue = seed % 360;
  canvas.rect(rect.x, rect.y, rect.w, rect.h, hsl(hue, 0.35, 0.8));
  const stripe = Math.max(4, Math.round(rect.w / 12));
  for (let i = 0; i * stripe < rect.w; i += 2) {
    canvas.rect(
      rect.x + i * stripe,
      rect.y,
      Math.min(stripe, rect.w - i * stripe),
      rect.h,
      hsl(hue, 0.35, 0.7),
    );
  }
  const label = 'IMAGE';
  const s = Math.max(1, Math.min(scale, Math.floor(rect.w / Raster.textWidth(label, 1) / 2)));
  canvas.text(
    label,
    rect.x + (rect.w - Raster.textWidth(label, s)) / 2,
    rect.y + (rect.h - Raster.textHeight(s)) / 2,
    s,
    hsl(hue, 0.4, 0.3),
  );
  return rect;
}

function drawImage(canvas, image, box, scale) {
  if (image.decoded) return canvas.blitFit(image.decoded, box.x, box.y, box.w, box.h);
  return drawPlaceholder(canvas, box, hashText(image.hash), scale);
}

function drawBackground(canvas, { taskType, prompt, width: w, height: h }) {
  if (taskType === 'white_background') {
    canvas.fill([255, 255, 255]);
    return;
  }
  if (taskType === 'remove_bg') {
    // The usual picture of a transparent background.
    canvas.fill([255, 255, 255]);
    const cell = Math.max(4, Math.round(Math.min(w, h) / 32));
    for (let y = 0; y * cell < h; y++) {
      for (let x = (y % 2) * 1; x * cell < w; x += 2)
        canvas.rect(x * cell, y * cell, cell, cell, [222, 222, 222]);
    }
    return;
  }
  const seed = hashText(taskType + '\n' + prompt);
  const random = seededRandom(seed);
  const hue = seed % 360;
  canvas.gradient(hsl(hue, 0.55, 0.82), hsl((hue + 50) % 360, 0.5, 0.5));
  const s = Math.min(w, h);
  for (let i = 0; i < 7; i++) {
    canvas.disc(
      random() * w,
      random() * h * 0.7,
      s * (0.06 + random() * 0.16),
      hsl((hue + 120 + random() * 120) % 360, 0.6, 0.75),
      0.25 + random() * 0.2,
    );
  }
  // A surface for the product to stand on.
  canvas.rect(0, h * 0.72, w, h * 0.28, hsl((hue + 30) % 360, 0.3, 0.35), 0.35);
}

function drawResult(recipe) {
  const { taskType, width: w, height: h, prompt, images } = recipe;
  const canvas = new Raster(w, h);
  drawBackground(canvas, recipe);
  const s = Math.min(w, h);
  const scale = Math.max(1, Math.floor(s / 180));
  const pad = Math.max(2, Math.round(s * 0.025));

  const [main, ...others] = images.map((i) => ({ ...i, decoded: i.bytes ? decodePng(i.bytes) : null }));
  const m = recipe.margins;
  let box = { x: w * (others.length ? 0.06 : 0.18), y: h * 0.14, w: w * 0.64, h: h * 0.66 };
  if (taskType === 'inpaint') {
    // The reworked image itself fills the picture.
    box = { x: 0, y: 0, w, h };
  } else if (taskType === 'outpaint' && m.left + m.right + m.top + m.bottom > 0) {
    // The image keeps its place inside the margins that were drawn around it.
    box = { x: m.left, y: m.top, w: Math.max(1, w - m.left - m.right), h: Math.max(1, h - m.top - m.bottom) };
  }
  if (main) {
    const [iw, ih] = main.decoded ? [main.decoded.width, main.decoded.height] : [4, 3];
    const r = fitRect(iw, ih, box.x, box.y, box.w, box.h);
    canvas.disc(r.x + r.w / 2, r.y + r.h, r.w * 0.46, [0, 0, 0], 0.22, Math.max(2, r.h * 0.05));
    drawImage(canvas, main, box, scale);
  }
  const thumb = Math.min(w * 0.2, h * 0.2);
  others.forEach((image, i) => {
    const x = w * 0.76;
    const y = h * 0.14 + i * (thumb + pad);
    canvas.rect(x - 2, y - 2, thumb + 4, thumb + 4, [255, 255, 255], 0.9);
    drawImage(canvas, image, { x, y, w: thumb, h: thumb }, Math.max(1, Math.floor(scale / 2)));
  });

  // Task type and size at the top, the prompt's ASCII words at the bottom.
  const lineHeight = Raster.textHeight(scale) + pad;
  const header = `${taskType}  ${w}x${h}`;
  canvas.rect(0, 0, w, lineHeight + pad, [0, 0, 0], 0.5);
  canvas.text(header, pad, pad, scale, [255, 255, 255]);
  const perLine = Math.max(1, Math.floor((w - 2 * pad + scale) / (6 * scale)));
  const lines = wrap(prompt.match(/[\x21-\x7e]+/g) ?? [], perLine, 2);
  if (lines.length > 0) {
    const top = h - lines.length * lineHeight - pad;
    canvas.rect(0, top, w, h - top, [0, 0, 0], 0.5);
    lines.forEach((line, i) => {
      canvas.text(
        line,
        (w - Raster.textWidth(line, scale)) / 2,
        top + pad + i * lineHeight,
        scale,
        [255, 255, 255],
      );
    });
  }
  return canvas.toPng({ Software: 'stand-in' });
}

// ---------- slider captcha ----------

export const CAPTCHA_WIDTH = 320;
export const CAPTCHA_HEIGHT = 160;
export const PIECE_SIZE = 50;

/** The piece's outline within its 50 by 50 square: a square body with a knob on its top and its right. */
const PIECE_MASK = (() => {
  const inside = (x, y) =>
    (x >= 2 && x < 40 && y >= 10 && y < 48) ||
    (x - 21) ** 2 + (y - 10) ** 2 <= 49 ||
    (x - 40) ** 2 + (y - 29) ** 2 <= 49;
  const mask = new Uint8Array(PIECE_SIZE * PIECE_SIZE); // 0 outside, 1 inside, 2 on the outline
  for (let y = 0; y < PIECE_SIZE; y++) {
    for (let x = 0; x < PIECE_SIZE; x++) {
      if (!inside(x, y)) continue;
      const edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      mask[y * PIECE_SIZE + x] = edge ? 2 : 1;
    }
  }
  return mask;
})();

/**
 * The captcha's pictures for a piece whose top left corner belongs at (x, y): the 320 by 160 background
 * with the piece's outline cut out there as a dark gap, and the 50 by 50 piece (transparent outside its
 * outline) cut from the same picture. Answers PNG bytes.
 */
export function captchaPictures(x, y, seed) {
  const random = seededRandom(seed);
  const canvas = new Raster(CAPTCHA_WIDTH, CAPTCHA_HEIGHT);
  const hue = Math.floor(random() * 360);
  canvas.gradient(hsl(hue, 0.5, 0.78), hsl((hue + 70) % 360, 0.55, 0.42), 0.8);
  for (let i = 0; i < 16; i++) {
    const colour = hsl(Math.floor(random() * 360), 0.55, 0.35 + random() * 0.4);
    if (random() < 0.5) {
      canvas.disc(random() * CAPTCHA_WIDTH, random() * CAPTCHA_HEIGHT, 8 + random() * 34, colour, 0.55);
    } else {
      canvas.rect(
        random() * CAPTCHA_WIDTH,
        random() * CAPTCHA_HEIGHT,
        10 + random() * 70,
        6 + random() * 40,
        colour,
        0.55,
      );
    }
  }
  // Fine grain, so the picture has texture at every point.
  const d = canvas.data;
  for (let i = 0; i < d.length; i += 3) {
    const n = (random() - 0.5) * 36;
    d[i] += n;
    d[i + 1] += n;
    d[i + 2] += n;
  }

  const piece = new Uint8Array(PIECE_SIZE * PIECE_SIZE * 4);
  for (let py = 0; py < PIECE_SIZE; py++) {
    for (let px = 0; px < PIECE_SIZE; px++) {
      const m = PIECE_MASK[py * PIECE_SIZE + px];
      if (m === 0) continue;
      const o = ((y + py) * CAPTCHA_WIDTH + x + px) * 3;
      const p = (py * PIECE_SIZE + px) * 4;
      for (let c = 0; c < 3; c++) {
        const v = d[o + c];
        piece[p + c] = m === 2 ? 240 : v;
        // The gap: the same outline, darkened, with a light rim.
        d[o + c] = m === 2 ? 0.4 * v + 0.6 * 235 : v * 0.38;
      }
      piece[p + 3] = 255;
    }
  }
  return {
    background: canvas.toPng(),
    piece: encodePng({ width: PIECE_SIZE, height: PIECE_SIZE, channels: 4, data: piece }),
  };
}
