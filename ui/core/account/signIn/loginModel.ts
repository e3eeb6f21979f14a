// Rules of the sign-in page that do not need a view: modes, the reset token, error texts, the return
// target, password strength and the lockout's retry-after value.
import type { FormRule as Rule } from 'antd';

export type LoginMode = 'login' | 'register' | 'forgot' | 'reset';

export const RESET_HASH_PREFIX = '#/reset-password';

export function initialMode(hash: string): LoginMode {
  return hash.startsWith(RESET_HASH_PREFIX) ? 'reset' : 'login';
}

/** The `token` query parameter of the hash, URL-decoded; empty when absent. */
export function resetTokenFromHash(hash: string): string {
  const m = /[?&]token=([^&]*)/.exec(hash);
  if (!m) return '';
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return m[1];
  }
}

/** Lockout seconds from a 429 reply's `retry-after` header; 0 when there is no usable value. */
export function lockoutSeconds(error: unknown): number {
  const response = (error as { response?: { status?: number; headers?: Record<string, unknown> } })?.response;
  if (response?.status !== 429) return 0;
  const headers = response.headers as { get?: (k: string) => unknown } & Record<string, unknown>;
  const raw = typeof headers?.get === 'function' ? headers.get('retry-after') : headers?.['retry-after'];
  const n = Number.parseInt(String(raw ?? ''), 10);
  return Number.isInteger(n) && n > 0 ? n : 0;
}

export interface Strength {
  score: number;
  percent: number;
  label: string;
  color: string;
}

const STRENGTH_LEVELS: ReadonlyArray<[string, string]> = [
  ['', ''],
  ['弱', '#ff7a45'],
  ['中等', '#ffa940'],
  ['强', '#52c41a'],
  ['非常强', '#389e0d'],
  ['非常强', '#389e0d'],
];

export function passwordStrength(password: string): Strength {
  const criteria = [
    password.length >= 8,
    /[A-Z]/.test(password),
    /[a-z]/.test(password),
    /\d/.test(password),
    /[^A-Za-z0-9]/.test(password),
  ];
  const score = criteria.filter(Boolean).length;
  const [label, color] = STRENGTH_LEVELS[score];
  return { score, percent: Math.round((score / 5) * 100), label, color };
}

/** The length and character rules shared by registration and the new password of a reset. */
export const PASSWORD_RULES: Rule[] = [
  { min: 8, message: '密码长度至少8位' },
  { max: 32, message: '密码长度不能超过32位' },
  { pattern: /[A-Z]/, message: '密码必须包含至少一个大写字母' },
  { pattern: /[a-z]/, message: '密码必须包含至少一个小写字母' },
  { pattern: /\d/, message: '密码必须包含至少一个数字' },
];

/** A confirmation field's rule: it must repeat the password field it names. */
export const sameAs =
  (field: string): Rule =>
  ({ getFieldValue }) => ({
    validator: (_r, v) =>
      !v || v === getFieldValue(field)
        ? Promise.resolve()
        : Promise.reject(new Error('两次输入的密码不一致')),
  });

export const PHONE_PATTERN = /^1[3-9]\d{9}$/;

export function isEmailTakenError(text: string): boolean {
  return text.includes('该邮箱已被注册') || /email.*already.*registered/i.test(text);
}

export function isPhoneTakenError(text: string): boolean {
  return text.includes('该手机号已被注册') || /phone.*already.*registered/i.test(text);
}

export type Availability = 'unknown' | 'available' | 'taken';

export interface RegisterCheckInput {
  email: string;
  phone: string;
  emailState: Availability;
  phoneState: Availability;
  captchaPassed: boolean;
  captchaError: string;
  hasChallenge: boolean;
}

/** The first reason registration cannot be sent yet, in the page's order; null when it can. */
export function registerBlocker(i: RegisterCheckInput): string | null {
  if (!i.email && !i.phone) return '邮箱或手机号至少填一个';
  if (i.email && i.emailState === 'taken') return '该邮箱已被注册，请使用其他邮箱或直接登录';
  if (i.phone && i.phoneState === 'taken') return '该手机号已注册，请直接登录或使用其他手机号';
  if (!i.captchaPassed) return i.captchaError || '请先完成滑块验证';
  if (!i.hasChallenge) return '验证码未加载,请刷新页面重试';
  return null;
}
