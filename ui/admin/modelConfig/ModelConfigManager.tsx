// The model catalogue page: the administrators' list of every model in three cards per tab, edited in
// place (pending edits saved together, one model at a time), with the editor, the detail, the connectivity
// test, the seed, the examples and the header's auto-configuration.
import {
  Alert,
  AutoComplete,
  Badge,
  Button,
  Card,
  Collapse,
  Descriptions,
  Form,
  Input,
  InputNumber,
  Modal,
  Select,
  Space,
  Switch,
  Table,
  Tabs,
  Tag,
} from 'antd';
import type { ColumnsType } from 'antd/es/table';
import type { ModelTestResult } from '@core/service/api/admin';
import { modelDisplayName } from '@core/catalogue/costEstimator';
import type { ModelConfig } from '@core/catalogue/models-config';
import { getModelIcon } from '@kit/controls';
import { progressLabel } from '../shared/sequential';
import {
  CAPABILITY_CHOICES,
  ICON_CHOICES,
  PARAM_TYPE_COLORS,
  VISIBILITY_CHOICES,
  cardsOf,
  isActiveModel,
  providersWithModels,
  typeMeta,
} from './catalogueModel';
import { ModelEditor } from './ModelEditor';
import { useAutoConfigure, useModelConfigManager } from './useModelConfigManager';
import './modelConfig.css';
import { DeleteButton } from '../shared/DeleteButton';
import { ViewModal } from '../shared/ViewModal';

type Rec = ModelConfig & Record<string, any>;

const pretty = (v: unknown) => JSON.stringify(v, null, 2);

