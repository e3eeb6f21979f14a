// The workflow page: the list of runs, and a run's progress and node graph; a run is made from the
// template named by `templateId` (the address is then replaced, so a reload or going back makes no second
// run), a draft is started and the running node completed with optional JSON output.
import { Alert, Button, Card, Col, Descriptions, Empty, Input, Progress, Row, Space, Spin, Tag } from 'antd';
import {
  ArrowLeftOutlined,
  ArrowRightOutlined,
  CheckCircleOutlined,
  ClockCircleOutlined,
  CloseCircleOutlined,
  EditOutlined,
  ReloadOutlined,
  SyncOutlined,
} from '@ant-design/icons';
import { formatDate, ZH_DATE_TIME } from '@core/app/dates';
import { NODE_BACKGROUND, canComplete, shortError, statusDisplay } from './workflowModel';
import type { WorkflowNodeState } from './api';
import { useWorkflow } from './useWorkflow';

function StatusIcon({ status }: { status?: string }) {
  const d = statusDisplay(status);
  const style = { color: d.color };
  if (d.icon === 'spin') return <SyncOutlined spin style={style} />;
  if (d.icon === 'check') return <CheckCircleOutlined style={style} />;
  if (d.icon === 'cross') return <CloseCircleOutlined style={style} />;
  if (d.icon === 'pen') return <EditOutlined style={style} />;
  return <ClockCircleOutlined style={style} />;
}

