// The recharge dialog: plans for sale, a quantity or a top-up amount and a payment method, the order and
// its QR code, then the payment watch (socket with polling as the fallback) until the order is paid.
import { useState } from 'react';
import {
  Alert,
  Button,
  Checkbox,
  Col,
  Descriptions,
  Empty,
  InputNumber,
  Modal,
  Row,
  Space,
  Spin,
  Tag,
} from 'antd';
import {
  AlipayCircleOutlined,
  CheckCircleFilled,
  CrownOutlined,
  WalletOutlined,
  WechatOutlined,
} from '@ant-design/icons';
import {
  PAY_TYPE_NAMES,
  PLAN_TYPE_STYLES,
  DEFAULT_POINTS_PER_YUAN,
  subscriptionTotal,
  topupPanel,
  type PendingOrder,
  type Plan,
  planCardPrice,
  quantityTerms,
} from './rechargeModel';
import { useRecharge } from './useRecharge';

export interface RechargeModalProps {
  visible: boolean;
  onClose(): void;
  onSuccess(): void;
}

export { PAID_TEXT } from './useRecharge';

function TypeTag({ planType }: { planType: string }) {
  const style = PLAN_TYPE_STYLES[planType];
  if (!style) return <Tag>{planType}</Tag>;
  return (
    <Tag color={style.color} icon={style.wallet ? <WalletOutlined /> : <CrownOutlined />}>
      {style.label}
    </Tag>
  );
}

const cut = (text: string) => (text.length > 60 ? text.slice(0, 60) + '...' : text);

function PlanCard({ plan, selected, onSelect }: { plan: Plan; selected: boolean; onSelect(): void }) {
  const topup = plan.planType === 'topup';
  const price = planCardPrice(plan);
  return (
    <div
      data-testid="plan-card"
      onClick={onSelect}
      style={{
        position: 'relative',
        height: '100%',
        padding: 16,
        borderRadius: 8,
        cursor: 'pointer',
        border: selected ? '2px solid #1677ff' : '1px solid #f0f0f0',
        background: '#fff',
      }}
    >
      {selected && <CheckCircleFilled style={{ position: 'absolute', top: 8, right: 8, color: '#1677ff' }} />}
      <TypeTag planType={plan.planType} />
      <div style={{ fontSize: 18, fontWeight: 600, margin: '8px 0' }}>{plan.name}</div>
      <div style={{ color: '#fa541c', fontSize: 16 }}>{price.main}</div>
      {price.yearLine && <div style={{ color: '#999' }}>{price.yearLine}</div>}
      {topup && (
        <div style={{ color: '#666' }}>
          自由充值 · 1元 = <b>{plan.pointsPerYuan ?? DEFAULT_POINTS_PER_YUAN}</b> 翎币
        </div>
      )}
      {plan.badge && <Tag color={plan.badgeColor ?? 'warning'}>{plan.badge}</Tag>}
      {!topup && plan.includedPoints > 0 && (
        <div>
          赠送 <b>{plan.includedPoints.toLocaleString()}</b> 积分
        </div>
      )}
      {plan.description && <div style={{ color: '#999', fontSize: 12 }}>{cut(plan.description)}</div>}
    </div>
  );
}

/**
 * The dialog's frame. Its content is mounted afresh at each opening (the modal drops it when hidden), so
 * every opening loads the plans and starts from a clean choice.
 */
export function RechargeModal({ visible, onClose, onSuccess }: RechargeModalProps) {
  const [gatewayMode, setGatewayMode] = useState<string | null>(null);
  const close = () => {
    setGatewayMode(null);
    onClose();
  };
  const qr = gatewayMode === 'alipay_qr' || gatewayMode === 'wechat_qr';
  const titleTag =
    gatewayMode === null ? (
      <Tag>扫码付款</Tag>
    ) : (
      <Tag color={qr ? (gatewayMode === 'alipay_qr' ? 'blue' : 'green') : undefined}>
        {gatewayMode === 'alipay_qr' ? '支付宝扫码' : '微信扫码'}
      </Tag>
    );
  return (
    <Modal
      open={visible}
      width={920}
      centered
      destroyOnHidden
      footer={null}
      onCancel={close}
      title={
        <span style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          <WalletOutlined />
          充值
          {titleTag}
        </span>
      }
    >
      <RechargeContent
        active={visible}
        onClose={close}
        onSuccess={onSuccess}
        onGatewayMode={setGatewayMode}
      />
    </Modal>
  );
}

