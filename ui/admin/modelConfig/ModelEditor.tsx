// The editor of one model: six tabs (identity and visibility, provider access, parameters, mapping,
// billing, samples), the key shown only on request, the capability query and the two probes that suggest
// a configuration. A save sends only what the form holds (a masked key never), then the page reloads.
import { useState } from 'react';
import {
  App as AntApp,
  Alert,
  AutoComplete,
  Button,
  Card,
  Collapse,
  Form,
  Input,
  InputNumber,
  Modal,
  Select,
  Space,
  Switch,
  Tabs,
  Tag,
  Tooltip,
} from 'antd';
import { EyeInvisibleOutlined, EyeOutlined } from '@ant-design/icons';
import type { LabelledValue } from '@core/service/api/admin';
import { CAPABILITY_LABELS, type ModelConfig } from '@core/catalogue/models-config';
import { modelDisplayName } from '@core/catalogue/costEstimator';
import { getModelIcon } from '@kit/controls';
import { ICON_CHOICES, PARAM_TYPE_COLORS, keyGroupLabel } from './catalogueModel';
import { appliesTo, buildParamDefinition, paramFormOf, withParam, type ParamForm } from './editorPayload';
import { useAutoDetect, useModelEditor, type EditorStart } from './useModelEditor';
import { readForm } from '../shared/useEditorForm';
import { EditorModal } from '../shared/EditorModal';
import { SwitchField } from '../shared/SwitchField';
import { TextField } from '../shared/TextField';

type Rec = Record<string, any>;

export type { EditorStart };

export interface ModelEditorProps {
  start: EditorStart;
  providers: LabelledValue[];
  paramTypes: LabelledValue[];
  modelTypes: LabelledValue[];
  onClose(): void;
  onSaved(): void;
  /** The page's list reload (after "保存能力"). */
  onReload(): void;
}

