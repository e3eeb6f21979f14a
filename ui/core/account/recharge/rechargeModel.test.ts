import { describe, expect, it } from 'vitest';
import {
  decodeRechargeOptions,
  initialAmount,
  initialMethod,
  isPaidMessage,
  normalizePlans,
  orderRequest,
  planCardPrice,
  quantityTerms,
  paymentSocketAddress,
  pendingOrderOf,
  subscriptionTotal,
  topupPanel,
  type OrderChoice,
  type Plan,
} from './rechargeModel';

const [topup, monthly, yearly, pack, enterprise] = normalizePlans([
  {
    id: 1,
    name: '充值',
    planType: 'topup',
    rechargeOptions: [100, 200, 500],
    discountRate: 0.01,
    pointsPerYuan: 25,
    defaultRecharge: 100,
  },
  { id: 2, name: '月度', monthlyPrice: '99', includedPoints: 3000 },
  { id: 3, name: '年度', planType: 'yearly', yearPrice: 999, payType: 'alipay' },
  { id: 4, name: '资源包', planType: 'resource_pack', monthlyPrice: 49, includedPoints: 'x' },
  { id: 5, name: '企业', planType: 'enterprise', monthlyPrice: '1999' },
  { id: 6, name: '停售', isActive: false },
]);

const choice = (over: Partial<OrderChoice> = {}): OrderChoice => ({
  method: 'wechat',
  quantity: 1,
  amount: undefined,
  useDiscount: true,
  ...over,
});

describe('rechargeOptions decoding', () => {
  it.each([
    ['a list, unchanged', [100, 200], [100, 200]],
    ['comma text', '100,200', [100, 200]],
    ['comma text with blanks and junk', ' 50 , x, -1, 0,70', [50, 70]],
    ['JSON text of a list', '[100,200]', [100, 200]],
    ['JSON text of a JSON text of a list', JSON.stringify(JSON.stringify([100, 200])), [100, 200]],
    ['JSON text of a scalar', '100', [100]],
    ['a text that is neither', 'abc', []],
    ['a bare number', 100, undefined],
    ['absent', undefined, undefined],
  ])('%s', (_name, value, want) => {
    expect(decodeRechargeOptions(value)).toEqual(want);
  });
});

describe('plans', () => {
  it('drops inactive plans and fills the defaults', () => {
    expect([topup, monthly, yearly, pack, enterprise].map((p) => p.id)).toEqual([1, 2, 3, 4, 5]);
    expect(monthly).toMatchObject({ planType: 'monthly', monthlyPrice: '99', includedPoints: 3000 });
    expect(monthly.payType).toBeUndefined();
    expect([yearly.monthlyPrice, pack.monthlyPrice, pack.includedPoints]).toEqual(['0', '49', 0]);
  });

  it('starts a selection with the amount and the method of the plan', () => {
    expect(initialAmount(topup)).toBe(100);
    expect(initialAmount({ ...topup, defaultRecharge: undefined })).toBe(100);
    expect(initialAmount(monthly)).toBeUndefined();
    expect([initialMethod(yearly), initialMethod(monthly)]).toEqual(['alipay', 'wechat']);
  });
});

describe('top-up panel', () => {
  it('shows the minimum, discount, ratio, payable sum and points, with the discount on and off', () => {
    expect(topupPanel(topup, undefined, true)).toEqual({
      kind: 'ok',
      options: [100, 200, 500],
      minimum: 100,
      amount: 100,
      discountText: '1.0',
      ratio: 25,
      payable: '99.00',
      struck: '100.00',
      points: '2,500',
    });
    expect(topupPanel(topup, 100, false)).toMatchObject({ payable: '100.00', struck: null, points: '2,500' });
    expect(topupPanel({ ...topup, discountRate: 0 }, 200, true)).toMatchObject({
      payable: '200.00',
      struck: null,
    });
  });

  // The line names the share taken off: a rate of 0.01 is "优惠 1.0%", never the 99.0 % paid.
  it.each([
    [0.01, '1.0', '99.00'],
    [0.05, '5.0', '95.00'],
    [0, '0.0', '100.00'],
    [0.125, '12.5', '87.50'],
  ])('rate %s takes %s %% off, 100 pays %s', (rate, text, payable) => {
    expect(topupPanel({ ...topup, discountRate: rate }, 100, true)).toMatchObject({
      discountText: text,
      payable,
    });
  });

  it('names the missing configuration', () => {
    const text = (p: Partial<Plan>) => {
      const panel = topupPanel({ ...topup, ...p }, undefined, true);
      return panel.kind === 'error' ? panel.text : 'ok';
    };
    expect(text({ rechargeOptions: [] })).toContain('rechargeOptions');
    expect(text({ discountRate: undefined })).toBe('未配置优惠率(discountRate)');
    expect(text({ discountRate: undefined, pointsPerYuan: undefined })).toBe('未配置优惠率(discountRate)');
    expect(text({ pointsPerYuan: undefined })).toBe('未配置翎币兑换率(pointsPerYuan)');
  });
});

