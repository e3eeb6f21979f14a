// The export page's state and its service calls: finished tasks and export records read together, the
// export dialog's form and request, and deleting a record.
import { useCallback, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Form } from 'antd';
import { serviceErrorText } from '@core/service/errors';
import { createExport, deleteExport, getTasks, listExports } from './api';
import type { TaskRecord } from '@core/tasks/runningTask';
import { exportableTasks, exportRequestOf, type ExportForm } from './exportModel';
import { usePageLoad, validFields } from '../pageLoad';

export interface ExportRecord {
  id: number | string;
  fileName?: string;
  format?: string;
  size?: number;
  status?: string;
  createdAt?: string;
}

export function useExportManager() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [tasks, setTasks] = useState<TaskRecord[]>([]);
  const [records, setRecords] = useState<ExportRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [exporting, setExporting] = useState<TaskRecord | null>(null);
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [form] = Form.useForm<ExportForm>();
  const resize = Form.useWatch('resize', form);

  const load = useCallback(async () => {
    setLoading(true);
    const [list, exported] = await Promise.allSettled([getTasks(50), listExports()]);
    if (list.status === 'fulfilled') setTasks(list.value);
    else message.error('加载数据失败');
    setRecords(
      exported.status === 'fulfilled' && Array.isArray(exported.value?.exports) ? exported.value.exports : [],
    );
    setLoading(false);
  }, [message]);

  usePageLoad(load);

  const exportable = exportableTasks(tasks);
  const count = (...statuses: string[]) => records.filter((r) => statuses.includes(String(r.status))).length;

  const startExport = async () => {
    const values = await validFields(form);
    if (!values || !exporting) return;
    setSending(true);
    try {
      await createExport(exportRequestOf(exporting, values));
      message.success('导出任务已提交');
      setExporting(null);
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '导出失败'));
    } finally {
      setSending(false);
    }
  };

  const remove = async (id: number | string) => {
    try {
      await deleteExport(id);
      message.success('删除成功');
      void load();
    } catch {
      message.error('删除失败');
    }
  };

  const openExport = (t: TaskRecord) => {
    form.resetFields();
    setExporting(t);
  };
  const viewTask = (t: TaskRecord) => navigate('/results?taskId=' + t.id);
  const applyTemplate = (name: string) => {
    message.success('已应用模板：' + name);
    setTemplatesOpen(false);
  };

  return {
    records,
    loading,
    exporting,
    setExporting,
    templatesOpen,
    setTemplatesOpen,
    sending,
    form,
    resize,
    load,
    exportable,
    count,
    startExport,
    remove,
    openExport,
    viewTask,
    applyTemplate,
  };
}
