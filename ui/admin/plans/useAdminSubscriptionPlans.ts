// The plan page's state and its service calls: the plan list, putting a plan on sale or withdrawing it,
// the hard delete, the default plans imported, and the editor's checks and save.
import { useState } from 'react';
import { App as AntApp, Form } from 'antd';
import { adminApi } from '@core/service/api/admin';
import { serviceErrorText } from '@core/service/errors';
import { NEW_PLAN, checkFailureText, planBody, seedText } from './plansAdmin';
import { useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import { useRecordEditor, type Rec } from '../shared/useRecordEditor';

export function useAdminSubscriptionPlans() {
  const { message } = AntApp.useApp();
  const [plans, setPlans] = useState<Rec[]>([]);
  const [qr, setQr] = useState<{ title: string; src: string } | null>(null);

  const { loading, load } = usePageLoad(async () => {
    const reply = await adminApi.listSubscriptionPlans(true);
    setPlans(reply?.success && Array.isArray(reply.plans) ? reply.plans : []);
  }, '加载套餐列表失败');
  const { setEditing, editor } = useRecordEditor(() => void load());

  const toggleSale = async (p: Rec) => {
    try {
      await adminApi.updateSubscriptionPlan(p.id, { isActive: !p.isActive });
      message.success(p.isActive ? '已下架' : '已上架');
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '操作失败', { useMessage: true }));
    }
  };

  const hardDelete = async (p: Rec) => {
    try {
      await adminApi.deleteSubscriptionPlan(p.id, true);
      message.success('已物理删除');
      void load();
    } catch (e) {
      message.error(serviceErrorText(e, '操作失败', { useMessage: true }));
    }
  };

  const seed = async (force: boolean) => {
    try {
      const reply = await adminApi.seedDefaultSubscriptionPlans(force);
      const s = reply?.summary ?? {};
      message.success(seedText(s));
      if ((s.created_count ?? 0) > 0 || (s.updated_count ?? 0) > 0) void load();
    } catch (e) {
      message.error(serviceErrorText(e, '导入失败', { useMessage: true }));
    }
  };

  return { plans, qr, setQr, loading, load, setEditing, editor, toggleSale, hardDelete, seed };
}

export function usePlanEditor(record: Rec | null, onSaved: () => void) {
  const { message, form, busy, setBusy } = useEditorForm();
  const planType = Form.useWatch('planType', form) ?? (record?.planType || NEW_PLAN.planType);
  const topup = planType === 'topup';
  const yearly = planType === 'yearly';

  const save = async () => {
    try {
      await form.validateFields();
    } catch (e) {
      message.error(checkFailureText((e as { errorFields?: any[] })?.errorFields));
      return;
    }
    const values = form.getFieldsValue(true);
    setBusy(true);
    try {
      const body = planBody(values, !!record);
      const reply = record
        ? await adminApi.updateSubscriptionPlan(record.id, body)
        : await adminApi.createSubscriptionPlan(body);
      if (reply?.success) message.success(record ? '套餐已更新' : '套餐已创建');
      onSaved();
    } catch (e) {
      message.error(serviceErrorText(e, '保存失败', { useMessage: true }));
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, topup, yearly, save };
}
