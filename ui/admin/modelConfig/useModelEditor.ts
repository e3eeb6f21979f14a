// The model editor's state and its service calls: the form and its start, the parameter list, the key
// shown only on request, the capability query and save, and the probe that suggests a configuration.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Form } from 'antd';
import { adminApi, type CapabilityQueryResult } from '@core/service/api/admin';
import { serviceErrorText } from '@core/service/errors';
import {
  autoConfigFill,
  buildPayload,
  capabilityError,
  formFromCopy,
  formFromRecord,
  formFromSuggestion,
  logPayload,
  probeFailed,
} from './editorPayload';
import { probeModel } from './api';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { errorFailure, serviceFailure } from '../shared/failure';

type Rec = Record<string, any>;

export type EditorStart =
  | { kind: 'new' }
  | { kind: 'edit'; record: Rec }
  | { kind: 'copy'; record: Rec }
  | { kind: 'suggestion'; suggested: Rec };

export function useModelEditor(start: EditorStart, onSaved: () => void, onReload: () => void) {
  const { message, form, busy: saving, setBusy: setSaving } = useEditorForm();
  const record = start.kind === 'edit' ? start.record : undefined;
  const savedId = record?.id as number | undefined;
  const suggestedForm = useMemo(
    () => (start.kind === 'suggestion' ? formFromSuggestion(start.suggested) : undefined),
    [start],
  );
  const [params, setParams] = useState<Rec[]>(
    record?.param_definitions ?? suggestedForm?.param_definitions ?? [],
  );
  const [keyShown, setKeyShown] = useState(false);
  const [groups, setGroups] = useState<{ name: string; key_count: number }[]>([]);
  const [capResult, setCapResult] = useState<CapabilityQueryResult | null>(null);
  const [probe, setProbe] = useState<{ ok: boolean; error?: string } | null>(null);
  const [probing, setProbing] = useState(false);
  const [detectOpen, setDetectOpen] = useState(false);
  const billingMode = Form.useWatch('billing_mode', form);

  const fill = (values: Rec) => {
    form.setFieldsValue(values);
    if (Array.isArray(values.param_definitions)) setParams(values.param_definitions);
  };

  const initial = useMemo<Rec>(() => {
    if (start.kind === 'edit') return formFromRecord(start.record);
    if (suggestedForm) return suggestedForm;
    return { billing_mode: 'param', is_active: true, is_default: false, api_method: 'POST' };
  }, [start, suggestedForm]);

  useEffect(() => {
    void adminApi
      .getKeyGroups()
      .then((r) => r?.success && setGroups(r.groups ?? []))
      .catch(() => undefined);
    if (start.kind === 'copy') {
      const t = setTimeout(() => fill(formFromCopy(start.record)), 100);
      return () => clearTimeout(t);
    }
    if (start.kind === 'suggestion') message.info('已填入自动配置结果，请检查并确认后保存');
    return undefined;
    // Runs once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const setParamList = (list: Rec[]) => {
    setParams(list);
    form.setFieldValue('param_definitions', list);
  };

  const submit = async () => {
    if (!(await readForm(form))) return;
    const values = { ...initial, ...form.getFieldsValue(true), param_definitions: params };
    const built = buildPayload(values);
    if (built.error !== undefined) {
      message.error(built.error);
      return;
    }
    logPayload(built.payload);
    const capErr = capabilityError(built.payload.capabilities);
    if (capErr) {
      message.error(capErr);
      return;
    }
    setSaving(true);
    try {
      if (savedId !== undefined) {
        await adminApi.updateModel(savedId, built.payload);
        message.success('更新成功');
      } else {
        await adminApi.createModel(built.payload);
        message.success('创建成功');
      }
      onSaved();
    } catch (e) {
      message.error(serviceFailure('操作失败', e));
    } finally {
      setSaving(false);
    }
  };

  /** A read about the saved model: refused with `unsaved` before its first save, `failed` when it fails. */
  const askSaved = async <R extends { success?: boolean }>(
    unsaved: string,
    failed: string,
    call: (id: number) => Promise<R>,
    onReply: (reply: R) => void,
  ) => {
    if (savedId === undefined) {
      message.warning(unsaved);
      return;
    }
    try {
      const r = await call(savedId);
      if (r?.success) onReply(r);
      else message.error(failed);
    } catch (e) {
      message.error(errorFailure(failed, e));
    }
  };

  const toggleKey = async () => {
    if (keyShown) {
      form.setFieldValue('api_key', record?.api_key ?? '');
      setKeyShown(false);
      return;
    }
    await askSaved(
      '模型未保存，无法获取 API Key',
      '获取 API Key 失败',
      (id) => adminApi.getModelApiKey(id),
      (r) => {
        // The clear key lives only in this field while it is shown.
        form.setFieldValue('api_key', r.api_key ?? '');
        setKeyShown(true);
      },
    );
  };

  /** A key group replaces the model's own key. */
  const chooseGroup = (group: string) => {
    if (group) {
      form.setFieldValue('api_key', '');
      setKeyShown(false);
    }
  };

  const queryCaps = () =>
    askSaved(
      '请先保存模型后再查询能力',
      '查询能力失败',
      (id) => adminApi.queryModelCapabilities(id),
      (r) => {
        setCapResult(r);
        message.success(r.message ?? '');
      },
    );

  const applyRecommended = () => {
    form.setFieldValue('capabilities', capResult?.recommended_capabilities ?? []);
    message.success('已应用推荐能力，请点击保存');
  };

  const saveCaps = async () => {
    const caps = form.getFieldValue('capabilities') ?? [];
    const err = capabilityError(caps);
    if (err) {
      message.error(err);
      return;
    }
    try {
      await adminApi.updateModel(savedId!, { capabilities: caps });
      message.success('能力配置已更新');
      onReload();
    } catch (e) {
      message.error(serviceFailure('保存能力失败', e));
    }
  };

  const autoConfigure = async () => {
    const v = form.getFieldsValue(['base_url', 'api_key', 'model_name', 'api_endpoint']);
    if (!v.base_url || !v.api_key || !v.model_name) {
      message.warning('请先填写 Base URL、API Key 和模型标识');
      return;
    }
    setProbing(true);
    try {
      const r = await probeModel(v);
      if (probeFailed(r?.detected)) {
        setProbe({ ok: false, error: r?.detected?.test_error || 'API 连通失败' });
        return;
      }
      if (r.suggested) fill(autoConfigFill(r.suggested));
      setProbe({ ok: true });
      message.success('自动配置成功，已更新配置，请检查并保存');
    } catch (e) {
      message.error(serviceErrorText(e, '未知错误', { useMessage: true }));
    } finally {
      setProbing(false);
    }
  };

  return {
    form,
    saving,
    record,
    savedId,
    initial,
    params,
    setParamList,
    fill,
    groups,
    billingMode,
    keyShown,
    toggleKey,
    chooseGroup,
    capResult,
    queryCaps,
    applyRecommended,
    saveCaps,
    probe,
    probing,
    autoConfigure,
    detectOpen,
    setDetectOpen,
    submit,
  };
}

/** The auto-detect dialog: its form starts from the editor's, with the saved key read for it. */
export function useAutoDetect(
  editorForm: ReturnType<typeof Form.useForm>[0],
  record: Rec | undefined,
  onFill: (values: Rec) => void,
  onClose: () => void,
) {
  const { message, form, busy, setBusy } = useEditorForm();
  const [result, setResult] = useState<Rec | null>(null);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const e = editorForm.getFieldsValue(true);
    const base = {
      base_url: e.base_url,
      api_key: e.api_key,
      model_name: e.model_name || record?.model_name,
      api_endpoint: e.api_endpoint,
      model_type_hint: e.model_type || record?.model_type,
    };
    form.setFieldsValue(base);
    if (record?.id !== undefined) {
      void adminApi
        .getModelApiKey(record.id)
        .then((r) => r?.success && form.setFieldValue('api_key', r.api_key ?? ''))
        .catch(() => undefined);
    }
  }, [editorForm, form, record]);

  const run = async () => {
    const v = await readForm(form);
    if (!v) return;
    setBusy(true);
    try {
      const r = await probeModel(v, form.getFieldValue('model_type_hint'));
      setResult(r as Rec);
      message.success(
        `探测完成，发现 ${(r?.suggested?.param_definitions as unknown[] | undefined)?.length ?? 0} 个参数`,
      );
    } catch (e) {
      message.error(errorFailure('探测失败', e));
    } finally {
      setBusy(false);
    }
  };

  const s: Rec = result?.suggested ?? {};
  const d: Rec = result?.detected ?? {};
  const defs: Rec[] = Array.isArray(s.param_definitions) ? s.param_definitions : [];

  const applyAll = () => {
    const values: Rec = {};
    for (const f of [
      'provider',
      'model_name',
      'display_name',
      'brand_alias',
      'description',
      'model_type',
      'capabilities',
      'api_endpoint',
      'base_url',
      'direct_download',
    ])
      if (s[f] !== undefined) values[f] = s[f];
    values.api_method = s.api_method ?? 'POST';
    if (s.api_headers !== undefined)
      values.api_headers =
        typeof s.api_headers === 'object' ? JSON.stringify(s.api_headers, null, 2) : s.api_headers;
    if (defs.length > 0) values.param_definitions = defs;
    onFill(values);
    message.success(defs.length > 0 ? `已应用全部配置：${defs.length} 个参数` : '已应用基本配置');
    onClose();
  };

  const applyDefs = () => {
    onFill({ param_definitions: defs });
    message.success(`已应用 ${defs.length} 个参数定义`);
  };

  return { form, busy, result, suggested: s, detected: d, defs, run, applyAll, applyDefs };
}
