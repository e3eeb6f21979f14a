// The task-type page's state and its service calls: the list and the models, deletes and saves that also
// set the global store's task-type list, the detection of unconfigured commands and their batch creation,
// and the editor's form and save.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Form } from 'antd';
import { adminApi, type DetectedCommand } from '@core/service/api/admin';
import { serviceErrorText } from '@core/service/errors';
import { useStore } from '@core/session/store';
import type { TaskTypeConfig } from '@core/catalogue/models-config';
import {
  formFromRecord,
  listAfterDelete,
  listAfterSave,
  modelChoices,
  modelSummary,
  taskTypePayload,
  type ModelSummary,
  type TaskTypeForm,
} from './taskTypeModel';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import { serviceFailure } from '../shared/failure';

type Rec = TaskTypeConfig & Record<string, any>;

const loadFailure = (e: unknown) => serviceFailure('加载失败', e);

export function useAdminTaskTypes() {
  const { message } = AntApp.useApp();
  const setTaskTypeConfigs = useStore((s) => s.setTaskTypeConfigs);
  const [items, setItems] = useState<Rec[]>([]);
  const [models, setModels] = useState<ModelSummary[]>([]);
  const [editing, setEditing] = useState<{ rec?: Rec } | null>(null);
  const [detail, setDetail] = useState<Rec | null>(null);
  const [detected, setDetected] = useState<DetectedCommand[] | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [batchBusy, setBatchBusy] = useState(false);

  const { loading, load } = usePageLoad(async () => {
    const reply = await adminApi.getTaskTypeConfigs();
    if (reply?.success) setItems((reply.items ?? []) as Rec[]);
  }, loadFailure);

  const loadModels = useCallback(async () => {
    try {
      const reply = await adminApi.getModels({ include_sensitive: true });
      if (Array.isArray(reply?.items)) setModels(reply.items.map(modelSummary));
      else {
        setModels([]);
        console.warn('[AdminTaskTypes] 模型列表为空');
      }
    } catch (e) {
      setModels([]);
      console.warn('[AdminTaskTypes] 加载模型失败:', serviceErrorText(e, '未知错误', { useMessage: true }));
    }
  }, []);

  useEffect(() => {
    void Promise.resolve().then(loadModels);
  }, [loadModels]);

  const remove = async (rec: Rec) => {
    try {
      await adminApi.deleteTaskTypeConfig(rec.id as number);
      message.success('删除成功');
      setTaskTypeConfigs(listAfterDelete(items, rec.id as number));
      void load();
    } catch (e) {
      message.error(serviceFailure('删除失败', e));
    }
  };

  const detect = async () => {
    try {
      const reply = await adminApi.detectUnconfiguredCommands();
      if (reply?.success) {
        setSelected([]);
        setDetected(reply.detected ?? []);
      }
    } catch (e) {
      message.error(serviceFailure('探测失败', e));
    }
  };

  const batchCreate = async () => {
    if (selected.length === 0) {
      message.warning('请先选择要添加的命令');
      return;
    }
    setBatchBusy(true);
    try {
      const reply = await adminApi.batchCreateTaskTypes(selected);
      if (reply?.success) {
        message.success(`成功添加 ${reply.created ?? 0} 个任务类型`);
        setDetected(null);
        void load();
      }
    } catch (e) {
      message.error(serviceFailure('批量添加失败', e));
    } finally {
      setBatchBusy(false);
    }
  };

  /** After the editor's save: the store's list takes the saved record, the page reloads. */
  const afterSave = (saved: TaskTypeConfig | undefined) => {
    if (saved) setTaskTypeConfigs(listAfterSave(items, saved, editing?.rec?.id as number | undefined));
    setEditing(null);
    void load();
  };
  const toggleDetected = (id: string, on: boolean) =>
    setSelected((s) => (on ? [...s, id] : s.filter((x) => x !== id)));

  return {
    items,
    models,
    editing,
    setEditing,
    detail,
    setDetail,
    detected,
    setDetected,
    selected,
    setSelected,
    batchBusy,
    loading,
    remove,
    detect,
    batchCreate,
    afterSave,
    toggleDetected,
  };
}

export function useTaskTypeEditor(
  models: ModelSummary[],
  rec: Rec | undefined,
  onSaved: (saved: TaskTypeConfig | undefined) => void,
) {
  const { message, form, busy, setBusy } = useEditorForm<TaskTypeForm>();
  const primaryType = Form.useWatch('primary_model_type', form);
  const modelId = Form.useWatch('llm_model_id', form);
  const locked = Form.useWatch('lock_model', form);
  const choices = useMemo(() => modelChoices(models, primaryType), [models, primaryType]);
  const initial = useMemo(() => formFromRecord(rec), [rec]);

  const submit = async () => {
    const values = await readForm(form);
    if (!values) return;
    setBusy(true);
    try {
      const body = taskTypePayload({ ...initial, ...values, task_id: rec?.task_id ?? values.task_id }, rec);
      const reply = rec
        ? await adminApi.updateTaskTypeConfig(rec.id as number, body)
        : await adminApi.createTaskTypeConfig(body);
      message.success(rec ? '更新成功' : '创建成功');
      onSaved(reply?.task_type);
    } catch (e) {
      message.error(serviceFailure('操作失败', e));
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, primaryType, modelId, locked, choices, initial, submit };
}
