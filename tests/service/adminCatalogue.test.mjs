// The stand-in's model store and task types as the administrators change them: partial writes, prices in
// both forms, keys masked and in clear, seed once, connectivity tests and auto-configuration that pass or
// fail, and task types that the public list hides when inactive.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startService } from './index.mjs';
import { defaultSettings } from './lib/state.mjs';

let service;
const tokens = {};

async function signIn(username, password) {
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password }),
  });
  return (await res.json()).access_token;
}

async function api(p, { as = 'admin', method = 'GET', body } = {}) {
  const res = await fetch(service.url + '/api/v1' + p, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens[as]}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

beforeAll(async () => {
  service = await startService({ port: 0 });
  tokens.seller = await signIn('seller', 'seller123');
  tokens.admin = await signIn('admin', 'admin123');
});
afterEach(() => Object.assign(service.state.settings, defaultSettings()));
afterAll(() => service.close());

describe('model store', () => {
  it('a PATCH changes only the fields sent, prices in both forms, and the seller sees the change', async () => {
    const before = structuredClone(service.state.models.find((m) => m.id === 1001));
    const patched = await api('/admin/models/1001', { method: 'PATCH', body: { base_cost: 33 } });
    expect(patched.body.model).toMatchObject({ base_cost: 33, billing: { base_cost: 33 } });
    const after = service.state.models.find((m) => m.id === 1001);
    expect({ ...after, base_cost: 0, billing: 0, updated_at: 0 }).toEqual({
      ...before,
      base_cost: 0,
      billing: 0,
      updated_at: 0,
    });
    await api('/admin/models/1001', { method: 'PATCH', body: { billing: { mode: 'per_task' } } });
    expect(after).toMatchObject({ billing_mode: 'per_task', billing: { mode: 'per_task', base_cost: 33 } });
    const seen = await api('/admin/models?is_active=true', { as: 'seller' });
    expect(seen.body.items.find((m) => m.id === 1001)).toMatchObject({ base_cost: 33 });
    const cleared = await api('/admin/models/1001', { method: 'PATCH', body: { group_key: '' } });
    expect(cleared.body.model.group_key).toBe('');
  });

  it('refuses bad writes: a masked key, JSON text for an object, a negative price, a duplicate name', async () => {
    const cases = [
      [{ api_key: 'sk-a****bcde' }, 422],
      [{ api_key: 'ab•cd' }, 422],
      [{ request_mapping: '{"a":1}' }, 422],
      [{ base_cost: -1 }, 422],
      [{ billing_mode: 'monthly' }, 422],
      [{ model_name: 'nano-banana-2' }, 400],
    ];
    const other = service.state.models.find((m) => m.model_name !== 'nano-banana-2');
    for (const [body, status] of cases) {
      const reply = await api(`/admin/models/${other.id}`, { method: 'PATCH', body });
      expect([JSON.stringify(body), reply.status]).toEqual([JSON.stringify(body), status]);
    }
  });

  it('the clear key comes only from /api-key; a created model keeps its key out of every list', async () => {
    const created = await api('/admin/models', {
      method: 'POST',
      body: {
        model_name: 'store-test',
        display_name: '存储',
        provider: 'gsrai',
        model_type: 'drawing',
        api_key: 'sk-store-test-123456',
      },
    });
    const id = created.body.model.id;
    expect(created.body.model.api_key).toBe('sk-s****3456');
    expect((await api(`/admin/models/${id}/api-key`)).body.api_key).toBe('sk-store-test-123456');
    expect((await api(`/admin/models/${id}/api-key`, { as: 'seller' })).status).toBe(403);
    const asSeller = await api('/admin/models?include_sensitive=true', { as: 'seller' });
    expect(asSeller.body.items.find((m) => m.id === id)).not.toHaveProperty('api_key');
  });

  it('seed adds its examples once; a second run skips them', async () => {
    const first = await api('/admin/models/seed', { method: 'POST' });
    expect(first.body.created).toBeGreaterThan(0);
    const second = await api('/admin/models/seed', { method: 'POST' });
    expect(second.body).toMatchObject({ created: 0, skipped: first.body.created + first.body.skipped });
  });

  it('a connectivity test passes and marks the model verified, or fails on the switch with its bodies', async () => {
    const model = service.state.models.find((m) => m.id === 1001);
    model.is_verified = false;
    const passed = await api('/admin/models/1001/test', { method: 'POST', body: { prompt: '一间修车铺' } });
    expect(passed.body).toMatchObject({ success: true, status_code: 200 });
    expect(passed.body.request_payload.prompt).toBe('一间修车铺');
    expect(model.is_verified).toBe(true);
    service.state.settings.modelTestsFail = [1001];
    const failed = await api('/admin/models/1001/test', { method: 'POST', body: {} });
    expect(failed.body).toMatchObject({
      success: false,
      status_code: 401,
      error: expect.any(String),
      request_payload: expect.any(Object),
      response_body: expect.any(Object),
    });
  });

  it('auto-configuration suggests headers with {{apiKey}}, mappings and parameters, or fails for a refused key', async () => {
    const body = { base_url: 'https://api.gsrai.example', api_key: 'sk-1', model_name: 'gpt-image-1' };
    const ok = await api('/admin/models/auto-configure', { method: 'POST', body });
    expect(ok.body.detected.test_success).toBe(true);
    expect(ok.body.suggested.api_headers.Authorization).toContain('{{apiKey}}');
    expect(ok.body.suggested.request_mapping).toMatchObject({ prompt: 'prompt' });
    expect(ok.body.suggested.param_definitions.length).toBeGreaterThan(0);
    const refused = await api('/admin/models/auto-configure', {
      method: 'POST',
      body: { ...body, api_key: 'refused-key' },
    });
    expect(refused.body.detected).toMatchObject({ test_success: false });
    expect(refused.body.detected.test_error).toBeTruthy();
    expect(refused.body.detected.api_response_sample).toBeUndefined();
    expect(refused.body.suggested).toBeUndefined();
  });
});

describe('task types', () => {
  it('an inactive type shows in the admin list only; a duplicate task id is refused', async () => {
    const created = await api('/admin/task-types', {
      method: 'POST',
      body: { task_id: 'tt_hidden', task_name: '隐藏', level_multiplier: 1, primary_model_type: 'drawing' },
    });
    const id = created.body.task_type.id;
    await api(`/admin/task-types/${id}`, { method: 'PATCH', body: { is_active: false } });
    const adminList = (await api('/admin/task-types')).body.items.map((t) => t.task_id);
    const publicList = (await api('/task-types', { as: 'seller' })).body.items.map((t) => t.task_id);
    expect(adminList).toContain('tt_hidden');
    expect(publicList).not.toContain('tt_hidden');
    const again = await api('/admin/task-types', { method: 'POST', body: { task_id: 'tt_hidden' } });
    expect(again.status).toBe(400);
    const moved = await api(`/admin/task-types/${id}`, { method: 'PATCH', body: { task_id: 'other' } });
    expect(moved.status).toBe(400);
  });

  it('detection lists commands without a type; batch-create adds them and detection then omits them', async () => {
    const detected = (await api('/admin/task-types/detect')).body.detected;
    const first = detected[0];
    expect(first).toMatchObject({ commandId: expect.any(String), groupLabel: expect.any(String) });
    const batch = await api('/admin/task-types/batch-create', {
      method: 'POST',
      body: { task_ids: [first.commandId, 'no-such-command'] },
    });
    expect(batch.body).toEqual({ success: true, created: 1 });
    const after = (await api('/admin/task-types/detect')).body.detected.map((d) => d.commandId);
    expect(after).not.toContain(first.commandId);
  });
});
