// The provider-key page: keys and their groups, and every model with its provider settings and group.
// Keys arrive masked; the eye asks the service for one key and keeps it only while it is shown. The edit
// box starts empty and replaces the stored key only when something is typed. No key reaches a console
// line, the storage or an address.
import { AutoComplete, Button, Card, Input, InputNumber, Select, Space, Table, Tag, Tooltip } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { EyeInvisibleOutlined, EyeOutlined } from '@ant-design/icons';
import { getModelIcon } from '@kit/controls';
import {
  groupTagLabel,
  iconChoices,
  maskKey,
  modelCountOf,
  modelDraft,
  permissionLabel,
} from './apiKeysModel';
import { useAdminApiKeys } from './useAdminApiKeys';
import { DeleteButton } from '../shared/DeleteButton';
import { activeColumn, opsColumn, timeColumn } from '../shared/columns';

type Rec = Record<string, any>;

export default function AdminApiKeys() {
  const apiKeys = useAdminApiKeys();

  const keyColumns: ColumnsType<Rec> = [
    {
      title: '名称',
      key: 'name',
      render: (_, k) =>
        apiKeys.editingKey(k) ? (
          <Input
            value={apiKeys.edit!.name}
            onChange={(e) => apiKeys.setEdit({ ...apiKeys.edit!, name: e.target.value })}
          />
        ) : (
          <b>{k.name}</b>
        ),
    },
    {
      title: 'API Key',
      key: 'value',
      render: (_, k) =>
        apiKeys.editingKey(k) ? (
          <Input.Password
            data-testid="key-edit-value"
            autoComplete="off"
            placeholder="留空则保持原 Key"
            value={apiKeys.edit!.keyValue}
            onChange={(e) => apiKeys.setEdit({ ...apiKeys.edit!, keyValue: e.target.value })}
          />
        ) : (
          <Space>
            <code data-testid={`key-value-${k.id}`}>
              {apiKeys.revealed[String(k.id)] ?? maskKey(k.keyValue)}
            </code>
            <Button
              size="small"
              type="text"
              data-testid={`key-eye-${k.id}`}
              icon={apiKeys.revealed[String(k.id)] !== undefined ? <EyeInvisibleOutlined /> : <EyeOutlined />}
              onClick={() => void apiKeys.reveal(k)}
            />
          </Space>
        ),
    },
    {
      title: 'Key 组',
      key: 'group',
      render: (_, k) => {
        if (apiKeys.editingKey(k))
          return (
            <Select
              style={{ width: 180 }}
              showSearch
              placeholder="选择组名"
              value={apiKeys.edit!.groupId || undefined}
              options={apiKeys.groupOptions}
              onChange={(v) => apiKeys.setEdit({ ...apiKeys.edit!, groupId: v ?? '' })}
            />
          );
        if (!k.groupId) return <span style={{ color: '#999' }}>无分组</span>;
        const n = modelCountOf(apiKeys.models, k.groupId);
        return (
          <Tag color="blue">
            {k.groupId}
            {n > 0 ? ` ${n}个模型` : ''}
          </Tag>
        );
      },
    },
    activeColumn((k) => !!k.isActive, apiKeys.toggleKey, ['启用', '禁用']),
    timeColumn('创建时间', 'createdAt'),
    opsColumn((k) => (
      <Space>
        {apiKeys.editingKey(k) ? (
          <Button size="small" type="primary" onClick={apiKeys.saveKey}>
            保存
          </Button>
        ) : (
          <Button
            size="small"
            onClick={() =>
              // The key box starts empty: the stored key is replaced only by what is typed.
              apiKeys.setEdit({ id: k.id, name: k.name ?? '', keyValue: '', groupId: k.groupId ?? '' })
            }
          >
            编辑
          </Button>
        )}
        <DeleteButton title="确认删除？" onConfirm={() => apiKeys.removeKey(k)} />
      </Space>
    )),
  ];

  const text = (m: Rec, field: string, shown: React.ReactNode) =>
    apiKeys.editingModel(m) ? (
      <Input
        value={apiKeys.modelEdit!.draft[field]}
        onChange={(e) => apiKeys.setDraft({ [field]: e.target.value })}
      />
    ) : (
      shown
    );

  const modelColumns: ColumnsType<Rec> = [
    {
      title: '图标',
      key: 'icon',
      render: (_, m) =>
        apiKeys.editingModel(m) ? (
          <Select
            style={{ width: 160 }}
            value={apiKeys.modelEdit!.draft.icon_type || undefined}
            onChange={(v) => apiKeys.setDraft({ icon_type: v ?? '' })}
            options={iconChoices(apiKeys.modelEdit!.draft.icon_type).map(([value, label]) => ({
              value,
              label,
            }))}
          />
        ) : (
          getModelIcon(m.model_name, m.icon_type, 18)
        ),
    },
    { title: '模型名', key: 'model_name', render: (_, m) => <code>{m.model_name}</code> },
    { title: '显示名', key: 'alias', render: (_, m) => text(m, 'alias', m.alias || m.display_name) },
    {
      title: '品牌',
      key: 'brand',
      render: (_, m) => text(m, 'brand_alias', m.brand_alias ? <Tag>{m.brand_alias}</Tag> : null),
    },
    {
      title: '供应商',
      key: 'provider',
      render: (_, m) =>
        apiKeys.editingModel(m) ? (
          <AutoComplete
            style={{ width: 120 }}
            value={apiKeys.modelEdit!.draft.provider}
            options={apiKeys.providers.map((p) => ({ value: p }))}
            onChange={(v) => apiKeys.setDraft({ provider: v })}
          />
        ) : (
          <Tag color="purple">{m.provider}</Tag>
        ),
    },
    {
      title: 'Base URL',
      key: 'base_url',
      render: (_, m) =>
        text(
          m,
          'base_url',
          m.base_url ? (
            <Tooltip title={m.base_url}>
              <span style={{ color: '#999', maxWidth: 160, display: 'inline-block', overflow: 'hidden' }}>
                {m.base_url}
              </span>
            </Tooltip>
          ) : (
            '-'
          ),
        ),
    },
    { title: 'API 端口', key: 'endpoint', render: (_, m) => text(m, 'api_endpoint', m.api_endpoint || '-') },
    {
      title: 'Key 组',
      key: 'group',
      render: (_, m) =>
        apiKeys.editingModel(m) ? (
          <Select
            data-testid="model-group-choice"
            style={{ width: 160 }}
            allowClear
            showSearch
            value={apiKeys.modelEdit!.draft.group_key || undefined}
            options={apiKeys.groups.map((g) => ({ value: g.name, label: g.name }))}
            onChange={(v) => apiKeys.setDraft({ group_key: v ?? '' })}
          />
        ) : m.group_key ? (
          <Tag color="blue">{m.group_key}</Tag>
        ) : (
          <span style={{ color: '#999' }}>默认 Key</span>
        ),
    },
    {
      title: '排序',
      key: 'sort',
      render: (_, m) =>
        apiKeys.editingModel(m) ? (
          <InputNumber
            min={0}
            value={apiKeys.modelEdit!.draft.sort_order}
            onChange={(v) => apiKeys.setDraft({ sort_order: v ?? 0 })}
          />
        ) : (
          (m.sort_order ?? 0)
        ),
    },
    {
      title: '权限',
      key: 'visibility',
      render: (_, m) =>
        apiKeys.editingModel(m) ? (
          <Select
            style={{ width: 90 }}
            value={apiKeys.modelEdit!.draft.visibility_mode === 'public' ? 'public' : 'private'}
            onChange={(v) => apiKeys.setDraft({ visibility_mode: v })}
            options={[
              { value: 'public', label: '公开' },
              { value: 'private', label: '私有' },
            ]}
          />
        ) : (
          <Tag color={m.visibility_mode === 'public' ? 'green' : 'orange'}>
            {permissionLabel(m.visibility_mode)}
          </Tag>
        ),
    },
    activeColumn((m) => !!m.is_active, apiKeys.toggleModel, ['启', '禁']),
    opsColumn((m) =>
      apiKeys.editingModel(m) ? (
        <Space>
          <Button size="small" type="primary" onClick={apiKeys.saveModel}>
            保存
          </Button>
          <Button size="small" onClick={() => apiKeys.setModelEdit(null)}>
            取消
          </Button>
        </Space>
      ) : (
        <Button
          size="small"
          data-testid={`model-edit-${m.id}`}
          onClick={() => apiKeys.setModelEdit({ id: m.id, draft: modelDraft(m) })}
        >
          编辑
        </Button>
      ),
    ),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="admin-api-keys">
      <h2>API Key 管理</h2>
      <Card
        title="Key 管理"
        extra={<Button onClick={apiKeys.toggleAdding}>{apiKeys.adding ? '取消' : '添加 Key'}</Button>}
      >
        <div style={{ marginBottom: 12 }}>
          Key 组：
          {apiKeys.groups.map((g) => (
            <Tag color="blue" key={g.name}>
              {groupTagLabel(g, apiKeys.models)}
            </Tag>
          ))}
        </div>
        {apiKeys.adding && (
          <Space style={{ marginBottom: 12 }} wrap data-testid="key-add-row">
            <Input
              placeholder="名称"
              value={apiKeys.row.name}
              onChange={(e) => apiKeys.setRow({ ...apiKeys.row, name: e.target.value })}
            />
            <Input.Password
              placeholder="API Key"
              autoComplete="off"
              value={apiKeys.row.keyValue}
              onChange={(e) => apiKeys.setRow({ ...apiKeys.row, keyValue: e.target.value })}
            />
            <Select
              style={{ width: 200 }}
              placeholder="选择已有组"
              showSearch
              allowClear
              value={apiKeys.addGroup.choice}
              options={apiKeys.groupOptions}
              onChange={(v) => apiKeys.setRow({ ...apiKeys.row, groupId: v ?? '' })}
            />
            <Input
              placeholder="或输入新组名"
              value={apiKeys.addGroup.box}
              onChange={(e) => apiKeys.setRow({ ...apiKeys.row, groupId: e.target.value })}
            />
            <Button type="primary" onClick={apiKeys.add}>
              添加
            </Button>
          </Space>
        )}
        <Table
          rowKey={(k) => String(k.id)}
          columns={keyColumns}
          dataSource={apiKeys.keys}
          pagination={false}
        />
      </Card>
      <Card title="模型关联" style={{ marginTop: 16 }}>
        <Table
          rowKey={(m) => String(m.id)}
          columns={modelColumns}
          dataSource={apiKeys.models}
          pagination={false}
          scroll={{ x: true }}
        />
      </Card>
    </div>
  );
}
