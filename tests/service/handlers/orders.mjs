// Plans, orders, subscription and usage, and the payment websocket.
import { HttpError } from '../lib/router.mjs';

export default function register(r, { state, ws }) {
  r.get('/orders/plans', () => ({ plans: state.plans, gateway_type: state.gatewayType ?? 'wechat' }));

  r.post('/orders/create', ({ body, user, origin }) => {
    const plan = state.plans.find((p) => String(p.id) === String(body?.planId));
    if (!plan) throw new HttpError(404, '套餐不存在');
    const amount = Number(body?.amount);
    if (!Number.isFinite(amount) || amount <= 0) throw new HttpError(400, '金额无效');
    const quantity = Number(body?.quantity ?? 1);
    const id = state.nextOrderId++;
    const orderNo = `AMQ${Date.now()}${id}`;
    const pointsAward =
      body.planType === 'topup'
        ? Math.round(amount * (plan.pointsPerYuan ?? 25))
        : (plan.includedPoints ?? 0) * quantity;
    const order = {
      id,
      orderNo,
      userId: user.id,
      createdAt: new Date().toISOString(),
      planType: body.planType,
      plan: { name: plan.name },
      planName: plan.name,
      planId: plan.id,
      amount,
      pointsAward,
      paymentMethod: body.paymentMethod,
      status: 'PENDING',
      quantity,
    };
    state.orders.push(order);
    const qr = `${origin}/api/v1/orders/${id}/qr.png`;
    return {
      order: { id, orderNo },
      pay_url: qr,
      qr_url: qr,
      gateway_mode: 'wechat_qr',
      amount,
      points_award: pointsAward,
    };
  });

  r.get('/orders/:id/qr', ({ params, user, origin }) => {
    const order = state.orders.find((o) => String(o.id) === params.id && o.userId === user.id);
    if (!order) throw new HttpError(404, '订单不存在');
    return { qr_url: `${origin}/api/v1/orders/${order.id}/qr.png` };
  });

  r.get('/orders/', ({ user }) => ({
    orders: state.orders.filter((o) => o.userId === user.id).map(({ userId: _u, ...o }) => o),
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

  r.get('/usage/billing-records', ({ user, query }) => {
    const records = (state.billingRecords ?? []).filter((b) => b.userId === user.id);
    return { success: true, records: records.slice(0, Number(query.limit ?? 50)) };
  });

  // Paying an order (test control "/__stand-in/orders/{orderNo}/pay") credits the points and tells the socket.
  state.events.on('pay-order', (order) => {
    if (order.status === 'PAID') return;
    order.status = 'PAID';
    const user = state.users.find((u) => u.id === order.userId);
    if (user) user.points.balance += order.pointsAward;
    state.events.emit(`payment:${order.orderNo}`, {
      type: 'payment_paid',
      order_no: order.orderNo,
      status: 'PAID',
    });
  });

  ws(/^\/api\/v1\/payment\/ws\/([^/]+)$/, (socket, orderNo) => {
    const send = (msg) => socket.readyState === socket.OPEN && socket.send(JSON.stringify(msg));
    const order = state.orders.find((o) => o.orderNo === orderNo);
    if (order?.status === 'PAID') send({ type: 'payment_paid', order_no: orderNo, status: 'PAID' });
    const listener = (msg) => send(msg);
    state.events.on(`payment:${orderNo}`, listener);
    socket.on('close', () => state.events.off(`payment:${orderNo}`, listener));
  });
}
