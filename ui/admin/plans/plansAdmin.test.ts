// The plan page's pure rules: quick amounts, prices as text, a top-up's body and the check message.
import { describe, expect, it } from 'vitest';
import {
  PRICE_PATTERN,
  checkFailureText,
  parseQuickAmounts,
  planBody,
  pointsCell,
  priceCell,
  seedText,
} from './plansAdmin';

describe('plan editor', () => {
  it('keeps the positive quick amounts', () => {
    expect(parseQuickAmounts('100, abc, -5, 200')).toEqual([100, 200]);
    expect(parseQuickAmounts('abc')).toEqual([]);
  });

  it.each([
    ['99', true],
    ['99.00', true],
    ['99.9', true],
    ['99.999', false],
    ['-1', false],
    ['9 9', false],
  ])('price %s passes: %s', (text, ok) => {
    expect(PRICE_PATTERN.test(text)).toBe(ok);
  });

  it('sends a top-up with 0 points, no prices and its amounts as numbers', () => {
    const body = planBody(
      {
        name: '充值',
        planType: 'topup',
        payType: 'both',
        monthlyPrice: '99.00',
        yearPrice: '999',
        includedPoints: 1000,
        quickAmounts: '100, abc, -5, 200',
        defaultRecharge: 100,
        minRecharge: 10,
        discountRate: 0.01,
        pointsPerYuan: 25,
        isActive: true,
      },
      false,
    );
    expect(body).toEqual({
      name: '充值',
      planType: 'topup',
      payType: 'both',
      isActive: true,
      includedPoints: 0,
      rechargeOptions: [100, 200],
      defaultRecharge: 100,
      minRecharge: 10,
      discountRate: 0.01,
      pointsPerYuan: 25,
    });
  });

  it('sends prices as text, an empty year price left out, and no code when editing', () => {
    const form = {
      name: '月',
      code: 'm',
      planType: 'monthly',
      monthlyPrice: ' 99 ',
      yearPrice: '',
      includedPoints: 3000,
    };
    expect(planBody(form, false)).toEqual({
      name: '月',
      code: 'm',
      planType: 'monthly',
      monthlyPrice: '99',
      includedPoints: 3000,
    });
    expect(planBody(form, true)).not.toHaveProperty('code');
  });

  it('words cells, check failures and the import summary', () => {
    expect(priceCell({ planType: 'topup', defaultRecharge: 100 })).toBe('默认 ¥100');
    expect(priceCell({ planType: 'monthly', monthlyPrice: '99' })).toBe('¥ 99');
    expect(pointsCell({ planType: 'topup' })).toBe('-');
    expect(pointsCell({ planType: 'yearly', includedPoints: 12000 })).toBe('12,000');
    expect(checkFailureText([{ name: ['quickAmounts'], errors: ['格式: 100,200,500'] }])).toBe(
      'quickAmounts: 格式: 100,200,500',
    );
    expect(checkFailureText([])).toBe('表单: 请检查填写');
    expect(seedText({ created_count: 1, skipped_count: 3, updated_count: 0, total_plans: 6 })).toBe(
      '导入完成: 新建 1 / 跳过 3 / 更新 0 (共 6 个)',
    );
  });
});
