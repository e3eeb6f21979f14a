// The style-preset page: the presets every user's pages read, created, edited and deleted here. Built-in
// presets are read-only; the service's role check refuses a seller's writes and the page shows its text.
import { Button, Drawer, Form, Input, InputNumber, Space, Table } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { DeleteButton } from '../shared/DeleteButton';
import type { EditorProps, Rec } from '../shared/useRecordEditor';
import { usePresetEditor, useTemplateManagement } from './useTemplateManagement';
import { SwitchField } from '../shared/SwitchField';
import { opsColumn } from '../shared/columns';

export default function TemplateManagement() {
  const m = useTemplateManagement();

  const columns: ColumnsType<Rec> = [
    { title: 'ID', dataIndex: 'id', key: 'id' },
    { title: '名称', dataIndex: 'name', key: 'name' },
    { title: '文案结构', dataIndex: 'copyStructure', key: 'copy' },
    { title: '布局', dataIndex: 'layout', key: 'layout' },
    { title: '色彩', dataIndex: 'colorScheme', key: 'color' },
    { title: '宽度', key: 'w', render: (_, p) => p.width ?? '-' },
    { title: '高度', key: 'h', render: (_, p) => p.height ?? '-' },
    { title: '系统', key: 'sys', render: (_, p) => (p.isSystem ? '是' : '否') },
    opsColumn((p) => (
      <Space data-testid={`preset-ops-${p.id}`}>
        <Button size="small" disabled={!!p.isSystem} onClick={() => m.setEditing(p)}>
          编辑
        </Button>
        {!p.isSystem && (
          <DeleteButton title="确认删除？" loading={m.deleting === p.id} onConfirm={() => m.remove(p)} />
        )}
      </Space>
    )),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="template-management">
      <h2 style={{ marginBottom: 0 }}>模板管理</h2>
      <div style={{ color: '#888', marginBottom: 12 }}>管理风格预设模板，包括创建、编辑、删除操作。</div>
      <Space style={{ marginBottom: 12 }}>
        <Button onClick={() => void m.load()}>刷新</Button>
        <Button type="primary" onClick={() => m.setEditing('new')}>
          新建模板
        </Button>
      </Space>
      <Table
        rowKey={(p) => String(p.id)}
        loading={m.loading}
        columns={columns}
        dataSource={m.presets}
        pagination={{ pageSize: 15 }}
      />
      {m.editor && <PresetEditor {...m.editor} />}
    </div>
  );
}

function PresetEditor({ record, onClose, onSaved }: EditorProps) {
  const m = usePresetEditor(record, onSaved);

  const text = (name: string, label: string, placeholder: string, required?: string) => (
    <Form.Item name={name} label={label} rules={required ? [{ required: true, message: required }] : []}>
      <Input.TextArea autoSize placeholder={placeholder} />
    </Form.Item>
  );

  return (
    <Drawer
      open
      width={500}
      title={record ? '编辑模板' : '新建模板'}
      onClose={onClose}
      extra={
        <Space>
          <Button onClick={onClose}>取消</Button>
          <Button type="primary" loading={m.busy} onClick={m.save}>
            保存
          </Button>
        </Space>
      }
    >
      <Form form={m.form} layout="vertical" initialValues={m.initial} data-testid="preset-editor">
        <Form.Item name="name" label="模板名称" rules={[{ required: true, message: '请输入名称' }]}>
          <Input placeholder="例如：清新风格" />
        </Form.Item>
        {text('copyStructure', '文案结构', '描述文案结构，如：品牌名+商品特点+行动号召', '请输入文案结构')}
        {text('layout', '布局', '例如：左图右文、上下构图')}
        {text('colorScheme', '色彩方案', '例如：明亮、暖色调、冷色调')}
        {text('lighting', '光照', '例如：自然光、柔光、硬光')}
        {text('forbiddenElements', '禁止元素', '描述需要避免的元素')}
        {text('specs', '规格说明', '描述图片规格要求')}
        {text('promptTemplate', '提示词模板', 'AI生成使用的提示词模板')}
        {text('negativePrompt', '负面提示词', '不希望出现的元素')}
        <Space>
          <SideField name="width" label="宽度" />
          <SideField name="height" label="高度" />
          <SwitchField name="enabled" label="启用" />
        </Space>
      </Form>
    </Drawer>
  );
}

/** A side of the picture in pixels, 256 to 4096. */
function SideField({ name, label }: { name: string; label: string }) {
  return (
    <Form.Item
      name={name}
      label={label}
      rules={[
        { required: true, message: `请输入${label}` },
        { type: 'number', min: 256, max: 4096, message: `${label}需在 256 到 4096 之间` },
      ]}
    >
      <InputNumber />
    </Form.Item>
  );
}
