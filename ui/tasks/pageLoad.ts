// How the service pages of the task area load: at once, from a timer (so the first render is not repeated),
// optionally again at a fixed pace, with a loading flag and the failure shown as a message; and the values
// of a form once they pass its rules.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, type FormInstance } from 'antd';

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

/**
 * A page's loading flag and `whileLoading(failed, work)`: the flag is on while `work` runs, and a failure of
 * it shows the error message `failed`.
 */
export function useLoading() {
  const { message } = AntApp.useApp();
  const [loading, setLoading] = useState(false);
  const whileLoading = useCallback(
    async (failed: string, work: () => Promise<void>) => {
      setLoading(true);
      try {
        await work();
      } catch {
        message.error(failed);
      } finally {
        setLoading(false);
      }
    },
    [message],
  );
  return { loading, setLoading, whileLoading };
}

/** The form's values once they pass its rules, else null (the form shows what is wrong). */
export async function validFields<T>(form: FormInstance<T>): Promise<T | null> {
  try {
    return await form.validateFields();
  } catch {
    return null;
  }
}
