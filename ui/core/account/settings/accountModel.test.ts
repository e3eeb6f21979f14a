import { describe, expect, it } from 'vitest';
import {
  passwordPoints,
  passwordRules,
  passwordStrength,
  profileChanges,
  profileSavedText,
} from './accountModel';

describe('password meter', () => {
  it.each([
    ['Abcdefgh1', 4, '良好'],
    ['abcdefgh', 2, '弱'],
    ['Abcdefgh1!xy', 6, '强'],
    ['Abcdefgh1!', 5, '强'],
    ['abc', 1, '弱'],
    ['abcdefG1', 4, '良好'],
    ['abcdefgh1', 3, '中等'],
  ])('%s scores %i (%s)', (pw, points, label) => {
    expect([passwordPoints(pw), passwordStrength(pw).label]).toEqual([points, label]);
  });

  it('shows nothing for an empty field and names the rules it meets', () => {
    expect(passwordStrength('').level).toBe(0);
    expect(passwordRules('abcdefgh').map((r) => r.met)).toEqual([true, false, true, false]);
    expect(passwordRules('A'.repeat(33))[0].met).toBe(false);
  });
});

describe('profile save', () => {
  it('sends only what changed, and never an identifier already set', () => {
    const set = { nickname: '卖家', email: 'a@b.c', phone: '13800000001' };
    expect(profileChanges(set, { nickname: '卖家', email: 'x@y.z', phone: '139' })).toEqual({});
    expect(profileChanges(set, { nickname: '新名' })).toEqual({ nickname: '新名' });
    expect(profileChanges({ nickname: '卖家' }, { nickname: '', email: ' a@b.c ', phone: '  ' })).toEqual({
      email: 'a@b.c',
    });
  });

  it('picks the toast by the fields sent, whatever else the reply carries', () => {
    const whole = { nickname: '新名', email: 'a@b.c', phone: '13800000001' };
    expect(profileSavedText({}, whole)).toBe('昵称修改成功');
    expect(profileSavedText({ email: 'a@b.c' }, whole)).toBe('邮箱已完善');
    expect(profileSavedText({ phone: '1' }, { phone: '1' })).toBe('手机号已完善');
    expect(profileSavedText({ email: 'a@b.c', phone: '1' }, {})).toBe('邮箱和手机号已完善');
  });
});
