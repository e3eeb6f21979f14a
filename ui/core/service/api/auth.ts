// Accounts and sign-in, and the user profile pair. Each wrapper answers the reply body.
import { apiClient } from '../apiClient';

export interface LoginReply {
  access_token: string;
  user: Record<string, unknown>;
  /** A `PointsDetail` record, or a bare number taken as the balance. */
  points?: Record<string, unknown> | number;
  subscription?: unknown;
}

export interface RegisterBody {
  password: string;
  nickname?: string;
  captcha_key: string;
  email?: string;
  phone?: string;
}

export interface CaptchaReply {
  captcha_key: string;
  whitelisted?: boolean;
  background?: string;
  slider?: string;
  y?: number;
}

export interface ProfileFields {
  nickname?: string;
  email?: string;
  phone?: string;
}

export function login(username: string, password: string): Promise<LoginReply> {
  return apiClient.post('/auth/login', { username, password });
}

/** Sends the nickname trimmed, and only when it is not empty; e-mail and phone only when given. */
export function register(body: RegisterBody): Promise<unknown> {
  const out: Record<string, unknown> = { password: body.password, captcha_key: body.captcha_key };
  const nickname = body.nickname?.trim();
  if (nickname) out.nickname = nickname;
  if (body.email) out.email = body.email;
  if (body.phone) out.phone = body.phone;
  return apiClient.post('/auth/register', out);
}

export function getCaptcha(): Promise<CaptchaReply> {
  return apiClient.get('/auth/captcha');
}

export function verifyCaptcha(captcha_key: string, x_offset: number): Promise<unknown> {
  return apiClient.post('/auth/captcha/verify', { captcha_key, x_offset: Math.round(x_offset) });
}

export function checkEmail(email: string): Promise<{ available: boolean; message?: string }> {
  return apiClient.post('/auth/check-email', { email });
}

export function checkPhone(phone: string): Promise<{ available: boolean; message?: string }> {
  return apiClient.post('/auth/check-phone', { phone });
}

export function changePassword(body: {
  old_password: string;
  new_password: string;
  confirm_password: string;
}): Promise<{ access_token?: string; message?: string }> {
  return apiClient.post('/auth/password/change', body);
}

export function getMe(): Promise<{
  points?: Record<string, unknown> | number;
  subscription?: unknown;
  [k: string]: unknown;
}> {
  return apiClient.get('/auth/me');
}

export function forgotPassword(email: string): Promise<{ message?: string }> {
  return apiClient.post('/auth/forgot-password', { email });
}

export function verifyResetToken(token: string): Promise<{ valid: boolean }> {
  return apiClient.get('/auth/forgot-password/verify-token', { params: { token } });
}

export function resetPassword(body: {
  token: string;
  new_password: string;
  confirm_password: string;
}): Promise<{ message?: string }> {
  return apiClient.post('/auth/reset-password', body);
}

export function getProfile(): Promise<{ success?: boolean; profile?: Record<string, unknown> }> {
  return apiClient.get('/users/profile');
}

/** Sends only the changed fields. */
export function updateProfile(
  changes: ProfileFields,
): Promise<{ success?: boolean; profile?: Record<string, unknown> }> {
  const body: Record<string, unknown> = {};
  for (const k of ['nickname', 'email', 'phone'] as const) if (changes[k] !== undefined) body[k] = changes[k];
  return apiClient.put('/users/profile', body);
}

export const authApi = {
  login,
  register,
  getCaptcha,
  verifyCaptcha,
  checkEmail,
  checkPhone,
  changePassword,
  getMe,
  forgotPassword,
  verifyResetToken,
  resetPassword,
  getProfile,
  updateProfile,
};
