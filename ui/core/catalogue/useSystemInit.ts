// System initialisation while a token exists: models, capability matrix, system configuration and balance.
import { useCallback, useEffect } from 'react';
import { useStore } from '@core/session/store';

export interface SystemInitState {
  isInitialized: boolean;
  isLoading: boolean;
  error: string | null;
  doInit: () => Promise<void>;
}

export function useSystemInit(): SystemInitState {
  const token = useStore((s) => s.token);
  const isInitialized = useStore((s) => s.systemInitialized);
  const error = useStore((s) => s.initError);
  const doInit = useCallback(async () => {
    const s = useStore.getState();
    if (s.token && !s.systemInitialized) await s.fullSystemInit();
  }, []);
  useEffect(() => {
    if (token && !isInitialized) void doInit();
  }, [token, isInitialized, doInit]);
  return {
    isInitialized,
    isLoading: Boolean(token) && !isInitialized && !error,
    error: error || null,
    doInit,
  };
}
