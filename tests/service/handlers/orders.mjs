// Plans, orders, subscription and usage, and the payment websocket. An order is paid by a request to the
// link its QR code holds, by the test control "/__stand-in/orders/{orderNo}/pay", or by itself after
// `settings.payAfterMs`; paying credits the account and tells the order's payment socket.
import { HttpError } from '../lib/router.mjs';
import { qrPng } from '../lib/qr.mjs';

const round2 = (n) => Math.round(n * 100) / 100;
const PAY_TYPE_TEXT = { wechat: '微信', alipay: '支付宝' };

function payLink(origin, order) {
  return `${origin}/api/v1/orders/pay/${encodeURIComponent(order.orderNo)}`;
}

/** What an order costs and awards, from its plan and the body of POST /orders/create. */
function priceOf(plan, body) {
  const quantity = Number(body?.quantity ?? 1);
  if (!Number.isInteger(quantity) || quantity < 1 || quantity > 60) throw new HttpError(400, '购买数量无效');
  if (plan.planType === 'topup') {
    if (body?.planType !== 'topup') throw new HttpError(400, '套餐类型不匹配');
    const amount = Number(body?.amount);
    if (!Number.isFinite(amount) || amount <= 0) throw new HttpError(400, '金额无效');
    const rate = Number(plan.discountRate ?? 0);
    const pay = body.useDefaultDiscount === false ? amount : round2(amount * (1 - rate));
    return { quantity, pay, points: Math.round(amount * Number(plan.pointsPerYuan ?? 25)) };
  }
  // Only a top-up names its amount; every other plan is priced by the service.
  if (body?.amount !== undefined && body?.amount !== null) throw new HttpError(400, '仅充值套餐可指定金额');
  const yearly = body?.planType === 'year';
  if (yearly !== (plan.planType === 'yearly')) throw new HttpError(400, '套餐类型不匹配');
  const unit = Number(yearly ? plan.yearPrice : plan.monthlyPrice) || 0;
  return { quantity, pay: round2(unit * quantity), points: (Number(plan.includedPoints) || 0) * quantity };
}

/** Marks an order paid: the resource pack or the plan reach the account; the socket hears of it. */
export function payOrder(state, order) {
  if (order.status === 'PAID') return;
  order.status = 'PAID';
  const user = state.users.find((u) => u.id === order.userId);
  if (user) {
    // Top-ups and resource packs fill the resource pack; plans bring their monthly quota.
    const kind = order.planKind;
    if (kind === 'topup' || kind === 'resource_pack') user.points.resourcePack += order.pointsAward;
    user.totalEarned = (user.totalEarned ?? 0) + order.pointsAward;
    if (kind === 'monthly' || kind === 'yearly' || kind === 'enterprise') {
      const start = new Date();
      user.points.planType = kind === 'yearly' ? 'year' : 'month';
      user.points.planStart = start.toISOString();
      user.points.planExpires = '';
      user.points.monthlyQuota = order.pointsAward;
      user.points.monthlyConsumed = 0;
      user.subscription = {
        isActive: true,
        planName: order.planName,
        plan: { name: order.planName },
        order: { quantity: order.quantity },
      };
    }
  }
  state.events.emit(`payment:${order.orderNo}`, {
    type: 'payment_paid',
    order_no: order.orderNo,
    status: 'PAID',
  });
}

