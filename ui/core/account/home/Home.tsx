// The home page of an open shop: the shop, balance and plan, two quick actions and the latest tasks.
import { useEffect, useState } from 'react';
import { App as AntApp, Button, Card, Col, Divider, Row, Spin, Statistic, Tag } from 'antd';
import { FolderOpenOutlined, SyncOutlined } from '@ant-design/icons';
import { useNavigate } from 'react-router-dom';
import { getModels, getPublicTaskTypeConfigs } from '@core/service/api/admin';
import { localStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { getTasks, type TaskRecord } from '@core/tasks/taskRecords';
import type { ModelConfig } from '@core/catalogue/models-config';
import { statusTagOr } from '@core/tasks/statusTags';

/** What a task cost: `pointsConsumed`, else `costPoints`, else 0. */
export function taskPoints(task: { pointsConsumed?: unknown; costPoints?: unknown }): number {
  const n = Number(task.pointsConsumed ?? task.costPoints ?? 0);
  return Number.isFinite(n) ? n : 0;
}

/** Public models only: `visibility_mode` absent or "public". */
export const publicModels = (models: ModelConfig[]) =>
  models.filter(
    (m) => m.visibility_mode === undefined || m.visibility_mode === null || m.visibility_mode === 'public',
  );

export default function Home() {
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const balance = useStore((s) => s.pointsBalance);
  const subscription = useStore((s) => s.subscription);
  const shop = useStore((s) => s.currentProject);
  const [tasks, setTasks] = useState<TaskRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [initializing, setInitializing] = useState(false);

  useEffect(() => {
    let alive = true;
    getTasks(50)
      .then(
        (list) => alive && setTasks(list.slice(0, 5)),
        (e) => console.error('[Home] 加载最近任务失败:', e),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, []);

  const reinitialize = async () => {
    setInitializing(true);
    try {
      const [types, models] = await Promise.all([getPublicTaskTypeConfigs(), getModels({ is_active: true })]);
      const store = useStore.getState();
      if (types?.success) store.setTaskTypeConfigs(types.items ?? []);
      if (models?.success) {
        localStore.remove('modelConfigs');
        const kept = publicModels(models.items ?? []);
        store.setModelConfigs(kept);
        message.success(
          '系统初始化完成：' + kept.length + ' 个公开模型，' + (types?.items?.length ?? 0) + ' 个任务类型',
        );
      }
    } catch (e) {
      console.error('系统初始化失败:', e);
      message.error('系统初始化失败，请检查网络后重试');
    } finally {
      setInitializing(false);
    }
  };

  return (
    <div data-testid="home-page">
      {shop && (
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
          🏪 <b>{shop.name}</b>
          {shop.rootPath && <span style={{ color: '#999', marginLeft: 12 }}>📁 {shop.rootPath}</span>}
        </div>
      )}
      <Row gutter={16}>
        <Col span={12}>
          <Card style={{ minHeight: 140 }}>
            <Statistic title="当前翎币余额" value={balance} styles={{ content: { color: '#3f8600' } }} />
          </Card>
        </Col>
        <Col span={12}>
          <Card style={{ minHeight: 140 }}>
            <Statistic
              title="当前套餐"
              value={subscription?.planName || '未订阅'}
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
              loading={initializing}
              icon={<SyncOutlined spin={initializing} />}
              onClick={() => void reinitialize()}
            >
              系统初始化
            </Button>
          </Card>
        </Col>
        <Col span={12}>
          <Card title="最近任务" style={{ minHeight: 260 }}>
            <Spin spinning={loading}>
              <div data-testid="recent-tasks" style={{ minHeight: 40 }}>
                {tasks.map((t) => {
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
