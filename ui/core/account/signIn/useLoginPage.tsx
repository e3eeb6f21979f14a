// The sign-in page's state and actions: signing in (with the lockout), registering (availability checks,
// the slider captcha), the request for a reset link and the new password of an e-mailed link; and the hint
// to add an e-mail address once signed in.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp, Button, Form } from 'antd';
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
import {
  LOGIN_REDIRECT_ACCOUNT_KEY,
  LOGIN_REDIRECT_KEY,
  accountOf,
  forgetLoginRedirect,
  signInTarget,
} from '@core/app/guards';
import { isRoutePath } from '@core/app/installedFeatures';
import {
  RESET_HASH_PREFIX,
  initialMode,
  isEmailTakenError,
  isPhoneTakenError,
  lockoutSeconds,
  registerBlocker,
  resetTokenFromHash,
  type LoginMode,
} from './loginModel';
import { useStore, type PointsDetail, type UserInfo } from '@core/session/store';
import { localStore, sessionStore } from '@core/session/storage';
import { useLockout } from './useLockout';
import { useSliderCaptcha } from './useSliderCaptcha';
import { emailComplete, phoneComplete, useAvailabilityCheck } from './useAvailabilityCheck';
import { serviceErrorText } from '@core/service/errors';

export const EMAIL_PROMPTED_KEY = 'amq_email_prompted_v1';

const readSession = (key: string): string | null => sessionStore.get(key);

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

/** The sign-in page's state, its effects and what its buttons do. */
export function useLoginPage() {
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

  // Sign-in.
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

  // Registration.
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

  // Forgot and reset: on success the reply's text (or `done`), then back to sign-in after `backMs` with the
  // form emptied.
  const sendThenSignIn = async (
    send: () => Promise<{ message?: string } | undefined>,
    form: typeof forgotForm,
    texts: { done: string; failed: string; backMs: number },
  ) => {
    setSubmitting(true);
    try {
      const reply = await send();
      message.success(reply?.message || texts.done);
      later(texts.backMs, () => {
        changeMode('login');
        form.resetFields();
      });
    } catch (e) {
      message.error(serviceErrorText(e, texts.failed, { validation: 'first' }));
    } finally {
      setSubmitting(false);
    }
  };

  const onForgot = (values: { email: string }) =>
    sendThenSignIn(() => forgotPassword(values.email), forgotForm, {
      done: '如该邮箱已注册,您将收到找回密码的邮件',
      failed: '请求失败,请稍后重试',
      backMs: 3000,
    });

  const onReset = (values: { new_password: string; confirm_password: string }) =>
    sendThenSignIn(
      () =>
        resetPassword({
          token: resetToken,
          new_password: values.new_password,
          confirm_password: values.confirm_password,
        }),
      resetForm,
      { done: '密码重置成功,请使用新密码登录', failed: '重置失败,请重新申请', backMs: 2000 },
    );

  return {
    mode,
    loginForm,
    registerForm,
    forgotForm,
    resetForm,
    submitting,
    emailCheck,
    phoneCheck,
    emailValue,
    phoneValue,
    registerPassword,
    setRegisterPassword,
    captcha,
    lockout,
    locked,
    changeMode,
    validity,
    onLogin,
    onEmailChange,
    onPhoneChange,
    registerBlocked,
    onRegister,
    onForgot,
    onReset,
  };
}
