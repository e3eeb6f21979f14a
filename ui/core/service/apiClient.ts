// The one HTTP client of the online service: base address, bearer token, time-outs, reply unwrapping and
// the login-expiry rule. Also the two small host helpers every page uses (isDesktopShell, openExternal).
import axios, { type AxiosError, type AxiosRequestConfig, type InternalAxiosRequestConfig } from 'axios';
import { localStore } from '@core/session/storage';
import { SERVICE_BASE_URL } from './env';
import { isDesktopShell, shellOpen } from '@core/host';
import { failureText, requestFailureText } from './errors';

export const TOKEN_KEY = 'amq_token';
const USER_INFO_KEY = 'amq_user_info';
const API_BASE_OVERRIDE_KEY = 'amq_api_base';

/** Default time-out of every request in milliseconds. */
export const DEFAULT_TIMEOUT_MS = 180000;
/** Minimum distance between two login-expiry warnings. */
export const LOGIN_EXPIRED_WARNING_INTERVAL_MS = 3000;
export const LOGIN_EXPIRED_TEXT = '登录已过期,请重新登录';
/** Replaces the value of a credential field in the request console line. */
export const CREDENTIAL_MASK = '******';

/** True when the page runs inside the desktop host (the check itself is the host room's). */
export { isDesktopShell };

/** The service origin inside the desktop host; an empty text in a plain browser (same origin). */
export function getShellApiBase(): string {
  return isDesktopShell() ? SERVICE_BASE_URL : '';
}

/** Base address for saving analysis reports: the hand-set override `amq_api_base`, else the service origin. */
export function getAnalysisReportBase(): string {
  if (!isDesktopShell()) return '';
  const override = readStorage(API_BASE_OVERRIDE_KEY);
  return override ? override : SERVICE_BASE_URL;
}

/** The REST base, fixed when this module loads. */
export const REST_BASE: string = (isDesktopShell() ? SERVICE_BASE_URL : '') + '/api/v1';

export interface RequestOptions {
  /** Sent as the query string. */
  params?: Record<string, unknown>;
  /** Overrides the default time-out, in milliseconds. */
  timeout?: number;
  /** Extra headers. */
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** The axios instance behind `apiClient`; exposed so tests can point it at the stand-in service. */
export const http = axios.create({ baseURL: REST_BASE, timeout: DEFAULT_TIMEOUT_MS });

const CREDENTIAL_NAME = /password|token|secret|key/i;
/** Header objects (a model's `api_headers`): any value may be a bearer key typed by hand. */
const HEADERS_NAME = /headers$/i;

/**
 * A copy of the value in which every credential field, at any depth, and every value of a header object
 * holds the mask instead.
 */
export function maskCredentials(value: unknown, depth = 0): unknown {
  if (depth > 20 || value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((v) => maskCredentials(v, depth + 1));
  if (typeof FormData !== 'undefined' && value instanceof FormData) {
    const out: Record<string, unknown> = {};
    value.forEach((v, k) => {
      out[k] = CREDENTIAL_NAME.test(k) ? CREDENTIAL_MASK : typeof v === 'string' ? v : '[file]';
    });
    return out;
  }
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
    if (CREDENTIAL_NAME.test(k)) out[k] = CREDENTIAL_MASK;
    else if (HEADERS_NAME.test(k) && v !== null && typeof v === 'object') {
      out[k] = Object.fromEntries(Object.keys(v).map((h) => [h, CREDENTIAL_MASK]));
    } else out[k] = maskCredentials(v, depth + 1);
  }
  return out;
}

function describeBody(data: unknown): string {
  if (data === undefined || data === null || data === '') return '';
  if (typeof data === 'string') {
    // A body already serialised as JSON is parsed so its credential fields can be masked.
    try {
      return JSON.stringify(maskCredentials(JSON.parse(data)));
    } catch {
      return '[text]';
    }
  }
  try {
    return JSON.stringify(maskCredentials(data));
  } catch {
    return '[body]';
  }
}

/** Marks a direct request (see `sendDirect`): the interceptors leave it alone. */
const DIRECT = Symbol('direct request');
const isDirect = (config: unknown) => (config as Record<symbol, unknown> | undefined)?.[DIRECT] === true;

http.interceptors.request.use((config: InternalAxiosRequestConfig) => {
  if (isDirect(config)) return config;
  const token = readStorage(TOKEN_KEY);
  if (token) config.headers.set('Authorization', `Bearer ${token}`);
  console.log(
    '[API REQUEST]',
    (config.method ?? 'get').toUpperCase(),
    config.url ?? '',
    describeBody(config.data),
  );
  return config;
});

/** What the login-expiry rule needs of the store; the store registers it when it is created. */
export interface SessionHooks {
  messageApi(): { warning(content: string): unknown } | null | undefined;
  clearSessionOn401(): void;
}

let sessionHooks: SessionHooks | null = null;

export function registerSessionHooks(hooks: SessionHooks | null): void {
  sessionHooks = hooks;
}

let lastLoginExpiredWarningAt = 0;

function handleLoginExpired(): void {
  const now = Date.now();
  if (now - lastLoginExpiredWarningAt > LOGIN_EXPIRED_WARNING_INTERVAL_MS) {
    lastLoginExpiredWarningAt = now;
    try {
      const api = sessionHooks?.messageApi();
      if (api) {
        api.warning(LOGIN_EXPIRED_TEXT);
      } else {
        // A 401 can arrive before the layout has registered its toasts (requests made while the page
        // starts): the warning is shown through the UI kit's static messages then, so it is never lost.
        import('antd').then(({ message }) => message.warning(LOGIN_EXPIRED_TEXT)).catch(() => undefined);
      }
    } catch {
      // A toast that cannot be shown must not hide the failure from the caller.
    }
  }
  try {
    if (!sessionHooks) throw new Error('no store');
    sessionHooks.clearSessionOn401();
  } catch {
    removeStorage(TOKEN_KEY);
    removeStorage(USER_INFO_KEY);
  }
}

/** Whether the request went out with a bearer token (only such a request can find its login expired). */
function sentWithToken(config: InternalAxiosRequestConfig | undefined): boolean {
  const value = config?.headers?.get?.('Authorization') ?? config?.headers?.Authorization;
  return typeof value === 'string' && value.startsWith('Bearer ');
}

http.interceptors.response.use(undefined, (error: AxiosError) => {
  // A request sent without a token (signed out) cannot expire a session: it fails for its caller only.
  if (error?.response?.status === 401 && !isDirect(error.config) && sentWithToken(error.config)) {
    handleLoginExpired();
  }
  // Pages show `error.message`: it carries the service's own Chinese text or the status's meaning, never
  // the transport's or the service's English. A cancelled request keeps its own error.
  if (error && !axios.isCancel(error) && !isDirect(error.config)) {
    try {
      error.message = requestFailureText(error);
    } catch {
      // A frozen error keeps its message.
    }
  }
  return Promise.reject(error);
});

function toConfig(options?: RequestOptions): AxiosRequestConfig {
  if (!options) return {};
  const config: AxiosRequestConfig = {};
  if (options.params !== undefined) config.params = options.params;
  if (options.timeout !== undefined) config.timeout = options.timeout;
  if (options.headers !== undefined) config.headers = options.headers;
  if (options.signal !== undefined) config.signal = options.signal;
  return config;
}

/** Requests relative to the REST base; every promise resolves with the parsed reply body. */
export const apiClient = {
  get<T = any>(path: string, options?: RequestOptions): Promise<T> {
    return http.get<T>(path, toConfig(options)).then((r) => r.data);
  },
  post<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return http.post<T>(path, body, toConfig(options)).then((r) => r.data);
  },
  put<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return http.put<T>(path, body, toConfig(options)).then((r) => r.data);
  },
  patch<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return http.patch<T>(path, body, toConfig(options)).then((r) => r.data);
  },
  delete<T = any>(path: string, options?: RequestOptions): Promise<T> {
    return http.delete<T>(path, toConfig(options)).then((r) => r.data);
  },
};

