import { describe, expect, it } from 'vitest';
import {
  initialMode,
  lockoutSeconds,
  passwordStrength,
  registerBlocker,
  resetTokenFromHash,
  sameAs,
  type RegisterCheckInput,
} from './loginModel';
import { serviceErrorText } from '@core/service/errors';

describe('sign-in page rules', () => {
  it('takes the mode and the token from the reset hash', () => {
    expect(initialMode('#/reset-password?token=abc')).toBe('reset');
    expect(initialMode('#/other')).toBe('login');
    expect(resetTokenFromHash('#/reset-password?token=a%2Bb&x=1')).toBe('a+b');
    expect(resetTokenFromHash('#/reset-password?x=1&token=t')).toBe('t');
    expect(resetTokenFromHash('#/reset-password')).toBe('');
  });

  it('reads the error text the page way', () => {
    const FIRST = { validation: 'first' } as const;
    const reply = (detail: unknown) => ({ response: { data: { detail } } });
    expect(serviceErrorText(reply('用户名或密码错误'), 'x', FIRST)).toBe('用户名或密码错误');
    expect(serviceErrorText(reply([{ msg: '第一项' }, { msg: '第二项' }]), 'x', FIRST)).toBe('第一项');
    expect(serviceErrorText(reply('Could not validate credentials'), '登录失败', FIRST)).toBe('登录失败');
    expect(serviceErrorText(reply({ a: 1 }), '登录失败', FIRST)).toBe('登录失败');
    expect(serviceErrorText(new Error('network'), '登录失败', FIRST)).toBe('登录失败');
  });

  it.each([
    [{ status: 429, headers: { 'retry-after': '30' } }, 30],
    [{ status: 429, headers: { get: (k: string) => (k === 'retry-after' ? '12' : null) } }, 12],
    [{ status: 429, headers: { 'retry-after': '0' } }, 0],
    [{ status: 429, headers: {} }, 0],
    [{ status: 400, headers: { 'retry-after': '30' } }, 0],
  ])('lockout seconds of %o: %i', (response, want) => {
    expect(lockoutSeconds({ response })).toBe(want);
  });
});

describe('a confirmation field', () => {
  // The rule reads the field it names from the form, whatever the confirmation field is called.
  const check = (value: string | undefined) => {
    const form = { getFieldValue: (name: string) => (name === 'new_password' ? 'Abcd1234' : 'elsewhere') };
    const rule = (
      sameAs('new_password') as (f: unknown) => { validator(r: unknown, v: unknown): Promise<void> }
    )(form);
    return rule.validator({}, value);
  };

  it('passes when it repeats the named field or is still empty', async () => {
    await expect(check('Abcd1234')).resolves.toBeUndefined();
    await expect(check(undefined)).resolves.toBeUndefined();
    await expect(check('')).resolves.toBeUndefined();
  });

  it('fails with the mismatch text otherwise', async () => {
    await expect(check('elsewhere')).rejects.toThrow('两次输入的密码不一致');
    await expect(check('Abcd123')).rejects.toThrow('两次输入的密码不一致');
  });
});

describe('password strength', () => {
  it.each([
    ['', 0, 0, ''],
    ['a', 1, 20, '弱'],
    ['aA', 2, 40, '中等'],
    ['aA1', 3, 60, '强'],
    ['abcdefA1', 4, 80, '非常强'],
    ['abcdeA1!', 5, 100, '非常强'],
  ])('%s scores %i (%i %%, %s)', (pw, score, percent, label) => {
    expect(passwordStrength(pw)).toMatchObject({ score, percent, label });
  });
});

describe('registration blockers, in order', () => {
  const ok: RegisterCheckInput = {
    email: 'a@b.c',
    phone: '',
    emailState: 'available',
    phoneState: 'unknown',
    captchaPassed: true,
    captchaError: '',
    hasChallenge: true,
  };
  it.each<[Partial<RegisterCheckInput>, string | null]>([
    [{}, null],
    [{ email: '', phone: '' }, '邮箱或手机号至少填一个'],
    [{ emailState: 'taken', captchaPassed: false }, '该邮箱已被注册，请使用其他邮箱或直接登录'],
    [{ phone: '13800000001', phoneState: 'taken' }, '该手机号已注册，请直接登录或使用其他手机号'],
    [{ captchaPassed: false }, '请先完成滑块验证'],
    [{ captchaPassed: false, captchaError: '验证失败' }, '验证失败'],
    [{ hasChallenge: false }, '验证码未加载,请刷新页面重试'],
  ])('%o gives %s', (patch, want) => {
    expect(registerBlocker({ ...ok, ...patch })).toBe(want);
  });
});
