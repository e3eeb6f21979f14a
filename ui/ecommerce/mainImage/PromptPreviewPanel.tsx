// Under the cards: the prompt of the first selected direction, the negative prompt with the seller's own
// words, and the table of selling-point visual mappings (the user's, then the built-in ones).

import { useState } from 'react';
import { showToast } from '@core/tasks/taskToast';
import { Alert, App, Button, Collapse, Input, Modal, Table, Tag, Typography } from 'antd';
import { CopyOutlined, DeleteOutlined, EditOutlined, PlusOutlined } from '@ant-design/icons';
import {
  addUserSellingPointVisual,
  defaultUserVisualLabel,
  deleteUserSellingPointVisual,
  listUserSellingPointVisuals,
  SELLING_POINT_VISUALS,
  updateUserSellingPointVisual,
  visualMatches,
  type SellingPointVisual,
} from './styleVocabulary';

export interface PromptPreviewPanelProps {
  /** The preview prompt, or the refusal that stopped it. */
  prompt: string;
  refusal?: string;
  negative: string;
  customNegative: string;
  onCustomNegativeChange: (text: string) => void;
  sellingPoints: string[];
  activeVisualKeys: string[];
  onActiveVisualKeysChange: (keys: string[]) => void;
}

interface DialogState {
  editing: string | null;
  label: string;
  keywords: string;
  visual: string;
}

interface RuleRow extends SellingPointVisual {
  user: boolean;
  matched: boolean;
}

