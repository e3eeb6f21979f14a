// A new password and its confirmation, which must match it: the registration, the reset of an e-mailed
// link and the account page's password change.
import type { ReactNode } from 'react';
import { Form, Input, type FormRule } from 'antd';
import { sameAs } from './loginModel';

export function NewPasswordFields(p: {
  name: string;
  label: ReactNode;
  rules: FormRule[];
  placeholder: string;
  confirmName: string;
  confirmLabel: string;
  /** The message when the confirmation is left empty. */
  confirmRequired: string;
  confirmPlaceholder: string;
  /** Shown under the new password (its strength). */
  extra?: ReactNode;
  autoComplete?: string;
  onChange?: (password: string) => void;
}) {
  const { onChange } = p;
  return (
    <>
      <Form.Item label={p.label} name={p.name} rules={p.rules} extra={p.extra}>
        <Input.Password
          placeholder={p.placeholder}
          autoComplete={p.autoComplete}
          onChange={onChange && ((e) => onChange(e.target.value))}
        />
      </Form.Item>
      <Form.Item
        label={p.confirmLabel}
        name={p.confirmName}
        dependencies={[p.name]}
        rules={[{ required: true, message: p.confirmRequired }, sameAs(p.name)]}
      >
        <Input.Password placeholder={p.confirmPlaceholder} autoComplete={p.autoComplete} />
      </Form.Item>
    </>
  );
}
