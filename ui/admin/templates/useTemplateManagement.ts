// The style-preset page's state and its service calls: the preset list, deleting one, the editor's opening
// and its save (an update of the record it opened on, else a new preset).
import { useState } from 'react';
import { App as AntApp } from 'antd';
import { createPreset, deletePreset, getPresets, updatePreset } from './api';
import { serviceErrorText } from '@core/service/errors';
import { presetBody, presetForm } from './templateModel';
import { useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import { updateOrCreate, useRecordEditor, type Rec } from '../shared/useRecordEditor';

export function useTemplateManagement() {
  const { message } = AntApp.useApp();
  const [presets, setPresets] = useState<Rec[]>([]);
  const [deleting, setDeleting] = useState<unknown>(null);

  const { loading, load } = usePageLoad(async () => setPresets(await getPresets()), '加载预设失败');
  const { setEditing, editor } = useRecordEditor(() => void load());

  const remove = async (p: Rec) => {
    setDeleting(p.id);
    try {
      await deletePreset(p.id);
      message.success('删除成功');
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '删除失败'));
    } finally {
      setDeleting(null);
    }
  };

  return { presets, loading, load, deleting, remove, setEditing, editor };
}

export function usePresetEditor(record: Rec | null, onSaved: () => void) {
  const { message, form, busy, setBusy } = useEditorForm();

  const save = async () => {
    setBusy(true);
    try {
      const values = await form.validateFields();
      const body = presetBody(values);
      await updateOrCreate(
        record,
        (id) => updatePreset(id, body),
        () => createPreset(body),
      );
      message.success(record ? '更新成功' : '创建成功');
      onSaved();
    } catch (e) {
      message.error(serviceErrorText(e, '保存失败', { validation: 'first' }));
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, save, initial: presetForm(record) };
}
