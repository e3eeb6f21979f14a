// The sign-in page: sign-in and registration tabs, the request for a reset link and the new password of
// an e-mailed link, in one card.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Alert, App as AntApp, Button, Checkbox, Form, Input, Tabs, Typography, type FormRule } from 'antd';
import { useLocation, useNavigate } from 'react-router-dom';
import {
  checkEmail,
  checkPhone,
  forgotPassword,
  login,
  register,
  resetPassword,
  verifyResetToken,
} from '@core/service/api/auth';
import { authPageStyles as css } from './authPageStyles';
import {
  LOGIN_REDIRECT_ACCOUNT_KEY,
  LOGIN_REDIRECT_KEY,
  accountOf,
  forgetLoginRedirect,
  signInTarget,
} from '@core/app/guards';
import { isRoutePath } from '@core/app/installedFeatures';
import {
  PASSWORD_RULES,
  PHONE_PATTERN,
  RESET_HASH_PREFIX,
  initialMode,
  isEmailTakenError,
  isPhoneTakenError,
  lockoutSeconds,
  passwordStrength,
  registerBlocker,
  resetTokenFromHash,
  type LoginMode,
} from './loginModel';
import { useStore, type PointsDetail, type UserInfo } from '@core/session/store';
import { localStore, sessionStore } from '@core/session/storage';
import { useLockout } from './useLockout';
import { useSliderCaptcha } from './useSliderCaptcha';
import { SliderCaptchaView } from './SliderCaptchaView';
import { emailComplete, phoneComplete, useAvailabilityCheck } from './useAvailabilityCheck';
import { serviceErrorText } from '@core/service/errors';

// A confirmation field must repeat the password field it names.
const sameAs =
  (field: string): FormRule =>
  ({ getFieldValue }) => ({
    validator: (_r, v) =>
      !v || v === getFieldValue(field)
        ? Promise.resolve()
        : Promise.reject(new Error('两次输入的密码不一致')),
  });

export const EMAIL_PROMPTED_KEY = 'amq_email_prompted_v1';

const readSession = (key: string): string | null => sessionStore.get(key);

function StrengthBar({ password }: { password: string }) {
  const s = passwordStrength(password);
  if (s.score === 0) return null;
  return (
    <div
      data-testid="password-strength"
      style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 4 }}
    >
      <div style={{ flex: 1, height: 6, background: '#f0f0f0', borderRadius: 3 }}>
        <div style={{ width: `${s.percent}%`, height: 6, background: s.color, borderRadius: 3 }} />
      </div>
      <span style={{ color: s.color, fontSize: 12 }}>{s.label}</span>
    </div>
  );
}

