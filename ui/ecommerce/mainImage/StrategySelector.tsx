// The strategy directions of the output card: a two-column grid of the eighteen directions, selected in
// the order of clicking, with "全选" and the poster-mode switch.

import { Button, Space, Switch, Tooltip, Typography } from 'antd';
import { AimOutlined, InfoCircleOutlined } from '@ant-design/icons';
import { MAIN_IMAGE_STRATEGIES } from './strategies';

export interface StrategySelectorProps {
  value: string[];
  onChange: (keys: string[]) => void;
  posterMode: boolean;
  onPosterModeChange: (on: boolean) => void;
}

export function StrategySelector({ value, onChange, posterMode, onPosterModeChange }: StrategySelectorProps) {
  const all = value.length === MAIN_IMAGE_STRATEGIES.length;
  const toggle = (key: string) =>
    onChange(value.includes(key) ? value.filter((k) => k !== key) : [...value, key]);
  return (
    <div data-testid="strategy-selector">
      <div
        style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 6 }}
      >
        <Space size={4}>
          <AimOutlined />
          <Typography.Text strong>
            策略方向（已选 {value.length}/{MAIN_IMAGE_STRATEGIES.length} · 最多 {MAIN_IMAGE_STRATEGIES.length}
            ）
          </Typography.Text>
          <Tooltip title="每个勾选的策略生成 1 张主图，方向各不相同">
            <InfoCircleOutlined style={{ color: '#999' }} />
          </Tooltip>
          <Button
            type="link"
            size="small"
            onClick={() => onChange(all ? [] : MAIN_IMAGE_STRATEGIES.map((s) => s.key))}
          >
            {all ? '全不选' : '全选'}
          </Button>
        </Space>
        <Space size={4}>
          <Typography.Text style={{ color: posterMode ? '#1677ff' : undefined, fontSize: 12 }}>
            📐 海报模式
          </Typography.Text>
          <Switch size="small" checked={posterMode} onChange={onPosterModeChange} data-testid="poster-mode" />
        </Space>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6 }}>
        {MAIN_IMAGE_STRATEGIES.map((s) => {
          const chosen = value.includes(s.key);
          return (
            <button
              key={s.key}
              type="button"
              data-strategy={s.key}
              aria-pressed={chosen}
              onClick={() => toggle(s.key)}
              style={{
                height: 44,
                display: 'flex',
                alignItems: 'center',
                textAlign: 'left',
                padding: '0 6px',
                borderRadius: 6,
                cursor: 'pointer',
                background: chosen ? '#e6f4ff' : '#fff',
                border: `1px solid ${chosen ? '#91caff' : '#d9d9d9'}`,
                color: chosen ? '#1677ff' : undefined,
                minWidth: 0,
              }}
            >
              <span style={{ width: 32, flex: '0 0 32px', textAlign: 'center', fontSize: 18 }}>
                {s.emoji}
              </span>
              <span style={{ minWidth: 0, display: 'flex', flexDirection: 'column' }}>
                <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
                  {s.label}
                </span>
                <span
                  style={{
                    fontSize: 11,
                    opacity: 0.6,
                    overflow: 'hidden',
                    textOverflow: 'ellipsis',
                    whiteSpace: 'nowrap',
                  }}
                >
                  {s.desc}
                </span>
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
