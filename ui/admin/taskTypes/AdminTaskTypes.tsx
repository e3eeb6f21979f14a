// The task-type page: the list of task types with create, edit, delete and detail, and the detection of
// service commands that have no task type yet (batch creation). Saves and deletes also set the global
// store's task-type list; a batch does not.
import {
  Alert,
  Button,
  Card,
  Checkbox,
  Descriptions,
  Divider,
  Form,
  Input,
  InputNumber,
  Modal,
  Select,
  Space,
  Table,
  Tag,
} from 'antd';
import type { ColumnsType } from 'antd/es/table';
import type { TaskTypeConfig } from '@core/catalogue/models-config';
import { taskDisplayName } from './taskName';
import {
  FORMULA_TEXT,
  PRIMARY_TYPE_FORM_LABELS,
  PRIMARY_TYPE_LABELS,
  TASK_ID_CHOICES,
  billingModeLabel,
  displayNameOf,
  editorMultiplierError,
  findSummary,
  groupDetected,
  invertSelection,
  type ModelSummary,
} from './taskTypeModel';
import { useAdminTaskTypes, useTaskTypeEditor } from './useAdminTaskTypes';
import { DeleteButton } from '../shared/DeleteButton';
import { EditorModal } from '../shared/EditorModal';
import { SwitchField } from '../shared/SwitchField';
import { labelOptions } from '../shared/TextField';
import { ViewModal } from '../shared/ViewModal';
import { opsColumn } from '../shared/columns';

type Rec = TaskTypeConfig & Record<string, any>;

function lockedModelCell(rec: Rec, models: ModelSummary[]) {
  const m = findSummary(models, rec.llm_model_id);
  return m ? m.displayName : <Tag color="red">未配置</Tag>;
}

export default function AdminTaskTypes() {
  const taskTypes = useAdminTaskTypes();

  const columns: ColumnsType<Rec> = [
    { title: 'ID', dataIndex: 'id', width: 70 },
    { title: '任务ID', dataIndex: 'task_id', render: (v) => <Tag>{v}</Tag> },
    {
      title: '任务名称',
      key: 'name',
      render: (_, r) => <Tag color="blue">{taskDisplayName(String(r.task_id ?? ''), r.task_name)}</Tag>,
    },
    {
      title: '主模型类型',
      dataIndex: 'primary_model_type',
      render: (v) => PRIMARY_TYPE_LABELS[v] ?? v,
    },
    {
      title: '已选模型',
      key: 'model',
      render: (_, r) =>
        r.lock_model ? lockedModelCell(r, taskTypes.models) : <Tag color="blue">用户指定</Tag>,
    },
    {
      title: '功能系数',
      dataIndex: 'level_multiplier',
      render: (v) => <b>{v}x</b>,
    },
    {
      title: '指定模型',
      key: 'lock',
      render: (_, r) =>
        r.lock_model ? (
          <Space>
            <Tag color="blue">锁定</Tag>
            {lockedModelCell(r, taskTypes.models)}
          </Space>
        ) : (
          '用户可选'
        ),
    },
    opsColumn(
      (r) => (
        <Space>
          <Button size="small" onClick={() => taskTypes.setDetail(r)}>
            查看详情
          </Button>
          <Button size="small" onClick={() => taskTypes.setEditing({ rec: r })}>
            编辑
          </Button>
          <DeleteButton
            title="确认删除"
            description={`删除任务类型「${r.task_name}」？`}
            okText="确定"
            onConfirm={() => taskTypes.remove(r)}
          />
        </Space>
      ),
      'actions',
    ),
  ];

  const allDetected = (taskTypes.detected ?? []).map((d) => d.commandId);

  return (
    <div style={{ padding: 24 }} data-testid="admin-task-types">
      <Card
        title={
          <div>
            <div>功能配置</div>
            <div style={{ fontSize: 12, color: '#888', fontWeight: 'normal' }}>
              管理所有AI任务类型的基础费用和功能系数
            </div>
          </div>
        }
        extra={
          <Space>
            <Button type="primary" onClick={() => taskTypes.setEditing({})}>
              新增任务类型
            </Button>
            <Button onClick={taskTypes.detect}>探测新任务</Button>
          </Space>
        }
      >
        <Alert
          type="info"
          style={{ marginBottom: 16 }}
          title="说明"
          description={
            <div>
              <div>• 功能系数：用于所有计费的乘法（0.5-10倍），按次/按参数收费的模型都要乘以此系数</div>
              <div>• 主模型：根据「主模型类型」筛选显示对应类型的模型</div>
              <div>• 计费参数：只读显示，从模型配置中读取</div>
            </div>
          }
        />
        <Table<Rec>
          rowKey="id"
          loading={taskTypes.loading}
          columns={columns}
          dataSource={taskTypes.items}
          pagination={{ pageSize: 10 }}
        />
      </Card>

      {taskTypes.editing && (
        <TaskTypeEditor
          rec={taskTypes.editing.rec}
          models={taskTypes.models}
          onClose={() => taskTypes.setEditing(null)}
          onSaved={taskTypes.afterSave}
        />
      )}

      <ViewModal
        value={taskTypes.detail}
        title="任务类型详情"
        width={600}
        onClose={() => taskTypes.setDetail(null)}
      >
        {(rec) => <TaskTypeDetail rec={rec} models={taskTypes.models} />}
      </ViewModal>

      <Modal
        open={taskTypes.detected !== null}
        title="探测未配置的任务"
        width={700}
        onCancel={() => taskTypes.setDetected(null)}
        footer={[
          <Button key="cancel" onClick={() => taskTypes.setDetected(null)}>
            取消
          </Button>,
          <Button
            key="add"
            type="primary"
            disabled={taskTypes.selected.length === 0}
            loading={taskTypes.batchBusy}
            onClick={taskTypes.batchCreate}
          >
            批量添加 ({taskTypes.selected.length})
          </Button>,
        ]}
      >
        {taskTypes.detected && taskTypes.detected.length === 0 && (
          <Alert type="success" title="所有命令已配置完毕，无需添加新任务" />
        )}
        {taskTypes.detected && taskTypes.detected.length > 0 && (
          <div>
            <Alert
              type="info"
              title={`发现 ${taskTypes.detected.length} 个未配置的命令`}
              description="勾选要添加的命令，可单选或使用批量操作"
            />
            <Space style={{ margin: '12px 0' }}>
              <Button size="small" onClick={() => taskTypes.setSelected(allDetected)}>
                全选
              </Button>
              <Button size="small" onClick={() => taskTypes.setSelected([])}>
                取消全选
              </Button>
              <Button
                size="small"
                onClick={() => taskTypes.setSelected(invertSelection(allDetected, taskTypes.selected))}
              >
                反选
              </Button>
            </Space>
            {groupDetected(taskTypes.detected).map((g) => (
              <div key={g.group} style={{ marginBottom: 12 }}>
                <Divider titlePlacement="start" style={{ margin: '8px 0' }}>
                  {g.label}
                </Divider>
                {g.items.map((d) => (
                  <div key={d.commandId} style={{ padding: '4px 0' }}>
                    <Checkbox
                      checked={taskTypes.selected.includes(d.commandId)}
                      onChange={(ev) => taskTypes.toggleDetected(d.commandId, ev.target.checked)}
                    >
                      <b>{d.label}</b>
                    </Checkbox>
                    <div style={{ fontSize: 12, color: '#888', marginLeft: 24 }}>
                      ID: {d.commandId} | 位置: {d.location}
                    </div>
                    {d.description && <div style={{ fontSize: 12, marginLeft: 24 }}>{d.description}</div>}
                    {d.defaultParams && (
                      <div style={{ fontSize: 12, color: '#1890ff', marginLeft: 24 }}>
                        初始参数: {d.defaultParams.primary_model_type} | 系数:{' '}
                        {d.defaultParams.level_multiplier}x
                      </div>
                    )}
                  </div>
                ))}
              </div>
            ))}
          </div>
        )}
      </Modal>
    </div>
  );
}

