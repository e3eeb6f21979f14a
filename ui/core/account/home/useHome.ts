// The home page's state and its service calls: the latest tasks, and "系统初始化", which reads the task types
// and the active models again into the store, keeping the public models only.
import { useEffect, useState } from 'react';
import { App as AntApp } from 'antd';
import { getModels, getPublicTaskTypeConfigs } from '@core/service/api/admin';
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { getTasks, type TaskRecord } from '@core/tasks/taskRecords';
import type { ModelConfig } from '@core/catalogue/models-config';

/** Public models only: `visibility_mode` absent or "public". */
export const publicModels = (models: ModelConfig[]) =>
  models.filter(
    (m) => m.visibility_mode === undefined || m.visibility_mode === null || m.visibility_mode === 'public',
  );

export function useHome() {
  const { message } = AntApp.useApp();
  const balance = useStore((s) => s.pointsBalance);
  const subscription = useStore((s) => s.subscription);
  const shop = useStore((s) => s.currentProject);
  const [tasks, setTasks] = useState<TaskRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [initializing, setInitializing] = useState(false);

  useEffect(() => {
    let alive = true;
    getTasks(50)
      .then(
        (list) => alive && setTasks(list.slice(0, 5)),
        (e) => console.error('[Home] 加载最近任务失败:', e),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, []);

  const reinitialize = async () => {
    setInitializing(true);
    try {
      const [types, models] = await Promise.all([getPublicTaskTypeConfigs(), getModels({ is_active: true })]);
      const store = useStore.getState();
      if (types?.success) store.setTaskTypeConfigs(types.items ?? []);
      if (models?.success) {
        localStore.remove('modelConfigs');
        const kept = publicModels(models.items ?? []);
        store.setModelConfigs(kept);
        message.success(
          '系统初始化完成：' + kept.length + ' 个公开模型，' + (types?.items?.length ?? 0) + ' 个任务类型',
        );
      }
    } catch (e) {
      console.error('系统初始化失败:', e);
      message.error('系统初始化失败，请检查网络后重试');
    } finally {
      setInitializing(false);
    }
  };

  return { balance, subscription, shop, tasks, loading, initializing, reinitialize };
}
