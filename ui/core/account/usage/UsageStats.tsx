// "消费与套餐": subscription and balances, the monthly quota, the paged call records and the recharge orders.
import { Alert, Card, Col, Row, Select, Space, Statistic, Table, Tabs, Tag, Typography } from 'antd';
import { TASK_DISPLAY_NAMES } from '@core/catalogue/costEstimator';
import { formatDate } from '@core/app/dates';
import { useStore } from '@core/session/store';
import { useUsageStats, type CallRecord } from './useUsageStats';
import { callDuration, chargedPoints, expiryText, planLabel, quotaFigures } from './usageModel';
import { statusTag } from '@core/tasks/statusTags';

export const TASK_TYPE_FILTER_OPTIONS: Array<[string, string]> = [
  ['drawing', '绘图'],
  ['detail_page', '详情页'],
  ['detail_page_inspiration', '详情页-灵感'],
  ['detail_page_replica', '详情页-复刻'],
  ['detail_page_replace', '详情页-替换'],
  ['main_image', '主图'],
  ['product_fusion', '智能融图'],
  ['poster', '海报'],
  ['model_tryon', '模特与展示'],
  ['combo', '组合图'],
  ['model_library', '模特系统'],
  ['feature_image', '买家秀'],
  ['cutout', '背景移除'],
  ['expand', '高清化'],
  ['white_background', '白底图'],
  ['image_analysis', '图片分析'],
  ['title_optimize', '标题优化'],
  ['desc_write', '详情文案'],
  ['image_to_video', '图生视频'],
  ['video_clone_analysis', '视频复刻分析'],
  ['video_clone_shot', '视频复刻镜头'],
];

const fmt = (t: string | undefined, pattern: string) => formatDate(t, pattern, '-');

function orderType(planType: string | undefined) {
  if (planType === 'topup') return <Tag color="gold">资源包</Tag>;
  if (planType === 'year' || planType === 'yearly') return <Tag color="purple">包年</Tag>;
  if (planType === 'month' || planType === 'monthly') return <Tag color="blue">包月</Tag>;
  return planType || '-';
}

function orderStatus(status: string | undefined) {
  if (status === 'PAID') return <Tag color="green">已支付</Tag>;
  if (status === 'PENDING') return <Tag color="orange">待支付</Tag>;
  if (status === 'CANCELLED') return <Tag>已取消</Tag>;
  return status || '-';
}

function payMethod(method: string | undefined) {
  if (method === 'wechat') return <Tag color="#07c160">微信</Tag>;
  if (method === 'alipay') return <Tag color="#1677ff">支付宝</Tag>;
  return method || '-';
}