function useEmailHint() {
  const user = useStore((s) => s.userInfo);
  const navigate = useNavigate();
  const { notification } = AntApp.useApp();
  const userId = user?.id;
  const hasEmail = Boolean(user?.email);
  useEffect(() => {
    if (!user || hasEmail) return;
    const prompted = localStore.get(EMAIL_PROMPTED_KEY) !== null;
    if (prompted) return;
    const key = 'amq-email-hint';
    const remember = () => {
      // Storage unavailable: the hint may show again.
      localStore.set(EMAIL_PROMPTED_KEY, '1');
    };
    notification.info({
      key,
      placement: 'topRight',
      duration: 0,
      title: '完善邮箱信息',
      description: '为方便找回密码,建议您尽快完善邮箱。登录后可在「账户设置」中补填。',
      actions: (
        <Button
          type="primary"
          size="small"
          onClick={() => {
            remember();
            notification.destroy(key);
            navigate('/account');
          }}
        >
          去完善
        </Button>
      ),
      onClose: remember,
    });
    return () => notification.destroy(key);
    // Considered again only when the user's id changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId]);
}

export function Login() {
  const location = useLocation();
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const setToken = useStore((s) => s.setToken);
  const setUserInfo = useStore((s) => s.setUserInfo);
  const setPointsDetail = useStore((s) => s.setPointsDetail);
  const setSubscription = useStore((s) => s.setSubscription);

  const [mode, setMode] = useState<LoginMode>(() => initialMode(window.location.hash));
  const [resetToken] = useState(() => resetTokenFromHash(window.location.hash));
  const [tokenValidity, setTokenValidity] = useState<'unknown' | 'valid' | 'invalid'>('unknown');
  const [loginForm] = Form.useForm();
  const [registerForm] = Form.useForm();
  const [forgotForm] = Form.useForm();
  const [resetForm] = Form.useForm();
  const [submitting, setSubmitting] = useState(false);
  const emailAvailability = useAvailabilityCheck(checkEmail, emailComplete);
  const phoneAvailability = useAvailabilityCheck(checkPhone, phoneComplete);
  const [emailCheck, setEmailCheck] = [emailAvailability.check, emailAvailability.setCheck];
  const [phoneCheck, setPhoneCheck] = [phoneAvailability.check, phoneAvailability.setCheck];
  const [emailValue, setEmailValue] = useState('');
  const [phoneValue, setPhoneValue] = useState('');
  const [registerPassword, setRegisterPassword] = useState('');
  const timers = useRef<Array<ReturnType<typeof setTimeout>>>([]);
  const captcha = useSliderCaptcha();
  const onUnlock = useCallback(() => void message.info('账号已解锁,请重新登录'), [message]);
  const lockout = useLockout(onUnlock);
  const locked = lockout.seconds > 0;
  useEmailHint();

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const later = (ms: number, fn: () => void) => {
    timers.current.push(setTimeout(fn, ms));
  };

  /** Mode bookkeeping: the tab follows the mode; outside reset the address loses a reset hash. */
  const changeMode = (next: LoginMode) => {
    setMode(next);
    if (next !== 'reset') {
      setTokenValidity('unknown');
      if (window.location.hash.startsWith(RESET_HASH_PREFIX)) {
        navigate({ pathname: window.location.pathname, search: '', hash: '' }, { replace: true });
      }
    }
    if (next === 'register') void captcha.load();
  };

  useEffect(() => {
    if (mode !== 'reset' || !resetToken) return;
    let alive = true;
    verifyResetToken(resetToken).then(
      (r) => alive && setTokenValidity(r?.valid === true ? 'valid' : 'invalid'),
      () => alive && setTokenValidity('invalid'),
    );
    return () => {
      alive = false;
    };
  }, [mode, resetToken]);
  const validity = mode === 'reset' && !resetToken ? 'invalid' : tokenValidity;

  // ---- sign-in ----
  const onLogin = async (values: { username: string; password: string }) => {
    setSubmitting(true);
    try {
      const reply = await login(values.username, values.password);
      setToken(reply.access_token);
      setUserInfo((reply.user ?? null) as UserInfo | null);
      if (reply.points && typeof reply.points === 'object') setPointsDetail(reply.points as PointsDetail);
      else setPointsDetail({ balance: typeof reply.points === 'number' ? reply.points : 0 });
      setSubscription(reply.subscription ?? null);
      message.success('登录成功');
      const from = (location.state as { from?: unknown } | null)?.from;
      const target = signInTarget(
        from,
        readSession(LOGIN_REDIRECT_KEY),
        readSession(LOGIN_REDIRECT_ACCOUNT_KEY),
        accountOf((reply.user ?? null) as UserInfo | null),
        isRoutePath,
      );
      forgetLoginRedirect();
      navigate(target, { replace: true });
    } catch (e) {
      const seconds = lockoutSeconds(e);
      if (seconds > 0) {
        lockout.start(seconds);
        message.warning(`登录失败次数过多,请 ${seconds} 秒后重试`, 3);
      } else {
        message.error(serviceErrorText(e, '登录失败', { validation: 'first' }));
      }
    } finally {
      setSubmitting(false);
    }
  };

  // ---- registration ----
  const onEmailChange = (value: string) => {
    setEmailValue(value);
    emailAvailability.run(value);
  };

  const onPhoneChange = (value: string) => {
    setPhoneValue(value);
    phoneAvailability.run(value);
  };

  const registerBlocked =
    (emailValue !== '' && (emailCheck.state === 'taken' || emailCheck.checking)) ||
    (phoneValue !== '' && (phoneCheck.state === 'taken' || phoneCheck.checking));

  const onRegister = async (values: {
    nickname?: string;
    email?: string;
    phone?: string;
    password: string;
  }) => {
    const email = values.email?.trim() ?? '';
    const phone = values.phone?.trim() ?? '';
    const blocker = registerBlocker({
      email,
      phone,
      emailState: emailCheck.state,
      phoneState: phoneCheck.state,
      captchaPassed: captcha.passed,
      captchaError: captcha.error,
      hasChallenge: captcha.challenge !== null,
    });
    if (blocker) {
      message.error(blocker);
      return;
    }
    setSubmitting(true);
    try {
      await register({
        password: values.password,
        nickname: values.nickname,
        captcha_key: captcha.challenge!.captcha_key,
        email: email || undefined,
        phone: phone || undefined,
      });
      message.success('注册成功，请登录');
      changeMode('login');
      loginForm.setFieldsValue({ username: email || phone });
    } catch (e) {
      const text = serviceErrorText(e, '注册失败', { validation: 'first' });
      if (email && isEmailTakenError(text)) {
        setEmailCheck({
          state: 'taken',
          message: '该邮箱已被注册,请直接登录或使用其他邮箱',
          checking: false,
        });
        registerForm.scrollToField('email');
      } else if (phone && isPhoneTakenError(text)) {
        setPhoneCheck({
          state: 'taken',
          message: '该手机号已被注册,请直接登录或使用其他手机号',
          checking: false,
        });
        registerForm.scrollToField('phone');
      } else {
        message.error(text);
      }
    } finally {
      setSubmitting(false);
    }
  };

  // ---- forgot and reset ----
  const onForgot = async (values: { email: string }) => {
    setSubmitting(true);
    try {
      const reply = await forgotPassword(values.email);
      message.success(reply?.message || '如该邮箱已注册,您将收到找回密码的邮件');
      later(3000, () => {
        changeMode('login');
        forgotForm.resetFields();
      });
    } catch (e) {
      message.error(serviceErrorText(e, '请求失败,请稍后重试', { validation: 'first' }));
    } finally {
      setSubmitting(false);
    }
  };

  const onReset = async (values: { new_password: string; confirm_password: string }) => {
    setSubmitting(true);
    try {
      const reply = await resetPassword({
        token: resetToken,
        new_password: values.new_password,
        confirm_password: values.confirm_password,
      });
      message.success(reply?.message || '密码重置成功,请使用新密码登录');
      later(2000, () => {
        changeMode('login');
        resetForm.resetFields();
      });
    } catch (e) {
      message.error(serviceErrorText(e, '重置失败,请重新申请', { validation: 'first' }));
    } finally {
      setSubmitting(false);
    }
  };

  const loginPane = (
    <Form form={loginForm} layout="vertical" onFinish={onLogin} requiredMark={false}>
      {locked && (
        <Alert
          type="warning"
          showIcon
          style={{ marginBottom: 16 }}
          title="账号已临时锁定"
          description={
            <span>
              连续登录失败次数过多,请等待<b data-testid="lockout-seconds">{lockout.seconds}</b>秒后重试
            </span>
          }
        />
      )}
      <Form.Item
        label="手机号或邮箱"
        name="username"
        rules={[{ required: true, message: '请输入手机号或邮箱' }]}
      >
        <Input placeholder="手机号或邮箱" autoComplete="username" />
      </Form.Item>
      <Form.Item label="密码" name="password" rules={[{ required: true, message: '请输入密码' }]}>
        <Input.Password placeholder="请输入密码" disabled={locked} autoComplete="current-password" />
      </Form.Item>
      <Button
        type="primary"
        htmlType="submit"
        block
        loading={submitting}
        disabled={locked}
        data-testid="login-submit"
      >
        {locked ? `已锁定 (${lockout.seconds}s)` : '登录'}
      </Button>
      <div style={{ marginTop: 12, textAlign: 'right' }}>
        <a onClick={() => changeMode('forgot')}>忘记密码?</a>
      </div>
    </Form>
  );

  const registerPane = (
    <Form form={registerForm} layout="vertical" onFinish={onRegister} requiredMark={false}>
      <Form.Item label="昵称（可选）" name="nickname" rules={[{ max: 20, message: '昵称不能超过20个字符' }]}>
        <Input placeholder="设置一个昵称，方便商家与您联系" />
      </Form.Item>
      <Form.Item
        label="邮箱"
        name="email"
        rules={[{ type: 'email', message: '请输入有效的邮箱格式' }]}
        extra={
          <>
            {emailCheck.state === 'taken' && emailValue !== '' && (
              <div style={{ color: '#ff4d4f' }} data-testid="email-taken">
                {emailCheck.message}
              </div>
            )}
            <div>为方便找回密码,请填有效邮箱(登录后也可在「账户设置」中补填)</div>
          </>
        }
      >
        <Input
          placeholder="name@example.com(可选,与手机号至少填一个)"
          className={css.fitPlaceholder}
          onChange={(e) => onEmailChange(e.target.value)}
        />
      </Form.Item>
      <Form.Item
        label="手机号"
        name="phone"
        rules={[
          {
            validator: (_r, v: string | undefined) =>
              !v || PHONE_PATTERN.test(v)
                ? Promise.resolve()
                : Promise.reject(new Error('请输入有效的中国大陆手机号(可选)')),
          },
        ]}
        extra={
          phoneCheck.state === 'taken' && phoneValue !== '' ? (
            <div style={{ color: '#ff4d4f' }} data-testid="phone-taken">
              {phoneCheck.message}
            </div>
          ) : undefined
        }
      >
        <Input
          placeholder="11位手机号(可选,与邮箱至少填一个)"
          className={css.fitPlaceholder}
          onChange={(e) => onPhoneChange(e.target.value)}
        />
      </Form.Item>
      <Form.Item
        label="密码"
        name="password"
        rules={[{ required: true, message: '请设置密码' }, ...PASSWORD_RULES]}
        extra={<StrengthBar password={registerPassword} />}
      >
        <Input.Password
          placeholder="8-32位，必须包含大小写字母和数字"
          autoComplete="new-password"
          onChange={(e) => setRegisterPassword(e.target.value)}
        />
      </Form.Item>
      <Form.Item
        label="确认密码"
        name="confirm"
        dependencies={['password']}
        rules={[{ required: true, message: '请确认密码' }, sameAs('password')]}
      >
        <Input.Password placeholder="请再次输入密码" autoComplete="new-password" />
      </Form.Item>
      <Form.Item label="安全验证">
        <SliderCaptchaView captcha={captcha} />
      </Form.Item>
      <Form.Item
        name="agreement"
        valuePropName="checked"
        rules={[
          {
            validator: (_r, v) => (v ? Promise.resolve() : Promise.reject(new Error('请同意用户协议'))),
          },
        ]}
      >
        <Checkbox>
          我已阅读并同意 <a onClick={(e) => e.preventDefault()}>《用户服务协议》</a> 和{' '}
          <a onClick={(e) => e.preventDefault()}>《隐私政策》</a>
        </Checkbox>
      </Form.Item>
      <Button
        type="primary"
        htmlType="submit"
        block
        loading={submitting}
        disabled={registerBlocked}
        data-testid="register-submit"
      >
        注册
      </Button>
    </Form>
  );

  const forgotPane = (
    <>
      <Typography.Title level={3}>找回密码</Typography.Title>
      <Typography.Paragraph type="secondary">
        请输入您注册时使用的邮箱,我们将发送密码重置链接
      </Typography.Paragraph>
      <Form form={forgotForm} layout="vertical" onFinish={onForgot} requiredMark={false}>
        <Form.Item
          label="邮箱"
          name="email"
          rules={[
            { required: true, message: '请输入邮箱' },
            { type: 'email', message: '请输入有效的邮箱格式' },
          ]}
        >
          <Input placeholder="name@example.com" autoComplete="email" />
        </Form.Item>
        <Button type="primary" htmlType="submit" block loading={submitting}>
          发送重置链接
        </Button>
      </Form>
      <div style={{ marginTop: 12, textAlign: 'center' }}>
        <a onClick={() => changeMode('login')}>返回登录</a>
      </div>
    </>
  );

  const subtitle =
    validity === 'unknown'
      ? '正在校验链接...'
      : validity === 'valid'
        ? '请设置您的新密码'
        : '链接无效或已过期';
  const resetPane = (
    <>
      <Typography.Title level={3}>重置密码</Typography.Title>
      <Typography.Paragraph type="secondary">{subtitle}</Typography.Paragraph>
      {validity === 'unknown' && <div>校验中...</div>}
      {validity === 'invalid' && (
        <>
          <Typography.Paragraph>该链接已失效或已被使用。请重新申请找回密码。</Typography.Paragraph>
          <Button type="primary" block onClick={() => changeMode('forgot')}>
            重新申请
          </Button>
        </>
      )}
      {validity === 'valid' && (
        <Form form={resetForm} layout="vertical" onFinish={onReset} requiredMark={false}>
          <Form.Item
            label="新密码"
            name="new_password"
            rules={[{ required: true, message: '请输入新密码' }, ...PASSWORD_RULES]}
          >
            <Input.Password placeholder="8-32位,大小写字母+数字" autoComplete="new-password" />
          </Form.Item>
          <Form.Item
            label="确认新密码"
            name="confirm_password"
            dependencies={['new_password']}
            rules={[{ required: true, message: '请确认新密码' }, sameAs('new_password')]}
          >
            <Input.Password placeholder="请再次输入新密码" autoComplete="new-password" />
          </Form.Item>
          <Button type="primary" htmlType="submit" block loading={submitting}>
            重置密码
          </Button>
        </Form>
      )}
      <div style={{ marginTop: 12, textAlign: 'center' }}>
        <a onClick={() => changeMode('login')}>返回登录</a>
      </div>
    </>
  );

  return (
    <div className={css.container}>
      <div className={css.card}>
        {(mode === 'login' || mode === 'register') && (
          <Tabs
            activeKey={mode}
            centered
            onChange={(key) => changeMode(key as LoginMode)}
            items={[
              { key: 'login', label: '登录', children: loginPane },
              { key: 'register', label: '注册', children: registerPane },
            ]}
          />
        )}
        {mode === 'forgot' && forgotPane}
        {mode === 'reset' && resetPane}
      </div>
    </div>
  );
}

export default Login;
