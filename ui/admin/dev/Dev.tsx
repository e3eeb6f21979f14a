// The automation console ("/dev", shop guard only): runs of the service's automation, created, listed and
// stopped. The service's role check refuses a seller; the page shows its failure texts (a failed stop too).
import { useCallback, useEffect, useState } from 'react';
import {
  App as AntApp,
  Alert,
  Button,
  Card,
  Col,
  Form,
  Input,
  InputNumber,
  Row,
  Space,
  Statistic,
  Switch,
  Tag,
} from 'antd';
import { useStore } from '@core/session/store';
import { formatDate, readDate, ZH_DATE_TIME } from '@core/app/dates';
import { automationApi, getTasks, type AutomationRun } from './api';
import { createRunBody, demoRunBody, relatedTasks, runColor, runCounters } from './devModel';

type Rec = Record<string, any>;

// A run without a readable time shows the present one.
const localTime = (v: unknown) => formatDate(readDate(v) ?? new Date(), ZH_DATE_TIME);

export const ADMIN_ONLY_TEXT = '自动开发控制台需要管理员权限：当前账号不是管理员，无法查看或创建自动开发任务';

export default function Dev() {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const user = useStore((s) => s.userInfo) as Rec | null;
  const token = useStore((s) => s.token);
  const subscription = useStore((s) => s.subscription) as Rec | null;
  const points = useStore((s) => s.pointsBalance);
  const language = useStore((s) => s.outputLanguage);
  const setLanguage = useStore((s) => s.setOutputLanguage);
  const [runs, setRuns] = useState<AutomationRun[]>([]);
  const [tasks, setTasks] = useState<Rec[]>([]);
  const [selected, setSelected] = useState<AutomationRun | null>(null);
  const [denied, setDenied] = useState(false);

  const load = useCallback(async () => {
    try {
      const [r, t] = await Promise.all([automationApi.listRuns(), getTasks(50)]);
      const list = Array.isArray(r?.runs) ? r.runs : [];
      setRuns(list);
      setTasks(t as unknown as Rec[]);
      setSelected((cur) => cur ?? list[0] ?? null);
    } catch (e) {
      // The service refuses a seller: say that the page needs an administrator, not that loading broke.
      const status = (e as { response?: { status?: number } })?.response?.status;
      if (status === 403 || status === 401 || !user?.isAdmin) {
        setDenied(true);
        message.warning(ADMIN_ONLY_TEXT);
      } else message.error('加载自动开发状态失败');
    }
  }, [message, user?.isAdmin]);

  useEffect(() => {
    void Promise.resolve().then(load);
  }, [load]);

  const create = async () => {
    try {
      const v = await form.validateFields();
      await automationApi.createRun(createRunBody(v));
      message.success('自动开发运行已创建');
      form.resetFields();
      void load();
    } catch {
      message.error('创建运行失败');
    }
  };

  const demo = async () => {
    try {
      await automationApi.createRun(demoRunBody());
      message.success('演示运行已创建');
      void load();
    } catch {
      message.error('创建演示运行失败');
    }
  };

  const stop = async (run: AutomationRun) => {
    try {
      await automationApi.cancelRun(run.id);
      message.success('运行已停止');
      void load();
    } catch {
      message.error('停止运行失败');
    }
  };

  const counters = runCounters(runs as Rec[]);
  const planName = subscription?.plan?.name ?? subscription?.planName;
  const subscribed = !!planName && subscription?.status !== 'expired';
  return (
    <div style={{ padding: 24 }} data-testid="dev-console">
      <h2 style={{ marginBottom: 0 }}>自动开发控制台</h2>
      <div style={{ color: '#888' }}>
        当前登录用户：{user?.username || user?.phone || '未知'}，这是一个最小可执行的自动开发编排入口。
      </div>
      {denied && (
        <Alert
          type="warning"
          showIcon
          style={{ marginTop: 12 }}
          title="需要管理员权限"
          description={ADMIN_ONLY_TEXT}
        />
      )}
      <Space style={{ margin: '12px 0' }} wrap>
        输出语言
        <Switch
          checked={language === 'en'}
          checkedChildren="EN"
          unCheckedChildren="中"
          onChange={(on) => setLanguage(on ? 'en' : 'zh')}
        />
        <Tag>{token ? '已登录' : '未登录'}</Tag>
        {planName ? (
          <Tag color={subscribed ? 'green' : undefined}>{planName}</Tag>
        ) : (
          <Tag color="orange">未订阅</Tag>
        )}
        <Tag>翎币 {points}</Tag>
      </Space>
      <Row gutter={12}>
        <Col span={8}>
          <Statistic title="运行中" value={counters.running} />
        </Col>
        <Col span={8}>
          <Statistic title="已完成" value={counters.finished} />
        </Col>
        <Col span={8}>
          <Statistic title="总运行数" value={counters.total} />
        </Col>
      </Row>
      <Card
        title="创建自动开发运行"
        style={{ marginTop: 12 }}
        extra={<Button onClick={() => void load()}>刷新</Button>}
      >
        <Form
          form={form}
          layout="vertical"
          initialValues={{ triggerSource: 'manual' }}
          data-testid="run-form"
        >
          <Form.Item name="name" label="运行名称" rules={[{ required: true, message: '请输入运行名称' }]}>
            <Input placeholder="例如：商品详情页自动开发" />
          </Form.Item>
          <Space>
            <Form.Item name="projectId" label="项目ID">
              <InputNumber min={1} precision={0} placeholder="可选" />
            </Form.Item>
            <Form.Item name="triggerSource" label="触发来源">
              <Input placeholder="manual / ui-demo / api" />
            </Form.Item>
          </Space>
          <Form.Item name="goal" label="目标" rules={[{ required: true, message: '请输入目标' }]}>
            <Input.TextArea
              rows={2}
              placeholder="例如：把当前项目拆成可执行的自动开发步骤，并自动创建任务记录"
            />
          </Form.Item>
          <Form.Item name="notes" label="备注">
            <Input.TextArea rows={2} placeholder="补充约束、优先级或交付要求" />
          </Form.Item>
          <Space>
            <Button type="primary" onClick={create}>
              创建运行
            </Button>
            <Button onClick={demo}>快速演示</Button>
          </Space>
        </Form>
      </Card>
      <Row gutter={12} style={{ marginTop: 12 }}>
        <Col span={10}>
          <Card title="运行列表">
            {runs.map((r) => (
              <div key={r.id} style={{ marginBottom: 8 }} data-testid={`run-${r.id}`}>
                <Tag color={runColor(r.status)}>{r.status}</Tag> {r.name}
                <div style={{ color: '#888', fontSize: 12 }}>
                  来源：{r.triggerSource} 创建时间：{localTime(r.createdAt)}
                </div>
                <Button size="small" onClick={() => setSelected(r)}>
                  查看
                </Button>
              </div>
            ))}
          </Card>
        </Col>
        <Col span={14}>
          {selected && (
            <Card
              title={`运行详情 #${selected.id}`}
              extra={
                <Button size="small" danger onClick={() => void stop(selected)}>
                  停止
                </Button>
              }
            >
              <div>名称：{selected.name}</div>
              <div>
                状态：<Tag color={runColor(selected.status)}>{selected.status}</Tag>
              </div>
              <div>来源：{selected.triggerSource}</div>
              <div>项目ID：{selected.projectId ?? '-'}</div>
              <h4>步骤</h4>
              {(selected.steps as Rec[] | undefined)?.length ? (
                (selected.steps as Rec[]).map((s, i) => (
                  <div key={i}>
                    <Tag color={runColor(s.status)}>{s.status}</Tag> {s.stepName} <code>{s.stepKey}</code>
                  </div>
                ))
              ) : (
                <div style={{ color: '#888' }}>暂无步骤</div>
              )}
              <h4>关联任务</h4>
              {(() => {
                const related = relatedTasks(selected as Rec, tasks);
                return related.length > 0 ? (
                  related.map((t) => (
                    <div key={String(t.id)}>
                      <Tag color={runColor(t.status)}>{t.status}</Tag> 任务 #{t.id}{' '}
                      {t.productName || t.taskType}
                    </div>
                  ))
                ) : (
                  <div style={{ color: '#888' }}>暂无关联任务</div>
                );
              })()}
            </Card>
          )}
        </Col>
      </Row>
      <div style={{ marginTop: 12, color: '#888' }}>
        自动开发底座已接入：运行、步骤、任务追踪三层结构已经可以承载后续的编排逻辑。
      </div>
    </div>
  );
}
