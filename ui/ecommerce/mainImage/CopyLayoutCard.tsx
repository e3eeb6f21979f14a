// "主图文案 & 排版": overlay copy for the prompt (title, subtitle, tags, call to action, mood, position),
// typed or written by the service's language model.

import { useState } from 'react';
import { Button, Input, Radio, Select, Space, Tag, Tooltip, Typography } from 'antd';
import { InfoCircleOutlined, LayoutOutlined } from '@ant-design/icons';
import { COPY_POSITIONS } from './copy';
import type { CopySettings } from './state';

export interface CopyLayoutCardProps {
  value: CopySettings;
  onPatch: (patch: Partial<CopySettings>) => void;
  onGenerate: () => Promise<void>;
}

const WEIGHTS: [string, string, string | undefined][] = [
  ['产品主体', '最大', 'red'],
  ['主卖点', '第二', 'orange'],
  ['品牌 Logo', '第三', 'gold'],
  ['CTA 按钮', '最后', undefined],
];

const caption = (text: string) => (
  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
    {text}
  </Typography.Text>
);

export function CopyLayoutCard({ value, onPatch, onGenerate }: CopyLayoutCardProps) {
  const [busy, setBusy] = useState(false);
  const generate = async () => {
    setBusy(true);
    try {
      await onGenerate();
    } finally {
      setBusy(false);
    }
  };
  /** The caption and input of one copy text. */
  const textField = (
    label: string,
    key: 'mainTitle' | 'subTitle' | 'cta' | 'mood',
    maxLength: number,
    placeholder: string,
    more: { showCount?: boolean; testId?: string } = {},
  ) => (
    <>
      {caption(label)}
      <Input
        maxLength={maxLength}
        showCount={more.showCount}
        placeholder={placeholder}
        value={value[key]}
        onChange={(e) => onPatch({ [key]: e.target.value })}
        data-testid={more.testId}
      />
    </>
  );
  return (
    <div data-testid="copy-layout-card">
      <div
        style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 6 }}
      >
        <Space size={4}>
          <Typography.Text strong>主图文案 &amp; 排版</Typography.Text>
          <Tooltip title="开启后文案信息会写入生成提示词，排版位置同步给绘图模型">
            <InfoCircleOutlined style={{ color: '#999' }} />
          </Tooltip>
        </Space>
        <Radio.Group
          size="small"
          optionType="button"
          value={value.enabled ? 'on' : 'off'}
          onChange={(e) => onPatch({ enabled: e.target.value === 'on' })}
          options={[
            { label: '关', value: 'off' },
            { label: '开', value: 'on' },
          ]}
          data-testid="copy-switch"
        />
      </div>
      {value.enabled && (
        <Space direction="vertical" style={{ width: '100%' }} size={6}>
          <Button block loading={busy} onClick={() => void generate()} data-testid="copy-generate">
            {busy ? '生成中…' : '一键生成文案'}
          </Button>
          {textField('主标题', 'mainTitle', 20, '例：40H 超长续航', {
            showCount: true,
            testId: 'copy-main-title',
          })}
          {textField('副标题', 'subTitle', 30, '例：一次充电 · 整周无忧', { showCount: true })}
          {caption('卖点标签（3-5 个）')}
          <Select
            mode="tags"
            open={false}
            maxTagCount={5}
            style={{ width: '100%' }}
            placeholder="回车添加，例：ENC 降噪 / 防水 / 快充"
            value={value.sellingTags}
            onChange={(sellingTags: string[]) => onPatch({ sellingTags })}
            data-testid="copy-tags"
          />
          <div style={{ display: 'flex', gap: 6 }}>
            <div style={{ flex: 1 }}>{textField('CTA', 'cta', 8, '立即抢购')}</div>
            <div style={{ flex: 2 }}>{textField('氛围词', 'mood', 20, '电竞级 / 沉浸式')}</div>
          </div>
          <Space size={4}>
            <LayoutOutlined />
            {caption(' 文案位置')}
          </Space>
          <Select
            style={{ width: '100%' }}
            value={value.position}
            options={COPY_POSITIONS.map((p) => ({ value: p.value, label: p.label }))}
            onChange={(position: string) => onPatch({ position })}
          />
          {caption('视觉权重层级（自动判断）')}
          <Space size={[4, 4]} wrap>
            {WEIGHTS.map(([part, weight, color]) => (
              <Tag key={part} color={color}>
                {part} · {weight}
              </Tag>
            ))}
          </Space>
        </Space>
      )}
    </div>
  );
}