const time = (t?: string | null) => formatDate(t, ZH_DATE_TIME);
const barStatus = (s?: string) => (s === 'FAILED' ? 'exception' : s === 'COMPLETED' ? 'success' : 'active');
export default function Workflow() {
  const page = useWorkflow();

  if (page.view === 'list') {
    return (
      <Card
        title="工作流列表"
        data-testid="workflow-list"
        extra={
          <Button icon={<ReloadOutlined />} onClick={() => void page.loadList()}>
            刷新
          </Button>
        }
      >
        <Spin spinning={page.loading}>
          {page.runs.length === 0 && !page.loading ? (
            <Empty description="暂无工作流" />
          ) : (
            <Row gutter={[16, 16]}>
              {page.runs.map((r) => (
                <Col span={8} key={String(r.id)}>
                  <Card
                    size="small"
                    hoverable
                    data-testid="workflow-card"
                    onClick={() => page.openRun(r.id)}
                    title={
                      <span>
                        <StatusIcon status={r.status} /> <b>{r.name}</b>
                      </span>
                    }
                    extra={<Tag color={statusDisplay(r.status).run}>{r.status}</Tag>}
                  >
                    <div>工单号：{r.taskNo}</div>
                    <div>进度：{r.progress ?? 0}%</div>
                    <div>创建：{time(r.createdAt)}</div>
                    {r.startedAt && <div>启动：{time(r.startedAt)}</div>}
                    {r.currentNodeId && <div>当前节点：{r.currentNodeId}</div>}
                    {r.errorMessage && <div>错误：{shortError(r.errorMessage)}</div>}
                    <Progress size="small" percent={r.progress ?? 0} showInfo={false} />
                  </Card>
                </Col>
              ))}
            </Row>
          )}
        </Spin>
      </Card>
    );
  }

  // A local, so that its check below still holds inside the node list's callbacks.
  const run = page.run;
  const states = page.status?.nodes ?? [];
  const stateOf = (id: string): WorkflowNodeState | undefined => states.find((s) => s.nodeId === id);
  const running = states.find((s) => s.status === 'RUNNING');
  const currentId = page.status?.workflow?.currentNodeId ?? run?.currentNodeId ?? null;
  const labelOf = (id: string | null | undefined) => page.nodes.find((n) => n.id === id)?.label ?? id ?? '-';

  return (
    <Spin spinning={page.loading}>
      <div data-testid="workflow-detail">
        <Card
          title={
            <Space>
              <Button icon={<ArrowLeftOutlined />} onClick={page.backToList}>
                返回列表
              </Button>
              <span>{run?.name || '工作流详情'}</span>
              {run?.status && <Tag color={statusDisplay(run.status).run}>{run.status}</Tag>}
            </Space>
          }
          extra={
            <Space>
              <Button icon={<ReloadOutlined />} onClick={() => (run ? void page.loadRun(run.id) : undefined)}>
                刷新
              </Button>
              {run?.status === 'DRAFT' && (
                <Button type="primary" onClick={() => void page.start()}>
                  启动工作流
                </Button>
              )}
            </Space>
          }
        />
        {run && (
          <>
            <Card title="执行进度" style={{ marginTop: 12 }}>
              <Progress percent={run.progress ?? 0} status={barStatus(run.status)} format={(p) => p + '%'} />
              <Descriptions column={3} size="small">
                <Descriptions.Item label="工单号">{run.taskNo}</Descriptions.Item>
                <Descriptions.Item label="当前节点">
                  {run.currentNodeId ? labelOf(run.currentNodeId) : '-'}
                </Descriptions.Item>
                <Descriptions.Item label="创建时间">{time(run.createdAt)}</Descriptions.Item>
                {run.startedAt && (
                  <Descriptions.Item label="启动时间">{time(run.startedAt)}</Descriptions.Item>
                )}
                {run.finishedAt && (
                  <Descriptions.Item label="结束时间">{time(run.finishedAt)}</Descriptions.Item>
                )}
              </Descriptions>
              {run.errorMessage && <Alert type="error" title="错误信息" description={run.errorMessage} />}
            </Card>
            {run.status === 'RUNNING' && running && (
              <Card title="节点操作" style={{ marginTop: 12 }}>
                <p>在下方输入节点输出数据（JSON格式），然后点击「完成」推进工作流。</p>
                <Input.TextArea
                  rows={4}
                  style={{ fontFamily: 'monospace' }}
                  placeholder='{"result": "输出数据"}'
                  value={page.output}
                  onChange={(e) => page.setOutput(e.target.value)}
                />
                <div>当前运行节点：{running.nodeId}</div>
              </Card>
            )}
            <Card
              title="节点编排"
              style={{ marginTop: 12 }}
              extra={page.nodes.length + ' 个节点，' + page.edges.length + ' 条边'}
            >
              {page.nodes.length === 0 ? (
                <Empty description="此工作流没有关联模板，或模板无节点定义。" />
              ) : (
                page.nodes.map((n) => {
                  const s = stateOf(n.id);
                  const st = s?.status ?? 'PENDING';
                  return (
                    <div key={n.id} style={{ marginBottom: 8 }}>
                      <div
                        data-testid="workflow-node"
                        style={{
                          padding: 8,
                          border: n.id === currentId ? '2px solid #1677ff' : '1px solid #f0f0f0',
                          background: NODE_BACKGROUND[st] ?? '#fafafa',
                        }}
                      >
                        <StatusIcon status={st} /> <b>{n.label}</b> <Tag>{n.type}</Tag>
                        {s && <Tag color={statusDisplay(s.status).node}>{s.status}</Tag>}
                        {canComplete(run.status, s?.status) && (
                          <Button
                            size="small"
                            type="primary"
                            loading={page.completing === n.id}
                            onClick={() => void page.complete(n.id)}
                          >
                            完成
                          </Button>
                        )}
                      </div>
                      {page.edges
                        .filter((e) => e.source === n.id)
                        .map((e) => (
                          <div key={e.id} style={{ paddingLeft: 16, color: '#666' }}>
                            <ArrowRightOutlined /> {e.label || n.label + ' → ' + labelOf(e.target)}
                          </div>
                        ))}
                    </div>
                  );
                })
              )}
            </Card>
            {states.length > 0 && (
              <Card title="节点状态详情" style={{ marginTop: 12 }}>
                <Descriptions bordered column={2} size="small">
                  {states.map((s) => (
                    <Descriptions.Item
                      key={s.nodeId + (s.startedAt ?? '')}
                      label={
                        <span>
                          <StatusIcon status={s.status} /> {labelOf(s.nodeId)}
                        </span>
                      }
                    >
                      <Tag color={statusDisplay(s.status).node}>{s.status}</Tag>
                      {s.startedAt && <div>开始：{time(s.startedAt)}</div>}
                      {s.finishedAt && <div>完成：{time(s.finishedAt)}</div>}
                      {s.errorMessage && <div>错误：{s.errorMessage}</div>}
                    </Descriptions.Item>
                  ))}
                </Descriptions>
              </Card>
            )}
          </>
        )}
      </div>
    </Spin>
  );
}
