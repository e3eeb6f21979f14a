// The points page: statistics, the account list with status changes and batches (one request at a time,
// with how many are done), the recharge dialog (resource pack, monthly or yearly plans), the points
// ledger and the consumption records.
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Input,
  InputNumber,
  Modal,
  Row,
  Select,
  Space,
  Statistic,
  Table,
  Tabs,
  Tag,
} from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { formatDate } from '@core/app/dates';
import { progressLabel } from '../shared/sequential';
import {
  STATUS_TAGS,
  deltaOfResult,
  monthEndText,
  monthlyQuotaText,
  planTypeLabel,
  resultOfDelta,
  statusActions,
  subscriptionSum,
  thousands,
  yearEndText,
} from './pointsAdmin';
import { opsColumn } from '../shared/columns';
import { useAccounts, useArchive, usePointsStats, useRecharge, useRecords } from './usePointsManagement';

type Rec = Record<string, any>;

const dateTime = (v: unknown, f = 'YYYY-MM-DD HH:mm') => formatDate(v, f, '-');

export default function AdminPointsManagement() {
  const { message } = AntApp.useApp();
  const summary = usePointsStats();

  const s = summary.stats ?? {};
  return (
    <div style={{ padding: 24 }} data-testid="admin-points">
      <h2 style={{ marginBottom: 0 }}>翎币管理</h2>
      <div style={{ color: '#888', marginBottom: 16 }}>
        管理员功能：查看和管理所有用户的翎币账户、翎币流水及消费记录。
      </div>
      <Row gutter={12} style={{ marginBottom: 16 }}>
        <Col span={6}>
          <Card size="small">
            <Statistic title="账户总数" value={s.totalAccounts ?? 0} />
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic title="总翎币余额" value={s.totalBalance ?? 0} suffix="翎币" />
            <div>包月用户数：{thousands(s.monthlySubscriptions)}</div>
            <div>包年用户数：{thousands(s.yearlySubscriptions)}</div>
            <div>资源包总额：{thousands(s.totalResourcePack)}</div>
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic title="今日消耗" value={s.todayConsumption ?? 0} suffix="翎币" />
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic title="近7日消费笔数" value={s.recentConsumeCount ?? 0} />
            <Button size="small" onClick={() => void summary.loadStats()}>
              刷新统计
            </Button>
          </Card>
        </Col>
      </Row>
      <Tabs
        activeKey={summary.tab}
        onChange={summary.setTab}
        items={[
          {
            key: 'accounts',
            label: '账户总览',
            children: (
              <AccountsTab
                reloadKey={summary.reloadKey}
                onChanged={() => void summary.loadStats()}
                onRecharged={() => {
                  summary.reloadAll();
                  summary.setTab('accounts');
                }}
                message={message}
              />
            ),
          },
          { key: 'ledger', label: '翎币明细', children: <RecordsTab kind="ledger" /> },
          { key: 'consumption', label: '消费记录', children: <RecordsTab kind="consumption" /> },
        ]}
      />
    </div>
  );
}

