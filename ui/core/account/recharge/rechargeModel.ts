// The recharge dialog's rules without the view: plans as the dialog uses them, the top-up panel's
// figures, the order body and its checks, the pending order and the payment socket's address.
import type { CreateOrderInput, CreateOrderReply } from '@core/service/api/orders';

export type PayType = 'wechat' | 'alipay' | 'both';
export type PaymentMethod = 'wechat' | 'alipay';

export interface Plan {
  id: number | string;
  name: string;
  description: string | null;
  monthlyPrice: string;
  yearPrice: number | string | null;
  includedPoints: number;
  /** `monthly` (default), `yearly`, `topup`, `resource_pack`, `enterprise` or a type the dialog does not know. */
  planType: string;
  payType?: PayType;
  badge: string | null;
  badgeColor: string | null;
  rechargeOptions?: unknown[];
  defaultRecharge?: number;
  discountRate?: number;
  pointsPerYuan?: number;
}

export const PLAN_TYPE_STYLES: Record<string, { label: string; color: string; wallet: boolean }> = {
  resource_pack: { label: '资源包', color: 'orange', wallet: true },
  topup: { label: '充值翎币', color: 'gold', wallet: true },
  monthly: { label: '包月', color: 'blue', wallet: false },
  yearly: { label: '包年', color: 'purple', wallet: false },
  enterprise: { label: '企业', color: 'magenta', wallet: false },
};

export const PAY_TYPE_NAMES: Record<PaymentMethod, string> = { wechat: '微信', alipay: '支付宝' };
export const DEFAULT_POINTS_PER_YUAN = 25;

function decodeText(text: string, depth: number): unknown[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return text
      .split(',')
      .map((piece) => Number(piece.trim()))
      .filter((n) => n > 0);
  }
  if (typeof value === 'string' && depth < 20) return decodeText(value, depth + 1);
  return Array.isArray(value) ? value : [value];
}

/**
 * `rechargeOptions` as stored by the service: a list is kept; a text is decoded as JSON while the result
 * is still a text (a list is used, any other value becomes a one-element list), and a text that is not
 * JSON is read as comma-separated amounts above 0. Anything else gives none.
 */
export function decodeRechargeOptions(value: unknown): unknown[] | undefined {
  if (Array.isArray(value)) return value;
  if (typeof value === 'string') return decodeText(value, 0);
  return undefined;
}

function optionalNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

const optionalText = (value: unknown): string | null =>
  typeof value === 'string' && value !== '' ? value : null;

/** The plans for sale in the service's order, inactive ones dropped. */
export function normalizePlans(raw: unknown): Plan[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .filter((p) => p && typeof p === 'object' && (p as { isActive?: unknown }).isActive !== false)
    .map((p: any) => {
      const included = Number(p.includedPoints);
      const payType =
        p.payType === 'wechat' || p.payType === 'alipay' || p.payType === 'both' ? p.payType : undefined;
      const plan: Plan = {
        id: p.id,
        name: String(p.name ?? ''),
        description: optionalText(p.description),
        monthlyPrice: p.monthlyPrice === undefined || p.monthlyPrice === null ? '0' : String(p.monthlyPrice),
        yearPrice: p.yearPrice ?? null,
        includedPoints: Number.isFinite(included) ? included : 0,
        planType: typeof p.planType === 'string' && p.planType ? p.planType : 'monthly',
        badge: optionalText(p.badge),
        badgeColor: optionalText(p.badgeColor),
        rechargeOptions: decodeRechargeOptions(p.rechargeOptions),
        defaultRecharge: optionalNumber(p.defaultRecharge),
        discountRate: optionalNumber(p.discountRate),
        pointsPerYuan: optionalNumber(p.pointsPerYuan),
      };
      if (payType) plan.payType = payType;
      return plan;
    });
}

const hasOptions = (plan: Plan) => (plan.rechargeOptions?.length ?? 0) > 0;

/** The amount a newly selected plan starts with (top-ups only). */
export function initialAmount(plan: Plan): number | undefined {
  if (plan.planType !== 'topup') return undefined;
  const first = plan.rechargeOptions?.[0];
  return (
    plan.defaultRecharge ??
    (typeof first === 'number' ? first : first === undefined ? undefined : Number(first))
  );
}

/** The method a newly selected plan starts with. */
export const initialMethod = (plan: Plan): PaymentMethod => (plan.payType === 'alipay' ? 'alipay' : 'wechat');

const money = (n: number) => n.toFixed(2);
const round2 = (n: number) => Math.round(n * 100) / 100;

export type TopupPanel =
  | { kind: 'error'; title: string; text: string }
  | {
      kind: 'ok';
      options: number[];
      minimum: number;
      amount: number;
      /** The share taken off, rate × 100 with one decimal: "1.0" for a rate of 0.01. */
      discountText: string;
      ratio: number;
      /** The payable sum with two decimals. */
      payable: string;
      /** The undiscounted amount struck through after the sum, when the discount applies. */
      struck: string | null;
      /** The points awarded, in the locale's number format. */
      points: string;
    };

