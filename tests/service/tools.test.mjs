// @vitest-environment node
// The image tools' side of the stand-in: outpaint sizes and pads, inpaint masks and their flat results,
// the multipart detail-text endpoint.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { decodePng, encodePng } from './lib/png.mjs';
import { INPAINT_COLOUR } from './lib/pictures.mjs';

let service;
let token;
const api = (p, init = {}) =>
  fetch(service.url + '/api/v1' + p, {
    ...init,
    headers: { Authorization: `Bearer ${token}`, ...(init.headers ?? {}) },
  });
const json = (p, body) =>
  api(p, {
    method: 'POST',
    body: JSON.stringify(body),
    headers: { 'Content-Type': 'application/json' },
  }).then((r) => r.json());

async function finished(id) {
  const task = service.state.tasks.get(id);
  task.finishNow();
  const poll = await json(`/tasks/${id}/poll`, {});
  expect(poll.status).toBe('completed');
  return decodePng(Buffer.from(await (await fetch(poll.resultLocalPaths[0])).arrayBuffer()));
}

beforeAll(async () => {
  service = await startService({ port: 0 });
  service.state.taskBehaviour.durationMs = 60000;
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  token = (await res.json()).access_token;
});
afterAll(() => service.close());

describe('image tools at the stand-in', () => {
  it('answers an outpainting at its submitted size and records its pads', async () => {
    const { task_id } = await json('/tasks/drawing', {
      taskType: 'outpaint',
      prompt: 'extend',
      width: 1424,
      height: 800,
      top: 0,
      bottom: 0,
      left: 311,
      right: 311,
      mode: 'preset',
      presetKey: 'banner_16to9',
    });
    expect(service.state.outpaints.at(-1)).toMatchObject({ width: 1424, height: 800, left: 311, right: 311 });
    const png = await finished(task_id);
    expect([png.width, png.height]).toEqual([1424, 800]);
  });

  it('reads an inpainting mask and answers one flat colour at its size', async () => {
    const [w, h] = [48, 32];
    const data = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++) {
        const v = x < 10 && y < 5 ? 255 : 0;
        data.set([v, v, v, 255], (y * w + x) * 4);
      }
    const mask = encodePng({ width: w, height: h, channels: 4, data }).toString('base64');
    const { task_id } = await json('/tasks/submit/inpaint', { mask_image: mask, mask_prompt: 'fix' });
    expect(service.state.inpaints.at(-1)).toEqual({
      width: 48,
      height: 32,
      white: 50,
      grey: 0,
      box: { x0: 0, y0: 0, x1: 9, y1: 4 },
    });
    const png = await finished(task_id);
    expect([png.width, png.height]).toEqual([48, 32]);
    expect([...png.data.subarray(0, 3)]).toEqual(INPAINT_COLOUR);
    expect([...png.data.subarray(png.data.length - 4, png.data.length - 1)]).toEqual(INPAINT_COLOUR);
  });

  it('takes the detail-text form with and without a picture, and fails as switched', async () => {
    const picture = encodePng({ width: 4, height: 3, channels: 3, data: Buffer.alloc(36, 200) });
    const form = new FormData();
    form.append('image', new Blob([picture], { type: 'image/png' }), 'product.png');
    form.append('text_content', '保温杯');
    form.append('supplementary_mode', 'true');
    form.append('output_language', 'zh');
    const reply = await (await api('/submit/generate-detail-text', { method: 'POST', body: form })).json();
    expect(reply.success).toBe(true);
    expect(reply.text).toContain('保温杯');
    expect(service.state.detailTexts.at(-1)).toEqual({
      fields: { text_content: '保温杯', supplementary_mode: 'true', output_language: 'zh' },
      image: {
        filename: 'product.png',
        type: 'image/png',
        bytes: picture.length,
        size: { width: 4, height: 3 },
      },
    });
    const bare = new FormData();
    bare.append('supplementary_mode', 'false');
    await api('/submit/generate-detail-text', { method: 'POST', body: bare });
    expect(service.state.detailTexts.at(-1).image).toBeNull();
    service.switches.set({ path: '/submit/generate-detail-text', status: 404, detail: 'Not Found' });
    expect((await api('/submit/generate-detail-text', { method: 'POST', body: bare })).status).toBe(404);
    service.switches.reset();
  });
});
