// The selling-point list of the product card: tags with delete buttons, a typed entry, and a popover of
// preset phrases by product group, the user's own motif labels and the built-in ones.

import { useMemo, useState } from 'react';
import { Button, Input, Popover, Space, Tabs, Tag, Typography } from 'antd';
import { PlusOutlined } from '@ant-design/icons';
import {
  addPickedSellingPoint,
  addTypedSellingPoint,
  matchSellingPointGroup,
  MAX_SELLING_POINT_LENGTH,
  MAX_SELLING_POINTS,
  SELLING_POINT_PRESETS,
} from './sellingPoints';
import { listUserSellingPointVisuals, SELLING_POINT_VISUALS } from './styleVocabulary';

export interface SellingPointEditorProps {
  value: string[];
  onChange: (points: string[]) => void;
  categoryHint?: string;
}

const CUSTOM_TAB = 'custom';
const SYSTEM_TAB = 'system';

export function SellingPointEditor({ value, onChange, categoryHint }: SellingPointEditorProps) {
  const [points, setPoints] = useState<string[]>(value);
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [userLabels, setUserLabels] = useState(() => listUserSellingPointVisuals().map((m) => m.label));
  // The first tab is chosen once per mount, from the category known then.
  const [activeTab, setActiveTab] = useState(() => {
    const group = matchSellingPointGroup(categoryHint);
    return SELLING_POINT_PRESETS.some((g) => g.key === group) ? group : SELLING_POINT_PRESETS[0].key;
  });

  // When the value given by the page changes, the list follows it.
  const [given, setGiven] = useState(value);
  if (given !== value) {
    setGiven(value);
    setPoints(value);
  }

  const full = points.length >= MAX_SELLING_POINTS;
  const change = (next: string[]) => {
    setPoints(next);
    onChange(next);
  };
  const addTyped = () => {
    const next = addTypedSellingPoint(points, text);
    if (next.length !== points.length) {
      change(next);
      setText('');
    }
  };
  const openChange = (next: boolean) => {
    setUserLabels(listUserSellingPointVisuals().map((m) => m.label));
    setOpen(next);
  };

  const phraseTags = (phrases: string[], color: string) => (
    <div style={{ maxHeight: 260, overflowY: 'auto', display: 'flex', flexWrap: 'wrap', gap: 6 }}>
      {phrases.map((phrase) => {
        const listed = points.includes(phrase);
        return (
          <Tag
            key={phrase}
            color={color}
            data-phrase={phrase}
            style={{
              cursor: listed ? 'not-allowed' : 'pointer',
              opacity: listed ? 0.4 : 1,
              marginInlineEnd: 0,
            }}
            onClick={() => !listed && change(addPickedSellingPoint(points, phrase))}
          >
            {phrase}
          </Tag>
        );
      })}
    </div>
  );

  const tabs = useMemo(
    () => [
      ...(userLabels.length > 0
        ? [{ key: CUSTOM_TAB, label: `自定义(${userLabels.length})`, phrases: userLabels, color: 'purple' }]
        : []),
      ...SELLING_POINT_PRESETS.map((g) => ({
        key: g.key,
        label: g.label,
        phrases: g.phrases,
        color: 'blue',
      })),
      {
        key: SYSTEM_TAB,
        label: `系统(${SELLING_POINT_VISUALS.length})`,
        phrases: SELLING_POINT_VISUALS.map((v) => v.label),
        color: 'blue',
      },
    ],
    [userLabels],
  );

  const popover = (
    // Presses inside keep the focus in the input, so the popover stays open while phrases are picked.
    <div
      style={{ width: 380, maxHeight: 340 }}
      data-testid="selling-point-popover"
      onMouseDown={(e) => e.preventDefault()}
    >
      <Tabs
        size="small"
        activeKey={activeTab}
        onChange={setActiveTab}
        items={tabs.map((t) => ({ key: t.key, label: t.label, children: phraseTags(t.phrases, t.color) }))}
      />
    </div>
  );

  return (
    <div data-testid="selling-point-editor">
      <div style={{ display: 'flex', justifyContent: 'space-between', marginBottom: 4 }}>
        <Typography.Text strong>卖点列表</Typography.Text>
        <Typography.Text type="secondary" data-testid="selling-point-count">
          {points.length} / {MAX_SELLING_POINTS}
        </Typography.Text>
      </div>
      <div
        style={{ height: 160, overflowY: 'auto', border: '1px solid #f0f0f0', borderRadius: 6, padding: 6 }}
        data-testid="selling-point-list"
      >
        {points.length === 0 ? (
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>
            点击「一键分析」自动提取，或点击下方输入框从预设中选择
          </Typography.Text>
        ) : (
          <Space size={[4, 4]} wrap>
            {points.map((p, i) => (
              <Tag
                key={i + ':' + p}
                color="blue"
                closable
                onClose={() => change(points.filter((_, j) => j !== i))}
              >
                {p}
              </Tag>
            ))}
          </Space>
        )}
      </div>
      <Popover
        open={open}
        onOpenChange={openChange}
        trigger="focus"
        placement="top"
        title="选择卖点"
        content={popover}
      >
        <Space.Compact style={{ width: '100%', marginTop: 6 }}>
          <Input
            value={text}
            maxLength={MAX_SELLING_POINT_LENGTH}
            disabled={full}
            prefix={<PlusOutlined />}
            placeholder={full ? `已达上限 ${MAX_SELLING_POINTS} 条` : '点击选择卖点或直接输入'}
            onChange={(e) => setText(e.target.value)}
            onFocus={() => openChange(true)}
            onBlur={() => openChange(false)}
            onPressEnter={addTyped}
          />
          <Button onClick={addTyped} disabled={full}>
            添加
          </Button>
        </Space.Compact>
      </Popover>
    </div>
  );
}