export default function ModelConfigManager() {
  const manager = useModelConfigManager();

  // The row's inline edits: a text box or a switch over one field of the model.
  type Column = ColumnsType<Rec>[number];
  const textColumn = (
    title: string,
    width: number,
    key: string,
    field: string,
    placeholder: string,
    extra: (m: Rec) => Record<string, unknown>,
  ): Column => ({
    title,
    width,
    key,
    render: (_, m) => (
      <Input
        {...extra(m)}
        placeholder={placeholder}
        value={m[field] ?? ''}
        onChange={(e) => manager.edit(m.id, field, e.target.value)}
      />
    ),
  });
  const switchColumn = (
    title: string,
    width: number,
    key: string,
    field: string,
    [on, off]: [string, string],
    checked: (m: Rec) => boolean,
  ): Column => ({
    title,
    width,
    key,
    render: (_, m) => (
      <Switch
        checkedChildren={on}
        unCheckedChildren={off}
        checked={checked(m)}
        onChange={(v) => manager.edit(m.id, field, v)}
      />
    ),
  });

  const columns: ColumnsType<Rec> = [
    { title: 'ID', dataIndex: 'id', fixed: 'left', width: 70 },
    {
      title: '模型',
      key: 'model',
      width: 200,
      render: (_, m) => (
        <Space>
          {getModelIcon(m.model_name, m.icon_type, 20)}
          <div>
            <b>{modelDisplayName(m)}</b>
            <div style={{ fontSize: 12, color: '#888' }}>{m.model_name}</div>
          </div>
        </Space>
      ),
    },
    textColumn('用户显示名称', 180, 'alias', 'alias', '用户可见别名', (m) => ({
      'data-testid': `alias-${m.id}`,
    })),
    {
      title: '图标',
      width: 160,
      key: 'icon',
      render: (_, m) => (
        <Select
          allowClear
          placeholder="图标"
          style={{ width: 140 }}
          value={m.icon_type || undefined}
          onChange={(v) => manager.edit(m.id, 'icon_type', v ?? '')}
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
      ),
    },
    textColumn('品牌名称', 170, 'brand', 'brand_alias', '品牌别名', () => ({ style: { width: 150 } })),
    {
      title: '供应商',
      width: 150,
      key: 'provider',
      render: (_, m) => (
        <AutoComplete
          style={{ width: 130 }}
          placeholder="供应商"
          value={m.provider ?? ''}
          options={manager.providerOptions}
          filterOption={(input, o) =>
            String(o?.value ?? '')
              .toLowerCase()
              .includes(input.toLowerCase())
          }
          onChange={(v) => manager.edit(m.id, 'provider', v)}
        />
      ),
    },
    {
      title: '类型',
      width: 100,
      key: 'type',
      render: (_, m) => <Tag color={typeMeta(m.model_type).color}>{typeMeta(m.model_type).label}</Tag>,
    },
    {
      title: '分组 / Key组',
      width: 180,
      key: 'group',
      render: (_, m) => (
        <Select
          mode="tags"
          allowClear
          placeholder="Key 组"
          style={{ width: 160 }}
          value={m.group_key ? [m.group_key] : []}
          options={manager.groupOptions}
          onOpenChange={(open) => open && void manager.loadGroups()}
          onChange={(v) => manager.edit(m.id, 'group_key', v)}
        />
      ),
    },
    switchColumn('状态', 100, 'verified', 'is_verified', ['已验证', '未验证'], (m) => !!m.is_verified),
    {
      title: '序号',
      width: 90,
      key: 'order',
      render: (_, m) => (
        <InputNumber
          min={0}
          style={{ width: 70 }}
          value={m.sort_order}
          onChange={(v) => manager.edit(m.id, 'sort_order', v)}
        />
      ),
    },
    {
      title: '可见性',
      width: 130,
      key: 'visibility',
      render: (_, m) => (
        <Select
          style={{ width: 110 }}
          value={m.visibility_mode || 'public'}
          options={VISIBILITY_CHOICES.map((v) => ({ value: v, label: v }))}
          onChange={(v) => manager.edit(m.id, 'visibility_mode', v)}
        />
      ),
    },
    switchColumn('启用', 90, 'active', 'is_active', ['启用', '禁用'], isActiveModel),
    {
      title: '默认',
      key: 'default',
      width: 80,
      render: (_, m) => (m.is_default ? <Tag color="blue">默认</Tag> : null),
    },
    {
      title: '能力',
      width: 220,
      key: 'caps',
      render: (_, m) => (
        <Select
          mode="tags"
          style={{ width: 200 }}
          value={(Array.isArray(m.capabilities) ? m.capabilities : []).map(String)}
          options={CAPABILITY_CHOICES.map(([value, label]) => ({ value, label: `${value} ${label}` }))}
          onChange={(v) => manager.edit(m.id, 'capabilities', v)}
        />
      ),
    },
    {
      title: '操作',
      key: 'actions',
      fixed: 'right',
      width: 300,
      render: (_, m) => (
        <Space wrap size={4}>
          <Button size="small" onClick={() => manager.setDetail(m)}>
            查看详情
          </Button>
          <Button size="small" onClick={() => manager.setEditor({ kind: 'edit', record: m })}>
            编辑
          </Button>
          <Button size="small" onClick={() => manager.setEditor({ kind: 'copy', record: m })}>
            复制配置
          </Button>
          <Button size="small" loading={manager.testing === String(m.id)} onClick={() => manager.test(m)}>
            连通测试
          </Button>
          <DeleteButton
            title="确认删除"
            description={`删除模型「${modelDisplayName(m)}」？`}
            okText="确定"
            onConfirm={() => manager.remove(m)}
          />
        </Space>
      ),
    },
  ];

  const tab = (active: boolean) => (
    <div>
      {cardsOf(manager.models, active).map((card) => (
        <Card
          key={card.key}
          size="small"
          style={{ marginBottom: 16 }}
          data-testid={`card-${active ? 'on' : 'off'}-${card.key}`}
          title={
            <Space>
              {getModelIcon(
                undefined,
                card.key === 'language' ? 'deepseek' : card.key === 'drawing' ? 'banana' : 'video',
                16,
              )}
              {card.label}
              <Badge
                count={card.models.length}
                showZero
                color={card.key === 'language' ? '#52c41a' : card.key === 'drawing' ? '#1890ff' : '#722ed1'}
              />
            </Space>
          }
        >
          <Table<Rec>
            rowKey="id"
            size="small"
            loading={manager.loading}
            columns={columns}
            dataSource={card.models}
            // Every column has its width, so the fixed action column sits beside the others, never over them.
            scroll={{ x: 'max-content' }}
            rowClassName={(m) => (m.visibility_mode === 'private' ? 'model-config-private-row' : '')}
            pagination={card.models.length > 10 ? { pageSize: 10 } : false}
          />
        </Card>
      ))}
    </div>
  );

  const activeCount = manager.models.filter(isActiveModel).length;

  return (
    <div style={{ padding: 24 }} data-testid="model-config-manager">
      <div
        style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 16 }}
      >
        <div>
          <h2 style={{ margin: 0 }}>模型配置中心</h2>
          <div style={{ color: '#888' }}>可交互式配置 AI 模型，支持绘图/视频/语言/音频四大类型</div>
        </div>
        <Space>
          <Button
            type="primary"
            disabled={manager.pendingCount === 0}
            loading={!!manager.saveProgress}
            onClick={manager.saveAllEdits}
          >
            {progressLabel(
              '保存全部修改' + (manager.pendingCount > 0 ? ` (${manager.pendingCount})` : ''),
              manager.saveProgress,
            )}
          </Button>
          <Button onClick={manager.openExamples}>案例参考</Button>
          <Button onClick={() => manager.setAutoOpen(true)}>自动配置</Button>
          <Button onClick={manager.seed}>导入默认配置</Button>
          <Button type="primary" onClick={() => manager.setEditor({ kind: 'new' })}>
            新增模型
          </Button>
        </Space>
      </div>
      <Tabs
        items={[
          { key: 'on', label: `启用模型 (${activeCount})`, children: tab(true) },
          { key: 'off', label: `停用模型 (${manager.models.length - activeCount})`, children: tab(false) },
        ]}
      />

      {manager.editor && (
        <ModelEditor
          start={manager.editor}
          providers={providersWithModels(manager.providers, manager.models)}
          paramTypes={manager.paramTypes}
          modelTypes={manager.modelTypes}
          onClose={() => manager.setEditor(null)}
          onSaved={() => {
            manager.setEditor(null);
            void manager.loadModels();
          }}
          onReload={() => void manager.loadModels()}
        />
      )}

      <ViewModal value={manager.detail} title="模型详情" width={800} onClose={() => manager.setDetail(null)}>
        {(shown) => <ModelDetail model={shown} />}
      </ViewModal>

      <ViewModal
        value={manager.testResult}
        title="连通性测试结果"
        width={700}
        onClose={() => manager.setTestResult(null)}
      >
        {(shown) => <TestResultView result={shown} />}
      </ViewModal>

      <ViewModal
        value={manager.examples}
        title="已验证的模型配置案例"
        width={800}
        onClose={() => manager.setExamples(null)}
      >
        {(list) =>
          list.map((e) => (
            <Card key={String(e.id ?? e.model_name)} size="small" style={{ marginBottom: 8 }}>
              <Space>
                <b>{modelDisplayName(e)}</b>
                <Tag color={typeMeta(e.model_type).color}>{typeMeta(e.model_type).label}</Tag>
                {e.is_verified && <Tag color="green">已验证</Tag>}
              </Space>
              <div>{e.description}</div>
              <div style={{ fontSize: 12, color: '#888' }}>
                供应商: {e.provider} | 端点: {e.api_endpoint}
              </div>
              <Collapse
                size="small"
                items={[
                  { key: 'p', label: '查看示例请求', children: <pre>{pretty(e.example_payload)}</pre> },
                ]}
              />
            </Card>
          ))
        }
      </ViewModal>

      {manager.autoOpen && (
        <AutoConfigureDialog
          onClose={() => manager.setAutoOpen(false)}
          onApply={(suggested) => {
            manager.setAutoOpen(false);
            manager.setEditor({ kind: 'suggestion', suggested });
          }}
        />
      )}
    </div>
  );
}

