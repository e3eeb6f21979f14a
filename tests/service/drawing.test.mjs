// @vitest-environment node
// The drawing workbenches' side of the stand-in: presigned uploads with a failable PUT target, the
// materials register, per-submission schedules and several results, empty prompt answers, and the
// post-process endpoints that read only pictures the service can reach.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { decodePng, encodePng } from './lib/png.mjs';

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
  }).then(async (r) => ({ status: r.status, body: await r.json() }));
const png = () => encodePng({ width: 4, height: 3, data: Buffer.alloc(4 * 3 * 4, 200) });

beforeAll(async () => {
  service = await startService({ port: 0 });
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  token = (await res.json()).access_token;
});
afterEach(() => {
  service.switches.reset();
  Object.assign(service.state.taskBehaviour, {
    durationMs: 300,
    base64: false,
    resultCount: 1,
    scheduleMs: [],
  });
  service.state.settings.emptyPromptAnswers = false;
});
afterAll(() => service.close());

describe('presigned uploads', () => {
  it('stores the PUT bytes under the final address; a switched PUT fails and stores nothing', async () => {
    const { body } = await json('/upload/presigned-url', {
      content_type: 'image/png',
      prefix: 'reference-images',
    });
    const put = await fetch(body.presigned_url, {
      method: 'PUT',
      body: png(),
      headers: { 'Content-Type': 'image/png' },
    });
    expect(put.status).toBe(200);
    const stored = decodePng(Buffer.from(await (await fetch(body.final_url)).arrayBuffer()));
    expect([stored.width, stored.height]).toEqual([4, 3]);

    const second = (await json('/upload/presigned-url', { content_type: 'image/png' })).body;
    service.switches.set({ path: '/media/presigned', status: 500 });
    const failed = await fetch(second.presigned_url, {
      method: 'PUT',
      body: png(),
      headers: { 'Content-Type': 'image/png' },
    });
    expect(failed.status).toBe(500);
    expect((await fetch(second.final_url)).status).toBe(404);
  });

  it('refuses a PUT to an address it never handed out', async () => {
    const res = await fetch(service.url + '/api/v1/media/presigned/up-999.png', {
      method: 'PUT',
      body: png(),
    });
    expect(res.status).toBe(403);
  });
});

it('records the materials register', async () => {
  const body = {
    name: 'a.png',
    originalName: 'a.png',
    fileType: 'image/png',
    fileSize: 10,
    localPath: '/s/a.png',
  };
  expect((await json('/materials/create', body)).status).toBe(200);
  expect(service.state.materialsCreated.at(-1)).toMatchObject(body);
});

it('finishes tasks on their own schedule, each with as many results as asked', async () => {
  Object.assign(service.state.taskBehaviour, { scheduleMs: [400, 50], resultCount: 2 });
  const a = (await json('/tasks/drawing', { prompt: 'a', width: 64, height: 32 })).body.task_id;
  const b = (await json('/tasks/drawing', { prompt: 'b', width: 64, height: 32 })).body.task_id;
  await new Promise((r) => setTimeout(r, 200));
  expect(service.state.tasks.get(a).status).not.toBe('completed');
  expect(service.state.tasks.get(b).status).toBe('completed');
  expect(service.state.tasks.get(b).resultLocalPaths).toHaveLength(2);
  const second = decodePng(
    Buffer.from(await (await fetch(service.state.tasks.get(b).resultLocalPaths[1])).arrayBuffer()),
  );
  expect([second.width, second.height]).toEqual([64, 32]);
});

it('answers empty prompt texts on the switch', async () => {
  service.state.settings.emptyPromptAnswers = true;
  expect((await json('/prompts/optimize', { prompt: '猫' })).body.optimized_prompt).toBe('');
});

describe('post-process endpoints', () => {
  it.each([
    ['a loopback file-server address', 'http://127.0.0.1:47531/%2Fshop%2Fa.png', 400],
    ['a foreign address', 'https://elsewhere.example/a.png', 400],
    ['a data URL', 'data:image/png;base64,' + png().toString('base64'), 200],
  ])('%s as image_url answers %i', async (_n, image_url, status) => {
    expect((await json('/tasks/submit/remove-background', { image_url })).status).toBe(status);
  });

  it('reads a hosted upload', async () => {
    const { body } = await json('/materials/upload-base64', {
      data_url: 'data:image/png;base64,' + png().toString('base64'),
    });
    expect((await json('/tasks/submit/outpaint', { image_url: body.url, extend_left: 2 })).status).toBe(200);
  });
});