/** A binary reply: its bytes and its content type. */
export interface BinaryReply {
  bytes: Uint8Array;
  contentType: string;
}

/**
 * A binary GET relative to the REST base (an image through the service's proxy, for example); rejects
 * outside 2xx like every other request, with the status in `response.status`.
 */
export async function getBinary(path: string, options?: RequestOptions): Promise<BinaryReply> {
  const reply = await http.get<ArrayBuffer>(path, { ...toConfig(options), responseType: 'arraybuffer' });
  const type = reply.headers?.['content-type'];
  return { bytes: new Uint8Array(reply.data), contentType: typeof type === 'string' ? type : '' };
}

export { failureText, isOwnText, requestFailureText, serviceErrorText } from './errors';

export interface DirectOptions {
  /** The bearer token to send; none is sent without it. */
  token?: string | null;
  /** Another REST base than the client's (a hand-set override of the service's address). */
  base?: string;
}

/** The status and the raw body text of a direct request's reply. */
export interface DirectReply {
  status: number;
  text: string;
}

/**
 * A direct JSON request: the client's base and time-out rule, but no request line in the console, no
 * login-expiry rule and only the token given. It answers any status with the raw body and rejects only
 * when no reply arrives (transport failure or time-out), with a TypeError carrying a Chinese message.
 * The task submission and the analysis-report save use it, as their rules ask.
 */
export async function sendDirect(
  method: 'get' | 'post',
  path: string,
  body: unknown,
  options: DirectOptions = {},
): Promise<DirectReply> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (options.token) headers.Authorization = 'Bearer ' + options.token;
  const config: AxiosRequestConfig & { [DIRECT]: true } = {
    method,
    url: path,
    data: body === undefined ? undefined : JSON.stringify(body),
    headers,
    responseType: 'text',
    transformResponse: [(data: unknown) => data],
    validateStatus: () => true,
    [DIRECT]: true,
  };
  if (options.base !== undefined) config.baseURL = options.base;
  let reply;
  try {
    reply = await http.request<string>(config);
  } catch (e) {
    // No reply: rejected as `fetch` rejects a transport failure, a TypeError, with the Chinese text a
    // page may show (the transport's own error kept as the cause).
    const code = (e as { code?: unknown } | null)?.code;
    throw new TypeError(failureText(undefined, code === 'ECONNABORTED' || code === 'ETIMEDOUT'), {
      cause: e,
    });
  }
  return { status: reply.status, text: typeof reply.data === 'string' ? reply.data : '' };
}

/** Opens a link in the user's default browser; never throws. */
export async function openExternal(url: string): Promise<void> {
  if (!url) return;
  if (isDesktopShell()) {
    try {
      await shellOpen(url);
      return;
    } catch (e) {
      console.warn('[openExternal] shell open 失败，回退 window.open:', e);
    }
  }
  try {
    window.open(url, '_blank', 'noopener,noreferrer');
  } catch {
    // Nothing more can be done for a blocked window.
  }
}

const readStorage = localStore.get;
const removeStorage = localStore.remove;
