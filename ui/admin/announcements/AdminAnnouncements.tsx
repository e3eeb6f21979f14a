// The announcement page: public announcements every user's bell shows and alerts only administrators see.
// Titles and contents are plain text everywhere (never markup). Every change tells the notification
// centre to reload at once; deletes of several run one after another and show how many are done.
import { useMemo, useState } from 'react';
import { App as AntApp, Button, Card, Form, Input, Select, Space, Switch, Table, Tag, Tooltip } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { ExclamationCircleOutlined, InfoCircleOutlined, WarningOutlined } from '@ant-design/icons';
import { adminApi } from '@core/service/api/admin';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import { progressLabel } from '../shared/sequential';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { usePageLoad } from '../shared/usePageLoad';
import { useRecordEditor, type EditorProps, type Rec } from '../shared/useRecordEditor';
import {
  DEFAULT_SORT,
  LEVELS,
  TYPE_LABELS,
  announceChange,
  deleteInTurn,
  levelOf,
  nextSort,
  sortNotices,
  type SortKey,
} from './announcementAdmin';
import { SwitchField } from '../shared/SwitchField';
import { opsColumn } from '../shared/columns';

type Progress = { done: number; total: number } | null;

const LEVEL_ICONS: Record<string, React.ReactNode> = {
  info: <InfoCircleOutlined />,
  warning: <WarningOutlined />,
  error: <ExclamationCircleOutlined />,
};

const localTime = (v: unknown) => formatDate(v, ZH_DATE_TIME, '-');

export default function AdminAnnouncements() {
  const { message, modal } = AntApp.useApp();
  const [items, setItems] = useState<Rec[]>([]);
  const [sort, setSort] = useState(DEFAULT_SORT);
  const [selected, setSelected] = useState<React.Key[]>([]);
  const [progress, setProgress] = useState<Progress>(null);

  const { load } = usePageLoad(async () => {
    const reply = await adminApi.getAnnouncements({ active_only: false });
    if (reply?.success) setItems(Array.isArray(reply.items) ? reply.items : []);
  }, '加载公告列表失败');
  const { setEditing, editor } = useRecordEditor(() => void load());

  const sorted = useMemo(() => sortNotices(items, sort), [items, sort]);

  const toggleActive = async (a: Rec) => {
    try {
      const reply = await adminApi.updateAnnouncement(a.id, { active: !a.active });
      if (reply?.success) {
        message.success(a.active ? '已停用' : '已启用');
        announceChange();
        void load();
      }
    } catch {
      message.error('操作失败');
    }
  };

  const removeOne = async (a: Rec) => {
    try {
      const reply = await adminApi.deleteAnnouncement(a.id);
      if (reply?.success) {
        message.success('公告已删除');
        announceChange();
        void load();
      }
    } catch {
      message.error('删除失败');
    }
  };

  const removeMany = async (ids: React.Key[], doneText: (n: number, total: number) => string) => {
    const removed = await deleteInTurn(
      ids,
      (id) => adminApi.deleteAnnouncement(id as number),
      (done, total) => setProgress({ done, total }),
    );
    setProgress(null);
    message.info(doneText(removed, ids.length));
    setSelected([]);
    void load();
  };

  const askRemoveSelected = () =>
    modal.confirm({
      title: `确定删除选中的 ${selected.length} 条公告？`,
      content: '此操作不可恢复',
      okButtonProps: { danger: true },
      onOk: () => removeMany(selected, (x, n) => `已删除 ${x}/${n} 条`),
    });

  const askClearAll = () =>
    modal.confirm({
      title: `确定清除全部 ${items.length} 条公告？`,
      content: '此操作不可恢复，会删除所有公告和告警',
      okButtonProps: { danger: true },
      onOk: () =>
        removeMany(
          items.map((a) => a.id),
          (x, n) => `已清除 ${x}/${n} 条`,
        ),
    });

  const header = (label: string, key: SortKey) => (
    <span style={{ cursor: 'pointer' }} onClick={() => setSort((s) => nextSort(s, key))}>
      {label}
      {sort.key === key ? (sort.desc ? ' ↓' : ' ↑') : ''}
    </span>
  );

  const columns: ColumnsType<Rec> = [
    { title: header('ID', 'id'), dataIndex: 'id', key: 'id' },
    {
      title: '标题',
      key: 'title',
      render: (_, a) => {
        const level = levelOf(a.level);
        return (
          <a
            data-testid={`announcement-title-${a.id}`}
            style={{ fontWeight: level.key === 'error' ? 'bold' : undefined, color: level.color }}
            onClick={() => setEditing(a)}
          >
            {LEVEL_ICONS[level.key]} {String(a.title ?? '')}
          </a>
        );
      },
    },
    {
      title: header('类型', 'type'),
      key: 'type',
      render: (_, a) => TYPE_LABELS[a.type] ?? String(a.type ?? ''),
    },
    {
      title: header('级别', 'level'),
      key: 'level',
      render: (_, a) => {
        const level = levelOf(a.level);
        return <Tag color={level.color}>{level.label}</Tag>;
      },
    },
    {
      title: '状态',
      key: 'active',
      render: (_, a) => <Switch checked={!!a.active} onChange={() => void toggleActive(a)} />,
    },
    { title: header('创建时间', 'createdAt'), key: 'createdAt', render: (_, a) => localTime(a.createdAt) },
    opsColumn((a) => <DeleteButton title="确定删除此公告？" onConfirm={() => removeOne(a)} />),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="admin-announcements">
      <Card
        title={
          <Space>
            公告管理<Tag>{items.length} 条</Tag>
          </Space>
        }
        extra={
          <Space>
            {selected.length > 0 && (
              <>
                <Tag color="blue">已选 {selected.length} 项</Tag>
                <Button danger loading={!!progress} onClick={askRemoveSelected}>
                  {progressLabel('删除选中', progress)}
                </Button>
              </>
            )}
            <Tooltip title="删除全部公告和告警">
              <Button disabled={items.length === 0 || !!progress} onClick={askClearAll}>
                全部清除
              </Button>
            </Tooltip>
            <Button type="primary" onClick={() => setEditing('new')}>
              新建公告
            </Button>
          </Space>
        }
      >
        <Table
          rowKey={(a) => a.id}
          columns={columns}
          dataSource={sorted}
          rowSelection={{ selectedRowKeys: selected, onChange: setSelected }}
          pagination={{ pageSize: 20, showSizeChanger: false }}
        />
      </Card>
      {editor && <AnnouncementEditor {...editor} />}
    </div>
  );
}

