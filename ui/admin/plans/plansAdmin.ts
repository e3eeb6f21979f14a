// The plan page's rules: labels, the price and points cells, the editor's checks and the body it sends.

type Rec = Record<string, any>;

export const PLAN_TYPES: Readonly<Record<string, { label: string; color: string }>> = {
  monthly: { label: '包月', color: 'blue' },
  yearly: { label: '包年', color: 'purple' },
  topup: { label: '资源包', color: 'gold' },
};
export const PAY_TYPES: ReadonlyArray<[string, string]> = [
  ['wechat', '微信支付 (Native V3)'],
  ['alipay', '支付宝 (当面付)'],
  ['both', '微信 + 支付宝'],
];
export const BADGE_COLORS: ReadonlyArray<[string, string]> = [
  ['success', '成功(绿)'],
  ['processing', '进行中(蓝)'],
  ['warning', '警告(橙)'],
  ['error', '错误(红)'],
  ['default', '默认(灰)'],
];

export const thousands = (n: unknown) => (Number(n) || 0).toLocaleString('en-US');

export function priceCell(p: Rec): string {
  if (p.planType === 'topup')
    return p.defaultRecharge !== undefined && p.defaultRecharge !== null ? `默认 ¥${p.defaultRecharge}` : '-';
  return `¥ ${p.monthlyPrice ?? ''}`;
}

export function pointsCell(p: Rec): string {
  if (p.planType === 'topup') return p.pointsPerYuan ? `1元=${p.pointsPerYuan}翎币` : '-';
  return thousands(p.includedPoints);
}

/** A price as text: digits with at most two decimals. */
export const PRICE_PATTERN = /^\d+(\.\d{1,2})?$/;

/** The quick amounts of a top-up: the positive numbers among the comma-separated parts. */
export function parseQuickAmounts(text: unknown): number[] {
  return String(text ?? '')
    .split(',')
    .map((s) => Number(s.trim()))
    .filter((n) => Number.isFinite(n) && n > 0);
}

export const QUICK_AMOUNTS_ERROR = '格式: 100,200,500';

export const NEW_PLAN = Object.freeze({
  planType: 'monthly',
  payType: 'wechat',
  monthlyPrice: '99.00',
  includedPoints: 1000,
  isActive: true,
  sortOrder: 0,
  quickAmounts: '100,200,500,800,1000',
  defaultRecharge: 100,
  minRecharge: 100,
  discountRate: 0.01,
  pointsPerYuan: 25,
});

/** The editor's values of a stored plan. */
export function formOfPlan(p: Rec): Rec {
  const options = Array.isArray(p.rechargeOptions) ? p.rechargeOptions.join(',') : (p.rechargeOptions ?? '');
  return {
    ...p,
    description: p.description ?? '',
    quickAmounts: options,
    discountRate: p.discountRate ?? 0.01,
    pointsPerYuan: p.pointsPerYuan ?? 25,
  };
}

const TOPUP_FIELDS = ['defaultRecharge', 'minRecharge', 'discountRate', 'pointsPerYuan'];
const COMMON_FIELDS = [
  'name',
  'code',
  'planType',
  'payType',
  'description',
  'badge',
  'badgeColor',
  'sortOrder',
  'isActive',
];

/** The body of a save: prices as text (absent when empty), a top-up without prices and with 0 points. */
export function planBody(form: Rec, editing: boolean): Rec {
  const body: Rec = {};
  for (const f of COMMON_FIELDS) if (form[f] !== undefined) body[f] = form[f];
  if (editing) delete body.code;
  else if (!body.code) delete body.code;
  const topup = form.planType === 'topup';
  if (topup) {
    body.includedPoints = 0;
    for (const f of TOPUP_FIELDS) if (form[f] !== undefined) body[f] = form[f];
    if (form.quickAmounts) body.rechargeOptions = parseQuickAmounts(form.quickAmounts);
  } else {
    body.includedPoints = form.includedPoints;
    for (const f of ['monthlyPrice', 'yearPrice'])
      if (form[f] !== undefined && form[f] !== null && String(form[f]).trim() !== '')
        body[f] = String(form[f]).trim();
  }
  return body;
}

/** The message of a failed check: the field's path joined by " > ", ": " and its first message. */
export function checkFailureText(
  errorFields: ReadonlyArray<{ name?: unknown[]; errors?: string[] }> | undefined,
): string {
  const first = errorFields?.[0];
  const path = first?.name && first.name.length > 0 ? first.name.map(String).join(' > ') : '表单';
  return `${path}: ${first?.errors?.[0] ?? '请检查填写'}`;
}

export function seedText(summary: Rec | undefined): string {
  const s = summary ?? {};
  return `导入完成: 新建 ${s.created_count ?? 0} / 跳过 ${s.skipped_count ?? 0} / 更新 ${s.updated_count ?? 0} (共 ${s.total_plans ?? 0} 个)`;
}