export default function UsageStats() {
  const store = useStore();
  const usage = useUsageStats();

  const quota = quotaFigures(usage.reply?.monthly_info, store);
  const sub = usage.reply?.subscription;
  const storeExpiry = expiryText(store.planExpires, store.planType, store.planStart);
  const replyExpiry = sub?.expires_display
    ? sub.expires_display +
      (typeof sub.remaining_days === 'number' ? '（剩余 ' + sub.remaining_days + ' 天）' : '')
    : sub?.expiresAt
      ? formatDate(sub.expiresAt, 'YYYY-MM-DD')
      : '';
  const plan =
    planLabel(store.planType) ||
    sub?.plan?.name ||
    sub?.planName ||
    store.subscription?.planName ||
    store.planType ||
    '无订阅';
  const resetDate = usage.reply?.monthly_info?.reset_date;
  const pagePoints = chargedPoints(usage.records);

  const recordColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (t: string) => fmt(t, 'MM-DD HH:mm') },
    {
      title: '任务类型',
      dataIndex: 'taskName',
      render: (t: string) => (t ? <Tag>{TASK_DISPLAY_NAMES[t] ?? t}</Tag> : '-'),
    },
    { title: '模型', dataIndex: 'model', render: (m: string) => m || '-' },
    {
      title: '消耗翎币',
      dataIndex: 'pointsCost',
      render: (p: number, r: CallRecord) =>
        r.refunded ? <span style={{ color: '#bbb' }}>0</span> : p > 0 ? <b>{p}</b> : '-',
    },
    {
      title: '退款',
      dataIndex: 'refunded',
      render: (v: boolean) => (v ? <Tag color="orange">已退款</Tag> : '-'),
    },
    {
      title: '状态',
      dataIndex: 'status',
      render: (s: string) => {
        const tag = statusTag('calls', s);
        return tag ? <Tag color={tag.color}>{tag.label}</Tag> : s || '-';
      },
    },
    {
      title: '用时',
      dataIndex: 'finishedAt',
      render: (_f: string, r: CallRecord) => callDuration(r.createdAt, r.finishedAt),
    },
  ];

  const orderColumns = [
    { title: '时间', dataIndex: 'createdAt', render: (t: string) => fmt(t, 'YYYY-MM-DD HH:mm') },
    { title: '类型', dataIndex: 'planType', render: orderType },
    {
      title: '套餐',
      dataIndex: 'planName',
      render: (_: unknown, o: any) => o.plan?.name || o.planName || '#' + o.planId,
    },
    {
      title: '金额',
      dataIndex: 'amount',
      align: 'right' as const,
      render: (a: number) => <span style={{ color: '#fa541c' }}>¥ {(Number(a) || 0).toFixed(2)}</span>,
    },
    {
      title: '赠送翎币',
      dataIndex: 'pointsAward',
      align: 'right' as const,
      render: (_: unknown, o: any) => {
        const n = Number(o.pointsAward ?? o.points ?? 0) || 0;
        return n > 0 ? <b style={{ color: '#1890ff' }}>{n.toLocaleString()}</b> : '-';
      },
    },
    { title: '支付方式', dataIndex: 'paymentMethod', render: payMethod },
    { title: '状态', dataIndex: 'status', render: orderStatus },
  ];

  return (
    <div data-testid="usage-stats">
      <Card title="我的订阅" style={{ marginBottom: 16 }}>
        {usage.subscriptionFailed && (
          <Alert
            type="warning"
            showIcon
            style={{ marginBottom: 12 }}
            title="订阅信息加载失败"
            description="无法获取订阅与翎币账户信息,请稍后刷新重试"
          />
        )}
        <Row gutter={16}>
          {(
            [
              ['翎币余额', usage.reply ? usage.reply.points_balance : store.pointsBalance, '翎币'],
              ['资源包余额', usage.reply ? usage.reply.resource_pack : store.resourcePack, '翎币'],
              ['月度额度', quota.remaining, '/ ' + quota.quota],
              ['累计获得', usage.reply ? (usage.reply.total_earned ?? 0) : 0, '翎币'],
            ] as const
          ).map(([title, value, suffix]) => (
            <Col span={6} key={title}>
              <Statistic title={title} value={value} suffix={suffix} />
            </Col>
          ))}
        </Row>
        <Row gutter={16} style={{ marginTop: 16 }}>
          <Col span={8}>
            <Card size="small">当前套餐：{plan}</Card>
          </Col>
          <Col span={8}>
            <Card size="small">到期时间：{storeExpiry || replyExpiry || '无订阅'}</Card>
          </Col>
          <Col span={8}>
            <Card size="small" data-testid="monthly-used">
              月度已用：{quota.consumed} / {quota.quota} 翎币
              {resetDate && (
                <span style={{ color: '#999', marginLeft: 6 }}>{formatDate(resetDate, 'MM-DD')} 重置</span>
              )}
            </Card>
          </Col>
        </Row>
        <Row gutter={16} style={{ marginTop: 16 }}>
          <Col span={12}>
            <Statistic title="总消耗翎币（当前页）" value={pagePoints} />
          </Col>
          <Col span={12}>
            <Statistic title="总任务数（当前页）" value={usage.records.length} />
          </Col>
        </Row>
      </Card>
      <Card>
        <Tabs
          items={[
            {
              key: 'records',
              label: '调用记录（' + usage.total + '）',
              children: (
                <>
                  <Space style={{ marginBottom: 12 }}>
                    <Select
                      placeholder="任务类型"
                      allowClear
                      style={{ width: 140 }}
                      value={usage.taskName}
                      options={TASK_TYPE_FILTER_OPTIONS.map(([value, label]) => ({ value, label }))}
                      onChange={usage.filterTask}
                    />
                    <Select
                      placeholder="状态"
                      allowClear
                      style={{ width: 100 }}
                      value={usage.statusFilter}
                      options={[
                        { value: 'success', label: '成功' },
                        { value: 'failed', label: '失败' },
                        { value: 'running', label: '进行中' },
                      ]}
                      onChange={usage.filterStatus}
                    />
                    <Typography.Link onClick={usage.resetFilters}>重置</Typography.Link>
                  </Space>
                  <Table
                    rowKey={(r) => String(r.id)}
                    size="small"
                    dataSource={usage.records}
                    columns={recordColumns}
                    scroll={{ x: 650 }}
                    pagination={{
                      current: usage.page,
                      pageSize: 20,
                      total: usage.total,
                      showSizeChanger: false,
                      showTotal: (t) => '共 ' + t + ' 条',
                      onChange: usage.setPage,
                    }}
                  />
                </>
              ),
            },
            {
              key: 'orders',
              label: '充值记录（' + usage.orders.length + '）',
              children: (
                <Table
                  rowKey={(o) => String(o.id)}
                  size="small"
                  dataSource={usage.orders}
                  columns={orderColumns}
                  scroll={{ x: 760 }}
                  pagination={false}
                  locale={{ emptyText: '暂无充值记录' }}
                />
              ),
            },
          ]}
        />
      </Card>
    </div>
  );
}
