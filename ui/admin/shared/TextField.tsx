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
  tooltip,
  disabled,
  readOnly,
}: {
  name: string;
  label: ReactNode;
  placeholder?: string;
  required?: boolean | string;
  rows?: number;
  extra?: ReactNode;
  tooltip?: ReactNode;
  disabled?: boolean;
  readOnly?: boolean;
}) {
  const rules = required
    ? [typeof required === 'string' ? { required: true, message: required } : { required: true }]
    : undefined;
  return (
    <Form.Item name={name} label={label} rules={rules} extra={extra} tooltip={tooltip}>
      {rows ? (
        <Input.TextArea rows={rows} placeholder={placeholder} />
      ) : (
        <Input placeholder={placeholder} disabled={disabled} readOnly={readOnly} />
      )}
    </Form.Item>
  );
}

/** A select's options from a table of value → label. */
export function labelOptions(labels: Readonly<Record<string, string>>) {
  return Object.entries(labels).map(([value, label]) => ({ value, label }));
}
