// The shop list: the local list of known shop folders; enter a shop, remove an entry (files are never
// touched), and open the dialogs that create a shop folder, add an existing one or edit an entry.
import { useCallback, useEffect, useState, type ComponentType } from 'react';
import { App as AntApp, Button, Card, Col, Empty, Row, Space, Spin, Tag, Typography } from 'antd';
import { DeleteOutlined, EditOutlined } from '@ant-design/icons';
import { useNavigate } from 'react-router-dom';
import { localProjects, platformLabel, type Project } from './localProjects';
import type { Option, ShopDialogsProps } from './ShopDialogs';
import { shopCategories } from './shopCategories';
import { ensureBrowserHandle } from '@core/shop/projectFs';
import { useStore } from '@core/session/store';

type Dialogs = ComponentType<ShopDialogsProps>;
let dialogsModule: Promise<Dialogs> | null = null;
const loadDialogs = (): Promise<Dialogs> =>
  (dialogsModule ??= import('./ShopDialogs').then(
    (m) => m.ShopDialogs,
    (e: unknown) => {
      dialogsModule = null; // the next wish tries again
      throw e;
    },
  ));

export function ProjectList() {
  const navigate = useNavigate();
  const { message, modal } = AntApp.useApp();
  const setCurrentProject = useStore((s) => s.setCurrentProject);
  const [projects, setProjects] = useState<Project[]>([]);
  const [loading, setLoading] = useState(true);
  const [categories, setCategories] = useState<Option[]>([]);
  const [createOpen, setCreateOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [editing, setEditing] = useState<Project | null>(null);
  // The dialogs come in a module of their own, loaded after the list's first paint; they mount when one
  // first opens and stay mounted from then on.
  const [ShopDialogs, setShopDialogs] = useState<Dialogs | null>(null);
  const [dialogsWanted, setDialogsWanted] = useState(false);
  if (!dialogsWanted && (createOpen || addOpen || editing !== null)) setDialogsWanted(true);
  const dialogsLoaded = ShopDialogs !== null;
  useEffect(() => {
    if (dialogsLoaded) return;
    let alive = true;
    const load = () =>
      loadDialogs().then(
        (component) => alive && setShopDialogs(() => component),
        (e) => console.warn('[ProjectList] 店铺对话框加载失败:', e),
      );
    const stop = () => {
      alive = false;
    };
    // A dialog asked for before that load arrived (or after it failed) loads the module at once.
    if (dialogsWanted) {
      void load();
      return stop;
    }
    const frame = requestAnimationFrame(() => void load());
    return () => {
      stop();
      cancelAnimationFrame(frame);
    };
  }, [dialogsWanted, dialogsLoaded]);

  // The list loads on mount and again after every change (`reload` bumps the version).
  const [version, setVersion] = useState(0);
  const reload = useCallback(() => {
    setLoading(true);
    setVersion((v) => v + 1);
  }, []);

  useEffect(() => {
    let alive = true;
    localProjects.list().then(
      (list) => {
        if (!alive) return;
        setProjects(list);
        setLoading(false);
      },
      () => {
        if (!alive) return;
        setLoading(false);
        message.error('加载店铺失败');
      },
    );
    return () => {
      alive = false;
    };
  }, [version, message]);

  useEffect(() => {
    let alive = true;
    shopCategories().then(
      (options) => {
        if (alive) setCategories(options);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);

  const enter = (p: Project) => {
    setCurrentProject({ id: p.id, name: p.name, rootPath: p.rootPath ?? '' });
    void ensureBrowserHandle().catch(() => undefined);
    navigate('/home');
  };

  const openEdit = (p: Project) => setEditing(p);

  const confirmRemove = (p: Project) => {
    modal.confirm({
      title: '移除店铺',
      content: `确定要将「${p.name}」从管理列表中移除吗？实际文件不会被删除，可随时重新添加。`,
      onOk: async () => {
        try {
          await localProjects.remove(p.id);
          // A removed shop is no longer current: pages would otherwise keep writing into a shop the list
          // no longer knows.
          if (useStore.getState().currentProject?.id === p.id) setCurrentProject(null);
          message.success('已移除');
          reload();
        } catch {
          message.error('移除失败');
        }
      },
    });
  };

  return (
    <div>
      <div
        style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 16 }}
      >
        <Typography.Title level={3} style={{ margin: 0 }}>
          我的店铺
        </Typography.Title>
        <Space>
          <Button onClick={() => setAddOpen(true)}>加载店铺</Button>
          <Button type="primary" onClick={() => setCreateOpen(true)}>
            新建店铺
          </Button>
        </Space>
      </div>
      <Spin spinning={loading}>
        {!loading && projects.length === 0 ? (
          <Empty description="还没有店铺，点击右上角新建店铺开始吧！" />
        ) : (
          <Row gutter={[16, 16]}>
            {projects.map((p) => (
              <Col span={8} key={p.id}>
                <Card
                  data-testid="shop-card"
                  style={{ minHeight: 260, display: 'flex', flexDirection: 'column' }}
                  title={p.name}
                  extra={
                    <Space>
                      <Button
                        size="small"
                        icon={<EditOutlined />}
                        onClick={() => openEdit(p)}
                        aria-label="编辑"
                      />
                      <Button
                        size="small"
                        danger
                        icon={<DeleteOutlined />}
                        onClick={() => confirmRemove(p)}
                        aria-label="移除"
                      />
                    </Space>
                  }
                >
                  {p.description && <Typography.Paragraph>{p.description}</Typography.Paragraph>}
                  <div style={{ fontSize: 12, color: '#389e0d', wordBreak: 'break-all' }}>
                    📁 {p.rootPath}
                  </div>
                  <div style={{ margin: '8px 0' }}>
                    <Tag color="blue">{platformLabel(p.platform)}</Tag>
                    {p.category && <Tag>{p.category}</Tag>}
                    <span>
                      {Array.isArray((p as { materials?: unknown[] }).materials)
                        ? (p as { materials?: unknown[] }).materials!.length
                        : 0}{' '}
                      素材
                    </span>
                  </div>
                  <div style={{ fontSize: 12, color: '#8c8c8c' }}>
                    创建于 {(p.createdAt ?? '').slice(0, 10)}
                  </div>
                  <Button type="primary" block style={{ marginTop: 16 }} onClick={() => enter(p)}>
                    进入店铺
                  </Button>
                </Card>
              </Col>
            ))}
          </Row>
        )}
      </Spin>

      {ShopDialogs && dialogsWanted && (
        <ShopDialogs
          createOpen={createOpen}
          addOpen={addOpen}
          editing={editing}
          categories={categories}
          setCreateOpen={setCreateOpen}
          setAddOpen={setAddOpen}
          setEditing={setEditing}
          reload={reload}
        />
      )}
    </div>
  );
}

export default ProjectList;
