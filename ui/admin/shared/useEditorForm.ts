// What every editor dialog sets up: the page's message area, its form and whether a save is under way.
import { useState } from 'react';
import { App as AntApp, Form, type FormInstance } from 'antd';

export function useEditorForm<T = any>() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm<T>();
  const [busy, setBusy] = useState(false);
  return { message, form, busy, setBusy };
}

/** The form's values once its checks pass; null when a check fails (the form shows why). */
export async function readForm<T = Record<string, any>>(form: FormInstance<T>): Promise<T | null> {
  try {
    return await form.validateFields();
  } catch {
    return null;
  }
}
