// The plan page: the plans users buy in the recharge dialog (monthly, yearly, top-ups), their channels and
// payment codes, withdrawn or put on sale, the default plans imported, and an editor with the Part's checks.
import {
  App as AntApp,
  Button,
  Card,
  Dropdown,
  Form,
  Input,
  InputNumber,
  Popconfirm,
  Select,
  Space,
  Table,
  Tag,
  Tooltip,
} from 'antd';
import type { ColumnsType } from 'antd/es/table';
import {
  BADGE_COLORS,
  NEW_PLAN,
  PAY_TYPES,
  PLAN_TYPES,
  PRICE_PATTERN,
  QUICK_AMOUNTS_ERROR,
  formOfPlan,
  parseQuickAmounts,
  pointsCell,
  priceCell,
} from './plansAdmin';
import { useAdminSubscriptionPlans, usePlanEditor } from './useAdminSubscriptionPlans';
import { EditorModal } from '../shared/EditorModal';
import { ViewModal } from '../shared/ViewModal';
import type { EditorProps, Rec } from '../shared/useRecordEditor';
import { SwitchField } from '../shared/SwitchField';
import { TextField } from '../shared/TextField';
import { opsColumn } from '../shared/columns';

export default function AdminSubscriptionPlans() {
  const { modal } = AntApp.useApp();
  const page = useAdminSubscriptionPlans();

  const columns: ColumnsType<Rec> = [
    { title: 'ID', dataIndex: 'id', key: 'id' },
    {
      title: '套餐',
      key: 'plan',
      render: (_, p) => (
        <Space direction="vertical" size={0}>
          <b>{p.name}</b>
          {p.code && <Tag style={{ fontFamily: 'monospace' }}>{p.code}</Tag>}
        </Space>
      ),
    },
    {
      title: '类型',
      key: 'type',
      render: (_, p) => {
        const t = PLAN_TYPES[p.planType];
        return t ? <Tag color={t.color}>{t.label}</Tag> : <Tag>{String(p.planType ?? '')}</Tag>;
      },
    },
    { title: '价格', key: 'price', render: (_, p) => priceCell(p) },
    { title: '赠送额度', key: 'points', render: (_, p) => pointsCell(p) },
    {
      title: '收款二维码',
      key: 'qr',
      render: (_, p) =>
        !p.wechatQrCode && !p.alipayQrCode ? (
          <Tag>均未配置</Tag>
        ) : (
          <Space>
            {p.wechatQrCode && (
              <Tooltip title="查看微信收款码">
                <Button
                  size="small"
                  onClick={() => page.setQr({ title: '微信收款二维码', src: p.wechatQrCode })}
                >
                  微信
                </Button>
              </Tooltip>
            )}
            {p.alipayQrCode && (
              <Tooltip title="查看支付宝收款码">
                <Button
                  size="small"
                  onClick={() => page.setQr({ title: '支付宝收款二维码', src: p.alipayQrCode })}
                >
                  支付宝
                </Button>
              </Tooltip>
            )}
          </Space>
        ),
    },
    { title: '排序', dataIndex: 'sortOrder', key: 'sort' },
    {
      title: '上架',
      key: 'active',
      render: (_, p) => <Tag color={p.isActive ? 'green' : 'default'}>{p.isActive ? '上架' : '下架'}</Tag>,
    },
    opsColumn((p) => (
      <Space data-testid={`plan-ops-${p.id}`}>
        <Button size="small" onClick={() => page.setEditing(p)}>
          编辑
        </Button>
        <Popconfirm
          title={`${p.isActive ? '下架' : '上架'}套餐 [${p.name}]?`}
          okText={p.isActive ? '下架' : '上架'}
          cancelText="取消"
          onConfirm={() => page.toggleSale(p)}
        >
          <Button size="small" danger={!!p.isActive}>
            {p.isActive ? '下架' : '上架'}
          </Button>
        </Popconfirm>
        <Popconfirm
          title={`物理删除 [${p.name}] 将从数据库中彻底移除。`}
          description="已被订单引用的套餐无法删除。"
          okText="强制删除"
          okButtonProps={{ danger: true }}
          cancelText="取消"
          onConfirm={() => page.hardDelete(p)}
        >
          <Tooltip title="已被订单引用时无法删除">
            <Button size="small" type="link" danger>
              物理删除
            </Button>
          </Tooltip>
        </Popconfirm>
      </Space>
    )),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="admin-plans">
      <Card
        title={
          <Space>
            套餐管理<Tag>订阅 / 资源包 / 收款码集中管理</Tag>
          </Space>
        }
        extra={
          <Space>
            <Tooltip title="刷新列表">
              <Button onClick={() => void page.load()}>刷新</Button>
            </Tooltip>
            <Dropdown
              trigger={['click']}
              menu={{
                items: [
                  { key: 'seed', label: '导入默认套餐 (跳过已存在)', onClick: () => void page.seed(false) },
                  {
                    key: 'force',
                    danger: true,
                    label: '强制重置为默认 (覆盖现有)',
                    onClick: () =>
                      modal.confirm({
                        title: '强制重置为默认套餐?',
                        content:
                          '将用 PLANS 覆盖 4 个默认套餐的全部字段(name/价格/积分配额等),code 不变。已被订单引用的套餐历史不受影响。',
                        okText: '确认覆盖',
                        okButtonProps: { danger: true },
                        cancelText: '取消',
                        onOk: () => page.seed(true),
                      }),
                  },
                ],
              }}
            >
              <Button>默认套餐</Button>
            </Dropdown>
            <Button type="primary" onClick={() => page.setEditing('new')}>
              新建套餐
            </Button>
          </Space>
        }
      >
        <Table
          rowKey={(p) => String(p.id)}
          loading={page.loading}
          columns={columns}
          dataSource={page.plans}
          pagination={{ pageSize: 20 }}
          locale={{ emptyText: '无套餐' }}
        />
      </Card>
      <ViewModal value={page.qr} title={page.qr?.title} onClose={() => page.setQr(null)}>
        {(shown) => <img src={shown.src} alt={shown.title} style={{ maxWidth: 320 }} />}
      </ViewModal>
      {page.editor && <PlanEditor {...page.editor} />}
    </div>
  );
}

