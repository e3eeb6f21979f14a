// The sign-in lockout and the slider captcha on the real page and view, with the service calls replaced.
import { act } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const auth = vi.hoisted(() => ({
  login: vi.fn(),
  getCaptcha: vi.fn(),
  verifyCaptcha: vi.fn(),
}));
vi.mock('@core/service/api/auth', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...auth,
}));

import { Login } from './Login';
import { SliderCaptchaView } from './SliderCaptchaView';
import { useSliderCaptcha, type SliderCaptcha } from './useSliderCaptcha';
import { installPageFeatures, rootPerTest } from '@test/render';

beforeAll(installPageFeatures);

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  Object.values(auth).forEach((f) => f.mockReset());
});
const page = rootPerTest();

const flush = () => act(async () => void (await Promise.resolve()));
const text = () => document.body.textContent ?? '';

function setInput(el: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

/** The sign-in page with "seller" and password "x" typed in. */
async function showFilledLogin() {
  await act(async () =>
    page.root.render(
      <ConfigProvider button={{ autoInsertSpace: false }}>
        <AntApp>
          <MemoryRouter initialEntries={['/login']}>
            <Login />
          </MemoryRouter>
        </AntApp>
      </ConfigProvider>,
    ),
  );
  setInput(page.container.querySelector('input[placeholder="手机号或邮箱"]')!, 'seller');
  setInput(page.container.querySelector('input[placeholder="请输入密码"]')!, 'x');
}

describe('sign-in lockout', () => {
  it('counts a 429 retry-after down second by second, then unlocks with a notice', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    auth.login.mockRejectedValue({ response: { status: 429, headers: { 'retry-after': '3' }, data: {} } });
    await showFilledLogin();
    const button = () => page.container.querySelector<HTMLButtonElement>('[data-testid="login-submit"]')!;
    await act(async () => {
      button().click();
      await vi.advanceTimersByTimeAsync(50);
    });
    expect(auth.login).toHaveBeenCalledWith('seller', 'x');
    expect(button().textContent).toBe('已锁定 (3s)');
    expect(button().disabled).toBe(true);
    expect(page.container.querySelector<HTMLInputElement>('input[placeholder="请输入密码"]')!.disabled).toBe(
      true,
    );
    expect(text()).toContain('账号已临时锁定');
    expect(text()).toContain('登录失败次数过多,请 3 秒后重试');

    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(button().textContent).toBe('已锁定 (2s)');
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(button().textContent).toBe('已锁定 (1s)');
    expect(text()).not.toContain('账号已解锁,请重新登录');
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(button().textContent).toBe('登录');
    expect(button().disabled).toBe(false);
    expect(text()).toContain('账号已解锁,请重新登录');
    expect(text()).not.toContain('账号已临时锁定');
  });

  it('shows a 429 without a usable retry-after like any other failure', async () => {
    auth.login.mockRejectedValue({ response: { status: 429, headers: {}, data: { detail: '太频繁' } } });
    await showFilledLogin();
    await act(async () =>
      page.container.querySelector<HTMLButtonElement>('[data-testid="login-submit"]')!.click(),
    );
    await vi.waitFor(
      async () => {
        await act(async () => undefined);
        expect(text()).toContain('太频繁');
      },
      { timeout: 20000, interval: 20 },
    );
    expect(page.container.querySelector('[data-testid="login-submit"]')!.textContent).toBe('登录');
  });
});

describe('slider captcha', () => {
  let captcha: SliderCaptcha;
  function Harness() {
    captcha = useSliderCaptcha();
    return <SliderCaptchaView captcha={captcha} />;
  }
  async function mountWith(challenge: object) {
    auth.getCaptcha.mockResolvedValue(challenge);
    await act(async () => page.root.render(<Harness />));
    await act(async () => void (await captcha.load()));
    // The track sits at x = 100 and is 320 pixels wide.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({
      left: 100,
      width: 320,
      top: 0,
      height: 160,
    } as DOMRect);
  }
  const rail = () => page.container.querySelector('[data-testid="captcha-rail"]')!;
  const piece = () => page.container.querySelector<HTMLElement>('[data-testid="captcha-piece"]')!;
  const mouse = (target: EventTarget, type: string, clientX: number) =>
    act(async () => void target.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX })));

  it('follows the pointer, stops at 270 and sends the rounded offset', async () => {
    await mountWith({ captcha_key: 'k1', background: 'data:,', slider: 'data:,', y: 40 });
    auth.verifyCaptcha.mockResolvedValue({ success: true });
    await mouse(rail(), 'mousedown', 150.5);
    expect(captcha.dragging).toBe(true);
    expect(piece().style.left).toBe('50.5px');
    expect(piece().style.top).toBe('40px');
    await mouse(window, 'mousemove', 900);
    expect(piece().style.left).toBe('270px');
    await mouse(window, 'mouseup', 900);
    await flush();
    expect(auth.verifyCaptcha).toHaveBeenCalledWith('k1', 270);
    expect(captcha.passed).toBe(true);
    expect(rail().textContent).toContain('已通过验证');
    // Once passed the rail no longer starts a drag.
    await mouse(rail(), 'mousedown', 120);
    expect(captcha.dragging).toBe(false);
  });

  it('a refused offset shows the service text, returns the piece to 0 and can be dragged again', async () => {
    await mountWith({ captcha_key: 'k2', background: 'data:,', slider: 'data:,', y: 10 });
    auth.verifyCaptcha.mockRejectedValueOnce({ response: { data: { detail: '验证失败，请重试' } } });
    await mouse(rail(), 'mousedown', 180);
    await mouse(window, 'mouseup', 180);
    await flush();
    expect(auth.verifyCaptcha).toHaveBeenLastCalledWith('k2', 80);
    expect(captcha.passed).toBe(false);
    expect(piece().style.left).toBe('0px');
    expect(page.container.textContent).toContain('验证失败，请重试');
    expect(page.container.textContent).toContain('换一张');

    auth.verifyCaptcha.mockRejectedValueOnce(new Error('network'));
    await mouse(rail(), 'mousedown', 160);
    await mouse(window, 'mouseup', 160);
    await flush();
    expect(captcha.error).toBe('滑块验证失败');
  });

  it('a whitelisted challenge passes without a drag and keeps its key', async () => {
    await mountWith({ captcha_key: 'w1', whitelisted: true });
    expect(captcha.passed).toBe(true);
    expect(captcha.challenge?.captcha_key).toBe('w1');
    expect(page.container.textContent).toContain('✓ 已通过环境校验');
    expect(auth.verifyCaptcha).not.toHaveBeenCalled();
  });

  it.each([
    [{ response: { data: { detail: '验证码服务繁忙' } } }, '验证码服务繁忙'],
    [{ response: { data: {} } }, '加载滑块失败,请刷新页面重试'],
    [{ response: { data: { detail: [{ msg: 'x' }] } } }, '加载滑块失败'],
  ])('a failed load shows its text with a retry link (%#)', async (error, want) => {
    auth.getCaptcha.mockRejectedValue(error);
    await act(async () => page.root.render(<Harness />));
    await act(async () => void (await captcha.load()));
    expect(page.container.textContent).toContain(want);
    expect(page.container.textContent).toContain('重试');
  });
});
