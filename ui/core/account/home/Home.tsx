// The home page of an open shop: the shop, balance and plan, two quick actions and the latest tasks.
import { Button, Card, Col, Divider, Row, Spin, Statistic, Tag } from 'antd';
import { FolderOpenOutlined, SyncOutlined } from '@ant-design/icons';
import { useNavigate } from 'react-router-dom';
import { statusTagOr } from '@core/tasks/statusTags';
import { useHome } from './useHome';

/** What a task cost: `pointsConsumed`, else `costPoints`, else 0. */
export function taskPoints(task: { pointsConsumed?: unknown; costPoints?: unknown }): number {
  const n = Number(task.pointsConsumed ?? task.costPoints ?? 0);
  return Number.isFinite(n) ? n : 0;
}

export { publicModels } from './useHome';

export default function Home() {
  const navigate = useNavigate();
  const m = useHome();

  return (
    <div data-testid="home-page">
      {m.shop && (
        <div
          data-testid="home-shop"
          style={{
            background: '#f0f5ff',
            border: '1px solid #adc6ff',
            borderRadius: 8,
            padding: '8px 16px',
            marginBottom: 16,
          }}
        >
          🏪 <b>{m.shop.name}</b>
          {m.shop.rootPath && <span style={{ color: '#999', marginLeft: 12 }}>📁 {m.shop.rootPath}</span>}
        </div>
      )}
      <Row gutter={16}>
        <Col span={12}>
          <Card style={{ minHeight: 140 }}>
            <Statistic title="当前翎币余额" value={m.balance} styles={{ content: { color: '#3f8600' } }} />
          </Card>
        </Col>
        <Col span={12}>
          <Card style={{ minHeight: 140 }}>
            <Statistic
              title="当前套餐"
              value={m.subscription?.planName || '未订阅'}
              styles={{ content: { color: '#1677ff' } }}
            />
          </Card>
        </Col>
      </Row>
      <Divider />
      <Row gutter={16}>
        <Col span={12}>
          <Card title="快捷操作" style={{ minHeight: 260 }}>
            <Button block size="large" icon={<FolderOpenOutlined />} onClick={() => navigate('/library')}>
              作品库
            </Button>
            <Button
              block
              size="large"
              style={{ marginTop: 12 }}
              loading={m.initializing}
              icon={<SyncOutlined spin={m.initializing} />}
              onClick={() => void m.reinitialize()}
            >
              系统初始化
            </Button>
          </Card>
        </Col>
        <Col span={12}>
          <Card title="最近任务" style={{ minHeight: 260 }}>
            <Spin spinning={m.loading}>
              <div data-testid="recent-tasks" style={{ minHeight: 40 }}>
                {m.tasks.map((t) => {
                  const tag = statusTagOr('home', t.status);
                  return (
                    <div key={String(t.id)} style={{ padding: '6px 0' }}>
                      <Tag color={tag.color}>{tag.label}</Tag>任务 #{t.id}
                      <span style={{ color: '#999' }}> - {taskPoints(t as never)}翎币</span>
                    </div>
                  );
                })}
              </div>
            </Spin>
          </Card>
        </Col>
      </Row>
    </div>
  );
}
