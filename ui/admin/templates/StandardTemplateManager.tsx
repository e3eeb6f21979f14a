// The standard prompt-template page: function blocks (one per tool function) and their templates. The
// template editor's "高级配置" boxes show `variableSchema` and `parameterDefaults` as indented JSON and
// send them parsed; a box that does not read stops the save and names itself. Failed writes show
// "操作失败: " with the service's detail.
import { useCallback, useEffect, useState } from 'react';
import {
  App as AntApp,
  Alert,
  Avatar,
  Button,
  Card,
  Col,
  Empty,
  Form,
  Input,
  InputNumber,
  Popconfirm,
  Row,
  Select,
  Space,
  Table,
  Tag,
  Typography,
} from 'antd';
import type { ColumnsType } from 'antd/es/table';
import { CheckCircleFilled } from '@ant-design/icons';
import { adminPromptTemplateApi as api } from '@core/service/promptTemplates';
import {
  ENTRY_LABELS,
  SCOPE_LABELS,
  failureText,
  saveFailureText,
  templateBody,
  templateForm,
} from './templateModel';
import { SwitchField } from '../shared/SwitchField';
import { labelOptions, TextField } from '../shared/TextField';
import { updateOrCreate, useRecordEditor, type EditorProps, type Rec } from '../shared/useRecordEditor';
import { readForm, useEditorForm } from '../shared/useEditorForm';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import { opsColumn, timeColumn } from '../shared/columns';

const mono = { fontFamily: 'monospace' };