function RechargeContent({
  active,
  onClose,
  onSuccess,
  onGatewayMode,
}: {
  /** False from the moment the dialog closes (its content lingers for the closing animation). */
  active: boolean;
  onClose(): void;
  onSuccess(): void;
  onGatewayMode(mode: string | null): void;
}) {
  const recharge = useRecharge(active, onClose, onSuccess, onGatewayMode);

  const qrMode = recharge.order?.gatewayMode === 'alipay_qr' || recharge.order?.gatewayMode === 'wechat_qr';
  const alipayMode = recharge.order?.gatewayMode === 'alipay_qr';
  const provider = alipayMode ? '支付宝' : '微信';

  const topupBlock = (plan: Plan) => {
    const panel = topupPanel(plan, recharge.amount, recharge.useDiscount);
    if (panel.kind === 'error')
      return <Alert type="error" showIcon title={panel.title} description={panel.text} />;
    return (
      <div data-testid="topup-panel">
        <div>
          充值金额(快速选项) · 最低 ¥{panel.minimum} · 优惠 {panel.discountText}% · 1元 = {panel.ratio} 翎币
        </div>
        <Space wrap style={{ margin: '8px 0' }}>
          {panel.options.map((o) => (
            <Button
              key={o}
              type={o === panel.amount ? 'primary' : 'default'}
              onClick={() => recharge.setAmount(o)}
            >
              ¥{o}
            </Button>
          ))}
        </Space>
        <div>
          自定义:{' '}
          <InputNumber
            min={panel.minimum}
            max={99999}
            step={0.01}
            precision={2}
            prefix="¥"
            value={recharge.amount}
            onChange={(v) =>
              recharge.setAmount(typeof v === 'number' && !Number.isNaN(v) ? v : panel.minimum)
            }
          />
        </div>
        <div style={{ marginTop: 8 }} data-testid="topup-payable">
          实际支付: <b>¥{panel.payable}</b>
          {panel.struck && <s style={{ color: '#999', marginLeft: 6 }}>¥{panel.struck}</s>}
          {'  '}赠送: <b>{panel.points}</b> 翎币
        </div>
        <Checkbox checked={recharge.useDiscount} onChange={(e) => recharge.setUseDiscount(e.target.checked)}>
          使用套餐优惠(优惠 {panel.discountText}%)
        </Checkbox>
      </div>
    );
  };

  const planPanel = (plan: Plan) => {
    const { unit, renewal } = quantityTerms(plan);
    const only = plan.payType && plan.payType !== 'both' ? plan.payType : null;
    return (
      <div style={{ marginTop: 16, padding: 16, background: '#fafafa', borderRadius: 8 }}>
        {plan.planType === 'topup' ? (
          topupBlock(plan)
        ) : (
          <div>
            购买数量(单位: {unit}):{' '}
            <InputNumber
              min={1}
              max={60}
              prefix="×"
              value={recharge.quantity}
              onChange={(v) =>
                recharge.setQuantity(typeof v === 'number' && !Number.isNaN(v) ? Math.round(v) : 1)
              }
            />{' '}
            共 ¥{subscriptionTotal(plan, recharge.quantity)}
            {renewal && ' ' + renewal}
          </div>
        )}
        <Space style={{ marginTop: 12 }} wrap>
          <Button
            type={recharge.method === 'wechat' ? 'primary' : 'default'}
            icon={<WechatOutlined />}
            disabled={plan.payType === 'alipay'}
            onClick={() => recharge.setMethod('wechat')}
          >
            微信支付
          </Button>
          <Button
            type={recharge.method === 'alipay' ? 'primary' : 'default'}
            icon={<AlipayCircleOutlined />}
            disabled={plan.payType === 'wechat'}
            onClick={() => recharge.setMethod('alipay')}
          >
            支付宝
          </Button>
          {only && <Tag>该套餐仅支持{PAY_TYPE_NAMES[only]}支付</Tag>}
          {only && only !== recharge.gatewayType && (
            <Tag color="warning">
              当前系统网关({recharge.gatewayType === 'wechat' ? '微信' : '支付宝'}
              )与该套餐不匹配，下单可能失败
            </Tag>
          )}
        </Space>
        <div style={{ marginTop: 16 }}>
          <Button type="primary" size="large" loading={recharge.ordering} onClick={() => void recharge.buy()}>
            立即购买
          </Button>
        </div>
      </div>
    );
  };

  const orderView = (o: PendingOrder) => (
    <Row gutter={24}>
      {qrMode && (
        <Col span={12} style={{ textAlign: 'center' }}>
          {alipayMode ? (
            <AlipayCircleOutlined style={{ fontSize: 48, color: '#1677ff' }} />
          ) : (
            <WechatOutlined style={{ fontSize: 48, color: '#07c160' }} />
          )}
          <div style={{ fontSize: 16, marginTop: 8 }}>请用{provider}扫码支付</div>
          <div style={{ color: '#999' }}>打开手机{provider}扫一扫，扫描下方二维码</div>
          <div style={{ fontSize: 28, color: '#fa541c', margin: '8px 0' }}>¥ {o.amount.toFixed(2)}</div>
          {o.qrUrl ? (
            <img src={o.qrUrl} alt="pay-qr" style={{ maxWidth: 280, width: '100%' }} />
          ) : (
            <div style={{ padding: 40, color: '#999' }}>二维码加载中...</div>
          )}
          <div style={{ color: '#999', marginTop: 8 }}>支付完成后系统将自动到账，请稍候</div>
        </Col>
      )}
      <Col span={qrMode ? 12 : 24}>
        <Descriptions bordered column={1} size="small">
          <Descriptions.Item label="套餐">{recharge.selected?.name}</Descriptions.Item>
          <Descriptions.Item label="类型">
            {recharge.selected && <TypeTag planType={recharge.selected.planType} />}
          </Descriptions.Item>
          <Descriptions.Item label="订单号">#{o.orderId}</Descriptions.Item>
          <Descriptions.Item label="赠送">
            {o.pointsAward > 0 ? o.pointsAward.toLocaleString() + ' 积分' : '无赠送'}
          </Descriptions.Item>
          <Descriptions.Item label="状态">
            {recharge.status === 'PAID' ? <Tag color="green">已支付</Tag> : <Tag>等待支付</Tag>}
          </Descriptions.Item>
        </Descriptions>
        {recharge.status === 'PENDING' && qrMode && (
          <div style={{ marginTop: 12, padding: 12, background: '#e6f4ff', borderRadius: 6 }}>
            <div>使用说明：</div>
            <div>1. 打开{provider}扫一扫，扫描左侧二维码</div>
            <div>2. 确认金额 ¥ {o.amount.toFixed(2)} 后完成支付</div>
            <div>3. 支付完成后系统自动到账，无需联系管理员</div>
            <div style={{ color: '#999' }}>＊系统会自动检测支付结果（每5秒检查一次）</div>
          </div>
        )}
      </Col>
    </Row>
  );

  return (
    <>
      {recharge.order ? (
        orderView(recharge.order)
      ) : recharge.loading ? (
        <div style={{ textAlign: 'center', padding: 48 }}>
          <Spin />
        </div>
      ) : recharge.plans.length === 0 ? (
        <Empty description="暂无可购买的套餐" />
      ) : (
        <>
          <Row gutter={[16, 16]}>
            {recharge.plans.map((plan) => (
              <Col key={String(plan.id)} xs={24} sm={12} md={12} lg={6}>
                <PlanCard
                  plan={plan}
                  selected={recharge.selected?.id === plan.id}
                  onSelect={() => recharge.select(plan)}
                />
              </Col>
            ))}
          </Row>
          {recharge.selected && planPanel(recharge.selected)}
        </>
      )}
    </>
  );
}
