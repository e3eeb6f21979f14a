// The billing page's state and its service calls: the task types and models read together, the rows
// edited in place, one row's save and the batch saves (one request at a time), each followed by a reload.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '@core/service/api/admin';
import { modelDisplayName } from '@core/catalogue/costEstimator';
import type { ModelConfig, TaskTypeConfig } from '@core/catalogue/models-config';
import { runOneByOne } from '../shared/sequential';
import {
  batchDoneText,
  editRow,
  listedModels,
  listedTaskTypes,
  modelBody,
  multiplierError,
  rowsToSave,
  taskTypeBody,
} from './billingModel';

type Rec = Record<string, any>;
type Progress = { done: number; total: number } | null;

export function useAdminBillingRules() {
  const { message } = AntApp.useApp();
  const [tasks, setTasks] = useState<Rec[]>([]);
  const [taskEdits, setTaskEdits] = useState<Set<string>>(new Set());
  const [models, setModels] = useState<Rec[]>([]);
  const [loadedModels, setLoadedModels] = useState<Rec[]>([]);
  const [modelEdits, setModelEdits] = useState<Set<string>>(new Set());
  const [showActive, setShowActive] = useState(true);
  const [taskProgress, setTaskProgress] = useState<Progress>(null);
  const [modelProgress, setModelProgress] = useState<Progress>(null);

  const loadTasks = useCallback(async () => {
    try {
      const reply = await adminApi.getTaskTypeConfigs();
      setTasks(((reply?.items ?? []) as Rec[]).map((t) => ({ ...t })));
      setTaskEdits(new Set());
    } catch {
      message.error('加载任务类型失败');
    }
  }, [message]);

  const loadModels = useCallback(async () => {
    try {
      const reply = await adminApi.getModels();
      const items = (reply?.items ?? []) as Rec[];
      setLoadedModels(items);
      setModels(items.map((m) => ({ ...m })));
      setModelEdits(new Set());
    } catch {
      message.error('加载模型配置失败');
    }
  }, [message]);

  const reload = useCallback(() => Promise.all([loadTasks(), loadModels()]), [loadTasks, loadModels]);
  useEffect(() => {
    void Promise.resolve().then(reload);
  }, [reload]);

  const activeModels = useMemo(() => listedModels(loadedModels as ModelConfig[], true), [loadedModels]);
  const shownTasks = useMemo(() => listedTaskTypes(tasks as TaskTypeConfig[]) as Rec[], [tasks]);
  const shownModels = useMemo(() => {
    const ids = new Set(listedModels(loadedModels as ModelConfig[], showActive).map((m) => String(m.id)));
    return models.filter((m) => ids.has(String(m.id)));
  }, [models, loadedModels, showActive]);

  const editTask = (id: unknown, patch: Rec) => {
    const next = editRow(tasks, taskEdits, id, patch);
    setTasks(next.rows);
    setTaskEdits(next.edited);
  };
  const editModel = (id: unknown, patch: Rec) => {
    const next = editRow(models, modelEdits, id, patch);
    setModels(next.rows);
    setModelEdits(next.edited);
  };

  const saveTask = async (t: Rec) => {
    const err = multiplierError(t.level_multiplier);
    if (err) {
      message.error(err);
      return;
    }
    try {
      const reply = await adminApi.updateTaskTypeConfig(t.id, taskTypeBody(t));
      if (reply?.success) {
        message.success(`「${t.task_name}」已保存`);
        void reload();
      }
    } catch {
      message.error('保存失败');
    }
  };

  const saveModel = async (m: Rec) => {
    try {
      const reply = await adminApi.updateModel(m.id, modelBody(m));
      if (reply?.success) {
        message.success(`「${modelDisplayName(m as ModelConfig)}」已保存`);
        void reload();
      }
    } catch {
      message.error('保存失败');
    }
  };

  const batchTasks = async () => {
    const rows = rowsToSave(tasks, taskEdits);
    const bad = rows.find((t) => multiplierError(t.level_multiplier));
    if (bad) {
      message.error(`「${bad.task_name}」: ${multiplierError(bad.level_multiplier)}`);
      return;
    }
    const outcome = await runOneByOne(
      rows,
      async (t) => !!(await adminApi.updateTaskTypeConfig(t.id, taskTypeBody(t)))?.success,
      (done, total) => setTaskProgress({ done, total }),
    );
    setTaskProgress(null);
    message.info(batchDoneText(outcome.ok.length, outcome.failed.length));
    void reload();
  };

  const batchModels = async () => {
    const outcome = await runOneByOne(
      rowsToSave(models, modelEdits),
      async (m) => !!(await adminApi.updateModel(m.id, modelBody(m)))?.success,
      (done, total) => setModelProgress({ done, total }),
    );
    setModelProgress(null);
    message.info(batchDoneText(outcome.ok.length, outcome.failed.length));
    void reload();
  };

  return {
    showActive,
    setShowActive,
    taskProgress,
    modelProgress,
    activeModels,
    shownTasks,
    shownModels,
    editTask,
    editModel,
    saveTask,
    saveModel,
    batchTasks,
    batchModels,
    loadTasks,
    loadModels,
  };
}