function AccountsTab({
  reloadKey,
  onChanged,
  onRecharged,
  message,
}: {
  reloadKey: number;
  onChanged(): void;
  onRecharged(): void;
  message: ReturnType<typeof AntApp.useApp>['message'];
}) {
  const accounts = useAccounts(reloadKey, onChanged, message);

  const columns: ColumnsType<Rec> = [
    { title: '用户名', dataIndex: 'username', key: 'username' },
    { title: '帐户', key: 'contact', render: (_, a) => a.phone || a.email || '-' },
    { title: '类型', key: 'plan', render: (_, a) => <Tag color="blue">{planTypeLabel(a.planType)}</Tag> },
    {
      title: '资源包',
      key: 'pack',
      render: (_, a) =>
        a.resourcePack === undefined || a.resourcePack === null ? (
          '-'
        ) : (
          <span style={{ color: 'green' }}>{thousands(a.resourcePack)}</span>
        ),
    },
    { title: '月额度', key: 'quota', render: (_, a) => monthlyQuotaText(a) },
    { title: '月尾期', key: 'monthEnd', render: (_, a) => monthEndText(a) },
    { title: '年尾期', key: 'yearEnd', render: (_, a) => yearEndText(a) },
    {
      title: '状态',
      key: 'status',
      render: (_, a) => {
        const t = STATUS_TAGS[a.status];
        return t ? <Tag color={t.color}>{t.label}</Tag> : <Tag>{String(a.status ?? '')}</Tag>;
      },
    },
    { title: '注册时间', key: 'createdAt', render: (_, a) => dateTime(a.createdAt) },
    opsColumn((a) => {
      const acts = statusActions(String(a.status ?? 'active'));
      const busy = accounts.busyUser !== null && String(accounts.busyUser) === String(a.userId);
      return (
        <Space data-testid={`account-ops-${a.userId}`}>
          <Button size="small" type="primary" onClick={() => accounts.setRecharging(a)}>
            充值
          </Button>
          <Button
            size="small"
            danger={acts.status.danger}
            loading={busy}
            onClick={() => accounts.changeStatus(a, acts.status)}
          >
            {acts.status.label}
          </Button>
          <Button
            size="small"
            danger
            loading={busy}
            onClick={() => accounts.changeStatus(a, acts.deactivation)}
          >
            {acts.deactivation.label}
          </Button>
          <Button
            size="small"
            danger
            onClick={() => (a.status === 'archived' ? accounts.hardDelete(a) : accounts.setArchiving(a))}
          >
            {acts.remove}
          </Button>
        </Space>
      );
    }),
  ];

  return (
    <>
      <Space style={{ marginBottom: 12 }} wrap>
        <Input.Search
          allowClear
          placeholder="搜索用户ID/昵称/手机/邮箱"
          onSearch={accounts.filterBy}
          onChange={(e) => accounts.filterBy(e.target.value)}
        />
        <Select
          allowClear
          style={{ width: 140 }}
          placeholder="状态筛选"
          value={accounts.status}
          onChange={accounts.filterStatus}
          options={[
            { value: 'active', label: '正常' },
            { value: 'disabled', label: '已禁用' },
            { value: 'deactivated', label: '已注销' },
            { value: 'archived', label: '已归档' },
          ]}
        />
        <Button onClick={accounts.reload}>刷新</Button>
      </Space>
      {accounts.selected.length > 0 && (
        <Space style={{ marginBottom: 12 }} data-testid="account-batch-bar">
          <span>已选择 {accounts.selected.length} 个账户</span>
          <Button loading={!!accounts.progress} onClick={() => accounts.batch('enable')}>
            {progressLabel('批量启用', accounts.progress)}
          </Button>
          <Button disabled={!!accounts.progress} onClick={() => accounts.batch('disable')}>
            批量禁用
          </Button>
          <Button danger disabled={!!accounts.progress} onClick={() => accounts.batch('archive')}>
            批量归档（删除）
          </Button>
          <Button disabled={!!accounts.progress} onClick={() => accounts.setSelected([])}>
            取消选择
          </Button>
        </Space>
      )}
      <Table
        rowKey={(a) => a.userId}
        columns={columns}
        dataSource={accounts.rows}
        rowSelection={{ selectedRowKeys: accounts.selected, onChange: accounts.setSelected }}
        pagination={{
          current: accounts.page,
          pageSize: accounts.pageSize,
          total: accounts.total,
          showSizeChanger: true,
          showQuickJumper: true,
          showTotal: (n) => `共 ${n} 条`,
          onChange: accounts.turnPage,
        }}
      />
      {accounts.recharging && (
        <RechargeDialog
          account={accounts.recharging}
          onClose={() => accounts.setRecharging(null)}
          onDone={() => {
            accounts.setRecharging(null);
            onRecharged();
          }}
        />
      )}
      {accounts.archiving && (
        <ArchiveDialog
          account={accounts.archiving}
          onClose={() => accounts.setArchiving(null)}
          onDone={() => {
            accounts.setArchiving(null);
            accounts.reload();
          }}
        />
      )}
    </>
  );
}

function ArchiveDialog({ account, onClose, onDone }: { account: Rec; onClose(): void; onDone(): void }) {
  const { reason, setReason, archive } = useArchive(account, onDone);
  return (
    <Modal
      open
      title="归档用户"
      okText="确认归档"
      okButtonProps={{ danger: true }}
      cancelText="取消"
      onOk={archive}
      onCancel={onClose}
    >
      <p>确定要归档用户「{account.username}」吗？</p>
      <p>归档后：</p>
      <p>- 用户无法登录</p>
      <p>- 账户数据将移到历史记录中保留</p>
      <p>- 翎币和消费记录等数据会保留快照</p>
      <Input.TextArea
        placeholder="归档原因（可选）"
        value={reason}
        onChange={(e) => setReason(e.target.value)}
      />
    </Modal>
  );
}