function AnnouncementEditor({ record, onClose, onSaved }: EditorProps) {
  const { message, form, busy, setBusy } = useEditorForm();
  const initial = record
    ? {
        title: record.title,
        content: record.content,
        type: record.type,
        level: record.level,
        active: !!record.active,
      }
    : { type: 'public', level: 'info', active: true };

  const save = async () => {
    const v = await readForm(form);
    if (!v) return;
    const body = { title: v.title, content: v.content, type: v.type, level: v.level, active: v.active };
    setBusy(true);
    try {
      const reply = record
        ? await adminApi.updateAnnouncement(record.id, body)
        : await adminApi.createAnnouncement(body);
      if (!reply?.success) {
        // The text stays in the open editor: a reply without success saved nothing.
        message.error('操作失败');
        return;
      }
      message.success(record ? '公告已更新' : '公告已创建');
      announceChange();
      onSaved();
    } catch {
      message.error('操作失败');
    } finally {
      setBusy(false);
    }
  };

  return (
    <EditorModal
      isNew={!record}
      width={600}
      title={record ? '编辑公告' : '新建公告'}
      busy={busy}
      onSave={save}
      onClose={onClose}
    >
      <Form form={form} layout="vertical" initialValues={initial} data-testid="announcement-editor">
        <Form.Item name="title" label="标题" rules={[{ required: true, message: '请输入标题' }]}>
          <Input placeholder="公告标题" maxLength={100} />
        </Form.Item>
        <Form.Item name="content" label="内容" rules={[{ required: true, message: '请输入内容' }]}>
          <Input.TextArea rows={6} placeholder="公告详细内容" />
        </Form.Item>
        <Form.Item name="type" label="类型">
          <Select
            options={[
              { value: 'public', label: '全员公告（所有用户可见）' },
              { value: 'admin_alert', label: '管理员告警（仅管理员）' },
            ]}
          />
        </Form.Item>
        <Form.Item name="level" label="级别">
          <Select options={Object.entries(LEVELS).map(([value, l]) => ({ value, label: l.label }))} />
        </Form.Item>
        <SwitchField name="active" label="启用" />
      </Form>
    </EditorModal>
  );
}
