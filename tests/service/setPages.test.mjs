// What the set pages need of the stand-in: drawing tasks that behave per `position_id` (refused, a lost
// reply, Base64 only, an address that fails to download) and a creative analysis that answers every position
// key its prompt asks for.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';

let service;
let token;
const api = (p, init = {}) =>
  fetch(service.url + '/api/v1' + p, {
    ...init,
    headers: {
      'Content-Type': 'application/json',
      Authorization: `Bearer ${token}`,
      ...(init.headers ?? {}),
    },
  });
const post = (p, body) => api(p, { method: 'POST', body: JSON.stringify(body) });
const control = (p, body) =>
  fetch(service.url + p, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });

beforeAll(async () => {
  service = await startService({ port: 0 });
  service.state.taskBehaviour.durationMs = 20;
  const login = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  token = (await login.json()).access_token;
});
afterAll(() => service.close());

async function finished(id) {
  for (;;) {
    const r = await (await post(`/tasks/${id}/poll`, {})).json();
    if (r.status === 'completed' || r.status === 'failed') return r;
    await new Promise((res) => setTimeout(res, 10));
  }
}

describe('drawing tasks per position', () => {
  it('refuses, drops the reply of a created task, answers Base64 or a broken address', async () => {
    await control('/__stand-in/position-behaviour', {
      reset: true,
      positions: {
        no: { refuse: true, detail: '不行' },
        lost: { dropReply: true },
        b64: { base64: true },
        bad: { brokenUrl: true },
      },
    });
    const refused = await post('/tasks/drawing', { prompt: 'x', position_id: 'no' });
    expect(refused.status).toBe(400);
    expect((await refused.json()).detail).toBe('不行');

    const before = service.state.tasks.size;
    await expect(post('/tasks/drawing', { prompt: 'x', position_id: 'lost' })).rejects.toThrow();
    expect(service.state.tasks.size).toBe(before + 1);

    const b64 = await finished(
      (await (await post('/tasks/drawing', { prompt: 'x', position_id: 'b64' })).json()).task_id,
    );
    expect(b64.resultLocalPaths).toEqual([]);
    expect(Buffer.from(b64.base64Data[0], 'base64').subarray(1, 4).toString()).toBe('PNG');

    const bad = await finished(
      (await (await post('/tasks/drawing', { prompt: 'x', position_id: 'bad' })).json()).task_id,
    );
    expect((await fetch(bad.resultLocalPaths[0])).status).toBe(404);
    const good = await finished(
      (await (await post('/tasks/drawing', { prompt: 'x', position_id: 'other' })).json()).task_id,
    );
    expect((await fetch(good.resultLocalPaths[0])).status).toBe(200);
  });
});

describe('the creative analysis', () => {
  it('covers every key of the coverage line', async () => {
    const prompt = '前文\n方向 key 必须全覆盖：hero_scene,use_case\n后文';
    const { task_id: id } = await (
      await post('/prompts/image-analysis', { prompt, taskType: 'image_analysis' })
    ).json();
    const text = (await finished(id)).resultLocalPaths[0];
    expect(text.startsWith('【STRUCTURED_DATA】')).toBe(true);
    const json = JSON.parse(text.slice('【STRUCTURED_DATA】'.length));
    expect(Object.keys(json.directions)).toEqual(['hero_scene', 'use_case']);
    expect(json.product.productName).toBe('保温杯');
  });
});

describe('the super detail page history', () => {
  it('lists the sets a user generated, newest first, a set ending where a position comes again', async () => {
    const submit = async (position_id, product_name = '保温杯') =>
      (
        await (
          await post('/tasks/drawing', {
            task_type: 'detail_page_generate',
            prompt: 'p',
            position_id,
            position_label: position_id + '页',
            product_name,
          })
        ).json()
      ).task_id;
    const first = [await submit('kv'), await submit('scene')];
    await Promise.all(first.map(finished));
    const again = await submit('kv', '水杯');
    const { sets } = await (await api('/detail-page/saved-sets?limit=30&offset=0')).json();
    expect(sets.slice(0, 2).map((s) => [s.taskNo, s.productName])).toEqual([
      ['DP' + again, '水杯'],
      ['DP' + first[0], '保温杯'],
    ]);
    const { tasks } = await (await api('/detail-page/tasks/DP' + first[0])).json();
    expect(tasks.map((t) => [t.task_id, t.position_id, t.position_label, t.status])).toEqual([
      [first[0], 'kv', 'kv页', 'completed'],
      [first[1], 'scene', 'scene页', 'completed'],
    ]);
    expect(tasks[0].result_url).toMatch(/\/media\/generated\//);
  });
});
