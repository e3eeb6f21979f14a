// Plans, orders and the subscription.
import { apiClient } from '../apiClient';

export interface CreateOrderInput {
  planId: number | string;
  paymentMethod: string;
  planType: 'topup' | 'year' | 'month';
  quantity?: number;
  /** The top-up amount; other plan types send none. */
  amount?: number;
  useDefaultDiscount?: boolean;
}

export interface CreateOrderReply {
  order: { id: number | string; orderNo: string };
  pay_url?: string;
  qr_url?: string;
  gateway_mode: string;
  amount?: number;
  points_award?: number;
  [extra: string]: unknown;
}

export async function getPlans(): Promise<any[]> {
  const reply = await apiClient.get('/orders/plans');
  return Array.isArray(reply?.plans) ? reply.plans : [];
}

/** The payment gateway type; "wechat" when missing or when the request fails. */
export async function getPaymentGatewayType(): Promise<string> {
  try {
    const reply = await apiClient.get('/orders/plans');
    return typeof reply?.gateway_type === 'string' && reply.gateway_type ? reply.gateway_type : 'wechat';
  } catch {
    return 'wechat';
  }
}

export async function createOrder(input: CreateOrderInput): Promise<CreateOrderReply> {
  const body: Record<string, unknown> = {
    planId: input.planId,
    paymentMethod: input.paymentMethod,
    planType: input.planType,
    quantity: input.quantity ?? 1,
    useDefaultDiscount: input.useDefaultDiscount ?? true,
  };
  if (input.amount !== undefined) body.amount = input.amount;
  const reply = await apiClient.post('/orders/create', body);
  return { ...reply, gateway_mode: reply?.gateway_mode || 'wechat_qr' };
}

export async function getOrders(): Promise<any[]> {
  const reply = await apiClient.get('/orders/');
  return Array.isArray(reply?.orders) ? reply.orders : [];
}

export function getOrderQr(id: number | string): Promise<{ qr_url?: string }> {
  return apiClient.get('/orders/' + encodeURIComponent(String(id)) + '/qr');
}

export function getMySubscription(): Promise<any> {
  return apiClient.get('/orders/my-subscription');
}

export const ordersApi = {
  getPlans,
  getPaymentGatewayType,
  createOrder,
  getOrders,
  getOrderQr,
  getMySubscription,
};
