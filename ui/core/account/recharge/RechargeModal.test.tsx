// The recharge dialog against the stand-in: a top-up ordered, its code shown, paid through the code's
// link and heard on the payment socket; closing the dialog ends the socket and the polling.
import { act } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startStandIn, tokenFor, type StandIn } from '@test/standIn';

const socketBase = vi.hoisted(() => ({ url: '' }));
vi.mock('@core/service/env', async (importOriginal) => {
  const real = await importOriginal<Record<string, unknown>>();
  return {
    ...real,
    get PAYMENT_SOCKET_BASE_URL() {
      return socketBase.url;
    },
  };
});

import { PAID_TEXT, RechargeModal } from '@core/account/recharge/RechargeModal';
import { installPageFeatures, rootPerTest } from '@test/render';
import { nextTurn, untilPasses } from '@test/finders';

let service: StandIn;

beforeAll(async () => {
  installPageFeatures();
  service = await startStandIn();
  socketBase.url = service.url;
});
afterAll(() => service.close());

beforeEach(async () => {
  localStorage.setItem('amq_token', await tokenFor(service));
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  service.state.settings.paymentSocket = 'open';
  vi.restoreAllMocks();
});
const page = rootPerTest();

const text = () => document.body.textContent ?? '';

/** Waits in real time until a check passes, without moving a fake clock (replies are slow on a busy machine). */
const until = (check: () => void, ms = 15000) => untilPasses(check, ms, nextTurn);

/** Notes whether a text ever shows in the page, however briefly. */
function watchFor(wanted: string) {
  let seen = text().includes(wanted);
  const observer = new MutationObserver(() => {
    seen ||= text().includes(wanted);
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  return { seen: () => seen, stop: () => observer.disconnect() };
}
const button = (label: string) =>
  [...document.querySelectorAll('button')].find(
    (b) => b.textContent?.replace(/\s/g, '') === label,
  ) as HTMLElement;

function render(visible: boolean, onClose: () => void, onSuccess: () => void) {
  return act(async () =>
    page.root.render(
      <ConfigProvider>
        <AntApp>
          <RechargeModal visible={visible} onClose={onClose} onSuccess={onSuccess} />
        </AntApp>
      </ConfigProvider>,
    ),
  );
}

async function orderTopup() {
  await until(() => expect(document.querySelectorAll('[data-testid="plan-card"]').length).toBe(5));
  await act(async () => (document.querySelector('[data-testid="plan-card"]') as HTMLElement).click());
  expect(document.querySelector('[data-testid="topup-payable"]')?.textContent).toContain('¥99.00¥100.00');
  await act(async () => button('立即购买').click());
  await until(() => expect(document.querySelector('img[alt="pay-qr"]')).not.toBeNull());
  return service.state.orders[service.state.orders.length - 1];
}

describe('recharge dialog', { timeout: 60000 }, () => {
  it('shows the code of a top-up, hears its payment once and closes', async () => {
    const onClose = vi.fn();
    const onSuccess = vi.fn();
    await render(true, onClose, onSuccess);
    const order = await orderTopup();
    expect(order).toMatchObject({ planType: 'topup', amount: 99, status: 'PENDING' });
    expect((document.querySelector('img[alt="pay-qr"]') as HTMLImageElement).src).toBe(
      `${service.url}/api/v1/orders/${order.id}/qr.png`,
    );
    expect(text()).toContain('微信扫码');
    // The socket is open once the stand-in counts a listener for the order.
    await until(() => expect(service.state.events.listenerCount(`payment:${order.orderNo}`)).toBe(1));
    // The toast lives 3 s, which a slow reply to the pay request can outlast: watch for it appearing.
    const toast = watchFor(PAID_TEXT);
    await fetch(`${service.url}/api/v1/orders/pay/${order.orderNo}`);
    await until(() => expect(toast.seen()).toBe(true));
    toast.stop();
    expect(text()).toContain('已支付');
    expect(onSuccess).toHaveBeenCalledTimes(1);
    await until(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(onSuccess).toHaveBeenCalledTimes(1);
  });

  it('polls when the socket is refused, and closing the dialog ends socket and polling', async () => {
    service.state.settings.paymentSocket = 'refuse';
    const onClose = vi.fn();
    await render(true, onClose, vi.fn());
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    await orderTopup();
    const polls = () => service.state.requests.filter((r: { path: string }) => r.path === '/orders/').length;
    await until(() =>
      expect(console.warn).toHaveBeenCalledWith(
        '[RechargeModal] WS 错误, 启动 5s 轮询兜底:',
        expect.anything(),
      ),
    );
    const before = polls();
    await act(async () => void vi.advanceTimersByTime(5000));
    await until(() => expect(polls()).toBe(before + 1));
    // The dialog's close mark.
    await act(async () => (document.querySelector('.ant-modal-close') as HTMLElement).click());
    expect(onClose).toHaveBeenCalledTimes(1);
    await render(false, onClose, vi.fn());
    await act(async () => void vi.advanceTimersByTime(30000));
    await new Promise((r) => setTimeout(r, 100));
    expect(polls()).toBe(before + 1);
    vi.useRealTimers();
  });
});
