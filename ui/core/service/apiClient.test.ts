import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  apiClient,
  CREDENTIAL_MASK,
  DEFAULT_TIMEOUT_MS,
  getAnalysisReportBase,
  getShellApiBase,
  http,
  isDesktopShell,
  LOGIN_EXPIRED_TEXT,
  openExternal,
  REST_BASE,
  sendDirect,
  serviceErrorText,
} from './apiClient';
import { submissionErrorText } from './errors';
import { SERVICE_BASE_URL } from './env';
import { useStore } from '@core/session/store';
import { fileStandIn, lastRequest, tokenFor } from '@test/standIn';

const standIn = fileStandIn();
afterEach(() => {
  standIn.service.switches.reset();
  useStore.setState({ messageApi: null, token: null });
  delete window.__AMBERMOOR_IPC__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function fakeHost(invoke: (cmd: string, args?: unknown) => Promise<unknown>) {
  window.__AMBERMOOR_IPC__ = {
    invoke,
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
    convertFileSrc: (p: string) => p,
  };
}

describe('service address', () => {
  it('uses the page origin in a plain browser and the service origin inside the host', () => {
    expect(REST_BASE).toBe('/api/v1');
    expect(isDesktopShell()).toBe(false);
    expect(getShellApiBase()).toBe('');
    localStorage.setItem('amq_api_base', 'http://127.0.0.1:9');
    expect(getAnalysisReportBase()).toBe('');

    fakeHost(async () => null);
    expect(isDesktopShell()).toBe(true);
    expect(getShellApiBase()).toBe(SERVICE_BASE_URL);
    expect(getAnalysisReportBase()).toBe('http://127.0.0.1:9');
    localStorage.setItem('amq_api_base', '');
    expect(getAnalysisReportBase()).toBe(SERVICE_BASE_URL);
  });
});

describe('requests', () => {
  it('sends the bearer token only when one is stored, read afresh per request', async () => {
    await apiClient.get('/task-types').catch(() => undefined);
    expect(lastRequest(standIn.service).hasAuthorization).toBe(false);
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
    const reply = await apiClient.get('/task-types');
    expect(lastRequest(standIn.service).hasAuthorization).toBe(true);
    expect(reply.success).toBe(true); // the body itself, not the transport response
  });

  it('has a 180000 ms default time-out that a call can shorten', async () => {
    expect(http.defaults.timeout).toBe(DEFAULT_TIMEOUT_MS);
    expect(DEFAULT_TIMEOUT_MS).toBe(180000);
    localStorage.setItem('amq_token', await tokenFor(standIn.service));
    standIn.service.switches.set({ path: '/task-types', delayMs: 600 });
    const err = await apiClient.get('/task-types', { timeout: 100 }).catch((e) => e);
    expect(err.response).toBeUndefined();
    expect(err.code).toBe('ECONNABORTED');
  });

  it('rejects a lost reply without a response', async () => {
    standIn.service.switches.set({ path: '/auth/captcha', drop: true, times: 1 });
    const err = await apiClient.get('/auth/captcha').catch((e) => e);
    expect(err.response).toBeUndefined();
  });

  it('rejects a failed reply with its status and parsed body', async () => {
    standIn.service.switches.set({ path: '/auth/captcha', status: 503, detail: '服务维护中', times: 1 });
    const err = await apiClient.get('/auth/captcha').catch((e) => e);
    expect(err.response.status).toBe(503);
    expect(err.response.data).toEqual({ detail: '服务维护中' });
  });

  it('masks every credential field in the console line, at any depth', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    await apiClient.post('/auth/login', { username: 'seller', password: 'seller123' });
    await apiClient
      .post('/auth/password/change', { old_password: 'a1', new_password: 'b2', confirm_password: 'b2' })
      .catch(() => undefined);
    await apiClient
      .post('/auth/register', {
        nested: { ApiKey: 'k-1', list: [{ client_secret: 's-1' }] },
        captcha_key: 'c-1',
        // A model's headers: any value may be a bearer key typed by hand.
        api_headers: { Authorization: 'Bearer h-1', 'X-Trace': 'h-2' },
      })
      .catch(() => undefined);
    const lines = log.mock.calls.filter((c) => c[0] === '[API REQUEST]').map((c) => c.join(' '));
    expect(lines).toHaveLength(3);
    expect(lines[2]).toContain('Authorization');
    expect(lines[0]).toContain('POST /auth/login');
    expect(lines[0]).toContain('seller');
    expect(lines[0]).toContain(CREDENTIAL_MASK);
    for (const secret of ['seller123', 'a1', 'b2', 'k-1', 's-1', 'c-1', 'Bearer h-1', 'h-2']) {
      for (const line of lines) expect(line).not.toContain(`"${secret}"`);
    }
  });
});

describe('error text', () => {
  const err = (data: unknown) => ({ response: { status: 400, data } });
  it.each([
    ['a detail text', err({ detail: '余额不足' }), '余额不足'],
    [
      'validation entries',
      err({ detail: [{ msg: '邮箱格式不正确', loc: ['body', 'email'] }, { msg: '密码太短' }] }),
      '邮箱格式不正确; 密码太短',
    ],
    ['no detail', err({ message: 'x' }), '修改失败'],
    ['a network failure', new Error('Network Error'), '修改失败'],
    ['an empty list', err({ detail: [] }), '修改失败'],
    ['an English detail', err({ detail: 'Could not validate credentials' }), '修改失败'],
    ['English validation entries', err({ detail: [{ msg: 'field required' }] }), '修改失败'],
  ])('%s', (_name, error, text) => {
    expect(serviceErrorText(error, '修改失败')).toBe(text);
  });

  it('shows the message only when it is Chinese', () => {
    expect(serviceErrorText(new Error('Network Error'), '修改失败', { useMessage: true })).toBe('修改失败');
    expect(serviceErrorText(new Error('店铺不存在'), '修改失败', { useMessage: true })).toBe('店铺不存在');
  });

  // The stand-in's English answers, through the real client: the error's message is what pages show.
  it.each([
    ['401', { path: '/auth/me', unauthorized: true }, '登录已过期,请重新登录'],
    ['404', { path: '/auth/me', status: 404, detail: 'Not Found' }, '服务中没有找到请求的内容'],
    [
      '500',
      { path: '/auth/me', status: 500, detail: 'Internal Server Error' },
      '服务暂时出现问题，请稍后重试',
    ],
    ['500 with a Chinese detail', { path: '/auth/me', status: 500, detail: '数据库忙' }, '数据库忙'],
    ['a dropped connection', { path: '/auth/me', drop: true }, '无法连接到服务，请检查网络后重试'],
  ])('a %s failure carries a Chinese message', async (_name, rule, text) => {
    standIn.service.switches.set(rule);
    const error = await apiClient.get('/auth/me').catch((e) => e);
    expect(error.message).toBe(text);
  });

  it('a direct request without a reply rejects as a TypeError with a Chinese message', async () => {
    standIn.service.switches.set({ path: '/auth/me', drop: true });
    const error = await sendDirect('get', '/auth/me', undefined).catch((e) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect(error.message).toBe('无法连接到服务，请检查网络后重试');
    expect(error.cause).toBeTruthy();
  });

  it.each([
    [401, '{"detail":"Could not validate credentials"}', '登录已过期,请重新登录'],
    [400, '{"detail":"余额不足"}', '余额不足'],
    [500, 'Internal Server Error', '请求失败: 500'],
  ])('submission error of %s %s', (status, body, text) => {
    expect(submissionErrorText(status, body)).toBe(text);
  });
});

describe('login expiry', () => {
  it('warns at most once in 3000 ms, clears the token and rejects every caller', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2030-03-01T10:00:00Z'));
    const warning = vi.fn();
    useStore.getState().setMessageApi({ warning, success: vi.fn(), error: vi.fn(), info: vi.fn() });
    useStore.getState().setToken('stale-token');
    useStore.getState().setUserInfo({ id: 1, username: 'seller' });
    standIn.service.switches.set({ path: '/auth/me', unauthorized: true });

    const results = await Promise.allSettled([
      apiClient.get('/auth/me'),
      apiClient.get('/auth/me'),
      apiClient.get('/auth/me'),
    ]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected', 'rejected']);
    expect((results[0] as PromiseRejectedResult).reason.response.status).toBe(401);
    expect(warning).toHaveBeenCalledTimes(1);
    expect(warning).toHaveBeenCalledWith(LOGIN_EXPIRED_TEXT);
    expect(localStorage.getItem('amq_token')).toBeNull();
    expect(useStore.getState().token).toBeNull();
    // The user record stays.
    expect(localStorage.getItem('amq_user_info')).not.toBeNull();

    // Signed in again, and expired again: within 3000 ms of the last warning no second one.
    vi.setSystemTime(new Date('2030-03-01T10:00:02.500Z'));
    localStorage.setItem('amq_token', 'stale-token');
    await apiClient.get('/auth/me').catch(() => undefined);
    expect(warning).toHaveBeenCalledTimes(1);
    vi.setSystemTime(new Date('2030-03-01T10:00:06Z'));
    localStorage.setItem('amq_token', 'stale-token');
    await apiClient.get('/auth/me').catch(() => undefined);
    expect(warning).toHaveBeenCalledTimes(2);
  });

  it('a request sent without a token only fails: no warning, the session is left alone', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2030-04-01T10:00:00Z'));
    const warning = vi.fn();
    useStore.getState().setMessageApi({ warning, success: vi.fn(), error: vi.fn(), info: vi.fn() });
    const clear = vi.spyOn(useStore.getState(), 'clearSessionOn401');
    localStorage.removeItem('amq_token');
    localStorage.setItem('amq_user_info', '{"id":1}');
    // The shop list's categories, asked for before anyone signed in.
    const err = await apiClient.get('/presets/categories').catch((e) => e);
    expect(err.response.status).toBe(401);
    expect(lastRequest(standIn.service).hasAuthorization).toBe(false);
    expect(warning).not.toHaveBeenCalled();
    expect(clear).not.toHaveBeenCalled();
    expect(localStorage.getItem('amq_user_info')).toBe('{"id":1}');
  });

  it('shows the warning through the static messages when no page toast is registered yet', async () => {
    const { message } = await import('antd');
    const staticWarning = vi.spyOn(message, 'warning').mockImplementation((() => undefined) as any);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2030-06-01T00:00:00Z'));
    localStorage.setItem('amq_token', 't');
    useStore.setState({ messageApi: null });
    standIn.service.switches.set({ path: '/auth/me', unauthorized: true });
    await Promise.all([apiClient.get('/auth/me').catch(() => 0), apiClient.get('/auth/me').catch(() => 0)]);
    await vi.waitFor(() => expect(staticWarning).toHaveBeenCalledWith('登录已过期,请重新登录'), {
      timeout: 20000,
    });
    expect(staticWarning).toHaveBeenCalledTimes(1);
    staticWarning.mockRestore();
  });

  it('clears storage directly when the store action fails, and survives a failing toast', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2031-01-01T00:00:00Z'));
    localStorage.setItem('amq_token', 't');
    localStorage.setItem('amq_user_info', '{}');
    const warning = vi.fn(() => {
      throw new Error('no toast');
    });
    useStore.setState({
      messageApi: { warning, success: vi.fn(), error: vi.fn(), info: vi.fn() },
      clearSessionOn401: () => {
        throw new Error('store broken');
      },
    });
    standIn.service.switches.set({ path: '/auth/me', unauthorized: true });
    const err = await apiClient.get('/auth/me').catch((e) => e);
    expect(err.response.status).toBe(401);
    expect(warning).toHaveBeenCalled();
    expect(localStorage.getItem('amq_token')).toBeNull();
    expect(localStorage.getItem('amq_user_info')).toBeNull();
    useStore.setState({ clearSessionOn401: () => useStore.setState({ token: null }) });
  });
});

describe('openExternal', () => {
  it('does nothing for an empty link', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openExternal('');
    expect(open).not.toHaveBeenCalled();
  });

  it('opens a new tab without the opener in a plain browser', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openExternal('https://example.test/help');
    expect(open).toHaveBeenCalledWith('https://example.test/help', '_blank', 'noopener,noreferrer');
  });

  it('asks the host to open it, and falls back to a tab when the host refuses', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const calls: unknown[] = [];
    fakeHost(async (cmd, args) => {
      calls.push([cmd, args]);
    });
    await openExternal('https://example.test/a');
    expect(calls).toEqual([['plugin:shell|open', { path: 'https://example.test/a' }]]);
    expect(open).not.toHaveBeenCalled();

    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fakeHost(async () => {
      throw new Error('Command plugin:shell|open not allowed by ACL');
    });
    await expect(openExternal('https://example.test/b')).resolves.toBeUndefined();
    expect(open).toHaveBeenCalledWith('https://example.test/b', '_blank', 'noopener,noreferrer');
  });
});
