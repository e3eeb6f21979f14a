// Watching a pending order for its payment: the service's payment websocket, with polling of the order
// list every 5 s as the fallback (for at most 5 minutes). Paid is reported once; disarming stops both.
import { getOrders } from '@core/service/api/orders';
import { isPaidMessage } from './rechargeModel';

export const PAYMENT_POLL_MS = 5000;
export const PAYMENT_POLL_LIMIT_MS = 300000;

export interface PaymentWatchOptions {
  orderId: number | string;
  socketUrl: string;
  onPaid(): void;
  /** Opens the socket; throws when it cannot be created. */
  openSocket?: (url: string) => WebSocket;
  listOrders?: () => Promise<Array<{ id?: unknown; status?: unknown }>>;
}

/** Arms the watch; answers the function that disarms it. */
export function watchPayment(options: PaymentWatchOptions): () => void {
  const { orderId, socketUrl, onPaid } = options;
  const openSocket = options.openSocket ?? ((url: string) => new WebSocket(url));
  const listOrders = options.listOrders ?? getOrders;
  let armed = true;
  let paid = false;
  let pollTimer: ReturnType<typeof setInterval> | null = null;
  let pollLimit: ReturnType<typeof setTimeout> | null = null;
  let socket: WebSocket | null = null;

  const stopPolling = () => {
    if (pollTimer !== null) clearInterval(pollTimer);
    if (pollLimit !== null) clearTimeout(pollLimit);
    pollTimer = null;
    pollLimit = null;
  };

  const markPaid = () => {
    if (!armed || paid) return;
    paid = true;
    stopPolling();
    onPaid();
  };

  let polling = false;
  const startPolling = () => {
    if (polling || !armed || paid) return;
    polling = true;
    pollTimer = setInterval(() => {
      listOrders().then(
        (orders) => {
          const order = orders.find((o) => String(o?.id) === String(orderId));
          if (order?.status === 'PAID') markPaid();
        },
        () => undefined,
      );
    }, PAYMENT_POLL_MS);
    // Polling ends by itself; the dialog keeps showing "等待支付".
    pollLimit = setTimeout(stopPolling, PAYMENT_POLL_LIMIT_MS);
  };

  try {
    socket = openSocket(socketUrl);
    socket.onopen = () => console.log('[RechargeModal] 支付 WS 已连接:', socketUrl);
    socket.onmessage = (event) => {
      try {
        if (isPaidMessage(String(event.data))) markPaid();
      } catch (e) {
        console.log('[RechargeModal] WS 消息解析失败:', e);
      }
    };
    socket.onerror = (event) => {
      if (!armed) return;
      console.warn('[RechargeModal] WS 错误, 启动 5s 轮询兜底:', event);
      startPolling();
    };
    socket.onclose = () => {
      if (!armed) return;
      console.log('[RechargeModal] WS 已关闭');
      startPolling();
    };
  } catch (e) {
    console.warn('[RechargeModal] WebSocket 创建失败, 走 5s 轮询兜底:', e);
    startPolling();
  }

  return () => {
    armed = false;
    stopPolling();
    try {
      socket?.close();
    } catch {
      // A socket that cannot be closed is already gone.
    }
  };
}
