// The image-analysis page's dialog "管理模板": the seller's own analysis templates (add from the current
// prompt, edit, delete, make default) beside the service's, which it lists but never changes.
import { useState } from 'react';
import { App as AntApp, Button, Input, Modal, Popconfirm, Space, Tooltip } from 'antd';
import { DeleteOutlined, EditOutlined, StarFilled, StarOutlined } from '@ant-design/icons';
import {
  addCustomTemplate,
  deleteCustomTemplate,
  setDefaultTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from '@kit/drawing';

export interface TemplateManagerProps {
  open: boolean;
  onClose: () => void;
  featureKey: string;
  /** The whole list the page shows (system and custom templates). */
  templates: FeatureTemplate[];
  /** The page's prompt text, stored by "添加". */
  prompt: string;
  chosenId: string | null;
  /** Reloads the page's list, keeping the given template chosen when it is still there. */
  reload: (keep?: string | null) => Promise<void>;
  choose: (id: string | null) => void;
}

/** The template chosen after `id` is deleted: the one that followed it, else the one before, else none. */
export function nextAfterDelete(templates: FeatureTemplate[], id: string): string | null {
  const at = templates.findIndex((t) => t.id === id);
  const rest = templates.filter((t) => t.id !== id);
  if (rest.length === 0) return null;
  return (rest[Math.min(Math.max(at, 0), rest.length - 1)] ?? rest[0]).id;
}

export function TemplateManager({
  open,
  onClose,
  featureKey,
  templates,
  prompt,
  chosenId,
  reload,
  choose,
}: TemplateManagerProps) {
  const { message } = AntApp.useApp();
  const [name, setName] = useState('');
  const [editing, setEditing] = useState<{ id: string | null; name: string; content: string } | null>(null);
  const custom = templates.filter((t) => t.source === 'custom');
  return (
    <Modal title="管理模板" open={open} width={520} footer={null} onCancel={onClose}>
      {editing ? (
        <Space direction="vertical" style={{ width: '100%' }}>
          <div>模板名称</div>
          <Input
            data-field="editName"
            value={editing.name}
            onChange={(e) => setEditing({ ...editing, name: e.target.value })}
          />
          <div>提示词内容</div>
          <Input.TextArea
            data-field="editContent"
            rows={6}
            value={editing.content}
            onChange={(e) => setEditing({ ...editing, content: e.target.value })}
          />
          <Space>
            <Button
              type="primary"
              data-action="save-edit"
              onClick={async () => {
                if (!editing.name.trim()) {
                  message.warning('请输入模板名称');
                  return;
                }
                if (editing.id) {
                  updateCustomTemplate(featureKey, editing.id, {
                    name: editing.name.trim(),
                    content: editing.content,
                  });
                } else addCustomTemplate(featureKey, editing.name.trim(), editing.content);
                await reload(chosenId);
                message.success(editing.id ? '模板已更新' : '模板已创建');
                setEditing(null);
              }}
            >
              保存
            </Button>
            <Button onClick={() => setEditing(null)}>取消</Button>
          </Space>
        </Space>
      ) : (
        <Space direction="vertical" style={{ width: '100%' }}>
          <Space.Compact style={{ width: '100%' }}>
            <Input placeholder="输入模板名称" value={name} onChange={(e) => setName(e.target.value)} />
            <Button
              data-action="add"
              disabled={!name.trim() || !prompt.trim()}
              onClick={async () => {
                const n = name.trim();
                if (custom.some((t) => t.name === n)) {
                  message.warning('模板「' + n + '」已存在');
                  return;
                }
                const t = addCustomTemplate(featureKey, n, prompt);
                await reload(t.id);
                choose(t.id);
                setName('');
                message.success('自定义模板「' + n + '」已保存');
              }}
            >
              添加
            </Button>
          </Space.Compact>
          {custom.length === 0 && <div style={{ color: '#999' }}>暂无自定义模板，点击上方按钮创建</div>}
          {custom.map((t) => (
            <div
              key={t.id}
              data-template={t.name}
              style={{ borderBottom: '1px solid #f0f0f0', padding: '6px 0' }}
            >
              <Space>
                <Tooltip title={t.isDefault ? '当前默认' : '设为默认'}>
                  {t.isDefault ? (
                    <StarFilled data-action="is-default" style={{ color: '#faad14' }} />
                  ) : (
                    <StarOutlined
                      data-action="star"
                      onClick={async () => {
                        setDefaultTemplate(featureKey, t.id);
                        await reload(chosenId);
                        message.success('已设为默认');
                      }}
                    />
                  )}
                </Tooltip>
                <b>{t.name}</b>
                <EditOutlined
                  data-action="edit"
                  onClick={() => setEditing({ id: t.id, name: t.name, content: t.content })}
                />
                <Popconfirm
                  title="确认删除此模板？"
                  onConfirm={async () => {
                    deleteCustomTemplate(featureKey, t.id);
                    const next = chosenId === t.id ? nextAfterDelete(templates, t.id) : chosenId;
                    await reload(next);
                    choose(next);
                    message.success('已删除');
                  }}
                >
                  <DeleteOutlined data-action="delete" />
                </Popconfirm>
              </Space>
              <div
                style={{
                  color: '#666',
                  fontSize: 12,
                  whiteSpace: 'pre-wrap',
                  maxHeight: 36,
                  overflow: 'hidden',
                }}
              >
                {t.content}
              </div>
            </div>
          ))}
        </Space>
      )}
    </Modal>
  );
}