export default function StandardTemplateManager() {
  const { message } = AntApp.useApp();
  const [blocks, setBlocks] = useState<Rec[]>([]);
  const [search, setSearch] = useState('');
  const [scope, setScope] = useState<string | undefined>();
  const [entry, setEntry] = useState<string | undefined>();
  const [selected, setSelected] = useState<Rec | null>(null);
  const [templates, setTemplates] = useState<Rec[]>([]);

  const loadBlocks = useCallback(async () => {
    try {
      const r = await api.listFunctions({
        scope,
        entryLocation: entry,
        search: search.trim() || undefined,
      });
      setBlocks(Array.isArray(r?.items) ? r.items : []);
    } catch {
      message.error('加载功能块列表失败');
    }
  }, [scope, entry, search, message]);

  const loadTemplates = useCallback(async () => {
    if (!selected) {
      setTemplates([]);
      return;
    }
    try {
      const r = await api.listTemplates({ functionId: selected.id });
      setTemplates(Array.isArray(r?.items) ? r.items : []);
    } catch {
      message.error('加载模板列表失败');
    }
  }, [selected, message]);

  useEffect(() => {
    void Promise.resolve().then(loadBlocks);
  }, [loadBlocks]);
  useEffect(() => {
    void Promise.resolve().then(loadTemplates);
  }, [loadTemplates]);
  const { setEditing: openBlock, editor: blockEditor } = useRecordEditor(() => void loadBlocks());
  const { setEditing: openTemplate, editor: templateEditor } = useRecordEditor(() => {
    void loadTemplates();
    void loadBlocks();
  });

  const write = async (call: () => Promise<any>, done: (r: Rec) => string, after: () => void) => {
    try {
      const r = await call();
      message.success(done(r ?? {}));
      after();
    } catch (e) {
      message.error(failureText(e));
    }
  };

  const deleteBlock = (b: Rec) =>
    write(
      () => api.deleteFunction(b.id),
      () => `已删除功能块 '${b.functionName}'`,
      () => {
        if (selected && String(selected.id) === String(b.id)) setSelected(null);
        void loadBlocks();
      },
    );

  const columns: ColumnsType<Rec> = [
    {
      title: '默认',
      key: 'default',
      render: (_, t) => (t.isDefault ? <CheckCircleFilled style={{ color: '#52c41a' }} /> : null),
    },
    {
      title: '模板名称',
      key: 'name',
      render: (_, t) => (
        <div>
          {t.name}
          <div style={{ ...mono, color: '#888', fontSize: 12 }}>{t.templateKey}</div>
        </div>
      ),
    },
    {
      title: '系统提示词预览',
      key: 'prompt',
      render: (_, t) => (
        <Typography.Text ellipsis={{ tooltip: t.systemPrompt }} style={{ maxWidth: 320 }}>
          {t.systemPrompt}
        </Typography.Text>
      ),
    },
    { title: '版本', dataIndex: 'version', key: 'version' },
    { title: '状态', key: 'active', render: (_, t) => (t.isActive ? '启用' : '停用') },
    timeColumn('更新时间', 'updatedAt'),
    opsColumn((t) => (
      <Space data-testid={`template-ops-${t.id}`}>
        <Button size="small" onClick={() => openTemplate(t)}>
          编辑
        </Button>
        {!t.isDefault && (
          <Button
            size="small"
            onClick={() =>
              write(
                () => api.setDefaultTemplate(t.id),
                () => `'${t.name}' 已设为默认模板`,
                () => void loadTemplates(),
              )
            }
          >
            设默认
          </Button>
        )}
        <Button
          size="small"
          onClick={() =>
            write(
              () => api.cloneTemplate(t.id),
              (r) => `已克隆模板为 '${r.data?.name ?? ''}'`,
              () => void loadTemplates(),
            )
          }
        >
          克隆
        </Button>
        <DeleteButton
          title="确定要删除此模板吗？"
          description={
            t.isDefault
              ? '这是该功能块的默认模板：删除后该功能块没有默认模板，请再把另一个模板设为默认。'
              : undefined
          }
          onConfirm={() =>
            write(
              () => api.deleteTemplate(t.id),
              () => `已删除模板 '${t.name}'`,
              () => void loadTemplates(),
            )
          }
        />
      </Space>
    )),
  ];

  return (
    <div style={{ padding: 24 }} data-testid="standard-template-manager">
      <h2 style={{ marginBottom: 0 }}>标准提示词模板管理</h2>
      <div style={{ color: '#888', marginBottom: 12 }}>
        管理各功能模块的系统提示词模板，支持版本同步和动态渲染
      </div>
      <Space style={{ marginBottom: 12 }} wrap>
        <Input
          allowClear
          placeholder="搜索功能块名称/描述"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <Select
          allowClear
          style={{ width: 140 }}
          placeholder="按范围筛选"
          value={scope}
          onChange={setScope}
          options={['drawing', 'image_edit', 'language'].map((v) => ({ value: v, label: SCOPE_LABELS[v] }))}
        />
        <Select
          allowClear
          style={{ width: 140 }}
          placeholder="按入口筛选"
          value={entry}
          onChange={setEntry}
          options={['context_menu', 'workflow', 'postprocess'].map((v) => ({
            value: v,
            label: ENTRY_LABELS[v],
          }))}
        />
        <Button type="primary" onClick={() => openBlock('new')}>
          新增功能块
        </Button>
      </Space>
      <Card
        title={
          <Space>
            功能块列表<Tag>{blocks.length} 个</Tag>
          </Space>
        }
      >
        {blocks.length === 0 ? (
          <Empty description="暂无功能块，点击右上角「新增功能块」开始创建" />
        ) : (
          <Row gutter={[12, 12]}>
            {blocks.map((b) => (
              <Col key={b.id} xs={24} sm={12} md={8} lg={6}>
                <Card
                  size="small"
                  hoverable
                  data-testid={`block-${b.id}`}
                  style={
                    selected && String(selected.id) === String(b.id) ? { borderColor: '#1677ff' } : undefined
                  }
                  onClick={() => setSelected(b)}
                  actions={[
                    <span
                      key="edit"
                      onClick={(e) => {
                        e.stopPropagation();
                        openBlock(b);
                      }}
                    >
                      编辑
                    </span>,
                    <Popconfirm
                      key="delete"
                      title="确定要删除此功能块吗？"
                      description="删除将同时删除其下所有模板"
                      okText="删除"
                      okButtonProps={{ danger: true }}
                      cancelText="取消"
                      onConfirm={() => deleteBlock(b)}
                    >
                      <span onClick={(e) => e.stopPropagation()}>删除</span>
                    </Popconfirm>,
                  ]}
                >
                  <Space>
                    <Avatar
                      style={{
                        background:
                          b.isActive === false
                            ? '#ccc'
                            : b.scope === 'drawing'
                              ? '#1677ff'
                              : b.scope === 'image_edit'
                                ? '#52c41a'
                                : '#888',
                      }}
                    >
                      {(SCOPE_LABELS[b.scope] ?? '?').slice(0, 1)}
                    </Avatar>
                    <div>
                      <b>{b.functionName}</b> {b.isActive === false && <Tag>已停用</Tag>}
                      <div style={{ ...mono, fontSize: 12 }}>{b.functionKey}</div>
                      <Tag
                        color={
                          b.scope === 'drawing' ? 'blue' : b.scope === 'image_edit' ? 'green' : 'default'
                        }
                      >
                        {SCOPE_LABELS[b.scope] ?? b.scope}
                      </Tag>
                      <span>{b.templateCount ?? 0} 个模板</span>
                    </div>
                  </Space>
                </Card>
              </Col>
            ))}
          </Row>
        )}
      </Card>
      {!selected && blocks.length > 0 && (
        <div style={{ marginTop: 12, color: '#888' }}>请点击上方功能块卡片，查看和管理其下的提示词模板</div>
      )}
      {selected && (
        <Card
          style={{ marginTop: 12 }}
          title={
            <Space>
              当前功能：<Tag color="blue">{selected.functionName}</Tag>
              <span style={mono}>{selected.functionKey}</span>
              <span>{templates.length} 个模板</span>
            </Space>
          }
          extra={
            <Button type="primary" onClick={() => openTemplate('new')}>
              新增模板
            </Button>
          }
        >
          {templates.length > 0 && !templates.some((t) => t.isDefault) && (
            <Alert
              data-testid="no-default-template"
              type="warning"
              showIcon
              style={{ marginBottom: 12 }}
              title="该功能块没有默认模板"
              description="请点某个模板的「设默认」，把它设为该功能块的默认模板。"
            />
          )}
          <Table
            rowKey={(t) => String(t.id)}
            columns={columns}
            dataSource={templates}
            pagination={{ pageSize: 10 }}
          />
        </Card>
      )}
      {blockEditor && <BlockEditor {...blockEditor} />}
      {templateEditor && selected && <TemplateEditor {...templateEditor} functionId={selected.id} />}
    </div>
  );
}