function PlanEditor({ record, onClose, onSaved }: EditorProps) {
  const { form, busy, topup, yearly, save } = usePlanEditor(record, onSaved);

  const price = (required: boolean, requiredText: string, formatText: string) => [
    {
      validator: async (_: unknown, v: unknown) => {
        const text = v === undefined || v === null ? '' : String(v).trim();
        if (!text) {
          if (required) throw new Error(requiredText);
          return;
        }
        if (!PRICE_PATTERN.test(text)) throw new Error(formatText);
      },
    },
  ];

  return (
    <EditorModal
      isNew={!record}
      width={760}
      title={record ? `编辑套餐 [${record.name}]` : '新建套餐'}
      busy={busy}
      onSave={save}
      onClose={onClose}
    >
      <Form
        form={form}
        layout="vertical"
        data-testid="plan-editor"
        initialValues={record ? formOfPlan(record) : { ...NEW_PLAN }}
      >
        <TextField
          name="name"
          label="套餐名称"
          required="请输入套餐名称"
          placeholder="如:充值翎币 / 包月会员 / 企业方案"
        />
        <Form.Item
          name="code"
          label="套餐代码 (留空自动从名称派生)"
          tooltip="业务标识,全局唯一。编辑时不可改"
          rules={[{ pattern: /^[a-z0-9_-]*$/, message: '仅限小写字母/数字/_/-' }]}
        >
          <Input disabled={!!record} placeholder="留空自动派生(如 '包月会员' -> 'monthly')" />
        </Form.Item>
        <Space wrap>
          <Form.Item name="planType" label="订阅周期" rules={[{ required: true, message: '请选择' }]}>
            <Select
              style={{ width: 160 }}
              options={Object.entries(PLAN_TYPES).map(([value, t]) => ({ value, label: t.label }))}
            />
          </Form.Item>
          <Form.Item name="payType" label="支持支付通道" rules={[{ required: true, message: '请选择' }]}>
            <Select style={{ width: 220 }} options={PAY_TYPES.map(([value, label]) => ({ value, label }))} />
          </Form.Item>
        </Space>
        <Space wrap>
          <Form.Item
            name="monthlyPrice"
            label="月付价格(元)"
            extra={topup ? '资源包无月付概念,留空即可' : undefined}
            rules={topup ? [] : price(true, 'monthly/yearly 套餐必须填月付价格', '格式:数字(可带 2 位小数)')}
          >
            <Input prefix="¥" disabled={topup} placeholder="99 或 99.00" />
          </Form.Item>
          <Form.Item
            name="yearPrice"
            label="年付价格(元,yearly 时必填)"
            rules={topup ? [] : price(yearly, 'yearly 套餐必须填年付价格', '格式:数字')}
          >
            <Input prefix="¥" disabled={topup} placeholder="4790 或留空(仅月付)" />
          </Form.Item>
          <Form.Item
            name="includedPoints"
            label="月付赠送翎币"
            extra={topup ? '资源包按 充值金额 × 兑换率 计算,无需填' : '月度额度基准(包年 = 该值 × 12)'}
            rules={
              topup
                ? []
                : [
                    {
                      validator: async (_: unknown, v: unknown) => {
                        if (!(Number(v) > 0)) throw new Error('monthly/yearly 套餐赠送翎币必须 > 0');
                      },
                    },
                  ]
            }
          >
            <InputNumber step={1000} disabled={topup} />
          </Form.Item>
        </Space>
        <Form.Item name="description" label="套餐描述">
          <Input.TextArea rows={2} placeholder="展示在前端充值卡片的详情说明..." />
        </Form.Item>
        <Space wrap>
          <Form.Item name="badge" label="角标文字" tooltip="如'推荐'、'限时'、'折扣'">
            <Input maxLength={20} placeholder="推荐 / 限时 / 折扣" />
          </Form.Item>
          <Form.Item name="badgeColor" label="角标颜色">
            <Select
              allowClear
              style={{ width: 160 }}
              placeholder="不选则不显示角标"
              options={BADGE_COLORS.map(([value, label]) => ({ value, label }))}
            />
          </Form.Item>
          <Form.Item name="sortOrder" label="排序" tooltip="数字越小越靠前">
            <InputNumber min={0} precision={0} />
          </Form.Item>
          <SwitchField name="isActive" label="上架" />
        </Space>
        {topup && (
          <Card size="small" title="资源包配置(仅资源包套餐)">
            <Form.Item
              name="quickAmounts"
              label="金额快速选项(逗号分隔)"
              tooltip="如: 100,200,500,800,1000"
              rules={[
                { required: true, message: '请输入金额选项' },
                {
                  validator: async (_: unknown, v: unknown) => {
                    if (v && parseQuickAmounts(v).length === 0) throw new Error(QUICK_AMOUNTS_ERROR);
                  },
                },
              ]}
            >
              <Input />
            </Form.Item>
            <Space wrap>
              <Form.Item
                name="defaultRecharge"
                label="默认金额"
                rules={[{ required: true, message: '必填' }]}
              >
                <InputNumber min={1} prefix="¥" />
              </Form.Item>
              <Form.Item name="minRecharge" label="最低金额" rules={[{ required: true, message: '必填' }]}>
                <InputNumber min={1} prefix="¥" />
              </Form.Item>
              <Form.Item
                name="discountRate"
                label="优惠率(0.01=99折)"
                tooltip="资源包优惠,0.01 表示 1% 折扣(100元付99元)"
                rules={[{ required: true, message: '必填' }]}
              >
                <InputNumber min={0} max={1} step={0.01} />
              </Form.Item>
              <Form.Item
                name="pointsPerYuan"
                label="翎币兑换(1元=N翎币)"
                rules={[{ required: true, message: '必填' }]}
              >
                <InputNumber min={1} max={10000} />
              </Form.Item>
            </Space>
          </Card>
        )}
      </Form>
    </EditorModal>
  );
}
