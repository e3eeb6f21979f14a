// The announcement page: public announcements every user's bell shows and alerts only administrators see.
// Titles and contents are plain text everywhere (never markup). Every change tells the notification
// centre to reload at once; deletes of several run one after another and show how many are done.
import { Button, Card, Form, Input, Select, Space, Switch, Table, Tag, Tooltip } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { ExclamationCircleOutlined, InfoCircleOutlined, WarningOutlined } from '@ant-design/icons';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import { progressLabel } from '../shared/sequential';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import type { EditorProps, Rec } from '../shared/useRecordEditor';
import { LEVELS, TYPE_LABELS, levelOf, type SortKey } from './announcementAdmin';
import { useAdminAnnouncements, useAnnouncementEditor } from './useAdminAnnouncements';
import { SwitchField } from '../shared/SwitchField';
import { opsColumn } from '../shared/columns';

const LEVEL_ICONS: Record<string, React.ReactNode> = {
  info: <InfoCircleOutlined />,
  warning: <WarningOutlined />,
  error: <ExclamationCircleOutlined />,
};

const localTime = (v: unknown) => formatDate(v, ZH_DATE_TIME, '-');

export default function AdminAnnouncements() {
  const announcements = useAdminAnnouncements();

  const header = (label: string, key: SortKey) => (
    <span style={{ cursor: 'pointer' }} onClick={() => announcements.sortBy(key)}>
      {label}
      {announcements.sort.key === key ? (announcements.sort.desc ? ' ↓' : ' ↑') : ''}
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
            onClick={() => announcements.setEditing(a)}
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
      render: (_, a) => <Switch checked={!!a.active} onChange={() => void announcements.toggleActive(a)} />,
    },
    { title: header('创建时间', 'createdAt'), key: 'createdAt', render: (_, a) => localTime(a.createdAt) },
    opsColumn((a) => <DeleteButton title="确定删除此公告？" onConfirm={() => announcements.removeOne(a)} />),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="admin-announcements">
      <Card
        title={
          <Space>
            公告管理<Tag>{announcements.items.length} 条</Tag>
          </Space>
        }
        extra={
          <Space>
            {announcements.selected.length > 0 && (
              <>
                <Tag color="blue">已选 {announcements.selected.length} 项</Tag>
                <Button danger loading={!!announcements.progress} onClick={announcements.askRemoveSelected}>
                  {progressLabel('删除选中', announcements.progress)}
                </Button>
              </>
            )}
            <Tooltip title="删除全部公告和告警">
              <Button
                disabled={announcements.items.length === 0 || !!announcements.progress}
                onClick={announcements.askClearAll}
              >
                全部清除
              </Button>
            </Tooltip>
            <Button type="primary" onClick={() => announcements.setEditing('new')}>
              新建公告
            </Button>
          </Space>
        }
      >
        <Table
          rowKey={(a) => a.id}
          columns={columns}
          dataSource={announcements.sorted}
          rowSelection={{ selectedRowKeys: announcements.selected, onChange: announcements.setSelected }}
          pagination={{ pageSize: 20, showSizeChanger: false }}
        />
      </Card>
      {announcements.editor && <AnnouncementEditor {...announcements.editor} />}
    </div>
  );
}

function AnnouncementEditor({ record, onClose, onSaved }: EditorProps) {
  const { form, busy, initial, save } = useAnnouncementEditor(record, onSaved);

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
