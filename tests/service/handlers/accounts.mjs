// Accounts, sign-in, captcha, password reset and the user profile.
import { randomBytes } from 'node:crypto';
import { HttpError } from '../lib/router.mjs';
import { checkPassword, hashPassword, newToken, publicUser } from '../lib/state.mjs';
import { CAPTCHA_HEIGHT, CAPTCHA_WIDTH, PIECE_SIZE, captchaPictures } from '../lib/pictures.mjs';

const MAX_FAILURES = 5;
const LOCK_SECONDS = 60;
const CAPTCHA_TOLERANCE = 6;

export function pointsOf(user) {
  return { ...user.points };
}

export function subscriptionOf(user) {
  return user.subscription ?? null;
}

const pngDataUrl = (bytes) => 'data:image/png;base64,' + bytes.toString('base64');

export default function register(r, { state }) {
  r.post(
    '/auth/login',
    ({ body }) => {
      const username = String(body?.username ?? '');
      const now = Date.now();
      const fail = state.loginFailures.get(username);
      if (fail && fail.until > now) {
        const wait = Math.ceil((fail.until - now) / 1000);
        throw new HttpError(429, `登录失败次数过多，请 ${wait} 秒后重试`, { 'retry-after': String(wait) });
      }
      const user = state.users.find(
        (u) => u.username === username || u.email === username || u.phone === username,
      );
      if (!user || !checkPassword(user, body?.password) || user.disabled) {
        const count = (fail?.count ?? 0) + 1;
        state.loginFailures.set(username, {
          count,
          until: count >= MAX_FAILURES ? now + LOCK_SECONDS * 1000 : 0,
        });
        throw new HttpError(400, '用户名或密码错误');
      }
      state.loginFailures.delete(username);
      const token = newToken();
      state.sessions.set(token, user.id);
      user.lastLoginAt = new Date().toISOString();
      return {
        access_token: token,
        token_type: 'bearer',
        user: publicUser(user),
        points: pointsOf(user),
        subscription: subscriptionOf(user),
      };
    },
    { auth: 'none' },
  );

  r.post(
    '/auth/register',
    ({ body }) => {
      const captcha = state.captchas.get(String(body?.captcha_key ?? ''));
      if (!captcha || !(captcha.verified || captcha.whitelisted))
        throw new HttpError(400, '请先完成滑块验证');
      if (typeof body?.password !== 'string' || body.password.length < 6)
        throw new HttpError(400, '密码至少 6 位');
      if (!body.email && !body.phone) throw new HttpError(400, '请填写邮箱或手机号');
      if (body.email && state.users.some((u) => u.email === body.email))
        throw new HttpError(400, '该邮箱已被注册');
      if (body.phone && state.users.some((u) => u.phone === body.phone))
        throw new HttpError(400, '该手机号已被注册');
      state.captchas.delete(body.captcha_key);
      const id = state.nextUserId++;
      state.users.push({
        id,
        username: body.email || body.phone,
        password: hashPassword(body.password),
        nickname: body.nickname ?? '',
        phone: body.phone ?? '',
        email: body.email ?? '',
        avatar: '',
        isAdmin: false,
        createdAt: new Date().toISOString(),
        lastLoginAt: null,
        points: {
          balance: 100,
          resourcePack: 0,
          monthlyQuota: 0,
          monthlyConsumed: 0,
          planType: 'free',
          planExpires: '',
          planStart: '',
        },
      });
      return { success: true, message: '注册成功' };
    },
    { auth: 'none' },
  );

  r.get(
    '/auth/captcha',
    () => {
      const seed = randomBytes(16);
      const key = seed.subarray(0, 12).toString('hex');
      // The answer lies clear of the left end, where the piece starts, and inside the picture.
      const x = 60 + (seed.readUInt16BE(12) % (CAPTCHA_WIDTH - PIECE_SIZE - 60 + 1));
      const y = 5 + (seed.readUInt16BE(14) % (CAPTCHA_HEIGHT - PIECE_SIZE - 10 + 1));
      state.captchas.set(key, { x, y, verified: false, whitelisted: Boolean(state.captchaWhitelisted) });
      const pictures = captchaPictures(x, y, seed.readUInt32BE(0));
      return {
        captcha_key: key,
        whitelisted: Boolean(state.captchaWhitelisted),
        background: pngDataUrl(pictures.background),
        slider: pngDataUrl(pictures.piece),
        y,
      };
    },
    { auth: 'none' },
  );

  r.post(
    '/auth/captcha/verify',
    ({ body }) => {
      const captcha = state.captchas.get(String(body?.captcha_key ?? ''));
      if (!captcha) throw new HttpError(400, '验证码已过期，请刷新');
      if (!Number.isInteger(body?.x_offset) || Math.abs(body.x_offset - captcha.x) > CAPTCHA_TOLERANCE) {
        throw new HttpError(400, '验证失败，请重试');
      }
      captcha.verified = true;
      return { success: true };
    },
    { auth: 'none' },
  );

  r.post(
    '/auth/check-email',
    ({ body }) => {
      const taken = state.users.some((u) => u.email && u.email === body?.email);
      return { available: !taken, message: taken ? '该邮箱已被注册' : '' };
    },
    { auth: 'none' },
  );

  r.post(
    '/auth/check-phone',
    ({ body }) => {
      const taken = state.users.some((u) => u.phone && u.phone === body?.phone);
      return { available: !taken, message: taken ? '该手机号已被注册' : '' };
    },
    { auth: 'none' },
  );

  r.post('/auth/password/change', ({ body, user, token }) => {
    if (!checkPassword(user, body?.old_password)) throw new HttpError(400, '原密码错误');
    if (typeof body?.new_password !== 'string' || body.new_password.length < 6)
      throw new HttpError(400, '新密码至少 6 位');
    if (body.new_password !== body.confirm_password) throw new HttpError(400, '两次输入的新密码不一致');
    user.password = hashPassword(body.new_password);
    state.sessions.delete(token);
    const fresh = newToken();
    state.sessions.set(fresh, user.id);
    return { access_token: fresh, message: '密码修改成功' };
  });

  r.get('/auth/me', ({ user }) => ({
    ...publicUser(user),
    points: pointsOf(user),
    subscription: subscriptionOf(user),
  }));

  r.post(
    '/auth/forgot-password',
    ({ body }) => {
      const user = state.users.find((u) => u.email && u.email === body?.email);
      if (user) state.resetTokens.set(randomBytes(16).toString('hex'), user.id);
      return { message: '如果该邮箱已注册，重置链接已发送' };
    },
    { auth: 'none' },
  );

  r.get(
    '/auth/forgot-password/verify-token',
    ({ query }) => ({ valid: state.resetTokens.has(String(query.token ?? '')) }),
    {
      auth: 'none',
    },
  );

  r.post(
    '/auth/reset-password',
    ({ body }) => {
      const userId = state.resetTokens.get(String(body?.token ?? ''));
      const user = state.users.find((u) => u.id === userId);
      if (!user) throw new HttpError(400, '重置链接无效或已过期');
      if (typeof body.new_password !== 'string' || body.new_password.length < 6)
        throw new HttpError(400, '新密码至少 6 位');
      if (body.new_password !== body.confirm_password) throw new HttpError(400, '两次输入的新密码不一致');
      user.password = hashPassword(body.new_password);
      state.resetTokens.delete(body.token);
      return { message: '密码已重置，请重新登录' };
    },
    { auth: 'none' },
  );

  const profileOf = (u) => ({
    id: u.id,
    phone: u.phone,
    email: u.email,
    nickname: u.nickname,
    avatar: u.avatar,
    createdAt: u.createdAt,
    lastLoginAt: u.lastLoginAt,
  });
  r.get('/users/profile', ({ user }) => ({ success: true, profile: profileOf(user) }));
  // An e-mail address or phone number, once set, is the account's identifier and cannot be changed.
  r.put('/users/profile', ({ user, body }) => {
    const changed = {};
    for (const k of ['nickname', 'email', 'phone']) {
      if (!body || body[k] === undefined) continue;
      if (k !== 'nickname' && user[k] && body[k] !== user[k]) {
        throw new HttpError(400, k === 'email' ? '邮箱已设置，不可更改' : '手机号已设置，不可更改');
      }
      if (k !== 'nickname' && body[k] && state.users.some((u) => u !== user && u[k] === body[k])) {
        throw new HttpError(400, k === 'email' ? '该邮箱已被注册' : '该手机号已被注册');
      }
    }
    for (const k of ['nickname', 'email', 'phone']) {
      if (body && body[k] !== undefined) {
        user[k] = body[k];
        changed[k] = body[k];
      }
    }
    return { success: true, profile: state.settings.profileReplyWhole ? profileOf(user) : changed };
  });
}
