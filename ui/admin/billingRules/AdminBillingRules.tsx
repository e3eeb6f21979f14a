// The billing page: the multipliers and locked models of the active task types and the prices of the
// models, edited in place. "确认" saves one row; "批量保存" saves the rows edited since the last load, one
// request at a time. Every save reloads both lists, so unsaved edits elsewhere are dropped.
import type { CSSProperties, ReactNode } from 'react';
import { Button, Card, InputNumber, Select, Space, Switch, Table } from 'antd';
import type { ColumnsType } from 'antd/es/table';
import type { TaskTypeConfig } from '@core/catalogue/models-config';
import { progressLabel } from '../shared/sequential';
import { BILLING_MODE_CHOICES, isActive, modelChoiceLabel, multiplierError, taskName } from './billingModel';
import { useAdminBillingRules } from './useAdminBillingRules';

type Rec = Record<string, any>;

/** One table of rules with its reload and its batch save of the edited rows (`filter` goes before them). */
function RulesCard(props: {
  title: string;
  style?: CSSProperties;
  filter?: ReactNode;
  onReload: () => void;
  progress: { done: number; total: number } | null;
  onBatch: () => void;
  columns: ColumnsType<Rec>;
  rows: Rec[];
}) {
  return (
    <Card
      title={props.title}
      style={props.style}
      extra={
        <Space>
          {props.filter}
          <Button onClick={props.onReload}>刷新</Button>
          <Button type="primary" loading={!!props.progress} onClick={props.onBatch}>
            {progressLabel('批量保存', props.progress)}
          </Button>
        </Space>
      }
    >
      <Table<Rec>
        rowKey="id"
        columns={props.columns}
        dataSource={props.rows}
        pagination={false}
        size="small"
      />
    </Card>
  );
}

const mono = {
  fontFamily: 'monospace',
  fontSize: 20,
  background: '#f6f8fa',
  border: '1px solid #e5e7eb',
  borderRadius: 6,
  padding: '16px 20px',
};

export default function AdminBillingRules() {
  const billing = useAdminBillingRules();

  const taskColumns: ColumnsType<Rec> = [
    { title: '任务类型', dataIndex: 'task_id' },
    { title: '名称', key: 'name', render: (_, t) => taskName(t as TaskTypeConfig) },
    {
      title: '锁定模型',
      key: 'lock',
      render: (_, t) => (
        <Switch checked={!!t.lock_model} onChange={(v) => billing.editTask(t.id, { lock_model: v })} />
      ),
    },
    {
      title: '默认模型',
      key: 'model',
      render: (_, t) => (
        <Select
          style={{ width: 240 }}
          allowClear
          showSearch
          optionFilterProp="label"
          value={t.llm_model_id ?? undefined}
          onChange={(v) => billing.editTask(t.id, { llm_model_id: v ?? null })}
          options={billing.activeModels.map((m) => ({ value: m.id, label: modelChoiceLabel(m) }))}
        />
      ),
    },
    {
      title: '系数',
      key: 'multiplier',
      render: (_, t) => (
        <InputNumber
          data-testid={`billing-multiplier-${t.task_id}`}
          step={0.001}
          precision={3}
          status={multiplierError(t.level_multiplier) ? 'error' : undefined}
          value={t.level_multiplier}
          // A cleared box reads as 1 once it is left (and when saved), not while typing: turning it into
          // "1" at once made a typed "0" read "10".
          onChange={(v) => billing.editTask(t.id, { level_multiplier: v })}
          onBlur={() => {
            if (t.level_multiplier === null || t.level_multiplier === undefined || t.level_multiplier === '')
              billing.editTask(t.id, { level_multiplier: 1 });
          }}
        />
      ),
    },
    {
      title: '确认',
      key: 'save',
      render: (_, t) => (
        <Button size="small" type="primary" onClick={() => billing.saveTask(t)}>
          确认
        </Button>
      ),
    },
  ];

  const modelColumns: ColumnsType<Rec> = [
    { title: 'ID', dataIndex: 'id', width: 70 },
    { title: '显示名', key: 'name', render: (_, m) => m.alias || m.display_name },
    {
      title: '启用',
      key: 'active',
      render: (_, m) => (
        <Switch checked={isActive(m)} onChange={(v) => billing.editModel(m.id, { is_active: v })} />
      ),
    },
    {
      title: '基础价格',
      key: 'base',
      render: (_, m) => (
        <InputNumber
          data-testid={`billing-base-${m.id}`}
          min={0}
          precision={0}
          value={m.base_cost}
          onChange={(v) => billing.editModel(m.id, { base_cost: v ?? 0 })}
        />
      ),
    },
    {
      title: '计费类型',
      key: 'mode',
      render: (_, m) => (
        <Select
          style={{ width: 100 }}
          value={m.billing_mode}
          options={BILLING_MODE_CHOICES}
          onChange={(v) => billing.editModel(m.id, { billing_mode: v })}
        />
      ),
    },
    {
      title: '固定│1k增量│时长(s)',
      key: 'three',
      render: (_, m) => (
        <Space.Compact>
          <InputNumber
            min={0}
            precision={0}
            style={{ width: 80 }}
            value={m.base_cost}
            onChange={(v) => billing.editModel(m.id, { base_cost: v ?? 0 })}
          />
          <InputNumber
            min={0}
            precision={0}
            style={{ width: 80 }}
            value={m.per_k_cost ?? 0}
            onChange={(v) => billing.editModel(m.id, { per_k_cost: v ?? 0 })}
          />
          <InputNumber disabled style={{ width: 60 }} value={1} />
        </Space.Compact>
      ),
    },
    {
      title: '确认',
      key: 'save',
      render: (_, m) => (
        <Button size="small" type="primary" onClick={() => billing.saveModel(m)}>
          确认
        </Button>
      ),
    },
  ];

  return (
    <div style={{ padding: 24 }} data-testid="admin-billing-rules">
      <h2>计费规则</h2>
      <div style={mono}>预算 = (基础价格 + 1k增量 × 分辨率k值) × 任务类型系数 × 时长</div>
      <div style={{ margin: '8px 0', color: '#555' }}>
        按次模式：预算 = 基础价格 × 任务类型系数 | 参数模式：预算 = (基础价格 + 1k增量 × 分辨率k值) ×
        任务类型系数 × 时长
      </div>
      <div style={{ marginBottom: 16, color: '#888' }}>
        管理任务类型系数和模型计费参数，实际修改任务类型配置和模型配置表中的对应数据。
      </div>
      <RulesCard
        title="任务类型系数配置"
        style={{ marginBottom: 16 }}
        onReload={() => void billing.loadTasks()}
        progress={billing.taskProgress}
        onBatch={billing.batchTasks}
        columns={taskColumns}
        rows={billing.shownTasks}
      />
      <RulesCard
        title="模型计费参数配置"
        filter={
          <Switch
            checkedChildren="启用"
            unCheckedChildren="禁用"
            checked={billing.showActive}
            onChange={billing.setShowActive}
          />
        }
        onReload={() => void billing.loadModels()}
        progress={billing.modelProgress}
        onBatch={billing.batchModels}
        columns={modelColumns}
        rows={billing.shownModels}
      />
    </div>
  );
}
