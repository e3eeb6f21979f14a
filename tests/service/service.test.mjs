// The stand-in itself: loopback only, switches over HTTP, websockets, real PNG bytes, static deep links.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { inflateSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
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

beforeAll(async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'stand-in-'));
  writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>entry</title>');
  writeFileSync(path.join(dir, 'app.js'), 'console.log(1)');
  service = await startService({ port: 0, staticDir: dir });
  const res = await fetch(service.url + '/api/v1/auth/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  token = (await res.json()).access_token;
});
afterAll(() => service.close());

describe('stand-in service', () => {
  it('listens on loopback and refuses unsigned requests and wrong passwords', async () => {
    expect(service.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect((await fetch(service.url + '/api/v1/auth/me')).status).toBe(401);
    const bad = await fetch(service.url + '/api/v1/auth/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: 'nope' }),
    });
    expect(bad.status).toBe(400);
    expect((await bad.json()).detail).toBe('用户名或密码错误');
  });

  it('switches set over HTTP make requests fail, answer 401 or lose their reply', async () => {
    await fetch(service.url + '/__stand-in/switches', {
      method: 'POST',
      body: JSON.stringify({
        rules: [
          { path: '/auth/me', status: 502, detail: '网关错误', times: 1 },
          { path: '/task-types', unauthorized: true, times: 1 },
        ],
      }),
    });
    const failed = await api('/auth/me');
    expect([failed.status, (await failed.json()).detail]).toEqual([502, '网关错误']);
    expect((await api('/auth/me')).status).toBe(200);
    expect((await api('/task-types')).status).toBe(401);
    service.switches.set({ path: '/auth/me', drop: true, times: 1 });
    await expect(api('/auth/me')).rejects.toThrow();
    await fetch(service.url + '/__stand-in/switches', { method: 'DELETE' });
  });

  it('a submitted task reports its progress on the websocket and ends with a real PNG', async () => {
    const sub = await (
      await api('/tasks/drawing', {
        method: 'POST',
        body: JSON.stringify({ task_type: 'drawing', prompt: '杯子' }),
      })
    ).json();
    expect(sub).toMatchObject({ task_id: expect.any(Number), points_consumed: 10 });
    const statuses = [];
    const done = await new Promise((resolve, reject) => {
      const ws = new WebSocket(`${service.url.replace('http', 'ws')}/api/v1/tasks/ws/${sub.task_id}`);
      ws.on('message', (raw) => {
        const msg = JSON.parse(String(raw));
        statuses.push(msg.status);
        if (msg.status === 'completed') {
          ws.close();
          resolve(msg);
        }
      });
      ws.on('error', reject);
    });
    expect(done.type).toBe('task_status');
    expect(statuses.at(-1)).toBe('completed');
    const poll = await (await api(`/tasks/${sub.task_id}/poll`, { method: 'POST' })).json();
    expect(poll.resultLocalPaths).toEqual(done.resultLocalPaths);
    const png = Buffer.from(await (await fetch(done.resultLocalPaths[0])).arrayBuffer());
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    const idat = png.indexOf('IDAT');
    const len = png.readUInt32BE(idat - 4);
    // Without a size asked for, a drawing is 1024 by 1024 (RGB rows, each with its filter byte).
    expect(inflateSync(png.subarray(idat + 4, idat + 4 + len)).length).toBe((1024 * 3 + 1) * 1024);
  });

  it('language tasks answer the scripted answers of their type in order, then the built-in answer', async () => {
    const queue = await fetch(service.url + '/__stand-in/answers', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ taskType: 'image_analysis', answers: ['{"a":1', ''] }),
    });
    expect(queue.status).toBe(200);
    const answers = [];
    for (let i = 0; i < 3; i++) {
      const { task_id } = await (
        await api('/prompts/image-analysis', { method: 'POST', body: JSON.stringify({ prompt: '看图' }) })
      ).json();
      for (;;) {
        const poll = await (await api(`/tasks/${task_id}/poll`, { method: 'POST' })).json();
        if (poll.status === 'completed') {
          answers.push(poll.resultLocalPaths);
          break;
        }
        await new Promise((r) => setTimeout(r, 50));
      }
    }
    expect(answers).toEqual([['{"a":1'], [''], ['【商品分析】看图']]);
  });

  it('a paid order is announced on the payment websocket', async () => {
    const order = await (
      await api('/orders/create', {
        method: 'POST',
        body: JSON.stringify({ planId: 1, paymentMethod: 'wechat', planType: 'topup', amount: 4 }),
      })
    ).json();
    const orderNo = order.order.orderNo;
    const msg = await new Promise((resolve, reject) => {
      const ws = new WebSocket(`${service.url.replace('http', 'ws')}/api/v1/payment/ws/${orderNo}`);
      ws.on('open', () => fetch(`${service.url}/__stand-in/orders/${orderNo}/pay`, { method: 'POST' }));
      ws.on('message', (raw) => {
        ws.close();
        resolve(JSON.parse(String(raw)));
      });
      ws.on('error', reject);
    });
    expect(msg).toMatchObject({ type: 'payment_paid', status: 'PAID' });
    const orders = await (await api('/orders/')).json();
    expect(orders.orders.find((o) => o.orderNo === orderNo).status).toBe('PAID');
  });

  it('serves the built interface with deep links answering the entry document, never outside its folder', async () => {
    expect(await (await fetch(service.url + '/app.js')).text()).toBe('console.log(1)');
    expect(await (await fetch(service.url + '/ecommerce/main-image')).text()).toContain('entry');
    expect(await (await fetch(service.url + '/..%2F..%2Fetc%2Fpasswd')).text()).toContain('entry');
  });

  it('answers the browser preflight with the headers the client sends', async () => {
    const res = await fetch(service.url + '/api/v1/auth/me', {
      method: 'OPTIONS',
      headers: {
        Origin: 'http://localhost:3000',
        'Access-Control-Request-Headers': 'authorization,content-type',
      },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe('http://localhost:3000');
    expect(res.headers.get('access-control-allow-headers')).toContain('authorization');
  });
});
