// The stand-in's task pages: call records scoped to the caller, batches and their progress from the
// children, workflow runs stepping through their template's nodes, export records and system templates.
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

async function api(p, { as = 'seller', method = 'GET', body } = {}) {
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

describe('call records', () => {
  it("answers a seller only their own, whatever user_id asks; an administrator everyone's or one user's", async () => {
    service.seed({
      tasks: [
        { username: 'seller', taskType: 'drawing', costPoints: 10, taskNo: 'S-1' },
        { username: 'admin', taskType: 'poster', costPoints: 30, refunded: true },
      ],
    });
    const asked = (await api('/tasks/records?user_id=2')).body.records;
    expect(asked.map((r) => [r.userId, r.userName, r.taskNo])).toEqual([[1, 'seller', 'S-1']]);
    const everyone = (await api('/tasks/records', { as: 'admin' })).body.records;
    expect(everyone.map((r) => r.userName)).toEqual(['admin', 'seller']);
    expect(everyone[0]).toMatchObject({ refunded: true, pointsCost: 30 });
    expect((await api('/tasks/records?user_id=1', { as: 'admin' })).body.records).toHaveLength(1);
    service.state.settings.recordGroups = true;
    const { groups } = (await api('/tasks/records', { as: 'admin' })).body;
    expect(groups.map((g) => [g.userName, g.total, g.pointsTotal])).toEqual([
      ['admin', 1, 30],
      ['seller', 1, 10],
    ]);
  });
});

describe('batches', () => {
  it('reports progress from the children as they finish, and keeps batches to their owner', async () => {
    const behaviour = { ...service.state.taskBehaviour };
    service.state.taskBehaviour.durationMs = 60000;
    try {
      const { batch_id, task_ids } = (
        await api('/tasks/submit/batch', {
          method: 'POST',
          body: { batch_name: 'b', items: [{ prompt: 'a' }, { prompt: 'b' }] },
        })
      ).body;
      const status = async () => (await api(`/tasks/batch/${batch_id}/status`)).body;
      expect(await status()).toMatchObject({ status: 'pending', progress_percent: 0, total_count: 2 });
      service.state.tasks.get(task_ids[0]).finishNow();
      expect(await status()).toMatchObject({ status: 'running', progress_percent: 50, completed_count: 1 });
      const list = (await api('/tasks/batch/list?page=1&page_size=50')).body.batches;
      expect(list[0]).toMatchObject({ batch_id, batch_name: 'b', total_count: 2, completed_count: 1 });
      service.state.tasks.get(task_ids[1]).finishNow();
      expect(await status()).toMatchObject({ status: 'completed', progress_percent: 100 });
      const children = (await api(`/tasks/batch/${batch_id}/tasks`)).body.tasks;
      expect(children.map((t) => [t.prompt, t.status])).toEqual([
        ['a', 'success'],
        ['b', 'success'],
      ]);
      expect(children[0].resultLocalPaths[0]).toMatch(/media\/generated\/task-\d+-1\.png$/);
      expect((await api(`/tasks/batch/${batch_id}/status`, { as: 'admin' })).status).toBe(200);
      expect((await api('/tasks/batch/list', { as: 'admin' })).body.batches).toEqual([]);
    } finally {
      Object.assign(service.state.taskBehaviour, behaviour);
    }
  });
});

describe('workflows', () => {
  it('starts a draft at the first node, completes node by node along the edges, and pauses on the setting', async () => {
    const run = (await api('/workflows/from-template/100', { method: 'POST', body: { name: '新工作流' } }))
      .body;
    expect(run).toMatchObject({ name: '新工作流', status: 'DRAFT', templateId: 100, currentNodeId: null });
    expect(service.state.workflowTemplates.find((t) => t.id === 100).usageCount).toBe(13);
    await api(`/workflows/${run.id}/start`, { method: 'POST' });
    const step = async (nodeId, outputData) =>
      api(`/workflows/${run.id}/nodes/${nodeId}/complete`, { method: 'POST', body: { outputData } });
    expect((await step('n1', { result: 'x' })).status).toBe(200);
    expect((await step('n1')).status).toBe(400);
    let state = (await api(`/workflows/${run.id}/status`)).body;
    expect(state.workflow).toMatchObject({ status: 'RUNNING', currentNodeId: 'n2', progress: 20 });
    expect(state.nodes.map((n) => [n.nodeId, n.status])).toEqual([
      ['n1', 'SUCCESS'],
      ['n2', 'RUNNING'],
    ]);
    expect(service.state.workflows.at(-1).outputs.n1).toEqual({ result: 'x' });
    service.state.settings.pauseWorkflows = true;
    await step('n2');
    expect((await api(`/workflows/${run.id}`)).body).toMatchObject({ status: 'PAUSED', currentNodeId: 'n3' });
    service.state.settings.pauseWorkflows = false;
    for (const n of ['n3', 'n4', 'n5']) await step(n);
    state = (await api(`/workflows/${run.id}/status`)).body;
    expect(state.workflow).toMatchObject({ status: 'COMPLETED', progress: 100 });
    expect((await api('/workflows', { as: 'admin' })).body).toEqual([]);
  });

  it('refuses changing or deleting a system template', async () => {
    expect((await api('/templates/100', { method: 'PUT', body: { name: 'x' } })).status).toBe(403);
    expect((await api('/templates/100', { method: 'DELETE' })).status).toBe(403);
    const list = (await api('/templates')).body;
    expect(list.find((t) => t.id === 100)).toMatchObject({ isSystem: true, name: '电商主图工作流' });
  });
});

describe('exports', () => {
  it('turns a request from pending to completed, lists and deletes it', async () => {
    service.state.settings.exportDurationMs = 40;
    service.seed({ tasks: [{ username: 'seller', resultLocalPaths: ['/r/a.png', '/r/b.png'] }] });
    const task = [...service.state.tasks.values()].at(-1);
    const body = { task_id: task.id, file_paths: task.resultLocalPaths, format: 'webp', quality: 90 };
    const made = (await api('/exports/create', { method: 'POST', body })).body;
    expect(made).toMatchObject({ status: 'pending', format: 'webp' });
    expect((await api('/exports/create', { method: 'POST', body: { ...body, format: 'gif' } })).status).toBe(
      400,
    );
    await new Promise((r) => setTimeout(r, 120));
    const [record] = (await api('/exports/list')).body.exports;
    expect(record).toMatchObject({ id: made.id, status: 'completed', size: 40960 });
    expect((await api(`/exports/${made.id}`, { method: 'DELETE' })).body).toEqual({ success: true });
    expect((await api('/exports/list')).body.exports).toEqual([]);
  });
});
