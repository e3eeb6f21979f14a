// The template centre's state and its service calls: the template list and its filters, the editor's form,
// create, update and delete, and a card's run on the workflow page.
import { useCallback, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Form } from 'antd';
import {
  createWorkflowTemplate,
  deleteWorkflowTemplate,
  listWorkflowTemplates,
  updateWorkflowTemplate,
} from './api';
import { serviceErrorText } from '@core/service/errors';
import { filterTemplates, optional, splitTags, type WorkflowTemplate } from './workflowModel';
import { useLoading, usePageLoad, validFields } from '../pageLoad';

export interface TemplateForm {
  name: string;
  description?: string;
  category?: string;
  tags?: string;
}

export function useTemplates() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [list, setList] = useState<WorkflowTemplate[]>([]);
  const { loading, whileLoading } = useLoading();
  const [searchText, setSearchText] = useState('');
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string | undefined>();
  const [kind, setKind] = useState<string | undefined>();
  const [editing, setEditing] = useState<WorkflowTemplate | 'new' | null>(null);
  const [saving, setSaving] = useState(false);
  const [form] = Form.useForm<TemplateForm>();

  const load = useCallback(
    () =>
      whileLoading('加载模板失败', async () => {
        const reply = await listWorkflowTemplates();
        setList(Array.isArray(reply) ? reply : []);
      }),
    [whileLoading],
  );

  usePageLoad(load);

  const openEditor = (t: WorkflowTemplate | 'new') => {
    form.resetFields();
    if (t !== 'new') {
      form.setFieldsValue({
        name: t.name,
        description: t.description,
        category: t.category,
        tags: (t.tags ?? []).join(', '),
      });
    }
    setEditing(t);
  };

  const save = async () => {
    const v = await validFields(form);
    if (!v) return;
    const body = {
      name: v.name,
      description: optional(v.description),
      category: optional(v.category),
      tags: splitTags(v.tags),
    };
    setSaving(true);
    try {
      if (editing === 'new') {
        await createWorkflowTemplate({ ...body, nodes: [], edges: [] });
        message.success('模板已创建');
      } else if (editing) {
        await updateWorkflowTemplate(editing.id, body);
        message.success('模板已更新');
      }
      setEditing(null);
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '操作失败'));
    } finally {
      setSaving(false);
    }
  };

  const remove = async (t: WorkflowTemplate) => {
    try {
      await deleteWorkflowTemplate(t.id);
      message.success('模板已删除');
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '删除失败'));
    }
  };

  const shown = filterTemplates(list, { category, kind, search });
  const use = (t: WorkflowTemplate) => navigate('/workflow?templateId=' + encodeURIComponent(String(t.id)));

  return {
    list,
    loading,
    searchText,
    setSearchText,
    setSearch,
    category,
    setCategory,
    kind,
    setKind,
    editing,
    setEditing,
    saving,
    form,
    load,
    openEditor,
    save,
    remove,
    shown,
    use,
  };
}