function BlockEditor({ record, onClose, onSaved }: EditorProps) {
  const { message, form } = useEditorForm();
  const save = async () => {
    const v = await readForm(form);
    if (!v) return;
    try {
      await updateOrCreate(
        record,
        (id) => api.updateFunction(id, v),
        () => api.createFunction(v),
      );
      message.success(record ? '功能块更新成功' : '功能块创建成功');
      onSaved();
    } catch (e) {
      console.error('保存功能块失败:', (e as { message?: string })?.message);
      message.error(failureText(e));
    }
  };
  return (
    <EditorModal
      isNew={!record}
      width={600}
      title={record ? '编辑功能块' : '新增功能块'}
      okText="确定"
      onSave={save}
      onClose={onClose}
    >
      <Form
        form={form}
        layout="vertical"
        initialValues={
          record ?? {
            scope: 'drawing',
            entryLocation: 'context_menu',
            allowUserSelect: false,
            allowUserCustom: true,
            isActive: true,
            sortOrder: 0,
          }
        }
      >
        <TextField
          name="functionKey"
          label="功能唯一标识"
          extra="用于业务代码引用，创建后不建议修改"
          required="请输入功能唯一标识"
          disabled={!!record}
          placeholder="如：generate_white_bg"
        />
        <TextField
          name="functionName"
          label="功能显示名称"
          required="请输入功能显示名称"
          placeholder="如：生成白底图"
        />
        <TextField name="description" label="功能描述" placeholder="简要描述此功能的用途" />
        <Space wrap>
          <Form.Item name="scope" label="适用范围">
            <Select style={{ width: 140 }} options={labelOptions(SCOPE_LABELS)} />
          </Form.Item>
          <Form.Item name="entryLocation" label="入口位置">
            <Select style={{ width: 140 }} options={labelOptions(ENTRY_LABELS)} />
          </Form.Item>
          <SwitchField name="allowUserSelect" label="允许用户切换模板" />
          <SwitchField name="allowUserCustom" label="允许用户创建私有模板" />
          <Form.Item name="sortOrder" label="排序权重">
            <InputNumber />
          </Form.Item>
          <SwitchField name="isActive" label="启用" />
        </Space>
      </Form>
    </EditorModal>
  );
}

