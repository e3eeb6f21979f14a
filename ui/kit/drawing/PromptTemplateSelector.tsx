// The prompt-template row of fixed-function pages: a list box of system and custom templates, the default
// star, the prompt editor and the save, manage, edit and delete dialogs. The page owns the list, the
// selection and the prompt; the selector keeps only its dialog state.
import { useState, type ReactNode } from 'react';
import { Button, Input, Modal, Popconfirm, Select, Tag, Tooltip, Typography } from 'antd';
import {
  DeleteOutlined,
  DownOutlined,
  EditOutlined,
  StarFilled,
  StarOutlined,
  UpOutlined,
} from '@ant-design/icons';
import { showToast } from '@core/tasks/taskToast';
import {
  addCustomTemplate,
  deleteCustomTemplate,
  getDefaultTemplateId,
  setDefaultTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from './templateStore';

export interface PromptTemplateSelectorProps {
  featureKey: string;
  templates: FeatureTemplate[];
  selectedTemplateId?: string | null;
  prompt: string;
  onPromptChange: (prompt: string) => void;
  onTemplateChange: (id: string) => void;
  onTemplatesChanged: () => void;
  textareaPlaceholder?: string;
  collapsible?: boolean;
  defaultCollapsed?: boolean;
}

const STAR = '#faad14';

/** The save dialog's name suggestion: the template's name without a trailing bracketed part. */
export function suggestedTemplateName(name: string | undefined): string {
  return (name ?? '').replace(/\s*\(.*\)\s*$/, '');
}

function isDefault(t: FeatureTemplate, defaultId: string | null): boolean {
  return t.source === 'custom'
    ? t.isDefault || t.id === defaultId
    : t.id === defaultId || (!defaultId && t.isDefault);
}

export function PromptTemplateSelector(props: PromptTemplateSelectorProps) {
  const {
    featureKey,
    templates,
    selectedTemplateId,
    prompt,
    onPromptChange,
    onTemplateChange,
    onTemplatesChanged,
    textareaPlaceholder = '输入提示词...',
    collapsible = false,
    defaultCollapsed = false,
  } = props;
  const [collapsed, setCollapsed] = useState(collapsible && defaultCollapsed);
  const [saveOpen, setSaveOpen] = useState(false);
  const [saveName, setSaveName] = useState('');
  const [manageOpen, setManageOpen] = useState(false);
  const [editing, setEditing] = useState<FeatureTemplate | null>(null);
  const [editName, setEditName] = useState('');
  const [editContent, setEditContent] = useState('');

  const defaultId = getDefaultTemplateId(featureKey);
  const selected = templates.find((t) => t.id === selectedTemplateId);
  const custom = templates.filter((t) => t.source === 'custom');
  const selectedIsDefault = !!selected && isDefault(selected, defaultId);

  const choose = (id: string) => {
    const t = templates.find((x) => x.id === id);
    onTemplateChange(id);
    if (t) onPromptChange(t.content);
  };

  const makeDefault = (id: string, text: string) => {
    setDefaultTemplate(featureKey, id);
    showToast('success', text);
    onTemplatesChanged();
  };

  const openSave = () => {
    if (!prompt.trim()) {
      showToast('warning', '提示词不能为空');
      return;
    }
    setSaveName(suggestedTemplateName(selected?.name));
    setSaveOpen(true);
  };

  const save = () => {
    const name = saveName.trim();
    if (!name) {
      showToast('warning', '请输入模板名称');
      return;
    }
    addCustomTemplate(featureKey, name, prompt, selected?.systemPrompt);
    showToast('success', '自定义模板「' + name + '」已保存');
    setSaveOpen(false);
    onTemplatesChanged();
  };

  const startEdit = (t: FeatureTemplate) => {
    setEditing(t);
    setEditName(t.name);
    setEditContent(t.content);
  };

  const confirmEdit = () => {
    if (!editing) return;
    const name = editName.trim();
    if (!name) {
      showToast('warning', '模板名称不能为空');
      return;
    }
    updateCustomTemplate(featureKey, editing.id, { name, content: editContent });
    showToast('success', '模板已更新');
    setEditing(null);
    onTemplatesChanged();
  };

  const remove = (t: FeatureTemplate) => {
    deleteCustomTemplate(featureKey, t.id);
    showToast('success', '模板已删除');
    if (t.id === selectedTemplateId && templates.length > 1) {
      const next = templates.find((x) => x.id !== t.id);
      if (next) choose(next.id);
    }
    onTemplatesChanged();
  };

  const entryLabel = (t: FeatureTemplate) => (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
      {isDefault(t, defaultId) ? <StarFilled style={{ color: STAR }} /> : null}
      <span
        data-name
        style={{ maxWidth: 120, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}
      >
        {t.name}
      </span>
      {t.source === 'system' ? <Tag color="blue">系统</Tag> : <Tag color="green">自定义</Tag>}
    </span>
  );

  const options: Array<{ value: string; label: ReactNode; search: string; disabled?: boolean }> =
    templates.length > 0
      ? templates.map((t) => ({ value: t.id, label: entryLabel(t), search: t.name }))
      : [{ value: '__none__', label: '暂无模板，使用下方"保存为模板"创建', disabled: true, search: '' }];

  const modified = !!selected && prompt !== selected.content;

  return (
    <div data-part="prompt-templates" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
        <Select
          data-part="template-list"
          style={{ flex: 1, minWidth: 0 }}
          placeholder={templates.length > 0 ? '选择模板' : '暂无模板，可创建'}
          value={selected ? selected.id : undefined}
          options={options}
          showSearch={{ optionFilterProp: 'search' }}
          notFoundContent="暂无模板，请创建自定义模板"
          onChange={(id: string) => choose(id)}
        />
        <Tooltip title={selectedIsDefault ? '当前已是默认模板' : '设为默认模板'}>
          <Button
            data-action="star"
            icon={selectedIsDefault ? <StarFilled style={{ color: STAR }} /> : <StarOutlined />}
            disabled={!selected || selectedIsDefault}
            onClick={() => selected && makeDefault(selected.id, '已设为默认模板')}
          />
        </Tooltip>
        {collapsible ? (
          <Tooltip title={collapsed ? '展开模板编辑' : '收起模板编辑'}>
            <Button
              data-action="collapse"
              icon={collapsed ? <DownOutlined /> : <UpOutlined />}
              onClick={() => setCollapsed((c) => !c)}
            />
          </Tooltip>
        ) : null}
      </div>

      {!collapsed ? (
        <div data-part="editor" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
          <Input.TextArea
            data-part="prompt"
            rows={6}
            value={prompt}
            placeholder={textareaPlaceholder}
            style={{ fontFamily: 'monospace', fontSize: 12, resize: 'vertical' }}
            onChange={(e) => onPromptChange(e.target.value)}
          />
          <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
            <Button data-action="save" size="small" disabled={!prompt} onClick={openSave}>
              保存为模板
            </Button>
            <Button
              data-action="manage"
              size="small"
              disabled={custom.length === 0}
              onClick={() => {
                setEditing(null);
                setManageOpen(true);
              }}
            >
              {'管理(' + custom.length + ')'}
            </Button>
            {selected ? (
              <span data-part="status" style={{ fontSize: 12, color: '#999' }}>
                {(selected.source === 'custom' ? '自定义模板' : '系统模板') +
                  (selectedIsDefault ? ' · 默认' : '') +
                  (modified ? ' · 已修改' : '')}
              </span>
            ) : null}
          </div>
        </div>
      ) : null}

      <Modal
        title="保存为自定义模板"
        open={saveOpen}
        width={480}
        okText="保存"
        cancelText="取消"
        onOk={save}
        onCancel={() => setSaveOpen(false)}
        destroyOnHidden
      >
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          <span>模板名称</span>
          <Input
            data-field="templateName"
            value={saveName}
            placeholder="如：标准白底图v2"
            onChange={(e) => setSaveName(e.target.value)}
          />
          <span>模板内容（提示词）</span>
          <Typography.Paragraph
            copyable
            style={{ maxHeight: 160, overflowY: 'auto', whiteSpace: 'pre-wrap' }}
          >
            {prompt}
          </Typography.Paragraph>
        </div>
      </Modal>

      <Modal
        title="管理自定义模板"
        open={manageOpen}
        width={560}
        footer={null}
        onCancel={() => {
          setManageOpen(false);
          setEditing(null);
        }}
        destroyOnHidden
      >
        {editing ? (
          <div data-part="edit-form" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
            <span>模板名称</span>
            <Input
              data-field="editName"
              value={editName}
              placeholder="模板名称"
              onChange={(e) => setEditName(e.target.value)}
            />
            <span>提示词内容</span>
            <Input.TextArea
              data-field="editContent"
              rows={6}
              value={editContent}
              onChange={(e) => setEditContent(e.target.value)}
            />
            <div style={{ display: 'flex', gap: 6, justifyContent: 'flex-end' }}>
              <Button data-action="cancel-edit" onClick={() => setEditing(null)}>
                取消
              </Button>
              <Button data-action="confirm-edit" type="primary" onClick={confirmEdit}>
                确认修改
              </Button>
            </div>
          </div>
        ) : custom.length === 0 ? (
          <div>暂无自定义模板</div>
        ) : (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
            {custom.map((t) => {
              const def = isDefault(t, defaultId);
              return (
                <div
                  key={t.id}
                  data-template={t.id}
                  style={{
                    display: 'flex',
                    gap: 8,
                    alignItems: 'flex-start',
                    borderBottom: '1px solid #f0f0f0',
                  }}
                >
                  <div style={{ flex: 1, minWidth: 0 }}>
                    <div style={{ display: 'flex', gap: 4, alignItems: 'center' }}>
                      {def ? <StarFilled style={{ color: STAR }} /> : null}
                      <strong>{t.name}</strong>
                      <Tag color="green">自定义</Tag>
                    </div>
                    <Typography.Paragraph
                      copyable
                      ellipsis={{ rows: 2 }}
                      style={{ fontSize: 12, marginBottom: 4 }}
                    >
                      {t.content}
                    </Typography.Paragraph>
                  </div>
                  <Tooltip title={def ? '当前默认' : '设为默认'}>
                    <Button
                      data-action="star-template"
                      size="small"
                      type="text"
                      icon={def ? <StarFilled style={{ color: STAR }} /> : <StarOutlined />}
                      onClick={() => makeDefault(t.id, '已设为默认')}
                    />
                  </Tooltip>
                  <Button
                    data-action="edit"
                    size="small"
                    type="text"
                    icon={<EditOutlined />}
                    onClick={() => startEdit(t)}
                  />
                  <Popconfirm title="确认删除此模板？" onConfirm={() => remove(t)}>
                    <Button data-action="delete" size="small" type="text" danger icon={<DeleteOutlined />} />
                  </Popconfirm>
                </div>
              );
            })}
          </div>
        )}
      </Modal>
    </div>
  );
}

export default PromptTemplateSelector;
