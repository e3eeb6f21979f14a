// The payment watch against the stand-in's order list, with a socket the test drives and fake timers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createOrder } from '@core/service/api/orders';
import { fileStandIn } from '@test/standIn';
import { PAYMENT_POLL_LIMIT_MS, PAYMENT_POLL_MS, watchPayment } from '@core/account/recharge/paymentWatch';

const standIn = fileStandIn('seller');
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A socket the test drives: it records whether it was closed. */
function fakeSocket() {
  const s = { closed: false, close: () => (s.closed = true) } as unknown as WebSocket & { closed: boolean };
  return s;
}

const orderPolls = () =>
  standIn.service.state.requests.filter((r: { path: string }) => r.path === '/orders/').length;

async function newOrder() {
  localStorage.setItem('amq_token', standIn.token);
  const reply = await createOrder({ planId: 1, paymentMethod: 'wechat', planType: 'topup', amount: 100 });
  return { id: reply.order.id, orderNo: reply.order.orderNo };
}

/** Lets pending replies of the stand-in arrive while the fake clock stands still. */
const settle = () => new Promise((r) => setImmediate(r)).then(() => new Promise((r) => setImmediate(r)));

describe('payment watch', () => {
  it('reports a socket message and a later poll that both say paid as one payment', async () => {
    const order = await newOrder();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const socket = fakeSocket();
    const onPaid = vi.fn();
    const disarm = watchPayment({ orderId: order.id, socketUrl: 'ws://x', onPaid, openSocket: () => socket });
    // The socket fails first, so polling runs beside it.
    socket.onerror!(new Event('error'));
    socket.onmessage!({ data: JSON.stringify({ type: 'payment_paid' }) } as MessageEvent);
    standIn.service.state.orders.find((o: { id: unknown }) => o.id === order.id).status = 'PAID';
    const before = orderPolls();
    vi.advanceTimersByTime(PAYMENT_POLL_MS * 2);
    await settle();
    expect(onPaid).toHaveBeenCalledTimes(1);
    // Paid stops the polling at once.
    expect(orderPolls()).toBe(before);
    disarm();
    expect(socket.closed).toBe(true);
  });

  it('falls back to polling every 5 s when the socket cannot open, ending after 5 minutes', async () => {
    const order = await newOrder();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
    const onPaid = vi.fn();
    const disarm = watchPayment({
      orderId: order.id,
      socketUrl: 'ws://x',
      onPaid,
      openSocket: () => {
        throw new Error('refused');
      },
    });
    const before = orderPolls();
    vi.advanceTimersByTime(PAYMENT_POLL_MS - 1);
    expect(orderPolls()).toBe(before);
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(orderPolls()).toBe(before + 1), { timeout: 20000 });
    // One poll every 5 s up to the limit, then none.
    for (let t = PAYMENT_POLL_MS; t <= PAYMENT_POLL_LIMIT_MS; t += PAYMENT_POLL_MS) {
      vi.advanceTimersByTime(PAYMENT_POLL_MS);
      await settle();
    }
    await vi.waitFor(() => expect(orderPolls()).toBe(before + PAYMENT_POLL_LIMIT_MS / PAYMENT_POLL_MS), {
      timeout: 20000,
    });
    vi.advanceTimersByTime(PAYMENT_POLL_MS * 10);
    await settle();
    expect(orderPolls()).toBe(before + PAYMENT_POLL_LIMIT_MS / PAYMENT_POLL_MS);
    expect(onPaid).not.toHaveBeenCalled();
    disarm();
  });

  it('stops polling and closes the socket when disarmed; a close after that starts nothing', async () => {
    const order = await newOrder();
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const socket = fakeSocket();
    const disarm = watchPayment({
      orderId: order.id,
      socketUrl: 'ws://x',
      onPaid: vi.fn(),
      openSocket: () => socket,
    });
    socket.onclose!(new CloseEvent('close'));
    disarm();
    socket.onclose!(new CloseEvent('close'));
    const before = orderPolls();
    vi.advanceTimersByTime(PAYMENT_POLL_MS * 3);
    await new Promise((r) => setImmediate(r));
    expect([orderPolls(), socket.closed]).toEqual([before, true]);
  });
});
