// The system-status page's state and its service calls: the service's checks and the cloud health report,
// and the actions (restarts, clean-ups) with the reloads a successful one schedules.
import { useCallback, useEffect, useRef, useState } from 'react';
import { App as AntApp } from 'antd';
import { getCloudHealth, getSystemStatus, runServiceAction } from './api';
import { serviceErrorText } from '@core/service/errors';
import { doneText, reloadsAfter, type CheckAction } from './systemStatusModel';

type Rec = Record<string, any>;

export function useSystemStatus() {
  const { message, modal } = AntApp.useApp();
  const [status, setStatus] = useState<Rec | null>(null);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [health, setHealth] = useState<Rec | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [alertClosed, setAlertClosed] = useState(false);
  // The reloads scheduled by actions, cleared when the page goes.
  const timers = useRef(new Set<number>());

  const loadStatus = useCallback(async () => {
    try {
      setStatus(await getSystemStatus());
      setStatusError(null);
    } catch (e) {
      setStatusError(serviceErrorText(e, '获取系统状态失败', { useMessage: true }));
    }
  }, []);
  const loadHealth = useCallback(async () => {
    try {
      setHealth(await getCloudHealth());
    } catch {
      setHealth(null);
    }
  }, []);

  useEffect(() => {
    void Promise.resolve().then(() => {
      void loadStatus();
      void loadHealth();
    });
    const scheduled = timers.current;
    return () => scheduled.forEach((t) => window.clearTimeout(t));
  }, [loadStatus, loadHealth]);

  /** Runs a confirmed action; a reply without success, or a failure, opens "操作失败". */
  const run = async (action: CheckAction, check?: Rec) => {
    setBusy(action.target);
    try {
      const reply = await runServiceAction(action.kind, action.target);
      if (reply?.success) {
        // Say that it was done: the page otherwise only reloads its status seconds later.
        message.success(doneText(action, check, reply?.message));
        for (const step of reloadsAfter(action.target)) {
          timers.current.add(
            window.setTimeout(() => void (step.what === 'status' ? loadStatus() : loadHealth()), step.at),
          );
        }
      } else modal.error({ title: '操作失败', content: String(reply?.message ?? '') });
    } catch (e) {
      modal.error({ title: '操作失败', content: serviceErrorText(e, '请求失败', { useMessage: true }) });
    } finally {
      setBusy(null);
    }
  };

  return { status, statusError, health, busy, alertClosed, setAlertClosed, loadStatus, loadHealth, run };
}
