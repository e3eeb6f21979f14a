// Controls the brief set pages (main poster, inspiration) share below the prompt box: the enabled-position
// checkboxes, the style-image mode switch and the output language chooser.
import type { ReactNode } from 'react';
import { Checkbox, Segmented, Select, Space, Tooltip } from 'antd';
import type { StyleMode } from './briefSetPage';

/** The positions of a structure as checkboxes, kept in the structure's order; `extra` adds to a label. */
export function PositionChecks<Item extends { key: string; uiLabel: string }>({
  items,
  enabled,
  setEnabled,
  itemProps,
  extra,
  style,
}: {
  items: readonly Item[];
  enabled: string[];
  setEnabled: (change: (list: string[]) => string[]) => void;
  itemProps?: (item: Item) => Record<string, string>;
  extra?: (item: Item) => ReactNode;
  style?: React.CSSProperties;
}) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 4, ...style }}>
      {items.map((i) => (
        <Checkbox
          key={i.key}
          {...itemProps?.(i)}
          checked={enabled.includes(i.key)}
          onChange={(e) =>
            setEnabled((list) =>
              e.target.checked
                ? items.map((x) => x.key).filter((k) => k === i.key || list.includes(k))
                : list.filter((k) => k !== i.key),
            )
          }
        >
          {i.uiLabel}
          {extra?.(i)}
        </Checkbox>
      ))}
    </div>
  );
}

/** The style-image mode: each choice with its explanation, in the page's order. */
export function StyleModeSwitch({
  value,
  onChange,
  hints,
}: {
  value: StyleMode;
  onChange: (mode: StyleMode) => void;
  hints: readonly (readonly [StyleMode, string, string])[];
}) {
  return (
    <Segmented
      value={value}
      options={hints.map(([mode, label, hint]) => ({
        value: mode,
        label: <Tooltip title={hint}>{label}</Tooltip>,
      }))}
      onChange={(v) => onChange(v as StyleMode)}
    />
  );
}

/** The output language of a set. */
export function OutputLanguageSelect({
  value,
  options,
  onChange,
}: {
  value: string;
  options: { value: string; label: string }[];
  onChange: (code: string) => void;
}) {
  return (
    <Space>
      <span>输出语言</span>
      <Select style={{ width: 200 }} value={value} options={options} onChange={onChange} />
    </Space>
  );
}