function RechargeDialog({ account, onClose, onDone }: { account: Rec; onClose(): void; onDone(): void }) {
  const recharge = useRecharge(account, onDone);
  const quota = Number(account.monthlyQuota) || 0;

  return (
    <Modal open width={540} title={`充值 - ${account.username}`} footer={null} onCancel={onClose}>
      <div data-testid="recharge-dialog">
        <Card size="small" title="当前余额">
          <div>总余额: {account.balance ?? 0} 翎币</div>
          <div>资源包: {recharge.pack}</div>
          {account.planType && (
            <div>
              月度剩余: {quota - (Number(account.monthlyConsumed) || 0)}/ {quota}
            </div>
          )}
        </Card>
        <Card size="small" title="资源包" style={{ marginTop: 8 }}>
          <Space>
            资源包: {recharge.pack} +
            <InputNumber
              data-testid="recharge-delta"
              precision={0}
              value={recharge.delta}
              onChange={(v) => {
                const d = Math.trunc(Number(v) || 0);
                recharge.setDelta(d);
                recharge.setResult(resultOfDelta(recharge.pack, d));
              }}
            />
            =
            <InputNumber
              data-testid="recharge-result"
              min={0}
              precision={0}
              value={recharge.result}
              onChange={(v) => {
                const next = Math.max(0, Math.trunc(Number(v) || 0));
                recharge.setResult(next);
                recharge.setDelta(deltaOfResult(recharge.pack, next));
              }}
            />
            翎币
          </Space>
          {recharge.delta === 0 && <div style={{ color: '#999' }}>请填写新增数量</div>}
          {recharge.pack + recharge.delta < 0 && (
            <div data-testid="recharge-floor" style={{ color: '#fa8c16' }}>
              资源包不能低于 0，扣减以服务端结果为准
            </div>
          )}
          <Button
            type="primary"
            style={{ marginTop: 8 }}
            disabled={recharge.delta === 0}
            loading={recharge.busy === 'pack'}
            onClick={recharge.rechargePack}
          >
            确认充值
          </Button>
        </Card>
        <Card size="small" title="包月/包年" style={{ marginTop: 8 }}>
          <Space wrap>
            <Button
              type={recharge.period === 'monthly' ? 'primary' : 'default'}
              onClick={() => recharge.setPeriod('monthly')}
            >
              包月
            </Button>
            <Button
              type={recharge.period === 'yearly' ? 'primary' : 'default'}
              onClick={() => recharge.setPeriod('yearly')}
            >
              包年
            </Button>
            月度翎币
            <InputNumber
              data-testid="recharge-monthly-points"
              min={0}
              precision={0}
              value={recharge.points}
              onChange={(v) => recharge.setPoints(Math.max(0, Math.trunc(Number(v) || 0)))}
            />
            数量
            <InputNumber
              data-testid="recharge-count"
              min={1}
              max={60}
              precision={0}
              value={recharge.count}
              onChange={(v) => recharge.setCount(Math.min(60, Math.max(1, Math.trunc(Number(v) || 1))))}
            />
            <span data-testid="recharge-sum">
              {subscriptionSum(recharge.period, recharge.points, recharge.count)}
            </span>
          </Space>
          <div data-testid="recharge-span" style={{ color: '#888', marginTop: 4 }}>
            {recharge.span}
          </div>
          {recharge.points === 0 && <div style={{ color: '#999' }}>请填写月度翎币数量</div>}
          <Space style={{ marginTop: 8 }}>
            <Button
              type="primary"
              disabled={recharge.points === 0}
              loading={recharge.busy === 'plan'}
              onClick={recharge.subscribe}
            >
              开通订阅
            </Button>
            {account.planType && (
              <Button danger loading={recharge.busy === 'cancel'} onClick={recharge.cancelPlan}>
                取消订阅
              </Button>
            )}
          </Space>
        </Card>
        <Card size="small" title="备注说明" style={{ marginTop: 8 }}>
          <Input
            placeholder="可选备注"
            value={recharge.note}
            onChange={(e) => recharge.setNote(e.target.value)}
          />
        </Card>
      </div>
    </Modal>
  );
}

const TX_TYPES = [
  ['recharge', '充值'],
  ['consume', '消费'],
  ['refund', '退款'],
  ['bonus', '赠送'],
  ['manual_adjust', '手动调整'],
];
const CONSUMPTION_TYPES = [
  ['main_image', '超能主图'],
  ['detail_page', '详情页制作'],
  ['background_removal', '背景移除'],
  ['video', '视频生成'],
  ['character', '角色生成'],
  ['ecommerce_image', '电商图像'],
  ['ecommerce_video', '电商视频'],
];
const TX_COLORS: Record<string, string> = {
  充值: 'green',
  消费: 'red',
  退款: 'orange',
  赠送: 'cyan',
  手动调整: 'blue',
};
const RECORD_STATUS_COLORS: Record<string, string> = {
  COMPLETED: 'green',
  FAILED: 'red',
  REFUNDED: 'orange',
};