function BillingParams({ model, primaryType }: { model?: ModelSummary; primaryType?: string }) {
  if (!model) return <div style={{ color: '#888' }}>请先选择主模型类型和模型</div>;
  return (
    <div
      data-testid="task-type-billing-params"
      style={{ background: '#fafafa', padding: 12, borderRadius: 4 }}
    >
      <div>计费模式：{billingModeLabel(model.billingMode)}</div>
      <div>基础翎币：{model.baseCost}</div>
      <div>每K像素翎币：{model.perKCost}</div>
      <div>{FORMULA_TEXT}</div>
      <div>{primaryType === 'video' ? '视频时长固定为1秒' : '图片时长固定为1秒'}</div>
    </div>
  );
}

function TaskTypeDetail({ rec, models }: { rec: Rec; models: ModelSummary[] }) {
  const m = findSummary(models, rec.llm_model_id);
  return (
    <Descriptions column={1} bordered size="small">
      <Descriptions.Item label="ID">{rec.id}</Descriptions.Item>
      <Descriptions.Item label="任务ID">{rec.task_id}</Descriptions.Item>
      <Descriptions.Item label="任务名称">{rec.task_name}</Descriptions.Item>
      <Descriptions.Item label="描述">{rec.description || '-'}</Descriptions.Item>
      <Descriptions.Item label="功能系数">{rec.level_multiplier}x</Descriptions.Item>
      <Descriptions.Item label="主模型类型">
        {PRIMARY_TYPE_LABELS[rec.primary_model_type ?? ''] ?? rec.primary_model_type}
      </Descriptions.Item>
      <Descriptions.Item label="已选模型">
        {!rec.lock_model ? (
          '用户可选'
        ) : m ? (
          <div>
            <div>{m.displayName}</div>
            <div>计费模式: {billingModeLabel(m.billingMode)}</div>
            <div>
              基础翎币: {m.baseCost} | 每K像素翎币: {m.perKCost}
            </div>
            <div>最终翎币 = (基础翎币 + 每K像素翎币×(nk-1)) × 时长 × {rec.level_multiplier}系数</div>
          </div>
        ) : (
          '-'
        )}
      </Descriptions.Item>
      <Descriptions.Item label="计费规则ID">{rec.billing_rule_id ?? '-'}</Descriptions.Item>
    </Descriptions>
  );
}

