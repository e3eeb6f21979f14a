// The sign-in page: sign-in and registration tabs, the request for a reset link and the new password of
// an e-mailed link, in one card (its state and actions are useLoginPage's).
import type { ReactNode } from 'react';
import { Alert, Button, Checkbox, Form, Input, Tabs, Typography } from 'antd';
import { authPageStyles as css } from './authPageStyles';
import { PASSWORD_RULES, PHONE_PATTERN, passwordStrength, type LoginMode } from './loginModel';
import { NewPasswordFields } from './NewPasswordFields';
import { SliderCaptchaView } from './SliderCaptchaView';
import { EMAIL_PROMPTED_KEY, useLoginPage } from './useLoginPage';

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

/** The service's word that a typed e-mail address or phone number is taken (nothing while it is empty). */
function takenHint(testId: string, check: { state: string; message?: string }, value: string) {
  return (
    check.state === 'taken' &&
    value !== '' && (
      <div style={{ color: '#ff4d4f' }} data-testid={testId}>
        {check.message}
      </div>
    )
  );
}

/** The box of an e-mail address or phone number at registration; each change is checked with the service. */
const identifierInput = (placeholder: string, onChange: (value: string) => void) => (
  <Input
    placeholder={placeholder}
    className={css.fitPlaceholder}
    onChange={(e) => onChange(e.target.value)}
  />
);

/** The full-width primary button that submits a form of the card. */
function SubmitButton(p: { loading: boolean; disabled?: boolean; testId?: string; children: ReactNode }) {
  return (
    <Button
      type="primary"
      htmlType="submit"
      block
      loading={p.loading}
      disabled={p.disabled}
      data-testid={p.testId}
    >
      {p.children}
    </Button>
  );
}

export { EMAIL_PROMPTED_KEY };

export function Login() {
  const page = useLoginPage();

  const loginPane = (
    <Form form={page.loginForm} layout="vertical" onFinish={page.onLogin} requiredMark={false}>
      {page.locked && (
        <Alert
          type="warning"
          showIcon
          style={{ marginBottom: 16 }}
          title="账号已临时锁定"
          description={
            <span>
              连续登录失败次数过多,请等待<b data-testid="lockout-seconds">{page.lockout.seconds}</b>秒后重试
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
        <Input.Password placeholder="请输入密码" disabled={page.locked} autoComplete="current-password" />
      </Form.Item>
      <SubmitButton loading={page.submitting} disabled={page.locked} testId="login-submit">
        {page.locked ? `已锁定 (${page.lockout.seconds}s)` : '登录'}
      </SubmitButton>
      <div style={{ marginTop: 12, textAlign: 'right' }}>
        <a onClick={() => page.changeMode('forgot')}>忘记密码?</a>
      </div>
    </Form>
  );

  const registerPane = (
    <Form form={page.registerForm} layout="vertical" onFinish={page.onRegister} requiredMark={false}>
      <Form.Item label="昵称（可选）" name="nickname" rules={[{ max: 20, message: '昵称不能超过20个字符' }]}>
        <Input placeholder="设置一个昵称，方便商家与您联系" />
      </Form.Item>
      <Form.Item
        label="邮箱"
        name="email"
        rules={[{ type: 'email', message: '请输入有效的邮箱格式' }]}
        extra={
          <>
            {takenHint('email-taken', page.emailCheck, page.emailValue)}
            <div>为方便找回密码,请填有效邮箱(登录后也可在「账户设置」中补填)</div>
          </>
        }
      >
        {identifierInput('name@example.com(可选,与手机号至少填一个)', page.onEmailChange)}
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
        extra={takenHint('phone-taken', page.phoneCheck, page.phoneValue) || undefined}
      >
        {identifierInput('11位手机号(可选,与邮箱至少填一个)', page.onPhoneChange)}
      </Form.Item>
      <NewPasswordFields
        name="password"
        label="密码"
        rules={[{ required: true, message: '请设置密码' }, ...PASSWORD_RULES]}
        placeholder="8-32位，必须包含大小写字母和数字"
        extra={<StrengthBar password={page.registerPassword} />}
        onChange={page.setRegisterPassword}
        confirmName="confirm"
        confirmLabel="确认密码"
        confirmRequired="请确认密码"
        confirmPlaceholder="请再次输入密码"
        autoComplete="new-password"
      />
      <Form.Item label="安全验证">
        <SliderCaptchaView captcha={page.captcha} />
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
      <SubmitButton loading={page.submitting} disabled={page.registerBlocked} testId="register-submit">
        注册
      </SubmitButton>
    </Form>
  );

  const forgotPane = (
    <>
      <Typography.Title level={3}>找回密码</Typography.Title>
      <Typography.Paragraph type="secondary">
        请输入您注册时使用的邮箱,我们将发送密码重置链接
      </Typography.Paragraph>
      <Form form={page.forgotForm} layout="vertical" onFinish={page.onForgot} requiredMark={false}>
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
        <SubmitButton loading={page.submitting}>发送重置链接</SubmitButton>
      </Form>
      <div style={{ marginTop: 12, textAlign: 'center' }}>
        <a onClick={() => page.changeMode('login')}>返回登录</a>
      </div>
    </>
  );

  const subtitle =
    page.validity === 'unknown'
      ? '正在校验链接...'
      : page.validity === 'valid'
        ? '请设置您的新密码'
        : '链接无效或已过期';
  const resetPane = (
    <>
      <Typography.Title level={3}>重置密码</Typography.Title>
      <Typography.Paragraph type="secondary">{subtitle}</Typography.Paragraph>
      {page.validity === 'unknown' && <div>校验中...</div>}
      {page.validity === 'invalid' && (
        <>
          <Typography.Paragraph>该链接已失效或已被使用。请重新申请找回密码。</Typography.Paragraph>
          <Button type="primary" block onClick={() => page.changeMode('forgot')}>
            重新申请
          </Button>
        </>
      )}
      {page.validity === 'valid' && (
        <Form form={page.resetForm} layout="vertical" onFinish={page.onReset} requiredMark={false}>
          <NewPasswordFields
            name="new_password"
            label="新密码"
            rules={[{ required: true, message: '请输入新密码' }, ...PASSWORD_RULES]}
            placeholder="8-32位,大小写字母+数字"
            confirmName="confirm_password"
            confirmLabel="确认新密码"
            confirmRequired="请确认新密码"
            confirmPlaceholder="请再次输入新密码"
            autoComplete="new-password"
          />
          <SubmitButton loading={page.submitting}>重置密码</SubmitButton>
        </Form>
      )}
      <div style={{ marginTop: 12, textAlign: 'center' }}>
        <a onClick={() => page.changeMode('login')}>返回登录</a>
      </div>
    </>
  );

  return (
    <div className={css.container}>
      <div className={css.card}>
        {(page.mode === 'login' || page.mode === 'register') && (
          <Tabs
            activeKey={page.mode}
            centered
            onChange={(key) => page.changeMode(key as LoginMode)}
            items={[
              { key: 'login', label: '登录', children: loginPane },
              { key: 'register', label: '注册', children: registerPane },
            ]}
          />
        )}
        {page.mode === 'forgot' && forgotPane}
        {page.mode === 'reset' && resetPane}
      </div>
    </div>
  );
}

export default Login;
