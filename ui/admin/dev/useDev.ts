// The automation console's state and its service calls: the runs and recent tasks loaded together, the
// selected run, creating a run from the form or a demo one, stopping a run, and the seller's refusal.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Form } from 'antd';
import { useStore } from '@core/session/store';
import { automationApi, getTasks, type AutomationRun } from './api';
import { createRunBody, demoRunBody, runCounters } from './devModel';

type Rec = Record<string, any>;

export const ADMIN_ONLY_TEXT = '自动开发控制台需要管理员权限：当前账号不是管理员，无法查看或创建自动开发任务';

export function useDev() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const user = useStore((s) => s.userInfo) as Rec | null;
  const token = useStore((s) => s.token);
  const subscription = useStore((s) => s.subscription) as Rec | null;
  const points = useStore((s) => s.pointsBalance);
  const language = useStore((s) => s.outputLanguage);
  const setLanguage = useStore((s) => s.setOutputLanguage);
  const [runs, setRuns] = useState<AutomationRun[]>([]);
  const [tasks, setTasks] = useState<Rec[]>([]);
  const [selected, setSelected] = useState<AutomationRun | null>(null);
  const [denied, setDenied] = useState(false);

  const load = useCallback(async () => {
    try {
      const [r, t] = await Promise.all([automationApi.listRuns(), getTasks(50)]);
      const list = Array.isArray(r?.runs) ? r.runs : [];
      setRuns(list);
      setTasks(t as unknown as Rec[]);
      setSelected((cur) => cur ?? list[0] ?? null);
    } catch (e) {
      // The service refuses a seller: say that the page needs an administrator, not that loading broke.
      const status = (e as { response?: { status?: number } })?.response?.status;
      if (status === 403 || status === 401 || !user?.isAdmin) {
        setDenied(true);
        message.warning(ADMIN_ONLY_TEXT);
      } else message.error('加载自动开发状态失败');
    }
  }, [message, user?.isAdmin]);

  useEffect(() => {
    void Promise.resolve().then(load);
  }, [load]);

  const create = async () => {
    try {
      const v = await form.validateFields();
      await automationApi.createRun(createRunBody(v));
      message.success('自动开发运行已创建');
      form.resetFields();
      void load();
    } catch {
      message.error('创建运行失败');
    }
  };

  const demo = async () => {
    try {
      await automationApi.createRun(demoRunBody());
      message.success('演示运行已创建');
      void load();
    } catch {
      message.error('创建演示运行失败');
    }
  };

  const stop = async (run: AutomationRun) => {
    try {
      await automationApi.cancelRun(run.id);
      message.success('运行已停止');
      void load();
    } catch {
      message.error('停止运行失败');
    }
  };

  const planName = subscription?.plan?.name ?? subscription?.planName;
  return {
    form,
    user,
    token,
    points,
    language,
    setLanguage,
    runs,
    tasks,
    selected,
    setSelected,
    denied,
    load,
    create,
    demo,
    stop,
    counters: runCounters(runs as Rec[]),
    planName,
    subscribed: !!planName && subscription?.status !== 'expired',
  };
}
