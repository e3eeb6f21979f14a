// A form's on/off field: a switch whose checked state is the field's value.
import type { ReactNode } from 'react';
import { Form, Switch } from 'antd';

export function SwitchField({ name, label }: { name: string; label: ReactNode }) {
  return (
    <Form.Item name={name} label={label} valuePropName="checked">
      <Switch />
    </Form.Item>
  );
}
