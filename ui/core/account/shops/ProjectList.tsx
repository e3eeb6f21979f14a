// The shop list: the local list of known shop folders; create a shop folder, add an existing one, edit or
// remove entries (files are never touched) and enter a shop.
import { useCallback, useEffect, useState } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Empty,
  Form,
  Input,
  Modal,
  Row,
  Select,
  Space,
  Spin,
  Tag,
  Typography,
} from 'antd';
import { DeleteOutlined, EditOutlined } from '@ant-design/icons';
import { useNavigate } from 'react-router-dom';
import { getPresetCategories } from '@core/service/api/presets';
import { errorMessageText, serviceErrorText } from '@core/service/errors';
import {
  PLATFORM_OPTIONS,
  buildShopRoot,
  localProjects,
  platformLabel,
  shopFolderNameError,
  type Project,
} from './localProjects';
import {
  createProjectMeta,
  createProjectStructure,
  ensureBrowserHandle,
  projectMetaBytes,
  saveUserData,
  selectProjectFolder,
} from '@core/shop/projectFs';
import { useStore } from '@core/session/store';
import { isDesktopShell, isValidProjectRoot } from '@core/host';

interface Option {
  label: string;
  value: string;
}

const categoryFilter = (input: string, option?: Option) =>
  (option?.label ?? '').toLowerCase().includes(input.toLowerCase());

