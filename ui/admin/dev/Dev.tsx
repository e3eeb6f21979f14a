// The automation console ("/dev", shop guard only): runs of the service's automation, created, listed and
// stopped. The service's role check refuses a seller; the page shows its failure texts (a failed stop too).
import { Alert, Button, Card, Col, Form, Input, InputNumber, Row, Space, Statistic, Switch, Tag } from 'antd';
import { formatDate, readDate, ZH_DATE_TIME } from '@core/app/dates';
import { relatedTasks, runColor } from './devModel';
import type { AutomationRun } from './api';
import { ADMIN_ONLY_TEXT, useDev } from './useDev';

type Rec = Record<string, any>;

// A run without a readable time shows the present one.
const localTime = (v: unknown) => formatDate(readDate(v) ?? new Date(), ZH_DATE_TIME);

export { ADMIN_ONLY_TEXT };

export default function Dev() {
  const m = useDev();
  return (
    <div style={{ padding: 24 }} data-testid="dev-console">
      <h2 style={{ marginBottom: 0 }}>自动开发控制台</h2>
      <div style={{ color: '#888' }}>
        当前登录用户：{m.user?.username || m.user?.phone || '未知'}，这是一个最小可执行的自动开发编排入口。
      </div>
      {m.denied && (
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
          checked={m.language === 'en'}
          checkedChildren="EN"
          unCheckedChildren="中"
          onChange={(on) => m.setLanguage(on ? 'en' : 'zh')}
        />
        <Tag>{m.token ? '已登录' : '未登录'}</Tag>
        {m.planName ? (
          <Tag color={m.subscribed ? 'green' : undefined}>{m.planName}</Tag>
        ) : (
          <Tag color="orange">未订阅</Tag>
        )}
        <Tag>翎币 {m.points}</Tag>
      </Space>
      <Row gutter={12}>
        <Col span={8}>
          <Statistic title="运行中" value={m.counters.running} />
        </Col>
        <Col span={8}>
          <Statistic title="已完成" value={m.counters.finished} />
        </Col>
        <Col span={8}>
          <Statistic title="总运行数" value={m.counters.total} />
        </Col>
      </Row>
      <Card
        title="创建自动开发运行"
        style={{ marginTop: 12 }}
        extra={<Button onClick={() => void m.load()}>刷新</Button>}
      >
        <Form
          form={m.form}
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
            <Button type="primary" onClick={m.create}>
              创建运行
            </Button>
            <Button onClick={m.demo}>快速演示</Button>
          </Space>
        </Form>
      </Card>
      <Row gutter={12} style={{ marginTop: 12 }}>
        <Col span={10}>
          <Card title="运行列表">
            {m.runs.map((r) => (
              <div key={r.id} style={{ marginBottom: 8 }} data-testid={`run-${r.id}`}>
                <Tag color={runColor(r.status)}>{r.status}</Tag> {r.name}
                <div style={{ color: '#888', fontSize: 12 }}>
                  来源：{r.triggerSource} 创建时间：{localTime(r.createdAt)}
                </div>
                <Button size="small" onClick={() => m.setSelected(r)}>
                  查看
                </Button>
              </div>
            ))}
          </Card>
        </Col>
        <Col span={14}>{m.selected && <RunDetail run={m.selected} tasks={m.tasks} onStop={m.stop} />}</Col>
      </Row>
      <div style={{ marginTop: 12, color: '#888' }}>
        自动开发底座已接入：运行、步骤、任务追踪三层结构已经可以承载后续的编排逻辑。
      </div>
    </div>
  );
}

/** The selected run: its fields, steps and the tasks shown beside it, with the stop button. */
function RunDetail({
  run,
  tasks,
  onStop,
}: {
  run: AutomationRun;
  tasks: Rec[];
  onStop(run: AutomationRun): Promise<void>;
}) {
  return (
    <Card
      title={`运行详情 #${run.id}`}
      extra={
        <Button size="small" danger onClick={() => void onStop(run)}>
          停止
        </Button>
      }
    >
      <div>名称：{run.name}</div>
      <div>
        状态：<Tag color={runColor(run.status)}>{run.status}</Tag>
      </div>
      <div>来源：{run.triggerSource}</div>
      <div>项目ID：{run.projectId ?? '-'}</div>
      <h4>步骤</h4>
      {(run.steps as Rec[] | undefined)?.length ? (
        (run.steps as Rec[]).map((s, i) => (
          <div key={i}>
            <Tag color={runColor(s.status)}>{s.status}</Tag> {s.stepName} <code>{s.stepKey}</code>
          </div>
        ))
      ) : (
        <div style={{ color: '#888' }}>暂无步骤</div>
      )}
      <h4>关联任务</h4>
      {(() => {
        const related = relatedTasks(run as Rec, tasks);
        return related.length > 0 ? (
          related.map((t) => (
            <div key={String(t.id)}>
              <Tag color={runColor(t.status)}>{t.status}</Tag> 任务 #{t.id} {t.productName || t.taskType}
            </div>
          ))
        ) : (
          <div style={{ color: '#888' }}>暂无关联任务</div>
        );
      })()}
    </Card>
  );
}