export function ModelEditor({
  start,
  providers,
  paramTypes,
  modelTypes,
  onClose,
  onSaved,
  onReload,
}: ModelEditorProps) {
  const editor = useModelEditor(start, onSaved, onReload);

  const capabilityOptions = Object.entries(CAPABILITY_LABELS).map(([tag, label]) => ({
    value: tag,
    label: `${tag}（${label}）`,
  }));

  const title =
    start.kind === 'edit'
      ? `编辑模型: ${modelDisplayName(start.record as ModelConfig) || start.record.model_name}`
      : '新增模型';

  const tabs = [
    {
      key: 'basic',
      label: '基本信息',
      forceRender: true,
      children: (
        <>
          {editor.savedId !== undefined && (
            <Alert
              type="info"
              style={{ marginBottom: 12 }}
              title={
                <Space>
                  重新检测并自动配置此模型
                  <Button size="small" loading={editor.probing} onClick={editor.autoConfigure}>
                    自动配置
                  </Button>
                  {editor.probe?.ok && <Tag color="green">检测成功</Tag>}
                  {editor.probe && !editor.probe.ok && (
                    <span style={{ color: 'red' }}>{editor.probe.error}</span>
                  )}
                </Space>
              }
            />
          )}
          <TextField name="model_name" label="模型标识" required placeholder="如: nano-banana-2" />
          <TextField name="display_name" label="显示名称" required placeholder="如: Nano Banana 2" />
          <TextField name="brand_alias" label="品牌别名" placeholder="如: 霁翎楼10层" />
          <Form.Item name="icon_type" label="模型图标">
            <Select
              allowClear
              placeholder="选择图标"
              options={ICON_CHOICES.map(([value, label]) => ({
                value,
                label: (
                  <Space size={4}>
                    {getModelIcon(undefined, value, 14)}
                    {label}
                  </Space>
                ),
              }))}
            />
          </Form.Item>
          <TextField name="alias" label="用户可见别名" placeholder="如: 高级绘图模型A" />
          <Form.Item name="visibility_mode" label="可见性模式">
            <Select
              placeholder="选择可见性"
              options={[
                { value: 'public', label: 'public - 所有用户可见' },
                { value: 'verified', label: 'verified - 认证用户可见' },
                { value: 'private', label: 'private - 仅管理员可见' },
              ]}
            />
          </Form.Item>
          <Form.Item name="provider" label="供应商" rules={[{ required: true }]}>
            <AutoComplete
              placeholder="选择或输入新供应商"
              options={providers.map((p) => ({ value: p.label }))}
            />
          </Form.Item>
          <Form.Item name="model_type" label="模型类型" rules={[{ required: true }]}>
            <Select placeholder="选择类型" options={modelTypes} />
          </Form.Item>
          <Form.Item name="capabilities" label="能力标签" extra="从规范词表选择；保存时会校验未知标签">
            <Select
              mode="tags"
              placeholder="选择/输入能力标签，如 video_analysis, text2img, img2img"
              options={capabilityOptions}
            />
          </Form.Item>
          <Space style={{ marginBottom: 12 }} wrap>
            <Button size="small" onClick={editor.queryCaps}>
              查询能力
            </Button>
            {editor.capResult && (
              <>
                <span data-testid="capability-query-result">
                  当前: [{(editor.capResult.current_capabilities ?? []).join(', ') || '无'}] → 推荐: [
                  {(editor.capResult.recommended_capabilities ?? []).join(', ') || '无'}]
                </span>
                <Button size="small" onClick={editor.applyRecommended}>
                  应用推荐
                </Button>
                <Button size="small" type="primary" onClick={editor.saveCaps}>
                  保存能力
                </Button>
              </>
            )}
          </Space>
          <TextField name="description" label="描述" rows={2} placeholder="模型功能描述" />
          <Space size="large">
            <SwitchField name="is_active" label="启用" on="启用" off="禁用" />
            <SwitchField name="is_default" label="默认" on="默认" off="非默认" />
            <Form.Item name="sort_order" label="排序">
              <InputNumber min={0} />
            </Form.Item>
          </Space>
          <Form.Item name="group_key" label="Key 组（轮询）">
            <Select
              placeholder="选择 Key 组，优先于单个 API Key"
              options={[
                { value: '', label: '无（使用模型专属 Key）' },
                ...editor.groups.map((g) => ({ value: g.name, label: keyGroupLabel(g) })),
              ]}
              onChange={editor.chooseGroup}
            />
          </Form.Item>
        </>
      ),
    },
    {
      key: 'api',
      label: 'API 配置',
      forceRender: true,
      children: (
        <>
          <TextField name="base_url" label="Base URL" placeholder="https://api.provider.example" />
          <TextField name="api_endpoint" label="API 端点" placeholder="/v1/draw/nano-banana" />
          <Form.Item name="api_method" label="请求方法">
            <Select options={[{ value: 'POST' }, { value: 'GET' }]} />
          </Form.Item>
          <TextField
            name="api_headers"
            label="自定义 Headers (JSON)"
            rows={3}
            placeholder={'{"Authorization": "Bearer {{apiKey}}"}'}
          />
          {start.kind === 'copy' && (
            <Alert
              data-testid="copy-key-note"
              type="warning"
              showIcon
              style={{ marginBottom: 12 }}
              title="复制的配置不带源模型的 API Key"
              description="源模型的 Key 只以遮盖形式列出，不会被复制：留空时这个模型使用全局配置的 Key；需要专属 Key 请在下方重新填写。"
            />
          )}
          <Form.Item
            label="API Key"
            extra="模型专属 API Key，将用于向 Provider 发起渲染请求。支持编辑/更新以更换 Key。"
          >
            <Space.Compact style={{ width: '100%' }}>
              <ApiKeyBox shown={editor.keyShown} />
              <Tooltip title={editor.keyShown ? '隐藏 API Key' : '显示 API Key（需调用后端获取真实值）'}>
                <Button
                  data-testid="api-key-toggle"
                  icon={editor.keyShown ? <EyeInvisibleOutlined /> : <EyeOutlined />}
                  onClick={editor.toggleKey}
                />
              </Tooltip>
            </Space.Compact>
          </Form.Item>
          <SwitchField
            name="direct_download"
            label="客户端直链下载"
            on="直链"
            off="云端"
            extra="开启后客户端直接下载 Provider 返回的图片 URL；关闭则由云端中转（base64），适用于 Provider CDN 需要鉴权的场景。"
          />
        </>
      ),
    },
    {
      key: 'params',
      label: `参数定义 (${editor.params.length})`,
      forceRender: true,
      children: (
        <ParamEditor
          list={editor.params}
          paramTypes={paramTypes}
          onChange={editor.setParamList}
          canDetect={editor.savedId !== undefined}
          onDetect={() => editor.setDetectOpen(true)}
        />
      ),
    },
    {
      key: 'mapping',
      label: '映射规则',
      forceRender: true,
      children: (
        <>
          <Alert
            type="info"
            style={{ marginBottom: 12 }}
            title="映射规则说明"
            description={
              '将前端参数名映射为 API 实际字段名。例如 {"prompt": "prompt", "aspectRatio": "aspectRatio"} 表示前端的 prompt 和 aspectRatio 原样传递。'
            }
          />
          <JsonFields fields={MAPPING_FIELDS} />
        </>
      ),
    },
    {
      key: 'billing',
      label: '计费',
      forceRender: true,
      children: (
        <>
          <Form.Item name="billing_mode" label="计费方式">
            <Select
              options={[
                { value: 'per_call', label: '按次计费' },
                // Priced like per_call; offered so that editing such a model never loses its mode.
                { value: 'per_task', label: '按任务计费' },
                { value: 'param', label: '按参数计费' },
              ]}
            />
          </Form.Item>
          <Form.Item name="base_cost" label={editor.billingMode === 'param' ? '基础翎币' : '固定价格'}>
            <InputNumber min={0} />
          </Form.Item>
          {editor.billingMode === 'param' && (
            <Form.Item name="per_k_cost" label="每K像素翎币">
              <InputNumber min={0} />
            </Form.Item>
          )}
        </>
      ),
    },
    {
      key: 'examples',
      label: '示例数据',
      forceRender: true,
      children: (
        <>
          <Alert type="info" style={{ marginBottom: 12 }} title="示例数据用于测试和文档参考" />
          <JsonFields fields={EXAMPLE_FIELDS} />
        </>
      ),
    },
  ];

  return (
    <EditorModal
      isNew={editor.savedId === undefined}
      width={900}
      title={title}
      okText="确定"
      busy={editor.saving}
      onSave={editor.submit}
      onClose={onClose}
    >
      <Form form={editor.form} layout="vertical" initialValues={editor.initial} data-testid="model-editor">
        <Tabs items={tabs} />
      </Form>
      {editor.detectOpen && (
        <AutoDetectDialog
          editorForm={editor.form}
          record={editor.record}
          onClose={() => editor.setDetectOpen(false)}
          onFill={(values) => editor.fill(values)}
        />
      )}
    </EditorModal>
  );
}

