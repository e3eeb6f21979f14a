// The function-entry page: one switch record per feature page, whose "开放给用户" decides whether
// ordinary users may open it. New entries are chosen from the feature registry and filled with their
// defaults; the administrator sets only the two switches. The shell sees changes at its next status read.
import { App as AntApp, Button, Card, Form, Select, Switch, Table, Tag } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { LOCATION_LABELS, MODEL_TYPE_LABELS, entryLabel } from './functionEntryModel';
import { useAddEntry, useFunctionEntries } from './useFunctionEntries';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import { SwitchField } from '../shared/SwitchField';
import { labelOptions, TextField } from '../shared/TextField';
import type { Rec } from '../shared/useRecordEditor';
import { opsColumn } from '../shared/columns';

export default function FunctionEntryManager() {
  const { message } = AntApp.useApp();
  const page = useFunctionEntries();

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
          onChange={() => void page.toggle(e, 'is_open_to_users')}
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
          onChange={() => void page.toggle(e, 'is_active')}
        />
      ),
    },
    opsColumn((e) => (
      <DeleteButton title="确认删除" description="删除后不可恢复" dangerOk onConfirm={() => page.remove(e)} />
    )),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="function-entry-manager">
      <Card
        title="功能入口配置"
        extra={
          <>
            <Button onClick={() => void page.load()} style={{ marginRight: 8 }}>
              刷新
            </Button>
            <Button type="primary" onClick={page.openAdd}>
              添加功能入口
            </Button>
          </>
        }
      >
        <Table
          rowKey={(e) => String(e.id)}
          loading={page.loading}
          columns={columns}
          dataSource={page.entries}
          pagination={{ pageSize: 20, showSizeChanger: true }}
        />
      </Card>
      {page.adding && (
        <AddEntryDialog
          entries={page.entries}
          onClose={() => page.setAdding(false)}
          onCreated={page.afterCreate}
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
  const { form, busy, choices, free, chosen, initial, choose, create } = useAddEntry(
    entries,
    onCreated,
    onError,
    onDone,
  );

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
        <TextField
          name="entry_key"
          label="功能标识"
          tooltip="唯一标识，只能用英文字母和下划线"
          required="请输入功能标识"
          readOnly
          placeholder="如 model_tryon"
        />
        <TextField
          name="entry_name"
          label="显示名称"
          required="请输入显示名称"
          readOnly
          placeholder="如 模特与展示"
        />
        <Form.Item
          name="entry_location"
          label="入口位置"
          rules={[{ required: true, message: '请选择入口位置' }]}
        >
          <Select disabled options={labelOptions(LOCATION_LABELS)} />
        </Form.Item>
        <SwitchField name="is_open_to_users" label="开放给普通用户" on="已开放" off="待开放" />
        <Form.Item name="model_type" label="模型类型" rules={[{ required: true, message: '请选择模型类型' }]}>
          <Select disabled options={labelOptions(MODEL_TYPE_LABELS)} />
        </Form.Item>
        <TextField name="capability" label="能力标识" required="请输入能力标识" readOnly />
        <SwitchField name="allow_user_select" hidden />
        <SwitchField name="is_active" label="启用状态" on="启用" off="禁用" />
      </Form>
    </EditorModal>
  );
}
