// "提示词模板管理": chooses and writes the texts behind the analysis instruction and each direction's
// delta. Mounted with the studio, so the chosen item survives closing, and the standard analysis item is
// loaded (its text stored) when the studio mounts.

import { useState } from 'react';
import { showToast } from '@core/tasks/taskToast';
import { Button, Drawer, Input, Modal, Popconfirm, Select, Space, Tag, Typography } from 'antd';
import { DeleteOutlined, PlusOutlined } from '@ant-design/icons';
import { logoUrl } from '@core/app/assets';
import {
  applyTemplateEntry,
  createTemplateEntry,
  deleteTemplateEntry,
  loadTemplateItem,
  PROMPT_TEMPLATE_ITEMS,
  systemEntry,
  templateItem,
  type PromptTemplateEntry,
} from './templates';

export interface PromptTemplateDrawerProps {
  open: boolean;
  onClose: () => void;
}

const entryText = (rows: PromptTemplateEntry[], id: string | null) =>
  rows.find((r) => r.id === id)?.text ?? '';

export function PromptTemplateDrawer({ open, onClose }: PromptTemplateDrawerProps) {
  const [view, setView] = useState(() => {
    const first = PROMPT_TEMPLATE_ITEMS[0];
    const loaded = loadTemplateItem(first);
    return {
      item: first,
      rows: loaded.rows,
      inUseId: loaded.inUse.id,
      shownId: loaded.inUse.id as string | null,
    };
  });
  const { item, rows, inUseId, shownId } = view;
  const [text, setText] = useState(() => entryText(view.rows, view.shownId));
  const [naming, setNaming] = useState<string | null>(null);

  const choose = (key: string) => {
    const next = templateItem(key) ?? PROMPT_TEMPLATE_ITEMS[0];
    const loaded = loadTemplateItem(next);
    setView({ item: next, rows: loaded.rows, inUseId: loaded.inUse.id, shownId: loaded.inUse.id });
    setText(loaded.inUse.text);
  };
  const setRows = (next: PromptTemplateEntry[]) => setView((v) => ({ ...v, rows: next }));
  const setInUseId = (id: string) => setView((v) => ({ ...v, inUseId: id }));
  const setShownId = (id: string | null) => setView((v) => ({ ...v, shownId: id }));

  const refreshRows = () => setRows(loadTemplateItem(item).rows);
  const show = (entry: PromptTemplateEntry) => {
    setShownId(entry.id);
    setText(entry.text);
  };
  const apply = (entry: PromptTemplateEntry) => {
    applyTemplateEntry(item, entry, entry.id === shownId ? text : entry.text);
    setInUseId(entry.id);
    showToast('success', '已设为当前使用');
  };
  const create = () => {
    const name = (naming ?? '').trim();
    if (name === '') {
      setNaming(null);
      return;
    }
    if (!createTemplateEntry(item, name, text)) {
      showToast('warning', '模板「' + name + '」已存在');
      return;
    }
    setNaming(null);
    refreshRows();
    showToast('success', '已创建自定义模板');
  };
  const remove = (entry: PromptTemplateEntry) => {
    deleteTemplateEntry(item, entry.id);
    if (entry.id === inUseId) setInUseId(systemEntry(item).id);
    if (entry.id === shownId) show(systemEntry(item));
    refreshRows();
    showToast('success', '已删除');
  };

  const options = [
    { value: '__analysis', label: '— 分析 —', disabled: true },
    ...PROMPT_TEMPLATE_ITEMS.filter((i) => i.category === '分析').map((i) => ({
      value: i.key,
      label: i.name,
    })),
    { value: '__strategy', label: '— 品牌策略 —', disabled: true },
    ...PROMPT_TEMPLATE_ITEMS.filter((i) => i.category === '品牌策略').map((i) => ({
      value: i.key,
      label: i.name,
    })),
  ];
  const shown = rows.find((r) => r.id === shownId) ?? null;

  return (
    <Drawer
      open={open}
      onClose={onClose}
      size={520}
      forceRender
      title={'提示词模板管理 — ' + item.name}
      footer={
        <Space style={{ float: 'right' }}>
          <Button disabled={!shown} onClick={() => shown && apply(shown)} data-testid="template-apply">
            应用
          </Button>
          <Button type="primary" onClick={onClose}>
            关闭
          </Button>
        </Space>
      }
      data-testid="template-drawer"
    >
      <Typography.Text strong>选择功能项</Typography.Text>
      <Select
        style={{ width: '100%', margin: '6px 0 12px' }}
        value={item.key}
        options={options}
        onChange={choose}
        data-testid="template-item"
      />
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
        <Typography.Text strong>模板列表</Typography.Text>
        <Button size="small" icon={<PlusOutlined />} onClick={() => setNaming('我的' + item.name)}>
          新建
        </Button>
      </div>
      <div style={{ margin: '6px 0 12px' }} data-testid="template-rows">
        {rows.map((entry) => {
          const inUse = entry.id === inUseId;
          return (
            <div
              key={entry.id}
              data-entry={entry.id}
              onClick={() => show(entry)}
              style={{
                display: 'flex',
                alignItems: 'center',
                gap: 8,
                padding: '4px 6px',
                cursor: 'pointer',
                borderRadius: 4,
                background: entry.id === shownId ? '#f0f5ff' : undefined,
              }}
            >
              <span
                role="button"
                title={inUse ? '当前使用中' : '点击设为使用'}
                onClick={(e) => {
                  e.stopPropagation();
                  apply(entry);
                }}
                style={{
                  width: 14,
                  height: 14,
                  borderRadius: '50%',
                  boxSizing: 'border-box',
                  border: inUse ? '4px solid #1677ff' : '1px solid #bbb',
                  background: inUse ? '#1677ff' : '#fff',
                  flex: '0 0 14px',
                }}
              />
              {entry.id.startsWith('sys_') ? (
                <img src={logoUrl} alt="系统" style={{ width: 16, height: 16 }} />
              ) : (
                <Tag color="green" style={{ marginInlineEnd: 0 }}>
                  自
                </Tag>
              )}
              <span style={{ flex: 1, fontWeight: inUse ? 600 : undefined }}>{entry.name}</span>
              {!entry.id.startsWith('sys_') && (
                <Popconfirm
                  title="确认删除？"
                  okText="删除"
                  cancelText="取消"
                  onConfirm={(e) => {
                    e?.stopPropagation();
                    remove(entry);
                  }}
                  onCancel={(e) => e?.stopPropagation()}
                >
                  <Button
                    type="text"
                    size="small"
                    danger
                    icon={<DeleteOutlined />}
                    onClick={(e) => e.stopPropagation()}
                  />
                </Popconfirm>
              )}
            </div>
          );
        })}
      </div>
      <Typography.Text strong>提示词内容</Typography.Text>
      <Input.TextArea
        style={{ minHeight: 200, fontSize: 13, lineHeight: 1.6, marginTop: 6 }}
        autoSize={{ minRows: 8 }}
        value={text}
        onChange={(e) => setText(e.target.value)}
        data-testid="template-text"
      />
      <Modal
        open={naming !== null}
        title="请输入模板名称："
        okText="确定"
        cancelText="取消"
        onOk={create}
        onCancel={() => setNaming(null)}
        destroyOnHidden
      >
        <Input
          value={naming ?? ''}
          onChange={(e) => setNaming(e.target.value)}
          onPressEnter={create}
          data-testid="template-name"
        />
      </Modal>
    </Drawer>
  );
}