function ModelDetail({ model: m }: { model: Rec }) {
  const defs: Record<string, any>[] = Array.isArray(m.param_definitions) ? m.param_definitions : [];
  return (
    <div>
      <Descriptions column={2} bordered size="small">
        <Descriptions.Item label="模型名称">{modelDisplayName(m)}</Descriptions.Item>
        <Descriptions.Item label="标识">{m.model_name}</Descriptions.Item>
        <Descriptions.Item label="品牌别名">{m.brand_alias || '-'}</Descriptions.Item>
        <Descriptions.Item label="供应商">{m.provider}</Descriptions.Item>
        <Descriptions.Item label="类型">{typeMeta(m.model_type).label}</Descriptions.Item>
        <Descriptions.Item label="状态">
          <Space>
            <Tag>{isActiveModel(m) ? '启用' : '禁用'}</Tag>
            <Tag>{m.is_verified ? '已验证' : '未验证'}</Tag>
            {m.is_default && <Tag color="blue">默认</Tag>}
          </Space>
        </Descriptions.Item>
        <Descriptions.Item label="能力" span={2}>
          {(Array.isArray(m.capabilities) ? m.capabilities : []).map(String).map((c) => (
            <Tag key={c}>{c}</Tag>
          ))}
        </Descriptions.Item>
        <Descriptions.Item label="API 端点" span={2}>
          {String(m.base_url ?? '') + String(m.api_endpoint ?? '')}
        </Descriptions.Item>
        <Descriptions.Item label="方法">{m.api_method}</Descriptions.Item>
        <Descriptions.Item label="基础翎币">{m.base_cost}</Descriptions.Item>
      </Descriptions>
      <h4 style={{ marginTop: 16 }}>参数定义 ({defs.length})</h4>
      {defs.length === 0 && <div style={{ color: '#888' }}>暂无参数定义</div>}
      {defs.map((d, i) => (
        <div key={i}>
          <b>{d.label}</b> <Tag color={PARAM_TYPE_COLORS[d.type] ?? 'default'}>{d.type}</Tag>
          {d.required && <Tag color="red">必填</Tag>}
          {d.supported === false ? <Tag>不支持</Tag> : <Tag color="green">支持</Tag>}
          <span style={{ color: '#888' }}>{d.name}</span>
        </div>
      ))}
      {m.example_payload && Object.keys(m.example_payload).length > 0 && (
        <>
          <h4 style={{ marginTop: 16 }}>示例请求</h4>
          <pre>{pretty(m.example_payload)}</pre>
        </>
      )}
    </div>
  );
}

