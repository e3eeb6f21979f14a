// @vitest-environment node
// The product scene pages' side of the stand-in: their drawing bodies recorded with references in order,
// the white background drawn from its main image on white, and the scripted analysis answers served as
// they are written.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { decodePng, encodePng } from './lib/png.mjs';
import { FUSION_NESTED, FUSION_SINGLE_QUOTES } from './lib/sceneAnswers.mjs';

let service;
let token;
const post = (p, body) =>
  fetch(service.url + '/api/v1' + p, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  }).then((r) => r.json());

/** A 200 by 200 picture of one colour as a PNG data URL. */
function solid([r, g, b]) {
  const data = Buffer.alloc(200 * 200 * 4);
  for (let i = 0; i < data.length; i += 4) data.set([r, g, b, 255], i);
  return 'data:image/png;base64,' + encodePng({ width: 200, height: 200, data }).toString('base64');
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

describe('product scene drawings', () => {
  it('record their bodies with the references in order; other drawings are not recorded', async () => {
    const { url: product } = await post('/materials/upload-base64', { data_url: solid([200, 0, 0]) });
    const { url: scene } = await post('/materials/upload-base64', { data_url: solid([0, 0, 200]) });
    const reply = await post('/tasks/drawing', {
      taskType: 'main_poster',
      prompt: '融合',
      negative_prompt: 'floating object',
      image_url: product,
      reference_images: [
        { url: product, type: 'style' },
        { url: scene, type: 'style' },
      ],
      mode: 'reuse',
      position_id: 'reuse_1',
      position_label: '复用背景 1',
    });
    await post('/tasks/drawing', { taskType: 'drawing', prompt: '别的' });
    expect(service.state.drawings).toEqual([
      {
        taskId: reply.task_id,
        taskType: 'main_poster',
        prompt: '融合',
        negativePrompt: 'floating object',
        imageUrl: product,
        references: [
          { url: product, type: 'style' },
          { url: scene, type: 'style' },
        ],
        extra: { mode: 'reuse', position_id: 'reuse_1', position_label: '复用背景 1' },
      },
    ]);
  });

  it('a white background is the main image on white', async () => {
    const { url } = await post('/materials/upload-base64', { data_url: solid([200, 0, 0]) });
    const { task_id: id } = await post('/tasks/drawing', {
      taskType: 'white_background',
      prompt: 'white',
      image_url: url,
      quality: 'high',
      aspect_ratio: 'auto',
    });
    service.state.tasks.get(id).finishNow();
    const poll = await post(`/tasks/${id}/poll`, {});
    const png = decodePng(Buffer.from(await (await fetch(poll.resultLocalPaths[0])).arrayBuffer()));
    const at = (x, y) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 3)];
    expect([png.width, png.height]).toEqual([200, 200]);
    expect(at(2, 100)).toEqual([255, 255, 255]);
    expect(at(100, 100)).toEqual([200, 0, 0]);
    expect(service.state.drawings.at(-1).extra).toEqual({ quality: 'high', aspect_ratio: 'auto' });
  });

  it('analysis answers come from the queue as written, one per task', async () => {
    service.state.answerQueues.set('image_analysis', [FUSION_SINGLE_QUOTES, FUSION_NESTED]);
    const ids = [];
    for (let i = 0; i < 3; i++) ids.push((await post('/prompts/image-analysis', { prompt: '分析' })).task_id);
    const answers = [];
    for (const id of ids) {
      service.state.tasks.get(id).finishNow();
      answers.push((await post(`/tasks/${id}/poll`, {})).resultLocalPaths[0]);
    }
    expect(answers).toEqual([FUSION_SINGLE_QUOTES, FUSION_NESTED, '【商品分析】分析']);
  });
});