describe('order body', () => {
  const input = (plan: Plan, over: Partial<OrderChoice> = {}) => {
    const r = orderRequest(plan, choice(over));
    return 'input' in r ? r.input : r.error;
  };

  it.each([
    [
      'top-up',
      topup,
      { amount: 200, useDiscount: false },
      { planType: 'topup', amount: 200, useDefaultDiscount: false },
    ],
    ['monthly × 3', monthly, { quantity: 3 }, { planType: 'month', quantity: 3 }],
    ['yearly', yearly, { method: 'alipay' as const }, { planType: 'year', paymentMethod: 'alipay' }],
    ['resource pack', pack, {}, { planType: 'month' }],
    ['enterprise', enterprise, {}, { planType: 'month' }],
  ])('%s', (_name, plan, over, want) => {
    const got = input(plan, over) as unknown as Record<string, unknown>;
    expect(got).toMatchObject({ planId: plan.id, ...want });
    // Only a top-up names its amount.
    expect('amount' in got).toBe(plan.planType === 'topup');
  });

  it('refuses a missing plan, a method the plan does not take and a top-up without a usable amount', () => {
    expect(orderRequest(null, choice())).toEqual({ error: '请先选择套餐', level: 'warning' });
    expect(input(yearly)).toBe('该套餐仅支持支付宝支付，请切换支付方式');
    expect(input(topup, { amount: 0 })).toBe('请选择或输入正确的充值金额');
    expect(input({ ...topup, rechargeOptions: undefined }, { amount: 100 })).toBe(
      '套餐配置错误: 未配置充值金额选项(rechargeOptions),请联系管理员',
    );
    expect(input({ ...topup, pointsPerYuan: undefined }, { amount: 100 })).toBe(
      '套餐配置错误: 未配置翎币兑换率(pointsPerYuan),请联系管理员',
    );
  });

  // The yearly plan of the stand-in has no monthly price: its card led with "¥ 0" above "年付 ¥ 999".
  it.each([
    ['yearly without a monthly price', yearly, '¥ 999 / 年', null, '年', '每年续期'],
    ['yearly with both prices', { ...yearly, monthlyPrice: '99' }, '¥ 999 / 年', null, '年', '每年续期'],
    ['monthly', monthly, '¥ 99', null, '月', '每月续期'],
    ['monthly with a year price', { ...monthly, yearPrice: 999 }, '¥ 99', '年付 ¥ 999', '月', '每月续期'],
    ['resource pack', pack, '¥ 49', null, '份', null],
    ['enterprise', enterprise, '¥ 1999', null, '月', '每月续期'],
    ['top-up', topup, '默认 ¥100', null, '月', '每月续期'],
  ])('%s card and quantity', (_name, plan, main, yearLine, unit, renewal) => {
    expect(planCardPrice(plan)).toEqual({ main, yearLine });
    expect(quantityTerms(plan)).toEqual({ unit, renewal });
  });

  it('totals a subscription by its unit price and quantity', () => {
    expect(subscriptionTotal(monthly, 3)).toBe('297.00');
    expect(subscriptionTotal(yearly, 2)).toBe('1998.00');
  });

  it('keeps the reply of the order, falling back to the plan', () => {
    const reply = { order: { id: 7, orderNo: 'AMQ7' }, gateway_mode: '' };
    expect(pendingOrderOf(reply, undefined, monthly, undefined)).toEqual({
      orderId: 7,
      orderNo: 'AMQ7',
      qrUrl: undefined,
      gatewayMode: 'wechat_qr',
      amount: 99,
      pointsAward: 3000,
    });
    expect(pendingOrderOf({ ...reply, amount: 98, points_award: 10 }, 'q.png', topup, 100)).toMatchObject({
      amount: 98,
      pointsAward: 10,
      qrUrl: 'q.png',
    });
  });
});

describe('payment socket', () => {
  it.each([
    ['https://svc.example.com', 'AMQ1', 'wss://svc.example.com/api/v1/payment/ws/AMQ1'],
    ['https://svc.example.com/api/v1/', 'AMQ1', 'wss://svc.example.com/api/v1/payment/ws/AMQ1'],
    ['http://127.0.0.1:18600/api/v2', 'AMQ1', 'ws://127.0.0.1:18600/api/v1/payment/ws/AMQ1'],
    ['http://127.0.0.1:18600', 'A B/1?', 'ws://127.0.0.1:18600/api/v1/payment/ws/A%20B%2F1%3F'],
  ])('%s + %s', (base, orderNo, want) => {
    expect(paymentSocketAddress(base, orderNo)).toBe(want);
  });

  it('reads a paid message by its type or its status', () => {
    expect(isPaidMessage('{"type":"payment_paid"}')).toBe(true);
    expect(isPaidMessage('{"status":"PAID"}')).toBe(true);
    expect(isPaidMessage('{"status":"PENDING"}')).toBe(false);
    expect(() => isPaidMessage('not json')).toThrow();
  });
});
