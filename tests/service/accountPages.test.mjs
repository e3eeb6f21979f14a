// The stand-in's account side: plans and orders by type, the QR code and its pay link, the payment
// socket's switches, service health and its administrator-only actions, identifiers set once, call and
// billing records, announcements and the release offer.
import jsQR from 'jsqr';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startService } from './index.mjs';
import { defaultSettings } from './lib/state.mjs';
import { decodePng } from './lib/png.mjs';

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
  const type = res.headers.get('content-type') ?? '';
  return {
    status: res.status,
    body: type.includes('json') ? await res.json() : Buffer.from(await res.arrayBuffer()),
  };
}

const order = (body) => api('/orders/create', { method: 'POST', body: { quantity: 1, ...body } });

function socketOutcome(orderNo) {
  return new Promise((resolve) => {
    const ws = new WebSocket(`${service.url.replace('http', 'ws')}/api/v1/payment/ws/${orderNo}`);
    ws.on('message', (raw) => {
      resolve({ message: JSON.parse(String(raw)) });
      ws.close();
    });
    ws.on('close', (code) => resolve({ closed: code }));
    ws.on('error', () => resolve({ refused: true }));
  });
}

beforeAll(async () => {
  service = await startService({ port: 0 });
  tokens.seller = await signIn('seller', 'seller123');
  tokens.admin = await signIn('admin', 'admin123');
});
afterEach(() => Object.assign(service.state.settings, defaultSettings()));
afterAll(() => service.close());

describe('orders', () => {
  it('prices each plan type as its order body says, and refuses what a plan does not allow', async () => {
    const cases = [
      [
        { planId: 1, planType: 'topup', paymentMethod: 'wechat', amount: 100, useDefaultDiscount: true },
        200,
        99,
        2500,
      ],
      [
        { planId: 1, planType: 'topup', paymentMethod: 'wechat', amount: 100, useDefaultDiscount: false },
        200,
        100,
        2500,
      ],
      [{ planId: 2, planType: 'month', paymentMethod: 'wechat', quantity: 3 }, 200, 297, 9000],
      [{ planId: 3, planType: 'year', paymentMethod: 'alipay' }, 200, 999, 40000],
      [{ planId: 4, planType: 'month', paymentMethod: 'alipay' }, 200, 49, 2000],
      [{ planId: 5, planType: 'month', paymentMethod: 'wechat' }, 200, 1999, 100000],
      // An amount belongs to top-ups only; a plan's own payment type and an inactive plan are enforced.
      [{ planId: 2, planType: 'month', paymentMethod: 'wechat', amount: 99 }, 400],
      [{ planId: 4, planType: 'month', paymentMethod: 'wechat' }, 400],
      [{ planId: 1, planType: 'topup', paymentMethod: 'wechat' }, 400],
      [{ planId: 6, planType: 'month', paymentMethod: 'wechat' }, 404],
    ];
    for (const [body, status, amount, points] of cases) {
      const reply = await order(body);
      expect([body, reply.status]).toEqual([body, status]);
      if (status === 200) expect([reply.body.amount, reply.body.points_award]).toEqual([amount, points]);
    }
  });

  it('answers the gateway mode by method and leaves the QR address out on its switch', async () => {
    const alipay = await order({ planId: 1, planType: 'topup', paymentMethod: 'alipay', amount: 200 });
    expect(alipay.body.gateway_mode).toBe('alipay_qr');
    expect(alipay.body.qr_url).toMatch(/\/orders\/\d+\/qr\.png$/);
    service.state.settings.omitQr = true;
    const wechat = await order({ planId: 1, planType: 'topup', paymentMethod: 'wechat', amount: 200 });
    expect(wechat.body).not.toHaveProperty('qr_url');
    expect(wechat.body.gateway_mode).toBe('wechat_qr');
    const qr = await api(`/orders/${wechat.body.order.id}/qr`);
    expect(qr.body.qr_url).toBe(`${service.url}/api/v1/orders/${wechat.body.order.id}/qr.png`);
    expect((await api('/orders/plans')).body.gateway_type).toBe('wechat');
    service.state.settings.gatewayType = 'alipay';
    expect((await api('/orders/plans')).body.gateway_type).toBe('alipay');
  });

  it('draws the pay link as a QR code served without a token; requesting the link pays the order', async () => {
    const created = (await order({ planId: 1, planType: 'topup', paymentMethod: 'wechat', amount: 100 }))
      .body;
    const png = Buffer.from(await (await fetch(created.qr_url)).arrayBuffer());
    const { width, height, data } = decodePng(png);
    const decoded = jsQR(new Uint8ClampedArray(data.buffer, data.byteOffset, data.length), width, height);
    expect(decoded?.data).toBe(created.pay_url);

    const before = (await api('/auth/me')).body.points.resourcePack;
    const heard = socketOutcome(created.order.orderNo);
    await new Promise((r) => setTimeout(r, 100));
    expect((await fetch(decoded.data)).status).toBe(200);
    expect((await heard).message).toMatchObject({ type: 'payment_paid', status: 'PAID' });
    expect((await api('/auth/me')).body.points.resourcePack).toBe(before + 2500);
    const listed = (await api('/orders/')).body.orders.find((o) => o.id === created.order.id);
    expect(listed.status).toBe('PAID');
  });

  it('pays by itself after the delay a test sets, and refuses or closes the socket on its switch', async () => {
    service.state.settings.payAfterMs = 50;
    const paid = (await order({ planId: 2, planType: 'month', paymentMethod: 'wechat' })).body;
    expect((await socketOutcome(paid.order.orderNo)).message.type).toBe('payment_paid');
    const me = (await api('/auth/me')).body;
    expect(me.subscription).toMatchObject({ isActive: true, planName: '月度会员' });
    expect(me.points.planType).toBe('month');

    service.state.settings.payAfterMs = 0;
    const pending = (await order({ planId: 1, planType: 'topup', paymentMethod: 'wechat', amount: 100 }))
      .body;
    service.state.settings.paymentSocket = 'refuse';
    expect(await socketOutcome(pending.order.orderNo)).toEqual({ refused: true });
    service.state.settings.paymentSocket = 'close';
    expect(await socketOutcome(pending.order.orderNo)).toEqual({ closed: 1011 });
  });
});