/** The JSON boxes of a tab, five lines each. */
const MAPPING_FIELDS = [
  ['request_mapping', '请求参数映射 (JSON)'],
  ['response_mapping', '响应字段映射 (JSON)'],
  ['result_query_config', '结果查询配置 (JSON)'],
] as const;
const EXAMPLE_FIELDS = [
  ['example_payload', '示例请求 (JSON)'],
  ['example_response', '示例响应 (JSON)'],
] as const;

function JsonFields({ fields }: { fields: readonly (readonly [string, string])[] }) {
  return fields.map(([name, label]) => <TextField key={name} name={name} label={label} rows={5} />);
}

/** The key box: hidden text unless shown or typed without "•". */
function ApiKeyBox({ shown }: { shown: boolean }) {
  const form = Form.useFormInstance();
  const value = Form.useWatch('api_key', form) as string | undefined;
  const clear = shown || (!!value && !value.includes('•') && !value.includes('****'));
  return (
    <Form.Item name="api_key" noStyle>
      <Input
        data-testid="api-key-input"
        type={clear ? 'text' : 'password'}
        autoComplete="off"
        placeholder="输入模型专属 API Key（留空则使用全局配置）"
      />
    </Form.Item>
  );
}

function ParamEditor({
  list,
  paramTypes,
  onChange,
  canDetect,
  onDetect,
}: {
  list: Rec[];
  paramTypes: LabelledValue[];
  onChange(list: Rec[]): void;
  canDetect: boolean;
  onDetect(): void;
}) {
  const { message } = AntApp.useApp();
  const [pform] = Form.useForm<ParamForm>();
  const [editingIndex, setEditingIndex] = useState<number | null>(null);
  const [open, setOpen] = useState<string[]>([]);
  const type = Form.useWatch('type', pform);

  const save = async () => {
    const values = await readForm(pform);
    if (!values) return;
    const built = buildParamDefinition(values);
    if ('error' in built && built.error) {
      message.error(built.error);
      return;
    }
    onChange(withParam(list, (built as { def: Rec }).def, editingIndex));
    setEditingIndex(null);
    pform.resetFields();
  };

  return (
    <div data-testid="param-editor">
      <Alert
        type="info"
        style={{ marginBottom: 12 }}
        title="参数定义说明"
        description="配置模型支持的参数，前端将根据此配置动态渲染表单。支持 string/number/integer/boolean/enum/array/file/json 7种类型。"
      />
      <Space style={{ marginBottom: 12 }}>
        {canDetect && (
          <Button size="small" onClick={onDetect}>
            自动探测参数
          </Button>
        )}
        {canDetect && (
          <span style={{ fontSize: 12, color: '#888' }}>使用模型的 API 配置自动探测支持的参数集</span>
        )}
        <span style={{ fontSize: 12, color: '#888' }}>（共 {list.length} 个参数）</span>
      </Space>
      <Collapse
        activeKey={open}
        onChange={(k) => setOpen(Array.isArray(k) ? k : [k])}
        items={[
          {
            key: 'form',
            label: '+添加/编辑参数',
            forceRender: true,
            children: (
              <Form form={pform} layout="vertical" component="div" initialValues={{ supported: true }}>
                <Space wrap>
                  <TextField name="name" label="字段名" required placeholder="aspectRatio" />
                  <TextField name="label" label="显示标签" required placeholder="比例" />
                  <Form.Item name="type" label="类型" rules={[{ required: true }]}>
                    <Select style={{ width: 140 }} options={paramTypes} />
                  </Form.Item>
                  <SwitchField name="required" label="必填" on="必填" off="可选" />
                  <SwitchField name="supported" label="模型支持" on="支持" off="不支持" />
                </Space>
                <Space wrap>
                  <TextField name="default" label="默认值" />
                  <TextField name="placeholder" label="占位符" />
                  <TextField name="description" label="描述" placeholder="参数说明" />
                </Space>
                {(type === 'number' || type === 'integer') && (
                  <div>
                    <div>数值范围 (number/integer)</div>
                    <Space>
                      <TextField name="min" label="最小值" placeholder="0" />
                      <TextField name="max" label="最大值" placeholder="1" />
                      <TextField name="step" label="步进值" placeholder="0.1" />
                    </Space>
                  </div>
                )}
                {type === 'enum' && (
                  <TextField name="options_json" label="选项列表 (JSON)" rows={3} extra="下拉选项 (enum)" />
                )}
                {type === 'file' && (
                  <TextField
                    name="accept"
                    label="accept 属性 (文件MIME类型)"
                    placeholder="image/*,.jpg,.png"
                    extra="文件限制 (file)"
                  />
                )}
                {type === 'array' && (
                  <Form.Item name="item_type" label="元素类型" extra="数组元素 (array)">
                    <Select
                      options={[
                        { value: 'string', label: 'string - 字符串' },
                        { value: 'number', label: 'number - 小数' },
                        { value: 'integer', label: 'integer - 整数' },
                        { value: 'boolean', label: 'boolean - 布尔' },
                      ]}
                    />
                  </Form.Item>
                )}
                {type === 'json' && (
                  <TextField
                    name="json_schema"
                    label="JSON Schema (可选)"
                    rows={3}
                    extra="JSON 配置 (json)"
                  />
                )}
                <Button type="primary" onClick={save}>
                  {editingIndex !== null ? '保存修改' : '添加参数'}
                </Button>
              </Form>
            ),
          },
        ]}
      />
      <div style={{ marginTop: 12 }}>
        {list.length === 0 && <div style={{ color: '#888' }}>暂无参数定义</div>}
        {list.map((d, i) => (
          <Card
            key={i}
            size="small"
            data-testid="param-entry"
            style={{
              marginBottom: 6,
              ...(d.supported === false ? { background: '#f5f5f5', opacity: 0.6 } : {}),
            }}
          >
            <div style={{ display: 'flex', justifyContent: 'space-between' }}>
              <div>
                <b>{d.label}</b> <Tag color={PARAM_TYPE_COLORS[d.type] ?? 'default'}>{d.type}</Tag>
                {d.required && <Tag color="red">必填</Tag>}
                {d.supported === false ? (
                  <Tag>模型不支持</Tag>
                ) : d.supported === true ? (
                  <Tag color="green">支持</Tag>
                ) : (
                  <Tag>自动</Tag>
                )}
                <div style={{ fontSize: 12, color: '#888' }}>
                  字段: {d.name}
                  {d.default !== undefined && d.default !== '' && ` 默认: ${String(d.default)}`}
                  {Array.isArray(d.options) && ` 选项: ${d.options.length}个`}
                </div>
                {d.description && <div style={{ fontSize: 12 }}>{d.description}</div>}
                {appliesTo(d) && <div style={{ fontSize: 12 }}>{appliesTo(d)}</div>}
              </div>
              <Space>
                <Button
                  size="small"
                  onClick={() => {
                    setEditingIndex(i);
                    pform.setFieldsValue(paramFormOf(d));
                    setOpen(['form']);
                  }}
                >
                  编辑
                </Button>
                <Button size="small" danger onClick={() => onChange(list.filter((_, j) => j !== i))}>
                  删除
                </Button>
              </Space>
            </div>
          </Card>
        ))}
      </div>
    </div>
  );
}

