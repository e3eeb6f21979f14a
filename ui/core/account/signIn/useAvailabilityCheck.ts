// Whether an e-mail address or phone number is still free, asked of the service as the user types. A reply
// to an older value is dropped; a failed request leaves the previous state (only the checking flag ends).
import { useCallback, useRef, useState } from 'react';
import type { Availability } from './loginModel';

export interface CheckState {
  state: Availability;
  message: string;
  checking: boolean;
}

export const UNKNOWN_CHECK: CheckState = { state: 'unknown', message: '', checking: false };

export function useAvailabilityCheck(
  ask: (value: string) => Promise<{ available?: boolean; message?: string } | undefined>,
  complete: (value: string) => boolean,
) {
  const [check, setCheck] = useState<CheckState>(UNKNOWN_CHECK);
  const seq = useRef(0);
  /** Checks a new value, or clears the result when the value is not complete yet. */
  const run = useCallback(
    (value: string) => {
      const mine = ++seq.current;
      if (!complete(value)) {
        setCheck(UNKNOWN_CHECK);
        return;
      }
      setCheck((c) => ({ ...c, checking: true }));
      ask(value).then(
        (r) => {
          if (mine !== seq.current) return;
          setCheck(
            r?.available === false
              ? { state: 'taken', message: r.message ?? '', checking: false }
              : { state: 'available', message: '', checking: false },
          );
        },
        () => mine === seq.current && setCheck((c) => ({ ...c, checking: false })),
      );
    },
    [ask, complete],
  );
  /** Forgets the result and any reply still on its way. */
  const clear = useCallback(() => {
    seq.current++;
    setCheck(UNKNOWN_CHECK);
  }, []);
  return { check, run, clear, setCheck };
}

export const emailComplete = (value: string) => value.includes('@');
export const phoneComplete = (value: string) => value.length === 11;
