// "分析内容框": the brief of one selected direction, editable. Edits are committed into the brief map half a
// second after the last keystroke (when not empty), on leaving the text area, and before another direction
// is shown; a brief changed from elsewhere replaces the text, the editor's own commit does not.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Button, Empty, Input, Select, Typography } from 'antd';
import { strategyRow } from './strategies';

export const BRIEF_COMMIT_DELAY_MS = 500;

export interface StrategyBriefEditorProps {
  keys: string[];
  prompts: Record<string, string>;
  onChange: (prompts: Record<string, string>) => void;
  regenerateBrief: (key: string) => string;
}

export function StrategyBriefEditor({ keys, prompts, onChange, regenerateBrief }: StrategyBriefEditorProps) {
  const [shown, setShown] = useState<string | null>(keys[0] ?? null);
  const current = shown !== null && keys.includes(shown) ? shown : (keys[0] ?? null);
  const stored = current !== null ? (prompts[current] ?? '') : '';
  const [text, setText] = useState(stored);
  // What this editor last committed: a stored brief equal to it is its own echo, not a change elsewhere.
  const [echo, setEcho] = useState<{ key: string; value: string } | null>(null);
  const latest = useRef({ prompts, onChange, text });
  useLayoutEffect(() => {
    latest.current = { prompts, onChange, text };
  });
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const clearTimer = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const commit = (key: string | null, value: string, allowEmpty: boolean) => {
    clearTimer();
    if (key === null) return;
    const { prompts: map, onChange: set } = latest.current;
    if (value === (map[key] ?? '') || (!allowEmpty && value === '')) return;
    setEcho({ key, value });
    set({ ...map, [key]: value });
  };

  // The shown direction follows the selection; a stored brief changed from elsewhere replaces the text.
  const [seen, setSeen] = useState({ key: current, stored });
  if (seen.key !== current || seen.stored !== stored) {
    const own = seen.key === current && echo !== null && echo.key === current && echo.value === stored;
    setSeen({ key: current, stored });
    if (!own) setText(stored);
  }

  useEffect(() => () => clearTimer(), []);

  const show = (key: string) => {
    commit(current, text, false);
    setShown(key);
  };
  const edit = (value: string) => {
    setText(value);
    clearTimer();
    const key = current;
    timer.current = setTimeout(() => commit(key, latest.current.text, false), BRIEF_COMMIT_DELAY_MS);
  };
  const refresh = () => {
    if (current === null) return;
    clearTimer();
    const fresh = regenerateBrief(current);
    setEcho(null);
    setText(fresh);
    onChange({ ...prompts, [current]: fresh });
  };

  const row = current !== null ? strategyRow(current) : undefined;
  const label = row?.label ?? current ?? '';
  return (
    <div data-testid="strategy-brief-editor">
      <div
        style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 6 }}
      >
        <Typography.Text strong>分析内容框</Typography.Text>
        <Button type="text" size="small" disabled={current === null} onClick={refresh}>
          刷新推荐
        </Button>
      </div>
      {current === null ? (
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="先选择策略方向" />
      ) : (
        <>
          <Select
            size="small"
            style={{ width: '100%', marginBottom: 6 }}
            value={current}
            onChange={show}
            options={keys.map((k) => {
              const r = strategyRow(k);
              return { value: k, label: r ? `${r.emoji} ${r.label}` : k };
            })}
            data-testid="brief-direction"
          />
          <Input.TextArea
            rows={8}
            style={{ fontSize: 11, lineHeight: 1.55 }}
            value={text}
            placeholder={`编辑「${label}」方向的分析内容。这里会作为该方向最终提示词的一部分。`}
            onChange={(e) => edit(e.target.value)}
            onBlur={() => commit(current, text, true)}
            data-testid="brief-text"
          />
          <Typography.Text type="secondary" style={{ fontSize: 11 }}>
            提示：导演、平台、品牌
            DNA、语言等选项仍会参与组装；这里是当前策略方向的分析内容，可直接改目标、构图、背景、文字区和禁忌。
          </Typography.Text>
        </>
      )}
    </div>
  );
}
