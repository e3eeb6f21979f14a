// A form's on/off field: a switch whose checked state is the field's value, with the switch's own two
// words where a page shows them.
import type { ReactNode } from 'react';
import { Form, Switch } from 'antd';

export function SwitchField({
  name,
  label,
  on,
  off,
  extra,
  hidden,
}: {
  name: string;
  label?: ReactNode;
  on?: ReactNode;
  off?: ReactNode;
  extra?: ReactNode;
  hidden?: boolean;
}) {
  return (
    <Form.Item name={name} label={label} valuePropName="checked" extra={extra} hidden={hidden}>
      <Switch checkedChildren={on} unCheckedChildren={off} />
    </Form.Item>
  );
}