function AutoDetectDialog({
  editorForm,
  record,
  onClose,
  onFill,
}: {
  editorForm: ReturnType<typeof Form.useForm>[0];
  record?: Rec;
  onClose(): void;
  onFill(values: Rec): void;
}) {
  const detect = useAutoDetect(editorForm, record, onFill, onClose);

  return (
    <Modal open title="自动探测参数" width={700} footer={null} onCancel={onClose}>
      <Alert
        type="info"
        style={{ marginBottom: 12 }}
        title="使用当前模型的 API 配置进行探测"
        description="基于模型已保存的 Base URL、API Key、模型名等配置，自动探测模型支持的参数集。"
      />
      <Form form={detect.form} layout="vertical">
        <TextField
          name="base_url"
          label="Base URL"
          required="请输入 API Base URL"
          placeholder="https://api.provider.example"
        />
        <Form.Item name="api_key" label="API Key" rules={[{ required: true, message: '请输入 API Key' }]}>
          <Input.Password autoComplete="off" placeholder="xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" />
        </Form.Item>
        <TextField
          name="model_name"
          label="模型名"
          required="请输入模型名"
          placeholder="doubao-seedream-4-5-251128"
        />
        <TextField name="api_endpoint" label="API 端点（可选）" placeholder="/v1/chat/completions" />
        <Form.Item name="model_type_hint" hidden>
          <Input />
        </Form.Item>
        <Button type="primary" loading={detect.busy} onClick={detect.run}>
          {detect.busy ? '探测中...' : '开始探测'}
        </Button>
      </Form>
      {detect.result && (
        <div style={{ marginTop: 16 }}>
          <Space wrap>
            <Tag color={detect.detected.test_success ? 'green' : 'red'}>
              {detect.detected.test_success ? 'API 连通成功' : 'API 连通失败'}
            </Tag>
            <Tag>{detect.detected.provider ?? detect.suggested.provider}</Tag>
            <Tag>{detect.detected.model_type ?? detect.suggested.model_type}</Tag>
            <Tag>{detect.suggested.direct_download ? '直链下载 支持' : '直链下载 不支持'}</Tag>
            <Tag>{detect.suggested.url_accessible ? 'URL访问 可访问' : 'URL访问 需中转'}</Tag>
          </Space>
          <Card size="small" title="💡 建议配置" style={{ marginTop: 12 }}>
            <Space>
              直链下载：
              <Switch disabled checked={!!detect.suggested.direct_download} />
              URL可访问：
              <Switch disabled checked={!!detect.suggested.url_accessible} />
            </Space>
            <div style={{ marginTop: 8 }}>
              <Button type="primary" onClick={detect.applyAll}>
                一键应用全部配置
              </Button>
            </div>
          </Card>
          <Card size="small" title={`检测到的参数定义 (${detect.defs.length})`} style={{ marginTop: 12 }}>
            {detect.defs.map((p, i) => (
              <div key={i}>
                {p.label} <Tag>{p.type}</Tag> {p.supported === false ? '不支持' : '支持'} {p.name}
                {Array.isArray(p.options) && ` [${p.options.length}选项]`}
              </div>
            ))}
            <Button style={{ marginTop: 8 }} onClick={detect.applyDefs}>
              仅应用参数定义
            </Button>
          </Card>
        </div>
      )}
    </Modal>
  );
}