function TemplateEditor({ record, functionId, onClose, onSaved }: EditorProps & { functionId: unknown }) {
  const { message, form } = useEditorForm();
  const save = async () => {
    try {
      await form.validateFields();
    } catch (e) {
      const names = ((e as { errorFields?: Array<{ name: unknown[] }> })?.errorFields ?? []).map((f) =>
        f.name.join('.'),
      );
      message.error('表单验证失败: ' + names.join(', '));
      return;
    }
    const built = templateBody(form.getFieldsValue(true));
    if ('error' in built) {
      message.error(built.error);
      return;
    }
    try {
      await updateOrCreate(
        record,
        (id) => api.updateTemplate(id, built.body),
        () => api.createTemplate(built.body),
      );
      message.success(record ? '模板更新成功' : '模板创建成功');
      onSaved();
    } catch (e) {
      message.error(saveFailureText(e));
    }
  };
  return (
    <EditorModal
      isNew={!record}
      width={800}
      title={record ? '编辑提示词模板' : '新增提示词模板'}
      okText="确定"
      styles={{ body: { maxHeight: '70vh', overflowY: 'auto' } }}
      onSave={save}
      onClose={onClose}
    >
      <Form
        form={form}
        layout="vertical"
        initialValues={templateForm(record, functionId)}
        data-testid="template-editor"
      >
        <Form.Item name="functionId" hidden>
          <Input />
        </Form.Item>
        <TextField
          name="name"
          label="模板名称"
          required="请输入模板名称"
          placeholder="如：通用白底图-标准版"
        />
        <TextField
          name="templateKey"
          label="模板唯一标识"
          extra="用于代码中引用，创建后不建议修改"
          required="请输入模板唯一标识"
          disabled={!!record}
          placeholder="如：white_bg_standard_v1"
        />
        <TextField name="description" label="模板说明" placeholder="简要描述此模板的用途和适用场景" />
        <Form.Item
          name="systemPrompt"
          label="系统提示词（核心内容）"
          extra="这是给 AI 的核心指令，使用 {{变量名}} 作为占位符，如 {{product_type}}"
          rules={[{ required: true, message: '请输入系统提示词' }]}
        >
          <Input.TextArea
            rows={8}
            style={mono}
            placeholder="你是一名电商白底图助手，请把 {{product_type}} 的主体完整保留…"
          />
        </Form.Item>
        <Form.Item
          name="userPromptTemplate"
          label="用户提示词模板"
          extra="用户输入的提示词模板，同样支持 {{变量}}"
        >
          <Input.TextArea rows={3} placeholder="可选" />
        </Form.Item>
        <Form.Item name="negativePrompt" label="负面提示词" extra="用于排除不想要的内容">
          <Input.TextArea rows={2} placeholder="可选" />
        </Form.Item>
        <Space wrap>
          <Form.Item name="sortOrder" label="排序权重">
            <InputNumber />
          </Form.Item>
          <SwitchField name="isDefault" label="设为默认" />
          <SwitchField name="isActive" label="启用" />
        </Space>
        <h4>高级配置</h4>
        <Form.Item
          name="variableSchemaText"
          label="变量定义（JSON）"
          extra="用于前端动态渲染表单，如：[{ name: 'product_type', type: 'select', options: ['服装', '3C'] }]"
        >
          <Input.TextArea rows={5} style={mono} />
        </Form.Item>
        <Form.Item
          name="parameterDefaultsText"
          label="默认参数覆盖（JSON）"
          extra="渲染时合并到请求参数，如：{ aspect_ratio: '1:1' }"
        >
          <Input.TextArea rows={4} style={mono} />
        </Form.Item>
      </Form>
    </EditorModal>
  );
}
