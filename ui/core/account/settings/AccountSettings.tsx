// The account page: nickname, an e-mail address or phone number added once (then the account's identifier,
// which the service refuses to change), and the password change.
import { Button, Card, Divider, Form, Input, Popover } from 'antd';
import { QuestionCircleOutlined } from '@ant-design/icons';
import { authPageStyles as css } from '../signIn/authPageStyles';
import { NICKNAME_PATTERN, passwordRules, passwordStrength } from './accountModel';
import { NewPasswordFields } from '../signIn/NewPasswordFields';
import type { useAvailabilityCheck } from '../signIn/useAvailabilityCheck';
import { useAccountSettings } from './useAccountSettings';

const hint = { color: '#ff4d4f', fontSize: 12 };

function StrengthMeter({ password }: { password: string }) {
  const s = passwordStrength(password);
  if (s.level === 0) return null;
  return (
    <div
      data-testid="account-password-strength"
      style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 12 }}
    >
      新密码强度：
      <span style={{ display: 'inline-block', width: 60, height: 6, background: '#f0f0f0', borderRadius: 3 }}>
        <span
          style={{
            display: 'block',
            width: `${s.level * 25}%`,
            height: 6,
            background: s.color,
            borderRadius: 3,
          }}
        />
      </span>
      <span style={{ color: s.color }}>{s.label}</span>
    </div>
  );
}

function RulesPopover({ password }: { password: string }) {
  return (
    <Popover
      trigger="hover"
      title="密码安全提示"
      content={
        <div>
          <div>密码要求：</div>
          {passwordRules(password).map((r) => (
            <div key={r.text}>
              <span style={{ color: r.met ? '#52c41a' : '#999' }}>{r.met ? '✓' : '○'}</span> {r.text}
            </div>
          ))}
        </div>
      }
    >
      <QuestionCircleOutlined style={{ color: '#999', marginLeft: 4 }} />
    </Popover>
  );
}

export default function AccountSettings() {
  const settings = useAccountSettings();

  const hasPhone = Boolean(settings.profile?.phone);
  const hasEmail = Boolean(settings.profile?.email);

  return (
    <div className={css.container} style={{ padding: 24 }}>
      <Card
        title="账户设置"
        style={{ maxWidth: 640, minHeight: 560, width: '100%' }}
        data-testid="account-settings"
      >
        <Form form={settings.profileForm} layout="vertical" onFinish={(v) => void settings.saveProfile(v)}>
          <h3>账户信息</h3>
          <Form.Item
            label="昵称"
            name="nickname"
            rules={[
              { required: true, message: '请输入昵称' },
              { min: 2, message: '昵称至少2个字符' },
              { max: 50, message: '昵称最多50个字符' },
              { pattern: NICKNAME_PATTERN, message: '昵称只能包含中英文、数字和下划线' },
            ]}
          >
            <Input placeholder="请输入昵称（2-50个字符）" maxLength={50} />
          </Form.Item>
          <OnceField
            name="phone"
            what="手机号"
            confirmed={hasPhone}
            placeholder="请输入11位手机号(只能填一次,确认后不可更改)"
            maxLength={11}
            availability={settings.phone}
          />
          <OnceField
            name="email"
            what="邮箱"
            confirmed={hasEmail}
            placeholder="请输入邮箱地址(只能填一次,确认后不可更改)"
            availability={settings.email}
          />
          <Button
            type="primary"
            htmlType="submit"
            loading={settings.saving}
            disabled={settings.saveBlocked}
            style={{ width: 120 }}
          >
            保存修改
          </Button>
        </Form>
        <Divider />
        <Form
          form={settings.passwordForm}
          layout="vertical"
          onFinish={(v) => void settings.submitPassword(v)}
        >
          <h3>修改密码</h3>
          <Form.Item
            label="当前密码"
            name="old_password"
            rules={[{ required: true, message: '请输入当前密码' }]}
          >
            <Input.Password placeholder="请输入当前密码" />
          </Form.Item>
          <NewPasswordFields
            name="new_password"
            label={
              <span>
                新密码
                <RulesPopover password={settings.newPassword} />
              </span>
            }
            rules={[{ required: true, message: '请设置新密码' }]}
            placeholder="请设置新密码（8-32位，含大小写字母和数字）"
            extra={<StrengthMeter password={settings.newPassword} />}
            onChange={settings.setNewPassword}
            confirmName="confirm_password"
            confirmLabel="确认新密码"
            confirmRequired="请确认新密码"
            confirmPlaceholder="请再次输入新密码"
          />
          <Button type="primary" htmlType="submit" loading={settings.changing} style={{ width: 120 }}>
            修改密码
          </Button>
        </Form>
      </Card>
    </div>
  );
}

/** An account name filled in once: shown fixed once confirmed, else a box that checks it is not taken. */
function OnceField({
  name,
  what,
  confirmed,
  placeholder,
  maxLength,
  availability,
}: {
  name: string;
  what: string;
  confirmed: boolean;
  placeholder: string;
  maxLength?: number;
  availability: ReturnType<typeof useAvailabilityCheck>;
}) {
  if (confirmed)
    return (
      <Form.Item label={`${what}（账户号，已确认不可更改）`} name={name}>
        <Input disabled />
      </Form.Item>
    );
  return (
    <Form.Item label={`${what}（建议完善，方便找回密码）`}>
      <Form.Item name={name} noStyle>
        <Input
          placeholder={placeholder}
          maxLength={maxLength}
          onChange={(e) => availability.run(e.target.value)}
        />
      </Form.Item>
      {availability.check.state === 'taken' && <div style={hint}>{availability.check.message}</div>}
    </Form.Item>
  );
}
