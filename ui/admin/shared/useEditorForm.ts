// What every editor dialog sets up: the page's message area, its form and whether a save is under way.
import { useState } from 'react';
import { App as AntApp, Form } from 'antd';

export function useEditorForm() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const [busy, setBusy] = useState(false);
  return { message, form, busy, setBusy };
}