function RecordsTab({ kind }: { kind: 'ledger' | 'consumption' }) {
  const records = useRecords(kind);

  const userCell = (r: Rec) => `${r.username ?? ''} (UID:${r.userId})`;
  const columns: ColumnsType<Rec> =
    kind === 'ledger'
      ? [
          { title: '时间', key: 't', render: (_, r) => dateTime(r.createdAt, 'YYYY-MM-DD HH:mm:ss') },
          { title: '用户', key: 'u', render: (_, r) => userCell(r) },
          {
            title: '类型',
            key: 'type',
            render: (_, r) => <Tag color={TX_COLORS[r.typeLabel] ?? 'default'}>{r.typeLabel}</Tag>,
          },
          {
            title: '变动',
            key: 'amount',
            render: (_, r) =>
              Number(r.amount) >= 0 ? (
                <span style={{ color: 'green' }}>+{r.amount}</span>
              ) : (
                <span style={{ color: 'red' }}>{r.amount}</span>
              ),
          },
          { title: '余额', key: 'balance', render: (_, r) => thousands(r.balanceAfter) },
          { title: '备注', key: 'remark', render: (_, r) => r.remark || '-' },
        ]
      : [
          { title: '时间', key: 't', render: (_, r) => dateTime(r.createdAt, 'YYYY-MM-DD HH:mm:ss') },
          { title: '用户', key: 'u', render: (_, r) => userCell(r) },
          { title: '任务类型', key: 'tt', render: (_, r) => <Tag color="blue">{r.taskTypeLabel}</Tag> },
          { title: '模型', key: 'm', render: (_, r) => r.modelName || '-' },
          { title: '分辨率', key: 'res', render: (_, r) => r.resolution || '-' },
          {
            title: '消耗翎币',
            key: 'cost',
            render: (_, r) =>
              r.refunded ? (
                <span style={{ color: '#999' }}>0</span>
              ) : (
                <b style={{ color: 'red' }}>-{r.pointsCost}</b>
              ),
          },
          {
            title: '退款',
            key: 'refunded',
            render: (_, r) => (r.refunded ? <Tag color="orange">已退款</Tag> : '-'),
          },
          {
            title: '余额变化',
            key: 'delta',
            render: (_, r) => `${r.pointsBefore ?? ''} → ${r.pointsAfter ?? ''}`,
          },
          {
            title: '状态',
            key: 'status',
            render: (_, r) => <Tag color={RECORD_STATUS_COLORS[r.status] ?? 'default'}>{r.status}</Tag>,
          },
        ];

  return (
    <>
      <Space style={{ marginBottom: 12 }} wrap>
        <Select
          allowClear
          showSearch
          optionFilterProp="label"
          style={{ width: 220 }}
          placeholder="选择用户"
          value={records.userId as any}
          onChange={records.chooseUser}
          options={records.users.map((u) => ({ value: u.userId, label: `${u.username} (UID:${u.userId})` }))}
        />
        <Select
          allowClear
          style={{ width: 140 }}
          placeholder={kind === 'ledger' ? '类型' : '任务类型'}
          value={records.type}
          onChange={records.setType}
          options={(kind === 'ledger' ? TX_TYPES : CONSUMPTION_TYPES).map(([value, label]) => ({
            value,
            label,
          }))}
        />
        <Input
          style={{ width: 170 }}
          placeholder="开始日期 YYYY-MM-DD"
          value={records.dates.start}
          onChange={(e) => records.setDates({ ...records.dates, start: e.target.value })}
        />
        <Input
          style={{ width: 170 }}
          placeholder="结束日期 YYYY-MM-DD"
          value={records.dates.end}
          onChange={(e) => records.setDates({ ...records.dates, end: e.target.value })}
        />
        <Button type="primary" onClick={records.searchNow}>
          搜索
        </Button>
        <Button onClick={records.refresh}>刷新</Button>
      </Space>
      <Table
        rowKey={(r) => String(r.id)}
        columns={columns}
        dataSource={records.rows}
        pagination={{
          current: records.page,
          pageSize: records.pageSize,
          total: records.total,
          showSizeChanger: true,
          onChange: records.turnPage,
        }}
      />
    </>
  );
}
