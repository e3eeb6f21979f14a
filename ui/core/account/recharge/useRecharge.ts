// The recharge dialog's state and its service calls: the plans and the gateway read at each opening, the
// choice of plan, quantity, amount and method, the order and its QR code, and the payment watch (socket
// with polling as the fallback) until the order is paid.
import { useEffect, useEffectEvent, useRef, useState } from 'react';
import { App as AntApp } from 'antd';
import { createOrder, getOrderQr, getPaymentGatewayType, getPlans } from '@core/service/api/orders';
import { getShellApiBase, isDesktopShell } from '@core/service/apiClient';
import { serviceErrorText } from '@core/service/errors';
import { PAYMENT_SOCKET_BASE_URL } from '@core/service/env';
import {
  initialAmount,
  initialMethod,
  normalizePlans,
  orderRequest,
  paymentSocketAddress,
  pendingOrderOf,
  type PaymentMethod,
  type PendingOrder,
  type Plan,
} from './rechargeModel';
import { watchPayment } from './paymentWatch';

export const PAID_TEXT = '付款已到账！订阅/资源包已开通 🎉';
const CLOSE_AFTER_PAID_MS = 1500;

/** The base of the payment websocket: the service inside the host, else the build setting, else the page. */
function socketBase(): string {
  if (isDesktopShell()) return getShellApiBase();
  return PAYMENT_SOCKET_BASE_URL || window.location.origin;
}

/** `active` is false from the moment the dialog closes (its content lingers for the closing animation). */
export function useRecharge(
  active: boolean,
  onClose: () => void,
  onSuccess: () => void,
  onGatewayMode: (mode: string | null) => void,
) {
  const { message } = AntApp.useApp();
  const [plans, setPlans] = useState<Plan[]>([]);
  const [loading, setLoading] = useState(true);
  const [gatewayType, setGatewayType] = useState('wechat');
  const [selected, setSelected] = useState<Plan | null>(null);
  const [method, setMethod] = useState<PaymentMethod>('wechat');
  const [quantity, setQuantity] = useState(1);
  const [amount, setAmount] = useState<number | undefined>(undefined);
  const [useDiscount, setUseDiscount] = useState(true);
  const [ordering, setOrdering] = useState(false);
  const [order, setOrder] = useState<PendingOrder | null>(null);
  const [status, setStatus] = useState<'PENDING' | 'PAID'>('PENDING');
  const handled = useRef(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let alive = true;
    getPlans()
      .then(
        (raw) => alive && setPlans(normalizePlans(raw)),
        () => {
          if (alive) message.error('加载套餐列表失败');
        },
      )
      .then(() => getPaymentGatewayType())
      .then((g) => alive && setGatewayType(g))
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [message]);

  const paid = useEffectEvent(() => {
    if (handled.current) return;
    handled.current = true;
    setStatus('PAID');
    message.success(PAID_TEXT);
    onSuccess();
    closeTimer.current = setTimeout(onClose, CLOSE_AFTER_PAID_MS);
  });

  // The payment watch, armed while a pending order waits; re-armed when the order or the status changes.
  const orderNo = order?.orderNo;
  const orderId = order?.orderId;
  useEffect(() => {
    if (!active || orderNo === undefined || orderId === undefined || status !== 'PENDING') return;
    return watchPayment({
      orderId,
      socketUrl: paymentSocketAddress(socketBase(), orderNo),
      onPaid: () => paid(),
    });
  }, [active, orderNo, orderId, status]);

  useEffect(
    () => () => {
      if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    },
    [],
  );

  const select = (plan: Plan) => {
    setSelected(plan);
    setAmount(initialAmount(plan));
    setQuantity(1);
    setMethod(initialMethod(plan));
    setUseDiscount(true);
    setOrder(null);
    setStatus('PENDING');
    onGatewayMode(null);
  };

  const buy = async () => {
    const request = orderRequest(selected, { method, quantity, amount, useDiscount });
    if ('error' in request) {
      if (request.level === 'warning') message.warning(request.error);
      else message.error(request.error);
      return;
    }
    setOrdering(true);
    try {
      const reply = await createOrder(request.input);
      let qrUrl = reply.qr_url;
      if (method !== 'alipay' && !qrUrl) qrUrl = (await getOrderQr(reply.order.id)).qr_url;
      handled.current = false;
      setStatus('PENDING');
      const pending = pendingOrderOf(reply, qrUrl, selected!, request.input.amount);
      setOrder(pending);
      onGatewayMode(pending.gatewayMode);
    } catch (e) {
      message.error(serviceErrorText(e, '订单创建失败', { validation: 'none' }));
    } finally {
      setOrdering(false);
    }
  };

  return {
    plans,
    loading,
    gatewayType,
    selected,
    method,
    setMethod,
    quantity,
    setQuantity,
    amount,
    setAmount,
    useDiscount,
    setUseDiscount,
    ordering,
    order,
    status,
    select,
    buy,
  };
}
