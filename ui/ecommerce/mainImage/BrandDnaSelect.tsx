// The brand style select of the strategy card: presets fitting the product's category first with a
// "推荐" tag, and chips of the chosen style's palette, mood and colours under it.

import { Select, Space, Tag } from 'antd';
import {
  BRAND_DNA_PRESETS,
  copyPreset,
  presetFitsCategory,
  sortBrandDnaPresets,
  type BrandDnaPreset,
} from './styleVocabulary';

export interface BrandDnaSelectProps {
  value: BrandDnaPreset | null;
  onChange: (preset: BrandDnaPreset | null) => void;
  categoryHint?: string;
}

/** Black or white text, whichever reads better on a colour code. */
function textOn(code: string): string {
  const m = /^#?([0-9a-f]{6})$/i.exec(code.trim());
  if (!m) return '#000';
  const n = parseInt(m[1], 16);
  const luminance = 0.299 * (n >> 16) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255);
  return luminance > 150 ? '#000' : '#fff';
}

export function BrandDnaSelect({ value, onChange, categoryHint }: BrandDnaSelectProps) {
  const options = sortBrandDnaPresets(categoryHint).map((preset) => ({
    value: preset.key,
    label: preset.name,
    preset,
  }));
  return (
    <div data-testid="brand-dna-select">
      <Select
        allowClear
        style={{ width: '100%' }}
        placeholder="选择品牌风格"
        value={value?.key ?? undefined}
        listHeight={400}
        popupMatchSelectWidth={350}
        notFoundContent="暂无匹配的品牌风格"
        options={options}
        optionRender={(option) => {
          const preset = (option.data as { preset: BrandDnaPreset }).preset;
          return (
            <div data-brand-dna={preset.key}>
              <Space size={4}>
                {presetFitsCategory(preset, categoryHint) && <Tag color="orange">推荐</Tag>}
                <span>{preset.name}</span>
              </Space>
              <div style={{ fontSize: 12, color: '#999', whiteSpace: 'normal' }}>{preset.description}</div>
              <Space size={4}>
                {preset.requiredColors.slice(0, 4).map((c) => (
                  <span
                    key={c}
                    title={c}
                    style={{
                      display: 'inline-block',
                      width: 12,
                      height: 12,
                      borderRadius: 2,
                      background: c,
                      border: '1px solid #ddd',
                    }}
                  />
                ))}
                <span style={{ fontSize: 12 }}>{preset.mood.join('、')}</span>
              </Space>
            </div>
          );
        }}
        onChange={(key: string | undefined) => {
          const preset = BRAND_DNA_PRESETS.find((p) => p.key === key);
          onChange(preset ? copyPreset(preset) : null);
        }}
      />
      {value && (
        <Space size={[4, 4]} wrap style={{ marginTop: 6 }} data-testid="brand-dna-chips">
          {value.colorPalette.slice(0, 3).map((name) => (
            <Tag key={'p' + name}>{name}</Tag>
          ))}
          {value.mood.length > 0 && <Tag color="purple">{value.mood.join('、')}</Tag>}
          {value.requiredColors.slice(0, 3).map((code) => (
            <Tag key={'c' + code} style={{ background: code, color: textOn(code) }}>
              {code}
            </Tag>
          ))}
        </Space>
      )}
    </div>
  );
}
