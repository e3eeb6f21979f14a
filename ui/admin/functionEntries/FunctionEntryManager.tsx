// The function-entry page: one switch record per feature page, whose "开放给用户" decides whether
// ordinary users may open it. New entries are chosen from the feature registry and filled with their
// defaults; the administrator sets only the two switches. The shell sees changes at its next status read.
import { useMemo, useState } from 'react';
import { App as AntApp, Button, Card, Form, Input, Select, Switch, Table, Tag } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { adminApi } from '@core/service/api/admin';
import {
  FORM_START,
  LOCATION_LABELS,
  MODEL_TYPE_LABELS,
  createBody,
  entryLabel,
  featureChoices,
  fillForFeature,
} from './functionEntryModel';
import { errorMessageText } from '@core/service/errors';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { SwitchField } from '../shared/SwitchField';
import { usePageLoad } from '../shared/usePageLoad';
import type { Rec } from '../shared/useRecordEditor';
import { opsColumn } from '../shared/columns';

export default function FunctionEntryManager() {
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

  const columns: ColumnsType<Rec> = [
    { title: '标识', key: 'key', render: (_, e) => <Tag>{e.entry_key}</Tag> },
    { title: '名称', key: 'name', render: (_, e) => entryLabel(e) },
    {
      title: '开放给用户',
      key: 'open',
      render: (_, e) => (
        <Switch
          data-testid={`entry-open-${e.entry_key}`}
          checked={!!e.is_open_to_users}
          checkedChildren="已开放"
          unCheckedChildren="待开放"
          onChange={() => void toggle(e, 'is_open_to_users')}
        />
      ),
    },
    {
      title: '启用 / 禁用',
      key: 'active',
      render: (_, e) => (
        <Switch
          checked={e.is_active !== false}
          checkedChildren="启用"
          unCheckedChildren="禁用"
          onChange={() => void toggle(e, 'is_active')}
        />
      ),
    },
    opsColumn((e) => (
      <DeleteButton title="确认删除" description="删除后不可恢复" dangerOk onConfirm={() => remove(e)} />
    )),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="function-entry-manager">
      <Card
        title="功能入口配置"
        extra={
          <>
            <Button onClick={() => void load()} style={{ marginRight: 8 }}>
              刷新
            </Button>
            <Button
              type="primary"
              onClick={async () => {
                await load();
                setAdding(true);
              }}
            >
              添加功能入口
            </Button>
          </>
        }
      >
        <Table
          rowKey={(e) => String(e.id)}
          loading={loading}
          columns={columns}
          dataSource={entries}
          pagination={{ pageSize: 20, showSizeChanger: true }}
        />
      </Card>
      {adding && (
        <AddEntryDialog
          entries={entries}
          onClose={() => setAdding(false)}
          onCreated={() => {
            setAdding(false);
            void load();
          }}
          onError={(text) => message.error(text)}
          onDone={() => message.success('创建成功')}
        />
      )}
    </div>
  );
}

function AddEntryDialog({
  entries,
  onClose,
  onCreated,
  onError,
  onDone,
}: {
  entries: Rec[];
  onClose(): void;
  onCreated(): void;
  onError(text: string): void;
  onDone(): void;
}) {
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

  return (
    <EditorModal isNew title="添加功能入口" width={450} busy={busy} onSave={create} onClose={onClose}>
      <Form form={form} layout="vertical" initialValues={initial} data-testid="function-entry-form">
        <Form.Item
          label="从已注册页面选择"
          tooltip="从前端 FUNCTION_REGISTRY 自动列出全部有效页面；已添加的页面会禁用，未添加页面可直接选择并自动填充有效参数"
        >
          <Select
            data-testid="feature-choice"
            virtual={false}
            showSearch
            optionFilterProp="label"
            value={chosen}
            placeholder={free.length > 0 ? '选择未添加的功能页' : '所有已注册功能页都已添加'}
            options={choices.map((c) => ({ value: c.value, label: c.label, disabled: c.existing }))}
            onChange={choose}
          />
        </Form.Item>
        <Form.Item
          name="entry_key"
          label="功能标识"
          tooltip="唯一标识，只能用英文字母和下划线"
          rules={[{ required: true, message: '请输入功能标识' }]}
        >
          <Input readOnly placeholder="如 model_tryon" />
        </Form.Item>
        <Form.Item name="entry_name" label="显示名称" rules={[{ required: true, message: '请输入显示名称' }]}>
          <Input readOnly placeholder="如 模特与展示" />
        </Form.Item>
        <Form.Item
          name="entry_location"
          label="入口位置"
          rules={[{ required: true, message: '请选择入口位置' }]}
        >
          <Select
            disabled
            options={Object.entries(LOCATION_LABELS).map(([value, label]) => ({ value, label }))}
          />
        </Form.Item>
        <SwitchField name="is_open_to_users" label="开放给普通用户" on="已开放" off="待开放" />
        <Form.Item name="model_type" label="模型类型" rules={[{ required: true, message: '请选择模型类型' }]}>
          <Select
            disabled
            options={Object.entries(MODEL_TYPE_LABELS).map(([value, label]) => ({ value, label }))}
          />
        </Form.Item>
        <Form.Item name="capability" label="能力标识" rules={[{ required: true, message: '请输入能力标识' }]}>
          <Input readOnly />
        </Form.Item>
        <SwitchField name="allow_user_select" hidden />
        <SwitchField name="is_active" label="启用状态" on="启用" off="禁用" />
      </Form>
    </EditorModal>
  );
}