function TaskTypeEditor({
  rec,
  models,
  onClose,
  onSaved,
}: {
  rec?: Rec;
  models: ModelSummary[];
  onClose(): void;
  onSaved(saved: TaskTypeConfig | undefined): void;
}) {
  const { form, busy, primaryType, modelId, locked, choices, initial, submit } = useTaskTypeEditor(
    models,
    rec,
    onSaved,
  );

  const idOptions = TASK_ID_CHOICES.map((id) => ({
    value: id,
    label: `${id} (${displayNameOf(id)})`,
  }));
  const nameOptions = TASK_ID_CHOICES.map((id) => ({ value: displayNameOf(id)!, label: displayNameOf(id) }));

  return (
    <EditorModal
      isNew={!rec}
      width={700}
      title={rec ? `编辑: ${rec.task_name}` : '新增任务类型'}
      okText="确定"
      busy={busy}
      onSave={submit}
      onClose={onClose}
    >
      <Form form={form} layout="vertical" initialValues={initial} data-testid="task-type-editor">
        <Divider titlePlacement="start">基本信息</Divider>
        <Form.Item
          name="task_id"
          label="任务ID"
          rules={[{ required: true, message: '请选择任务ID' }]}
          extra="唯一标识，选择后不可修改"
        >
          <Select
            disabled={!!rec}
            showSearch
            optionFilterProp="label"
            options={idOptions}
            onChange={(id: string) => {
              if (!rec) form.setFieldValue('task_name', displayNameOf(id));
            }}
          />
        </Form.Item>
        <Form.Item name="task_name" label="任务名称" rules={[{ required: true, message: '请选择任务名称' }]}>
          <Select showSearch options={nameOptions} />
        </Form.Item>
        <Form.Item name="description" label="描述">
          <Input.TextArea placeholder="任务功能描述" rows={2} />
        </Form.Item>

        <Divider titlePlacement="start">功能系数</Divider>
        <Form.Item
          name="level_multiplier"
          label="功能系数"
          extra="用于计费乘法，范围 0.5 - 10"
          rules={[
            {
              validator: (_, v) => {
                const err = editorMultiplierError(v);
                return err ? Promise.reject(new Error(err)) : Promise.resolve();
              },
            },
          ]}
        >
          {/* No min/max here: a value set on the billing page is shown with its check, never clamped. */}
          <InputNumber step={0.1} precision={1} style={{ width: 200 }} />
        </Form.Item>
        <div style={{ fontSize: 12, color: '#888', marginBottom: 12 }}>
          所有计费（按次/按参数）都会乘以此系数
        </div>

        <Divider titlePlacement="start">主模型配置</Divider>
        <div style={{ fontSize: 12, color: '#888', marginBottom: 12 }}>
          根据「主模型类型」筛选显示对应类型的模型
        </div>
        <Form.Item
          name="primary_model_type"
          label="主模型类型"
          rules={[{ required: true, message: '请选择主模型类型' }]}
        >
          <Select options={labelOptions(PRIMARY_TYPE_FORM_LABELS)} />
        </Form.Item>
        <Form.Item
          name="llm_model_id"
          label="选择模型"
          extra="锁定模型时使用管理员指定模型；不锁定则用户自行选择模型"
          rules={[{ required: !!locked, message: '锁定模型时必须指定模型' }]}
        >
          <Select
            allowClear
            showSearch
            optionFilterProp="label"
            disabled={!primaryType}
            placeholder={primaryType ? undefined : '先选择模型类型'}
            options={choices.map((m) => ({ value: m.id, label: m.displayName }))}
          />
        </Form.Item>
        <div style={{ marginBottom: 12 }}>
          <div style={{ marginBottom: 4 }}>计费参数（只读）</div>
          <BillingParams model={findSummary(models, modelId)} primaryType={primaryType} />
        </div>

        <Divider titlePlacement="start">高级配置（可选）</Divider>
        <SwitchField
          name="lock_model"
          label="锁定模型"
          on="锁定"
          off="不锁定"
          extra="开启后强制使用主模型配置中指定的模型，用户不可更改"
        />
        <Form.Item name="billing_rule_id" label="计费规则ID" extra="关联分辨率阶梯规则（可选）">
          <Select
            allowClear
            placeholder="不关联"
            options={
              rec?.billing_rule_id != null
                ? [{ value: rec.billing_rule_id, label: String(rec.billing_rule_id) }]
                : []
            }
          />
        </Form.Item>
      </Form>
    </EditorModal>
  );
}
