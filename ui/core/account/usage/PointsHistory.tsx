// "翎币流水": the latest 50 billing records, refreshed every 10 s while the page is shown, with CSV export.
import { Button, Card, Table, Tag } from 'antd';
import { DownloadOutlined, TransactionOutlined } from '@ant-design/icons';
import { KIND_TAGS, amountCell, localTime, pointsAfterOf, type BillingRecord } from './usageModel';
import { usePointsHistory } from './usePointsHistory';

export { POINTS_HISTORY_REFRESH_MS } from './usePointsHistory';

export default function PointsHistory() {
  const m = usePointsHistory();
  return (
    <Card
      data-testid="points-history"
      title={
        <span>
          <TransactionOutlined /> 翎币流水
          <Button
            size="small"
            icon={<DownloadOutlined />}
            style={{ marginLeft: 12 }}
            onClick={() => void m.onExport()}
          >
            导出 CSV
          </Button>
          <span style={{ color: '#999', fontSize: 12, marginLeft: 12, fontWeight: 'normal' }}>
            最近 50 条（自动刷新）
          </span>
        </span>
      }
    >
      <Table
        size="small"
        rowKey={(r) => String(r.id)}
        dataSource={m.records}
        pagination={{ pageSize: 20, showSizeChanger: false }}
        columns={[
          { title: '时间', dataIndex: 'createdAt', render: (t: string) => localTime(t) },
          {
            title: '类型',
            dataIndex: 'kind',
            render: (k: string) => {
              const tag = KIND_TAGS[k];
              return tag ? <Tag color={tag.color}>{tag.label}</Tag> : k;
            },
          },
          {
            title: '金额',
            dataIndex: 'pointsCost',
            render: (_: unknown, r: BillingRecord) => {
              const c = amountCell(r);
              return (
                <span style={{ color: c.color, fontWeight: c.bold ? 'bold' : undefined }}>{c.text}</span>
              );
            },
          },
          {
            title: '任务',
            dataIndex: 'taskId',
            render: (id: unknown) => (id === undefined || id === null || id === '' ? '-' : '#' + String(id)),
          },
          { title: '用途', dataIndex: 'taskType' },
          {
            title: '当前余额',
            dataIndex: 'metadata',
            render: (_: unknown, r: BillingRecord) => pointsAfterOf(r),
          },
        ]}
      />
    </Card>
  );
}
