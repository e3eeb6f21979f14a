// A page's list read: once at mount and again on demand, with the loading sign and the page's text when
// the read fails (a fixed text, or one built from the failure). `read` fetches and stores; the latest
// `read` and text given are the ones used.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp } from 'antd';

export function usePageLoad(read: () => Promise<void>, failText: string | ((e: unknown) => string)) {
  const { message } = AntApp.useApp();
  const [loading, setLoading] = useState(false);
  const latest = useRef({ read, failText });
  useEffect(() => {
    latest.current = { read, failText };
  });

  const load = useCallback(async () => {
    setLoading(true);
    try {
      await latest.current.read();
    } catch (e) {
      const text = latest.current.failText;
      message.error(typeof text === 'string' ? text : text(e));
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void Promise.resolve().then(load);
  }, [load]);

  return { loading, load };
}
