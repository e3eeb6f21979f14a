// The middle card of the studio: target platforms, output language and brand style, the scale references,
// then the places of the direction briefs and of copy and layout.

import type { ReactNode } from 'react';
import { Card, Checkbox, Divider, Select, Space, Typography } from 'antd';
import { BgColorsOutlined, GlobalOutlined } from '@ant-design/icons';
import { ScaleReferenceSelector } from '@kit/controls';
import { BrandDnaSelect } from './BrandDnaSelect';
import { useMainImageStore } from './state';
import { DEFAULT_LANGUAGE, OUTPUT_LANGUAGES, PLATFORM_STYLES } from './styleVocabulary';

export interface StrategyDirectorCardProps {
  /** The direction brief editor. */
  briefs?: ReactNode;
  /** Copy and layout. */
  copy?: ReactNode;
}

const label = (text: ReactNode) => (
  <Typography.Text strong style={{ display: 'block', marginBottom: 6 }}>
    {text}
  </Typography.Text>
);

export function StrategyDirectorCard({ briefs, copy }: StrategyDirectorCardProps) {
  const strategy = useMainImageStore((s) => s.strategy);
  const category = useMainImageStore((s) => s.product.analysis?.category);
  const patchStrategy = useMainImageStore((s) => s.patchStrategy);

  return (
    <Card title="策略 & 导演" size="small" data-testid="strategy-director-card">
      {label('目标平台（多选）')}
      <Checkbox.Group
        value={strategy.platforms}
        onChange={(platforms) => patchStrategy({ platforms: platforms as string[] })}
        style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}
      >
        {PLATFORM_STYLES.map((p) => {
          const chosen = strategy.platforms.includes(p.key);
          return (
            <Checkbox
              key={p.key}
              value={p.key}
              style={{
                borderRadius: 14,
                padding: '2px 10px',
                marginInlineStart: 0,
                border: `1px solid ${chosen ? '#1677ff' : '#d9d9d9'}`,
                background: chosen ? '#e6f4ff' : undefined,
              }}
            >
              {p.label}
            </Checkbox>
          );
        })}
      </Checkbox.Group>
      <div style={{ marginTop: 12 }}>
        {label(
          <Space size={4}>
            <GlobalOutlined />
            语言
          </Space>,
        )}
        <Select
          style={{ width: '100%' }}
          value={strategy.language || DEFAULT_LANGUAGE}
          options={OUTPUT_LANGUAGES.map((l) => ({ value: l.value, label: l.label }))}
          onChange={(language: string) => patchStrategy({ language })}
          data-testid="language-select"
        />
      </div>
      <div style={{ marginTop: 12 }}>
        {label(
          <Space size={4}>
            <BgColorsOutlined />
            品牌 DNA
          </Space>,
        )}
        <BrandDnaSelect
          value={strategy.brandDNA}
          categoryHint={category}
          onChange={(brandDNA) => patchStrategy({ brandDNA })}
        />
      </div>
      <Divider style={{ margin: '12px 0' }} />
      <ScaleReferenceSelector
        scaleRefs={strategy.scaleRefs}
        scaleStrictness={strategy.scaleStrictness}
        onChange={(change) => patchStrategy(change)}
      />
      {briefs && <Divider style={{ margin: '12px 0' }} />}
      {briefs}
      {copy && <Divider style={{ margin: '12px 0' }} />}
      {copy}
    </Card>
  );
}
