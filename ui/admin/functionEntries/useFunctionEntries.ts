// The function-entry page's state and its service calls: the entry list, its two switches, deletes, and
// the add dialog's choice from the feature registry and its create.
import { useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import { adminApi } from '@core/service/api/admin';
import { errorMessageText } from '@core/service/errors';
import { FORM_START, createBody, featureChoices, fillForFeature } from './functionEntryModel';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import type { Rec } from '../shared/useRecordEditor';

export function useFunctionEntries() {
  const { message } = AntApp.useApp();
  const [entries, setEntries] = useState<Rec[]>([]);
  const [adding, setAdding] = useState(false);

  const { loading, load } = usePageLoad(async () => {
    const reply = await adminApi.getFunctionEntries({});
    if (Array.isArray(reply?.items)) setEntries(reply.items);
  }, '获取功能入口列表失败');

  const toggle = async (e: Rec, field: 'is_open_to_users' | 'is_active') => {
    const was = !!e[field];
    try {
      await adminApi.updateFunctionEntry(e.id, { [field]: !was });
      if (field === 'is_open_to_users') message.success(was ? '已关闭用户访问' : '已开放给用户');
      else message.success(was ? '已停用' : '已启用');
      void load();
    } catch {
      message.error('操作失败');
    }
  };

  const remove = async (e: Rec) => {
    try {
      await adminApi.deleteFunctionEntry(e.id);
      message.success('删除成功');
      void load();
    } catch {
      message.error('删除失败');
    }
  };

  /** The list is read again first, so the dialog marks every entry already added. */
  const openAdd = async () => {
    await load();
    setAdding(true);
  };
  const afterCreate = () => {
    setAdding(false);
    void load();
  };

  return { entries, adding, setAdding, loading, load, toggle, remove, openAdd, afterCreate };
}

export function useAddEntry(
  entries: Rec[],
  onCreated: () => void,
  onError: (text: string) => void,
  onDone: () => void,
) {
  const { form, busy, setBusy } = useEditorForm();
  const choices = useMemo(() => featureChoices(entries), [entries]);
  const free = choices.filter((c) => !c.existing);
  const [chosen, setChosen] = useState<string | undefined>(free[0]?.value);

  const initial = useMemo(
    () => ({ ...FORM_START, ...(free[0] ? fillForFeature(free[0].feature) : {}) }),
    // Computed once per opening: the form keeps no values between openings.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const choose = (key: string) => {
    const c = choices.find((x) => x.value === key);
    if (!c) return;
    setChosen(key);
    form.setFieldsValue(fillForFeature(c.feature));
  };

  const create = async () => {
    if (!(await readForm(form))) return;
    setBusy(true);
    try {
      await adminApi.createFunctionEntry(createBody({ ...initial, ...form.getFieldsValue(true) }));
      onDone();
      onCreated();
    } catch (e) {
      onError(errorMessageText(e, '操作失败', { objects: true, strings: false }));
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, choices, free, chosen, initial, choose, create };
}