describe('service health and administrator actions', () => {
  it('answers the report it is given; restarts and clears are for administrators only', async () => {
    expect((await api('/system/status')).body.overall).toBe('ok');
    const report = structuredClone(defaultSettings().systemStatus);
    report.overall = 'error';
    report.checks.celery = { status: 'error', label: '任务队列', message: 'Celery Worker 无活跃进程' };
    service.state.settings.systemStatus = report;
    expect((await api('/system/status')).body.checks.celery.status).toBe('error');

    expect((await api('/system/restart/celery', { method: 'POST' })).status).toBe(403);
    expect((await api('/system/clear/garbage', { method: 'POST' })).status).toBe(403);
    expect(service.state.systemActions).toEqual([]);

    const restarted = await api('/system/restart/celery', { as: 'admin', method: 'POST' });
    expect(restarted.body.success).toBe(true);
    expect((await api('/system/status')).body).toMatchObject({
      overall: 'ok',
      checks: { celery: { status: 'ok' } },
    });
    service.state.settings.actionReplies['clear:cos-garbage'] = { success: false, message: '桶不可写' };
    expect((await api('/system/clear/cos-garbage', { as: 'admin', method: 'POST' })).body).toEqual({
      success: false,
      message: '桶不可写',
    });
    expect((await api('/system/restart/nothing', { as: 'admin', method: 'POST' })).status).toBe(404);
    expect(service.state.systemActions).toEqual(['restart:celery', 'clear:cos-garbage']);
  });

  it('answers the release offer it is given', async () => {
    expect((await api('/ambermoor/update/info')).body).toEqual({ current_version: '0.1.0' });
    service.state.settings.updateCheck = { version: '0.2.0', download_url: 'https://example.test/c.deb' };
    expect((await api('/ambermoor/update/check')).body.version).toBe('0.2.0');
  });
});

describe('accounts and records', () => {
  it('sets an e-mail address or phone number once and refuses changing it afterwards', async () => {
    const admin = service.state.users.find((u) => u.username === 'admin');
    admin.phone = '';
    const put = (body) => api('/users/profile', { as: 'admin', method: 'PUT', body });
    expect((await put({ phone: '13900000002' })).body.profile).toEqual({ phone: '13900000002' });
    expect((await put({ phone: '13900000003' })).body.detail).toBe('手机号已设置，不可更改');
    expect((await put({ email: 'other@example.test' })).status).toBe(400);
    service.state.settings.profileReplyWhole = true;
    expect((await put({ nickname: '值班管理员' })).body.profile).toMatchObject({
      nickname: '值班管理员',
      email: 'admin@example.test',
      phone: '13900000002',
    });
  });

  it('lists seeded tasks as call records, filtered and paged, and billing records in both forms', async () => {
    service.seed({
      tasks: [
        { username: 'admin', taskType: 'drawing', status: 'completed', costPoints: 10 },
        { username: 'admin', taskType: 'main_image', status: 'failed', costPoints: 20, refunded: true },
        { username: 'admin', taskType: 'drawing', status: 'processing', costPoints: 10 },
      ],
      billingRecords: [{ username: 'admin', kind: 'confirmed', pointsCost: 10, taskId: 7, pointsAfter: 90 }],
    });
    const all = (await api('/tasks/records?page=1&page_size=2', { as: 'admin' })).body;
    expect([all.total, all.records.length, all.records[0].status]).toEqual([3, 2, 'running']);
    const drawing = (await api('/tasks/records?task_name=drawing&status_filter=success', { as: 'admin' }))
      .body;
    expect(drawing.records.map((r) => [r.taskName, r.status, r.pointsCost])).toEqual([
      ['drawing', 'success', 10],
    ]);
    const failed = (await api('/tasks/records?status_filter=failed', { as: 'admin' })).body.records[0];
    expect(failed.refunded).toBe(true);

    const flat = (await api('/usage/billing-records?limit=50', { as: 'admin' })).body;
    expect(flat.records[0]).toMatchObject({ kind: 'confirmed', taskId: 7, metadata: '{"pointsAfter":90}' });
    service.state.settings.billingUnderData = true;
    expect((await api('/usage/billing-records', { as: 'admin' })).body.data.records).toEqual(flat.records);
  });

  it('gives administrators their alerts; a seller is refused them', async () => {
    service.seed({
      announcements: [
        { id: 1, title: '维护', content: '今晚维护', level: 'warning', createdAt: '2026-01-02T00:00:00Z' },
      ],
      adminAlerts: [
        { id: 9, title: '队列积压', content: '', level: 'error', createdAt: '2026-01-02T00:00:00Z' },
      ],
    });
    expect((await api('/admin/announcements/active')).body.items.map((a) => a.id)).toEqual([1]);
    expect((await api('/admin/announcements/admin-alerts')).status).toBe(403);
    expect((await api('/admin/announcements/admin-alerts', { as: 'admin' })).body.items[0].type).toBe(
      'admin_alert',
    );
  });
});