export function PromptPreviewPanel(props: PromptPreviewPanelProps) {
  const { modal } = App.useApp();
  const [userRules, setUserRules] = useState(listUserSellingPointVisuals);
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const reload = () => setUserRules(listUserSellingPointVisuals());

  const points = props.sellingPoints.filter((p) => p.trim() !== '');
  const rows: RuleRow[] = [
    ...userRules.map((r) => ({ ...r, user: true, matched: points.some((p) => visualMatches(r, p)) })),
    ...SELLING_POINT_VISUALS.map((r) => ({
      ...r,
      user: false,
      matched: points.some((p) => visualMatches(r, p)),
    })),
  ];
  const all = [...userRules, ...SELLING_POINT_VISUALS];
  const unmatched = points.filter((p) => !all.some((r) => visualMatches(r, p)));
  const matched = rows.filter((r) => r.matched).length;
  const active = props.activeVisualKeys;

  const toggle = (label: string) =>
    props.onActiveVisualKeysChange(
      active.includes(label) ? active.filter((k) => k !== label) : [...active, label],
    );

  const save = () => {
    if (!dialog) return;
    const label = dialog.label.trim();
    const visual = dialog.visual.trim();
    const keywords = dialog.keywords
      .split(/[,，、]/)
      .map((k) => k.trim())
      .filter((k) => k !== '');
    if (!label || !visual || keywords.length === 0) {
      showToast('warning', '请完整填写 标签名、触发词、视觉描述');
      return;
    }
    const mapping = { label, keywords, visual };
    if (dialog.editing === null) {
      // An existing label would change nothing: say so and keep the dialog open.
      if (listUserSellingPointVisuals().some((m) => m.label === label)) {
        showToast('warning', `映射「${label}」已存在`);
        return;
      }
      addUserSellingPointVisual(mapping);
    } else {
      updateUserSellingPointVisual(dialog.editing, mapping);
    }
    setDialog(null);
    reload();
    showToast('success', dialog.editing === null ? '映射已添加' : '映射已更新');
  };

  const confirm = (config: Parameters<typeof Modal.confirm>[0]) =>
    typeof modal?.confirm === 'function' ? modal.confirm(config) : Modal.confirm(config);
  const remove = (label: string) =>
    confirm({
      title: '删除映射「' + label + '」？',
      content: '删除后不可恢复，可在「增加」中重新添加。',
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: () => {
        deleteUserSellingPointVisual(label);
        if (active.includes(label)) props.onActiveVisualKeysChange(active.filter((k) => k !== label));
        reload();
        showToast('success', '已删除');
      },
    });

  const negativeLines = props.negative ? props.negative : '';
  const title =
    '🔗 卖点视觉化映射表（' +
    rows.length +
    ' 条规则 · ' +
    matched +
    ' 条匹配 · ' +
    active.length +
    ' 条激活' +
    (unmatched.length > 0 ? ' · ' + unmatched.length + ' 条未匹配直出' : '') +
    '）';

  return (
    <>
      <Collapse
        bordered={false}
        data-testid="prompt-preview-panel"
        items={[
          {
            key: 'prompt',
            label: '📝 完整 Prompt 预览',
            children: (
              <div>
                {props.refusal ? (
                  <Alert type="error" showIcon message={props.refusal} data-testid="prompt-refusal" />
                ) : (
                  <>
                    <Button
                      size="small"
                      icon={<CopyOutlined />}
                      onClick={() =>
                        void navigator.clipboard
                          ?.writeText(props.prompt)
                          .then(() => showToast('success', '已复制'))
                      }
                    >
                      复制
                    </Button>
                    <pre
                      data-testid="prompt-preview"
                      style={{ fontFamily: 'monospace', fontSize: 11, whiteSpace: 'pre-wrap', marginTop: 6 }}
                    >
                      {props.prompt || '(尚未生成)'}
                    </pre>
                  </>
                )}
              </div>
            ),
          },
          {
            key: 'negative',
            label: '⛔ 负面提示词',
            children: (
              <div>
                <Typography.Text type="secondary">基础负面词（自动生成）</Typography.Text>
                <Typography.Paragraph
                  style={{ fontSize: 11 }}
                  ellipsis={{ rows: 3, expandable: true, symbol: '展开' }}
                  data-testid="negative-base"
                >
                  {negativeLines || '(无)'}
                </Typography.Paragraph>
                <Typography.Text type="secondary">自定义追加（可选）</Typography.Text>
                <Input.TextArea
                  rows={2}
                  placeholder="输入额外的负面提示词，用逗号分隔"
                  value={props.customNegative}
                  onChange={(e) => props.onCustomNegativeChange(e.target.value)}
                  data-testid="custom-negative"
                />
                {props.customNegative !== '' && (
                  <Alert style={{ marginTop: 6 }} type="info" message="最终负面词 = 基础词 + 自定义追加" />
                )}
              </div>
            ),
          },
          {
            key: 'mappings',
            label: <span data-testid="mapping-title">{title}</span>,
            children: (
              <div>
                {unmatched.length > 0 && (
                  <Alert
                    type="warning"
                    style={{ marginBottom: 6 }}
                    message={
                      <span>
                        以下卖点未命中预设规则，将直接拼入 prompt：
                        {unmatched.map((p) => (
                          <Tag key={p} color="orange">
                            {p}
                          </Tag>
                        ))}
                      </span>
                    }
                  />
                )}
                <Button
                  type="dashed"
                  icon={<PlusOutlined />}
                  onClick={() =>
                    setDialog({ editing: null, label: defaultUserVisualLabel(), keywords: '', visual: '' })
                  }
                >
                  增加
                </Button>
                <Table<RuleRow>
                  size="small"
                  pagination={false}
                  rowKey={(r) => (r.user ? 'u:' : 's:') + r.label}
                  dataSource={rows}
                  columns={[
                    {
                      title: '卖点 / 激活',
                      render: (_, r) => (
                        <span>
                          <Tag
                            color={active.includes(r.label) ? 'blue' : undefined}
                            style={{ cursor: 'pointer' }}
                            onClick={() => toggle(r.label)}
                          >
                            {active.includes(r.label) ? '✓' : '○'}
                          </Tag>{' '}
                          {r.label}
                          {r.user && (
                            <Typography.Text type="secondary" style={{ fontSize: 11 }}>
                              {' '}
                              自定义
                            </Typography.Text>
                          )}
                        </span>
                      ),
                    },
                    {
                      title: '触发词',
                      render: (_, r) =>
                        r.keywords.map((k) => (
                          <Tag key={k} style={{ fontSize: 11 }}>
                            {k}
                          </Tag>
                        )),
                    },
                    { title: '视觉元素描述', dataIndex: 'visual' },
                    {
                      title: '匹配',
                      render: (_, r) => (r.matched ? <Tag color="green">已命中</Tag> : <Tag>未命中</Tag>),
                    },
                    {
                      title: '操作',
                      render: (_, r) =>
                        r.user ? (
                          <span>
                            <Button
                              type="text"
                              size="small"
                              icon={<EditOutlined />}
                              onClick={() =>
                                setDialog({
                                  editing: r.label,
                                  label: r.label,
                                  keywords: r.keywords.join(', '),
                                  visual: r.visual,
                                })
                              }
                            />
                            <Button
                              type="text"
                              size="small"
                              danger
                              icon={<DeleteOutlined />}
                              onClick={() => remove(r.label)}
                            />
                          </span>
                        ) : null,
                    },
                  ]}
                />
              </div>
            ),
          },
        ]}
      />
      <Modal
        open={dialog !== null}
        title={dialog?.editing === null ? '新增映射' : '编辑映射'}
        width={480}
        okText={dialog?.editing === null ? '添加' : '保存'}
        cancelText="取消"
        onOk={save}
        onCancel={() => setDialog(null)}
        destroyOnHidden
      >
        {dialog && (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
            <Typography.Text>标签名</Typography.Text>
            <Input
              placeholder="如：防水、降噪"
              value={dialog.label}
              onChange={(e) => setDialog({ ...dialog, label: e.target.value })}
              data-testid="mapping-label"
            />
            <Typography.Text>触发词（逗号分隔）</Typography.Text>
            <Input
              placeholder="防水, water proof, 抗水"
              value={dialog.keywords}
              onChange={(e) => setDialog({ ...dialog, keywords: e.target.value })}
              data-testid="mapping-keywords"
            />
            <Typography.Text>视觉元素描述（英文 prompt 片段）</Typography.Text>
            <Input.TextArea
              rows={3}
              placeholder={SELLING_POINT_VISUALS[0].visual}
              value={dialog.visual}
              onChange={(e) => setDialog({ ...dialog, visual: e.target.value })}
              data-testid="mapping-visual"
            />
          </div>
        )}
      </Modal>
    </>
  );
}
