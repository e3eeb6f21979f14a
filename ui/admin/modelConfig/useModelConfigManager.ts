// The model catalogue page's state and its service calls: the list (cached for a failed read), the
// providers, types and key groups, the pending inline edits saved together, the connectivity test, the
// seed and the examples, and the auto-configuration probe.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp } from 'antd';
import {
  adminApi,
  type AutoConfigureResult,
  type KeyGroup,
  type LabelledValue,
  type ModelTestResult,
} from '@core/service/api/admin';
import { serviceErrorText } from '@core/service/errors';
import type { ModelConfig } from '@core/catalogue/models-config';
import {
  applyEditToList,
  cacheList,
  cachedList,
  keyGroupLabel,
  providersWithModels,
  saveAll,
  withEdit,
  type PendingEdits,
} from './catalogueModel';
import { probeFailed } from './editorPayload';
import { probeModel } from './api';
import type { EditorStart } from './useModelEditor';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { serviceFailure } from '../shared/failure';

type Rec = ModelConfig & Record<string, any>;

export function useModelConfigManager() {
  const { message } = AntApp.useApp();
  const [models, setModels] = useState<Rec[]>([]);
  const [providers, setProviders] = useState<LabelledValue[]>([]);
  const [paramTypes, setParamTypes] = useState<LabelledValue[]>([]);
  const [modelTypes, setModelTypes] = useState<LabelledValue[]>([]);
  const [groups, setGroups] = useState<KeyGroup[]>([]);
  const [pending, setPending] = useState<PendingEdits>({});
  const [loading, setLoading] = useState(false);
  const [saveProgress, setSaveProgress] = useState<{ done: number; total: number } | null>(null);
  const [editor, setEditor] = useState<EditorStart | null>(null);
  const [detail, setDetail] = useState<Rec | null>(null);
  const [testing, setTesting] = useState<string | null>(null);
  const [testResult, setTestResult] = useState<ModelTestResult | null>(null);
  const [examples, setExamples] = useState<Rec[] | null>(null);
  const [autoOpen, setAutoOpen] = useState(false);

  const loadModels = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await adminApi.getModels({ include_sensitive: true });
      if (reply?.success) {
        const items = (reply.items ?? []) as Rec[];
        setModels(items);
        setPending({});
        cacheList(items);
        setProviders((p) => providersWithModels(p, items));
      }
    } catch (e) {
      const cached = cachedList();
      if (cached.length > 0) setModels(cached as Rec[]);
      message.error(serviceFailure('加载模型列表失败', e));
    } finally {
      setLoading(false);
    }
  }, [message]);

  const loadGroups = useCallback(async () => {
    try {
      const reply = await adminApi.getKeyGroups();
      if (reply?.success) setGroups(reply.groups ?? []);
    } catch {
      // The choice keeps the groups it had.
    }
  }, []);

  useEffect(() => {
    void adminApi
      .getProviders()
      .then((reply) => {
        if (reply?.success) {
          setProviders(reply.providers ?? []);
          void loadModels();
        }
      })
      .catch((e) => message.error(serviceFailure('加载供应商失败', e)));
    void adminApi
      .getParamTypes()
      .then((r) => r?.success && setParamTypes(r.types ?? []))
      .catch(() => undefined);
    void adminApi
      .getModelTypes()
      .then((r) => r?.success && setModelTypes(r.types ?? []))
      .catch(() => undefined);
    void Promise.resolve().then(loadGroups);
  }, [loadModels, loadGroups, message]);

  const edit = (id: unknown, field: string, value: unknown) => {
    setModels((list) => applyEditToList(list, id, field, value));
    setPending((p) => withEdit(p, id, field, value));
    setDetail((d) => (d && String(d.id) === String(id) ? applyEditToList([d], id, field, value)[0] : d));
  };

  const pendingCount = Object.keys(pending).length;

  const saveAllEdits = async () => {
    if (pendingCount === 0) {
      message.info('没有待保存修改');
      return;
    }
    try {
      const result = await saveAll(
        models,
        pending,
        (id, fields) => adminApi.updateModel(id, fields) as Promise<{ success?: boolean; model?: Rec }>,
        (done, total) => setSaveProgress({ done, total }),
      );
      setModels(result.list);
      setPending(result.pending);
      if (result.failed === 0) message.success(`已保存 ${result.sent} 个模型的修改`);
      else message.error(`保存失败 ${result.failed} 个模型，请检查后重试`);
    } catch (e) {
      message.error('保存失败: ' + (serviceErrorText(e, '未知错误', { useMessage: true }) || '未知错误'));
    } finally {
      setSaveProgress(null);
    }
  };

  const remove = async (m: Rec) => {
    try {
      await adminApi.deleteModel(m.id as number);
      message.success('删除成功');
      void loadModels();
    } catch (e) {
      message.error(serviceFailure('删除失败', e));
    }
  };

  const test = async (m: Rec) => {
    setTesting(String(m.id));
    try {
      const result = await adminApi.testModelConnectivity(m.id as number, { prompt: '一间修车铺' });
      setTestResult(result);
      if (result?.success) {
        message.success(`测试通过！耗时 ${result.elapsed_seconds}秒`);
        void loadModels();
      } else message.error('测试失败: ' + (result?.error || '未知错误'));
    } catch (e) {
      message.error(serviceFailure('测试出错', e));
    } finally {
      setTesting(null);
    }
  };

  const seed = async () => {
    try {
      const r = await adminApi.seedModels();
      message.success(`导入完成：新增 ${r?.created ?? 0} 个，跳过 ${r?.skipped ?? 0} 个`);
      void loadModels();
    } catch (e) {
      message.error(serviceFailure('导入失败', e));
    }
  };

  const openExamples = async () => {
    setExamples([]);
    try {
      const r = await adminApi.getPresetExamples();
      setExamples((r?.items ?? []) as Rec[]);
    } catch {
      message.error('加载案例失败');
    }
  };

  const providerOptions = useMemo(() => {
    const labels = providersWithModels(providers, models).map((p) => p.label);
    return [...new Set(labels)].map((l) => ({ value: l }));
  }, [providers, models]);

  const groupOptions = useMemo(() => {
    const opts = groups.map((g) => ({ value: g.name, label: keyGroupLabel(g) }));
    for (const m of models) {
      if (m.group_key && !opts.some((o) => o.value === m.group_key))
        opts.push({ value: m.group_key, label: m.group_key });
    }
    return opts;
  }, [groups, models]);

  return {
    models,
    providers,
    paramTypes,
    modelTypes,
    loading,
    saveProgress,
    editor,
    setEditor,
    detail,
    setDetail,
    testing,
    testResult,
    setTestResult,
    examples,
    setExamples,
    autoOpen,
    setAutoOpen,
    loadModels,
    loadGroups,
    edit,
    pendingCount,
    saveAllEdits,
    remove,
    test,
    seed,
    openExamples,
    providerOptions,
    groupOptions,
  };
}

/** The header's auto-configuration dialog: its form and the probe's answer. */
export function useAutoConfigure() {
  const { message, form, busy, setBusy } = useEditorForm();
  const [result, setResult] = useState<AutoConfigureResult | null>(null);

  const run = async () => {
    const values = await readForm(form);
    if (!values) return;
    setBusy(true);
    try {
      const r = await probeModel(values);
      setResult(r);
      if (probeFailed(r?.detected))
        message.error(
          '自动配置失败: ' + (r?.detected?.test_error || 'API 连通失败，请检查 Base URL / API Key 是否正确'),
        );
    } catch (e) {
      message.error(serviceErrorText(e, '自动配置请求失败', { useMessage: true }));
    } finally {
      setBusy(false);
    }
  };

  return { form, busy, result, run };
}
