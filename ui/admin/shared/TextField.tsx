// A form's text field: one line, or a box of `rows` lines. `required` is true for the form's own "请输入"
// text, or the text to show when the field is left empty.
import type { ReactNode } from 'react';
import { Form, Input } from 'antd';

export function TextField({
  name,
  label,
  placeholder,
  required,
  rows,
  extra,
}: {
  name: string;
  label: ReactNode;
  placeholder?: string;
  required?: boolean | string;
  rows?: number;
  extra?: ReactNode;
}) {
  const rules = required
    ? [typeof required === 'string' ? { required: true, message: required } : { required: true }]
    : undefined;
  return (
    <Form.Item name={name} label={label} rules={rules} extra={extra}>
      {rows ? <Input.TextArea rows={rows} placeholder={placeholder} /> : <Input placeholder={placeholder} />}
    </Form.Item>
  );
}