/** A path field with the button "选择" that fills it from the folder picker. */
function FolderField({
  value,
  onChange,
  placeholder,
}: {
  value?: string;
  onChange?: (v: string) => void;
  placeholder: string;
}) {
  const pick = async () => {
    const chosen = await selectProjectFolder();
    if (chosen) onChange?.(chosen);
  };
  return (
    <Space.Compact style={{ width: '100%' }}>
      <Input value={value} onChange={(e) => onChange?.(e.target.value)} placeholder={placeholder} />
      <Button onClick={() => void pick()}>选择</Button>
    </Space.Compact>
  );
}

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
  const [createForm] = Form.useForm();
  const [addForm] = Form.useForm();
  const [editForm] = Form.useForm();
  const parent = Form.useWatch('rootPath', createForm) as string | undefined;
  const newName = Form.useWatch('name', createForm) as string | undefined;
  const newCategory = Form.useWatch('category', createForm) as string | undefined;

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
    getPresetCategories().then(
      (list) => {
        if (!alive) return;
        setCategories(
          list.map((c) => {
            const text = c.name || c.code || String(c.id);
            return { label: text, value: text };
          }),
        );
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

  const handleCreate = async (values: {
    name: string;
    rootPath?: string;
    description?: string;
    platform: string;
    category?: string;
  }) => {
    const parentDir = (values.rootPath ?? '').trim() === '' ? '' : (values.rootPath as string);
    if (!parentDir) {
      message.error('请先选择或输入店铺存储目录');
      return;
    }
    const category = values.category || undefined;
    const nameError = shopFolderNameError(values.name, category);
    if (nameError) {
      message.error(nameError);
      return;
    }
    const root = buildShopRoot(parentDir, values.name, category);
    const problems: string[] = [];
    try {
      await createProjectStructure(root);
    } catch (e) {
      console.warn('[handleCreate] 创建店铺目录失败:', e);
      problems.push('店铺目录创建失败：' + errorMessageText(e, '', { other: 'string' }));
    }
    let entry: Project;
    try {
      entry = await localProjects.create({
        name: values.name,
        description: values.description || '',
        platform: values.platform,
        category: values.category || '',
        rootPath: root,
      });
    } catch (e) {
      console.error('[handleCreate] 创建项目失败:', e);
      message.error('创建失败');
      return;
    }
    try {
      const meta = createProjectMeta({
        projectId: entry.id,
        name: entry.name,
        rootPath: root,
        platform: entry.platform,
        category: entry.category,
      });
      await saveUserData(root, 'projectMeta.json', projectMetaBytes(meta));
    } catch (e) {
      console.warn('[handleCreate] 写入 projectMeta.json 失败:', e);
      problems.push('projectMeta.json 写入失败：' + errorMessageText(e, '', { other: 'string' }));
    }
    setCurrentProject({ id: entry.id, name: entry.name, rootPath: root });
    if (problems.length === 0) message.success('店铺创建成功！');
    else message.warning('店铺已加入列表，但' + problems.join('；'), 6);
    setCreateOpen(false);
    createForm.resetFields();
    reload();
  };

  const handleAdd = async (values: { rootPath?: string }) => {
    const path = values.rootPath ?? '';
    if (path.trim() === '') {
      message.error('请选择或输入店铺根目录的完整路径');
      return;
    }
    // Inside the desktop host the folder is checked first: a typo would otherwise send every result of
    // the shop into a stray folder made at the first visit. A folder that is no shop folder is added
    // only once the seller has read that a new shop folder will be made there.
    if (isDesktopShell()) {
      let valid = false;
      try {
        valid = await isValidProjectRoot({ path });
      } catch (e) {
        console.warn('[handleAdd] 店铺目录检查失败:', e);
      }
      if (!valid) {
        modal.confirm({
          title: '这不是已有的店铺文件夹',
          content: `「${path}」不存在，或其中没有店铺数据（userData/projectMeta.json）。仍然加入的话，进入该店铺时会在这个位置新建店铺文件夹，生成的图片都会保存到这里。请先确认路径没有输错。`,
          okText: '仍然加入',
          cancelText: '取消',
          onOk: () => addShop(path),
        });
        return;
      }
    }
    await addShop(path);
  };

  const addShop = async (path: string) => {
    try {
      const entry = await localProjects.addByPath(path);
      // The current shop, when its entry is gone and this is its folder again, is this entry now.
      const current = useStore.getState().currentProject;
      const listed = (await localProjects.list()).some((p) => p.id === current?.id);
      if (current && !listed && current.rootPath === entry.rootPath)
        setCurrentProject({ id: entry.id, name: entry.name, rootPath: entry.rootPath ?? '' });
      message.success('店铺加载成功！');
      setAddOpen(false);
      addForm.resetFields();
      reload();
    } catch (e) {
      message.error(serviceErrorText(e, '加载失败', { validation: 'none', useMessage: true }));
    }
  };

  const openEdit = (p: Project) => {
    setEditing(p);
    editForm.setFieldsValue({
      name: p.name,
      description: p.description,
      platform: p.platform,
      category: p.category || undefined,
      rootPath: p.rootPath,
    });
  };

  const handleEdit = async (values: Record<string, string | undefined>) => {
    if (!editing) return;
    const orAbsent = (v: string | undefined) => (v === undefined || v === null || v === '' ? undefined : v);
    try {
      await localProjects.update(editing.id, {
        name: orAbsent(values.name),
        description: orAbsent(values.description),
        platform: orAbsent(values.platform),
        category: orAbsent(values.category),
        rootPath: orAbsent(values.rootPath),
      });
      message.success('店铺信息已更新');
      setEditing(null);
      editForm.resetFields();
      reload();
    } catch (e) {
      message.error(serviceErrorText(e, '更新失败', { validation: 'none', useMessage: true }));
    }
  };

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

  const previewRoot = parent && newName ? buildShopRoot(parent, newName, newCategory || undefined) : '';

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

      <Modal
        title="新建店铺"
        open={createOpen}
        okText="创建"
        cancelText="取消"
        onOk={() => createForm.submit()}
        onCancel={() => setCreateOpen(false)}
        forceRender
      >
        <Form
          form={createForm}
          layout="vertical"
          initialValues={{ platform: 'taobao' }}
          onFinish={handleCreate}
        >
          <Form.Item label="店铺名称" name="name" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：苹果 iPhone 15 主图" />
          </Form.Item>
          <Form.Item
            label="店铺存放目录"
            name="rootPath"
            rules={[{ required: true, message: '请选择店铺存储目录' }]}
            extra="店铺将创建在该目录下的「店铺名称_分类」子文件夹中"
          >
            <FolderField placeholder="点击「选择」或手工输入店铺存放目录的完整路径" />
          </Form.Item>
          {previewRoot && (
            <div
              data-testid="shop-root-preview"
              style={{ color: '#389e0d', marginTop: -8, marginBottom: 16 }}
            >
              📁 实际店铺路径：{previewRoot}
            </div>
          )}
          <Form.Item label="店铺描述" name="description">
            <Input.TextArea rows={3} placeholder="简单描述这个项目..." />
          </Form.Item>
          <Form.Item label="目标平台" name="platform" rules={[{ required: true, message: '请选择目标平台' }]}>
            <Select placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} />
          </Form.Item>
          <Form.Item label="商品分类" name="category">
            <Select
              placeholder="请选择商品分类"
              allowClear
              showSearch={{ filterOption: categoryFilter }}
              options={categories}
            />
          </Form.Item>
        </Form>
      </Modal>

      <Modal
        title="加载现存店铺"
        open={addOpen}
        okText="加载"
        cancelText="取消"
        onOk={() => addForm.submit()}
        onCancel={() => setAddOpen(false)}
        forceRender
      >
        <Form form={addForm} layout="vertical" onFinish={handleAdd}>
          <Form.Item
            label="店铺根目录"
            name="rootPath"
            rules={[{ required: true, message: '请选择店铺根目录的完整路径' }]}
            extra="请选择已存在的霁翎楼店铺根目录（包含 userData/projectMeta.json）"
          >
            <FolderField placeholder="点击「选择」或手工输入店铺根目录的完整路径" />
          </Form.Item>
        </Form>
      </Modal>

      <Modal
        title={`编辑店铺 - ${editing?.name ?? ''}`}
        open={editing !== null}
        okText="保存"
        cancelText="取消"
        onOk={() => editForm.submit()}
        onCancel={() => setEditing(null)}
        forceRender
      >
        <Form form={editForm} layout="vertical" onFinish={handleEdit}>
          <Form.Item label="店铺名称" name="name" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：苹果旗舰店" />
          </Form.Item>
          <Form.Item label="描述" name="description">
            <Input.TextArea rows={2} placeholder="店铺描述..." />
          </Form.Item>
          <Form.Item label="目标平台" name="platform">
            <Select allowClear placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} />
          </Form.Item>
          <Form.Item label="商品分类" name="category">
            <Select
              placeholder="请选择商品分类"
              allowClear
              showSearch={{ filterOption: categoryFilter }}
              options={categories}
            />
          </Form.Item>
          <Form.Item label="店铺根目录" name="rootPath" extra="修改路径不会移动文件，仅更新数据库记录">
            <Input placeholder="店铺根目录的完整路径" />
          </Form.Item>
        </Form>
      </Modal>
    </div>
  );
}

export default ProjectList;