function TestResultView({ result: r }: { result: ModelTestResult }) {
  return (
    <div data-testid="model-test-result">
      {r.success ? (
        <Alert type="success" title={`测试成功 - 耗时 ${r.elapsed_seconds}秒`} />
      ) : (
        <Alert type="error" title="测试失败" description={r.error} />
      )}
      {r.status_code !== undefined && (
        <Descriptions column={1} size="small" style={{ marginTop: 12 }}>
          <Descriptions.Item label="HTTP 状态码">{r.status_code}</Descriptions.Item>
          {r.url ? <Descriptions.Item label="请求 URL">{r.url}</Descriptions.Item> : null}
        </Descriptions>
      )}
      {r.request_payload !== undefined && (
        <>
          <div>请求 Payload:</div>
          <pre>{pretty(r.request_payload)}</pre>
        </>
      )}
      {r.response_body !== undefined && (
        <>
          <div>响应 Body:</div>
          <pre>{pretty(r.response_body)}</pre>
        </>
      )}
    </div>
  );
}

function AutoConfigureDialog({
  onClose,
  onApply,
}: {
  onClose(): void;
  onApply(suggested: Record<string, any>): void;
}) {
  const { form, busy, result, run } = useAutoConfigure();
  const d = result?.detected;
  return (
    <Modal open title="一键自动配置模型" width={640} footer={null} onCancel={onClose}>
      <Alert
        type="info"
        title="输入 Base URL、API Key 和模型标识，系统会尝试探测 API 格式并生成建议配置。"
        style={{ marginBottom: 12 }}
      />
      <Form form={form} layout="vertical">
        <Form.Item name="base_url" label="Base URL" rules={[{ required: true, message: '请输入 Base URL' }]}>
          <Input placeholder="https://api.example.com" />
        </Form.Item>
        <Form.Item name="api_key" label="API Key" rules={[{ required: true, message: '请输入 API Key' }]}>
          <Input.Password placeholder="sk-..." autoComplete="off" />
        </Form.Item>
        <Form.Item name="api_endpoint" label="API 端点（可选）">
          <Input placeholder="/v1/images/generations" />
        </Form.Item>
        <Form.Item name="model_name" label="模型标识" rules={[{ required: true, message: '请输入模型标识' }]}>
          <Input placeholder="如: gpt-image-1" />
        </Form.Item>
        <Button type="primary" loading={busy} onClick={run}>
          开始自动配置
        </Button>
      </Form>
      {result && (
        <Card size="small" title="检测结果" style={{ marginTop: 16 }} data-testid="auto-configure-result">
          <Descriptions column={1} size="small">
            <Descriptions.Item label="测试状态">{d?.test_success ? '成功' : '需检查'}</Descriptions.Item>
            <Descriptions.Item label="建议供应商">
              {String(result.suggested?.provider ?? '-')}
            </Descriptions.Item>
            <Descriptions.Item label="建议模型名">
              {String(result.suggested?.model_name ?? '-')}
            </Descriptions.Item>
            <Descriptions.Item label="建议端点">
              {String(result.suggested?.api_endpoint || '-')}
            </Descriptions.Item>
          </Descriptions>
          {d?.test_error && <Alert type="warning" title={d.test_error} />}
          <Button
            type="primary"
            style={{ marginTop: 12 }}
            disabled={!result.suggested}
            onClick={() => result.suggested && onApply(result.suggested)}
          >
            应用到新增模型
          </Button>
        </Card>
      )}
    </Modal>
  );
}
