// "数据统计": success rate, points, durations and daily trends over the task list.
import {
  Button,
  Card,
  Col,
  DatePicker,
  Progress,
  Row,
  Select,
  Space,
  Statistic,
  Table,
  Tag,
  Typography,
} from 'antd';
import { formatDate } from '@core/app/dates';
import { normalizeTaskStatus } from '@core/tasks/taskRecords';
import { useStatistics } from './useStatistics';
import { statusTag } from '@core/tasks/statusTags';

export const STATISTICS_TYPE_OPTIONS = [
  { value: 'ecommerce_image', label: '电商图片' },
  { value: 'ecommerce_video', label: '电商视频' },
  { value: 'media_image', label: '媒体图片' },
  { value: 'media_video', label: '媒体视频' },
  { value: 'media_character', label: '角色' },
];

export default function Statistics() {
  const m = useStatistics();
  return (
    <div data-testid="statistics-page">
      <Typography.Title level={3}>数据统计</Typography.Title>
      <Space style={{ marginBottom: 12 }} wrap>
        <DatePicker.RangePicker
          value={m.range}
          onChange={(v) => m.setRange(v && v[0] && v[1] ? [v[0], v[1]] : null)}
        />
        <Select
          placeholder="任务类型"
          allowClear
          style={{ width: 150 }}
          value={m.taskType}
          options={STATISTICS_TYPE_OPTIONS}
          onChange={(v) => m.setTaskType(v ?? undefined)}
        />
        <Button loading={m.loading} onClick={() => void m.load()}>
          刷新
        </Button>
      </Space>
      <Typography.Paragraph type="secondary">统计任务成功率、翎币消耗、每日趋势等数据。</Typography.Paragraph>
      <Row gutter={16}>
        <Col span={6}>
          <Card>
            <Statistic title="总任务数" value={m.stats.total} />
          </Card>
        </Col>
        <Col span={6}>
          <Card>
            <Statistic title="成功率" value={m.stats.successRate} suffix="%" />
            <Progress percent={m.stats.successRate} strokeColor="#52c41a" showInfo={false} />
          </Card>
        </Col>
        <Col span={6}>
          <Card>
            <Statistic title="总消耗翎币" value={m.stats.points} />
          </Card>
        </Col>
        <Col span={6}>
          <Card>
            <Statistic title="平均处理时长" value={m.stats.averageSeconds} suffix="秒" />
          </Card>
        </Col>
      </Row>
      <Row gutter={16} style={{ marginTop: 16 }}>
        <Col span={14}>
          <Card title="每日任务趋势">
            <Table
              size="small"
              rowKey="date"
              pagination={false}
              dataSource={m.stats.daily}
              columns={[
                { title: '日期', dataIndex: 'date' },
                { title: '总数', dataIndex: 'total' },
                {
                  title: '成功',
                  dataIndex: 'success',
                  render: (n: number) => <span style={{ color: '#52c41a' }}>{n}</span>,
                },
                {
                  title: '失败',
                  dataIndex: 'failed',
                  render: (n: number) => <span style={{ color: '#ff4d4f' }}>{n}</span>,
                },
                { title: '消耗翎币', dataIndex: 'points' },
              ]}
            />
          </Card>
        </Col>
        <Col span={10}>
          <Card title="任务类型分布">
            {m.stats.types.map((t) => (
              <div key={t.type} style={{ marginBottom: 8 }}>
                <div>
                  {t.type} {t.count} ({t.percent}%)
                </div>
                <Progress percent={t.percent} size="small" showInfo={false} />
              </div>
            ))}
          </Card>
        </Col>
      </Row>
      <Card title="最近任务" style={{ marginTop: 16 }}>
        <Table
          size="small"
          rowKey={(t) => String(t.id)}
          pagination={false}
          dataSource={m.stats.recent}
          columns={[
            { title: '任务ID', dataIndex: 'id' },
            { title: '商品', dataIndex: 'productName' },
            { title: '类型', dataIndex: 'taskType' },
            {
              title: '状态',
              dataIndex: 'status',
              render: (s: string) => {
                const tag = statusTag('statistics', normalizeTaskStatus(s))!;
                return <Tag color={tag.color}>{tag.label}</Tag>;
              },
            },
            { title: '消耗翎币', dataIndex: 'costPoints' },
            {
              title: '创建时间',
              dataIndex: 'createdAt',
              render: (t: string) => formatDate(t, 'YYYY-MM-DD HH:mm', '-'),
            },
          ]}
        />
      </Card>
    </div>
  );
}
