// How the service pages of the task area load: at once, from a timer (so the first render is not repeated),
// optionally again at a fixed pace; and the values of a form once they pass its rules.
import { useEffect } from 'react';
import type { FormInstance } from 'antd';

/** Runs `load` a tick after mounting (and whenever it changes), then every `everyMs` when that is given. */
export function usePageLoad(load: () => Promise<void>, everyMs?: number): void {
  useEffect(() => {
    const first = setTimeout(() => void load(), 0);
    const timer = everyMs ? setInterval(() => void load(), everyMs) : undefined;
    return () => {
      clearTimeout(first);
      if (timer) clearInterval(timer);
    };
  }, [load, everyMs]);
}

/** The form's values once they pass its rules, else null (the form shows what is wrong). */
export async function validFields<T>(form: FormInstance<T>): Promise<T | null> {
  try {
    return await form.validateFields();
  } catch {
    return null;
  }
}
