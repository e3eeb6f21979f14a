// "任务记录": the task history as the service keeps it, grouped per user, reloaded every 15 s.
import { useCallback, useRef, useState } from 'react';
import { Button, Card, Select, Space, Switch, Table, Tag, Typography } from 'antd';
import { ReloadOutlined } from '@ant-design/icons';
import { useStore } from '@core/session/store';
import { getTaskRecords, type TaskHistoryRecord } from '@core/tasks/taskRecords';
import {
  RECORDS_PAGE_SIZE,
  RECORDS_REFRESH_MS,
  callDuration,
  groupsOf,
  recordStatus,
  requestedUser,
  shortTime,
  taskNameLabel,
  userLabel,
  userOptions,
  type TaskHistoryGroup,
} from './recordsModel';
import { useLoading, usePageLoad } from '../pageLoad';

interface Query {
  page: number;
  showAll: boolean;
  userId?: number;
}

export default function Tasks() {
  const ownId = useStore((s) => s.userInfo?.id);
  const [query, setQuery] = useState<Query>({ page: 1, showAll: true });
  const [records, setRecords] = useState<TaskHistoryRecord[]>([]);
  const [groups, setGroups] = useState<TaskHistoryGroup[]>([]);
  const [total, setTotal] = useState(0);
  const { loading, whileLoading } = useLoading();
  // Group rows start expanded; the ones the user closed stay closed across reloads.
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  // The query the timer's loads read; changed together with the state by `change`.
  const queryRef = useRef(query);

  const load = useCallback(
    () =>
      whileLoading('加载任务记录失败', async () => {
        const q = queryRef.current;
        const reply = await getTaskRecords({
          page: q.page,
          pageSize: RECORDS_PAGE_SIZE,
          userId: requestedUser(q.showAll, q.userId, ownId),
        });
        setRecords(reply.records);
        setGroups(groupsOf(reply.records, reply.groups));
        setTotal(reply.total);
      }),
    [whileLoading, ownId],
  );

  // Loads at once and every 15 s.
  usePageLoad(load, RECORDS_REFRESH_MS);

  const change = (next: Partial<Query>, reload: boolean) => {
    queryRef.current = { ...queryRef.current, ...next };
    setQuery(queryRef.current);
    if (reload) void load();
  };

  const recordColumns = [
    {
      title: '任务编号',
      dataIndex: 'taskNo',
      render: (t: string) => (t ? <Typography.Text copyable>{t}</Typography.Text> : '-'),
    },
    {
      title: '用户',
      dataIndex: 'userId',
      render: (id: unknown, r: TaskHistoryRecord) => <Tag>{r.userName || '#' + id}</Tag>,
    },
    { title: '任务名称', dataIndex: 'taskName', render: (k: string) => <Tag>{taskNameLabel(k)}</Tag> },
    { title: '模型', dataIndex: 'model', render: (m: string) => m || '-' },
    {
      title: '状态',
      dataIndex: 'status',
      render: (s: string) => {
        const d = recordStatus(s);
        return <Tag color={d.color}>{d.label}</Tag>;
      },
    },
    {
      title: '翎币',
      dataIndex: 'pointsCost',
      render: (c: number, r: TaskHistoryRecord) =>
        r.refunded ? <span style={{ color: '#999' }}>0</span> : (c ?? 0),
    },
    {
      title: '退款',
      dataIndex: 'refunded',
      render: (v: boolean) =>
        v ? <Tag color="orange">已退款</Tag> : <span style={{ color: '#999' }}>-</span>,
    },
    { title: '创建时间', dataIndex: 'createdAt', render: (t: string) => shortTime(t) },
    {
      title: '用时',
      key: 'duration',
      render: (_: unknown, r: TaskHistoryRecord) => callDuration(r.createdAt, r.finishedAt),
    },
  ];

  return (
    <Card
      data-testid="task-records"
      title={
        <div>
          <div>任务记录</div>
          <div style={{ fontSize: 12, color: '#999', fontWeight: 'normal' }}>
            保留45天的任务历史{total > 0 ? '（共 ' + total + ' 条）' : ''}
          </div>
        </div>
      }
      extra={
        <Space>
          <Select
            allowClear
            placeholder="全部用户"
            style={{ width: 160 }}
            value={query.userId}
            options={userOptions(records)}
            onChange={(v) => change({ userId: v ?? undefined, page: 1 }, true)}
          />
          <Switch
            checked={query.showAll}
            checkedChildren="全部"
            unCheckedChildren="仅自己"
            onChange={(on) => change({ showAll: on, page: 1 }, on)}
          />
          <Button icon={<ReloadOutlined />} onClick={() => void load()}>
            刷新
          </Button>
        </Space>
      }
    >
      <Table
        size="small"
        loading={loading}
        rowKey={(g) => String(g.userId)}
        dataSource={groups}
        expandable={{
          expandedRowKeys: groups.map((g) => String(g.userId)).filter((k) => !collapsed.has(k)),
          onExpand: (open, g) =>
            setCollapsed((c) => {
              const next = new Set(c);
              if (open) next.delete(String(g.userId));
              else next.add(String(g.userId));
              return next;
            }),
          expandedRowRender: (g) => (
            <Table
              size="small"
              loading={loading}
              rowKey={(r) => String(r.id)}
              dataSource={g.records}
              columns={recordColumns}
              pagination={false}
            />
          ),
        }}
        pagination={{
          current: query.page,
          pageSize: RECORDS_PAGE_SIZE,
          total,
          showSizeChanger: false,
          showTotal: (n) => '共 ' + n + ' 条',
          onChange: (page) => change({ page }, true),
        }}
        columns={[
          {
            title: '用户',
            dataIndex: 'userId',
            render: (id: unknown, g: TaskHistoryGroup) => <Tag color="blue">{userLabel(id, g.userName)}</Tag>,
          },
          { title: '记录数', dataIndex: 'total', render: (n: number) => n + ' 条' },
          { title: '翎币合计', dataIndex: 'pointsTotal', render: (n: number) => <b>{n}</b> },
          {
            title: '最近时间',
            key: 'latest',
            render: (_: unknown, g: TaskHistoryGroup) => shortTime(g.records?.[0]?.createdAt),
          },
        ]}
      />
    </Card>
  );
}