export default function register(r, { state, ws }) {
  const settings = state.settings;
  r.get('/orders/plans', () => ({ plans: state.plans, gateway_type: settings.gatewayType }));

  r.post('/orders/create', ({ body, user, origin }) => {
    const plan = (state.plans ?? []).find((p) => String(p.id) === String(body?.planId));
    if (!plan || plan.isActive === false) throw new HttpError(404, '套餐不存在');
    const method = body?.paymentMethod;
    if (method !== 'wechat' && method !== 'alipay') throw new HttpError(400, '不支持的支付方式');
    if (plan.payType && plan.payType !== 'both' && plan.payType !== method)
      throw new HttpError(400, `该套餐仅支持${PAY_TYPE_TEXT[plan.payType]}支付`);
    const { quantity, pay, points } = priceOf(plan, body);
    const id = state.nextOrderId++;
    const order = {
      id,
      orderNo: `AMQ${Date.now()}${id}`,
      userId: user.id,
      createdAt: new Date().toISOString(),
      planType: body.planType,
      planKind: plan.planType,
      plan: { name: plan.name },
      planName: plan.name,
      planId: plan.id,
      amount: pay,
      pointsAward: points,
      paymentMethod: method,
      status: 'PENDING',
      quantity,
    };
    state.orders.push(order);
    if (settings.payAfterMs > 0) {
      const timer = setTimeout(() => payOrder(state, order), settings.payAfterMs);
      state.events.once('shutdown', () => clearTimeout(timer));
    }
    const qr = `${origin}/api/v1/orders/${id}/qr.png`;
    const reply = {
      order: { id, orderNo: order.orderNo },
      pay_url: payLink(origin, order),
      gateway_mode: method === 'alipay' ? 'alipay_qr' : 'wechat_qr',
      amount: pay,
      points_award: points,
    };
    if (!settings.omitQr) reply.qr_url = qr;
    return reply;
  });

  r.get('/orders/:id/qr', ({ params, user, origin }) => {
    const order = state.orders.find((o) => String(o.id) === params.id && o.userId === user.id);
    if (!order) throw new HttpError(404, '订单不存在');
    return { qr_url: `${origin}/api/v1/orders/${order.id}/qr.png` };
  });

  // The code a phone scans: the order's pay link. Served without a token, like a payment provider's image.
  r.get(
    '/orders/:id/qr.png',
    ({ params, origin }) => {
      const order = state.orders.find((o) => String(o.id) === params.id);
      if (!order) throw new HttpError(404, '订单不存在');
      return { __binary: true, type: 'image/png', bytes: qrPng(payLink(origin, order)) };
    },
    { auth: 'none' },
  );

  // The pay link itself: what the payment provider does once the buyer confirms on the phone.
  r.get(
    '/orders/pay/:orderNo',
    ({ params }) => {
      const order = state.orders.find((o) => o.orderNo === params.orderNo);
      if (!order) throw new HttpError(404, '订单不存在');
      payOrder(state, order);
      return { success: true, status: order.status };
    },
    { auth: 'none' },
  );

  r.get('/orders/', ({ user }) => ({
    orders: state.orders.filter((o) => o.userId === user.id).map(({ userId: _u, planKind: _k, ...o }) => o),
  }));

  r.get('/orders/my-subscription', ({ user }) => ({
    success: true,
    points_balance: user.points.balance,
    resource_pack: user.points.resourcePack,
    total_earned: user.totalEarned ?? 0,
    monthly_info: {
      monthly_quota: user.points.monthlyQuota,
      monthly_consumed: user.points.monthlyConsumed,
      reset_date: '',
    },
    subscription: user.subscription ?? null,
  }));

  // Newest first; the payload is nested under `data` when the setting says so.
  r.get('/usage/billing-records', ({ user, query }) => {
    const records = state.billingRecords
      .filter((b) => b.userId === user.id)
      .reverse()
      .slice(0, Number(query.limit ?? 50))
      .map(({ userId: _u, ...b }) => b);
    const payload = { success: true, records };
    return settings.billingUnderData ? { data: payload } : payload;
  });

  ws(
    /^\/api\/v1\/payment\/ws\/([^/]+)$/,
    (socket, orderNo) => {
      if (settings.paymentSocket === 'close') {
        socket.close(1011, 'closed by the stand-in');
        return;
      }
      const send = (msg) => socket.readyState === socket.OPEN && socket.send(JSON.stringify(msg));
      const order = state.orders.find((o) => o.orderNo === orderNo);
      if (order?.status === 'PAID') send({ type: 'payment_paid', order_no: orderNo, status: 'PAID' });
      const listener = (msg) => send(msg);
      state.events.on(`payment:${orderNo}`, listener);
      socket.on('close', () => state.events.off(`payment:${orderNo}`, listener));
    },
    { accept: () => settings.paymentSocket !== 'refuse' },
  );
}
