// The sign-in lockout: a one-second countdown started from a 429 reply's retry-after seconds.
import { useCallback, useEffect, useRef, useState } from 'react';

export function useLockout(onUnlock: () => void): { seconds: number; start: (seconds: number) => void } {
  const [seconds, setSeconds] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const remaining = useRef(0);
  const unlockRef = useRef(onUnlock);
  useEffect(() => {
    unlockRef.current = onUnlock;
  }, [onUnlock]);

  const stop = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  }, []);

  const start = useCallback(
    (n: number) => {
      stop();
      if (!(n > 0)) return;
      remaining.current = n;
      setSeconds(n);
      timer.current = setInterval(() => {
        remaining.current -= 1;
        setSeconds(Math.max(0, remaining.current));
        if (remaining.current <= 0) {
          stop();
          unlockRef.current();
        }
      }, 1000);
    },
    [stop],
  );

  useEffect(() => stop, [stop]);
  return { seconds, start };
}