/** The top-up panel: its configuration error, or the figures it shows. */
export function topupPanel(plan: Plan, chosen: number | undefined, useDiscount: boolean): TopupPanel {
  if (!hasOptions(plan)) {
    return {
      kind: 'error',
      title: '套餐配置错误',
      text: '该资源包未配置充值金额选项(rechargeOptions),请联系管理员在后台配置后再购买',
    };
  }
  if (plan.discountRate === undefined || plan.pointsPerYuan === undefined) {
    return {
      kind: 'error',
      title: '套餐配置错误',
      text:
        plan.discountRate === undefined ? '未配置优惠率(discountRate)' : '未配置翎币兑换率(pointsPerYuan)',
    };
  }
  const options = plan.rechargeOptions!.map(Number);
  const rate = plan.discountRate;
  const ratio = plan.pointsPerYuan;
  const amount = chosen ?? plan.defaultRecharge ?? options[0];
  const payable = useDiscount ? round2(amount * (1 - rate)) : amount;
  return {
    kind: 'ok',
    options,
    minimum: Math.min(...options),
    amount,
    discountText: (rate * 100).toFixed(1),
    ratio,
    payable: money(payable),
    struck: useDiscount && rate > 0 ? money(amount) : null,
    points: Math.round(amount * ratio).toLocaleString(),
  };
}

/**
 * The price lines of a plan card. The main price is the one an order of this plan is charged per unit
 * (a yearly plan orders by year, so its year price leads; a monthly price of a yearly plan is never
 * charged); "年付" is added for the other subscription types that also carry a year price.
 */
export function planCardPrice(plan: Plan): { main: string; yearLine: string | null } {
  if (plan.planType === 'topup') return { main: '默认 ¥' + (plan.defaultRecharge ?? '自选'), yearLine: null };
  const year = Number(plan.yearPrice);
  if (plan.planType === 'yearly') {
    return { main: '¥ ' + (year > 0 ? String(plan.yearPrice) : plan.monthlyPrice) + ' / 年', yearLine: null };
  }
  return { main: '¥ ' + plan.monthlyPrice, yearLine: year > 0 ? '年付 ¥ ' + plan.yearPrice : null };
}

/**
 * What the quantity of a non-top-up plan counts: years or months of a subscription that renews, or
 * packs of a resource pack, which is bought once and does not renew.
 */
export function quantityTerms(plan: Plan): { unit: string; renewal: string | null } {
  if (plan.planType === 'yearly') return { unit: '年', renewal: '每年续期' };
  if (plan.planType === 'resource_pack') return { unit: '份', renewal: null };
  return { unit: '月', renewal: '每月续期' };
}

/** "共 ¥" line of the other plan types: unit price × quantity with two decimals. */
export function subscriptionTotal(plan: Plan, quantity: number): string {
  const unit = Number(plan.planType === 'yearly' ? plan.yearPrice : plan.monthlyPrice) || 0;
  return money(unit * quantity);
}

export interface OrderChoice {
  method: PaymentMethod;
  quantity: number;
  amount: number | undefined;
  useDiscount: boolean;
}

/** The order of "立即购买", or the message that refuses it (the checks run in the dialog's order). */
export function orderRequest(
  plan: Plan | null,
  choice: OrderChoice,
): { error: string; level: 'warning' | 'error' } | { input: CreateOrderInput } {
  if (!plan) return { error: '请先选择套餐', level: 'warning' };
  const payType = plan.payType ?? 'both';
  if (payType !== 'both' && payType !== choice.method) {
    return { error: `该套餐仅支持${PAY_TYPE_NAMES[payType]}支付，请切换支付方式`, level: 'error' };
  }
  const topup = plan.planType === 'topup';
  if (topup) {
    if (!hasOptions(plan))
      return { error: '套餐配置错误: 未配置充值金额选项(rechargeOptions),请联系管理员', level: 'error' };
    if (plan.discountRate === undefined)
      return { error: '套餐配置错误: 未配置优惠率(discountRate),请联系管理员', level: 'error' };
    if (plan.pointsPerYuan === undefined)
      return { error: '套餐配置错误: 未配置翎币兑换率(pointsPerYuan),请联系管理员', level: 'error' };
    if (!(typeof choice.amount === 'number' && choice.amount > 0))
      return { error: '请选择或输入正确的充值金额', level: 'error' };
  }
  const input: CreateOrderInput = {
    planId: plan.id,
    paymentMethod: choice.method,
    planType: topup ? 'topup' : plan.planType === 'yearly' ? 'year' : 'month',
    quantity: choice.quantity,
    useDefaultDiscount: choice.useDiscount,
  };
  if (topup) input.amount = choice.amount;
  return { input };
}

export interface PendingOrder {
  orderId: number | string;
  orderNo: string;
  qrUrl: string | undefined;
  gatewayMode: string;
  amount: number;
  pointsAward: number;
}

export function pendingOrderOf(
  reply: CreateOrderReply,
  qrUrl: string | undefined,
  plan: Plan,
  topupAmount: number | undefined,
): PendingOrder {
  const amount = Number(reply.amount ?? topupAmount ?? Number(plan.monthlyPrice));
  return {
    orderId: reply.order.id,
    orderNo: reply.order.orderNo,
    qrUrl,
    gatewayMode: reply.gateway_mode || 'wechat_qr',
    amount: Number.isFinite(amount) ? amount : 0,
    pointsAward: Number(reply.points_award ?? plan.includedPoints) || 0,
  };
}

/**
 * The payment websocket of an order: the base without a trailing "/api/v<digits>[/]", "http" turned
 * into "ws" ("https" into "wss"), then "/api/v1/payment/ws/" and the URL-encoded order number.
 */
export function paymentSocketAddress(base: string, orderNo: string): string {
  const origin = base.replace(/\/api\/v\d+\/?$/, '').replace(/^http/, 'ws');
  return origin + '/api/v1/payment/ws/' + encodeURIComponent(orderNo);
}

/** Whether a payment-socket message says the order is paid; throws on a text that is not JSON. */
export function isPaidMessage(text: string): boolean {
  const msg = JSON.parse(text) as { type?: unknown; status?: unknown } | null;
  return msg?.type === 'payment_paid' || msg?.status === 'PAID';
}
