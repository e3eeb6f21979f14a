// The status chip's state and its service calls: the report read when the dialog opens (the queue warning
// once), the administrators' actions and the reload an action asks for.
import { useEffect, useRef, useState } from 'react';
import { getSystemStatus, runSystemAction } from '@core/service/api/system';
import { errorMessageText } from '@core/service/errors';
import {
  actionOutcome,
  queueTrouble,
  type ActionKey,
  type ActionOutcome,
  type SystemStatusReport,
} from './statusModel';

/** `onQueueTrouble` shows the first report whose queue is in trouble; `onOutcome` shows an action's end. */
export function useSystemStatusChip(
  onQueueTrouble: (report: SystemStatusReport) => void,
  onOutcome: (outcome: ActionOutcome) => void,
) {
  const [report, setReport] = useState<SystemStatusReport | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const warned = useRef(false);
  const timers = useRef<Set<ReturnType<typeof setTimeout>>>(new Set());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);

  const fetchStatus = async () => {
    setLoading(true);
    setError(null);
    try {
      const next = (await getSystemStatus()) as SystemStatusReport;
      setReport(next);
      if (queueTrouble(next) && !warned.current) {
        warned.current = true;
        onQueueTrouble(next);
      }
    } catch (e) {
      setError(errorMessageText(e, '获取状态失败', { objects: true, strings: false }));
      setReport(null);
    } finally {
      setLoading(false);
    }
  };

  const refreshLater = (ms: number) => {
    const t = setTimeout(() => {
      timers.current.delete(t);
      void fetchStatus();
    }, ms);
    timers.current.add(t);
  };

  const runAction = async (key: ActionKey, path: string, busyKey: string, name?: string) => {
    setBusy(busyKey);
    let outcome;
    try {
      outcome = actionOutcome(key, { reply: await runSystemAction(path) }, name);
    } catch (e) {
      outcome = actionOutcome(key, { error: e }, name);
    } finally {
      setBusy(null);
    }
    onOutcome(outcome);
    if (outcome.refreshMs !== null) refreshLater(outcome.refreshMs);
  };

  const openDialog = () => {
    setOpen(true);
    void fetchStatus();
  };

  return { report, error, loading, busy, open, setOpen, fetchStatus, runAction, openDialog };
}
