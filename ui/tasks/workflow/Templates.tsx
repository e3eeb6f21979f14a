// "模板中心": the service's workflow templates, filtered by search, category and kind; custom ones can be
// created, edited and deleted; a card starts a run on the workflow page.
import {
  Button,
  Card,
  Col,
  Collapse,
  Empty,
  Form,
  Input,
  Modal,
  Popconfirm,
  Row,
  Select,
  Space,
  Spin,
  Tag,
  Tooltip,
} from 'antd';
import {
  AppstoreOutlined,
  DeleteOutlined,
  EditOutlined,
  PlusOutlined,
  ReloadOutlined,
  UserOutlined,
} from '@ant-design/icons';
import { categoriesOf, nodePreview, shortDescription } from './workflowModel';
import { useTemplates } from './useTemplates';

export default function Templates() {
  const templates = useTemplates();
  const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

  return (
    <div data-testid="templates-page">
      <Card
        title="模板中心"
        extra={
          <Space wrap>
            <Input.Search
              allowClear
              placeholder="搜索名称、描述、标签"
              value={templates.searchText}
              onChange={(e) => templates.setSearchText(e.target.value)}
              onSearch={(v) => templates.setSearch(v)}
              style={{ width: 220 }}
            />
            <Select
              allowClear
              placeholder="按分类筛选"
              style={{ width: 140 }}
              value={templates.category}
              onChange={templates.setCategory}
              options={categoriesOf(templates.list).map((c) => ({ value: c, label: c }))}
            />
            <Select
              allowClear
              placeholder="模板类型"
              style={{ width: 120 }}
              value={templates.kind}
              onChange={templates.setKind}
              options={[
                { value: 'system', label: '系统模板' },
                { value: 'custom', label: '自定义模板' },
              ]}
            />
            <Button icon={<ReloadOutlined />} onClick={() => void templates.load()}>
              刷新
            </Button>
            <Button type="primary" icon={<PlusOutlined />} onClick={() => templates.openEditor('new')}>
              创建模板
            </Button>
          </Space>
        }
      >
        <Spin spinning={templates.loading}>
          {templates.shown.length === 0 && !templates.loading ? (
            <Empty description="暂无模板数据" />
          ) : (
            <Row gutter={[16, 16]}>
              {templates.shown.map((t) => {
                const nodes = t.nodes ?? [];
                const tags = t.tags ?? [];
                return (
                  <Col span={6} key={String(t.id)}>
                    <Card
                      hoverable
                      size="small"
                      data-testid="template-card"
                      onClick={() => templates.use(t)}
                      title={
                        <span>
                          {t.isSystem ? <AppstoreOutlined /> : <UserOutlined />} {t.name}
                        </span>
                      }
                      extra={t.isSystem ? <Tag color="blue">系统</Tag> : <Tag>自定义</Tag>}
                      actions={[
                        <Button
                          key="use"
                          type="link"
                          onClick={(e) => {
                            stop(e);
                            templates.use(t);
                          }}
                        >
                          使用此模板
                        </Button>,
                        ...(t.isSystem
                          ? []
                          : [
                              <Tooltip key="edit" title="编辑">
                                <Button
                                  type="text"
                                  icon={<EditOutlined />}
                                  onClick={(e) => {
                                    stop(e);
                                    templates.openEditor(t);
                                  }}
                                />
                              </Tooltip>,
                              <span key="delete" onClick={stop}>
                                <Popconfirm
                                  title="确定删除此模板？"
                                  onConfirm={() => void templates.remove(t)}
                                >
                                  <Button type="text" danger icon={<DeleteOutlined />} />
                                </Popconfirm>
                              </span>,
                            ]),
                      ]}
                    >
                      <div>{shortDescription(t.description)}</div>
                      {t.category && <div>分类：{t.category}</div>}
                      <div>节点：{nodes.length} 个</div>
                      <div>使用：{t.usageCount ?? 0} 次</div>
                      <div>
                        {tags.slice(0, 4).map((tag) => (
                          <Tag key={tag}>{tag}</Tag>
                        ))}
                        {tags.length > 4 && <Tag>+{tags.length - 4}</Tag>}
                      </div>
                      {nodes.length > 0 && (
                        <div onClick={stop}>
                          <Collapse
                            size="small"
                            items={[
                              {
                                key: 'nodes',
                                label: '节点结构（' + nodes.length + '）',
                                children: <pre style={{ fontSize: 11, margin: 0 }}>{nodePreview(nodes)}</pre>,
                              },
                            ]}
                          />
                        </div>
                      )}
                    </Card>
                  </Col>
                );
              })}
            </Row>
          )}
        </Spin>
      </Card>
      <Modal
        open={templates.editing !== null}
        width={520}
        title={templates.editing === 'new' ? '创建模板' : '编辑模板'}
        okText={templates.editing === 'new' ? '创建' : '保存'}
        cancelText="取消"
        confirmLoading={templates.saving}
        onOk={() => void templates.save()}
        onCancel={() => templates.setEditing(null)}
        forceRender
      >
        <Form form={templates.form} layout="vertical">
          <Form.Item name="name" label="模板名称" rules={[{ required: true, message: '请输入模板名称' }]}>
            <Input placeholder="例如：电商主图工作流" />
          </Form.Item>
          <Form.Item name="description" label="描述">
            <Input.TextArea rows={3} placeholder="简要描述此模板的用途…" />
          </Form.Item>
          <Form.Item name="category" label="分类">
            <Input placeholder="例如：电商主图、模特上身、场景合成" />
          </Form.Item>
          <Form.Item name="tags" label="标签（逗号分隔）">
            <Input placeholder="例如：电商, 主图, 快速" />
          </Form.Item>
        </Form>
        {templates.editing === 'new' && (
          <div style={{ color: '#999' }}>节点和边可在创建后通过编辑功能以 JSON 形式添加。</div>
        )}
      </Modal>
    </div>
  );
}
