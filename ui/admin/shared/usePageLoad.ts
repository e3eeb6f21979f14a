// A page's list read: once at mount and again on demand, with the loading sign and the page's text when
// the read fails. `read` fetches and stores; the latest one given is the one run.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp } from 'antd';

export function usePageLoad(read: () => Promise<void>, failText: string) {
  const { message } = AntApp.useApp();
  const [loading, setLoading] = useState(false);
  const latest = useRef(read);
  useEffect(() => {
    latest.current = read;
  });

  const load = useCallback(async () => {
    setLoading(true);
    try {
      await latest.current();
    } catch {
      message.error(failText);
    } finally {
      setLoading(false);
    }
  }, [message, failText]);

  useEffect(() => {
    void Promise.resolve().then(load);
  }, [load]);

  return { loading, load };
}
