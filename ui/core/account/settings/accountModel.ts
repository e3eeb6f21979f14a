// The account page's rules without the view: the password meter (shown, not enforced), the profile
// changes to send and the toast a successful save shows.
export interface PasswordStrength {
  level: 0 | 1 | 2 | 3 | 4;
  label: string;
  color: string;
}

const SPECIAL = /[!@#$%^&*(),.?":{}|<>]/;

/** One point each: length ≥ 8, length ≥ 12, upper-case, lower-case, digit, special character. */
export function passwordPoints(password: string): number {
  return [
    password.length >= 8,
    password.length >= 12,
    /[A-Z]/.test(password),
    /[a-z]/.test(password),
    /\d/.test(password),
    SPECIAL.test(password),
  ].filter(Boolean).length;
}

export function passwordStrength(password: string): PasswordStrength {
  if (!password) return { level: 0, label: '', color: '' };
  const points = passwordPoints(password);
  if (points <= 2) return { level: 1, label: '弱', color: '#ff4d4f' };
  if (points === 3) return { level: 2, label: '中等', color: '#faad14' };
  if (points === 4) return { level: 3, label: '良好', color: '#52c41a' };
  return { level: 4, label: '强', color: '#1677ff' };
}

/** The four rules of the pop-over, each with whether it is met. */
export function passwordRules(password: string): Array<{ text: string; met: boolean }> {
  return [
    { text: '8-32个字符', met: password.length >= 8 && password.length <= 32 },
    { text: '包含大写字母', met: /[A-Z]/.test(password) },
    { text: '包含小写字母', met: /[a-z]/.test(password) },
    { text: '包含数字', met: /\d/.test(password) },
  ];
}

export interface ProfileView {
  nickname?: string | null;
  email?: string | null;
  phone?: string | null;
}

/** The changed fields: the nickname when set and different; an e-mail or phone only when none is set yet. */
export function profileChanges(
  profile: ProfileView,
  form: { nickname?: string; email?: string; phone?: string },
): { nickname?: string; email?: string; phone?: string } {
  const out: { nickname?: string; email?: string; phone?: string } = {};
  const nickname = form.nickname ?? '';
  if (nickname !== '' && nickname !== (profile.nickname ?? '')) out.nickname = nickname;
  const email = (form.email ?? '').trim();
  if (!profile.email && email !== '') out.email = email;
  const phone = (form.phone ?? '').trim();
  if (!profile.phone && phone !== '') out.phone = phone;
  return out;
}

/**
 * The success toast, judged by the fields sent (a reply that carries the whole profile would otherwise make
 * a nickname change read "邮箱和手机号已完善"), with the reply confirming them.
 */
export function profileSavedText(
  sent: { email?: string; phone?: string },
  replyProfile: ProfileView | undefined,
): string {
  const email = sent.email !== undefined && Boolean(replyProfile?.email ?? sent.email);
  const phone = sent.phone !== undefined && Boolean(replyProfile?.phone ?? sent.phone);
  if (email && phone) return '邮箱和手机号已完善';
  if (email) return '邮箱已完善';
  if (phone) return '手机号已完善';
  return '昵称修改成功';
}

export const NICKNAME_PATTERN = /^[\u4e00-\u9fa5A-Za-z0-9_]+$/;
