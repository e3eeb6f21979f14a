// The drawing engine's prompt aids: the reference strip with "@" numbers, the "@" list over the prompt,
// the automatic polish panel (style and scene keywords from a seedable random source, the automatic
// negative list) and the output-language switch.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { App as AntApp, Image, Select, Space, Switch, Tooltip } from 'antd';
import { PARAM_OPTIONS } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { blobToDataUrl } from '@core/tasks/unifiedSubmit';
import { trackIntake } from '@kit/intake';
import {
  SCENE_OPTIONS,
  STYLE_OPTIONS,
  autoNegativePrompt,
  baseAfterEdit,
  drawSceneText,
  needsRebuild,
  polishAdditions,
  polishedPrompt,
  type RandomSource,
} from './promptAids';
import { HiddenFileInput } from '@kit/controls/HiddenFileInput';

export interface StripReference {
  id: string;
  url: string;
  type: string;
  weight: number;
  rawMatch?: string;
}

export interface ReferenceImageStripProps {
  references: StripReference[];
  onChange: (next: StripReference[]) => void;
  max?: number;
  readOnly?: boolean;
}

export function ReferenceImageStrip({ references, onChange, max = 15, readOnly }: ReferenceImageStripProps) {
  const { message } = AntApp.useApp();
  const input = useRef<HTMLInputElement>(null);
  const add = async (file: File | undefined, dropped: boolean) => {
    if (!file || !file.type.startsWith('image/')) return;
    if (references.length >= max) {
      message.warning('该模型最多支持' + max + '张参考图');
      return;
    }
    const url = await trackIntake(() => blobToDataUrl(file));
    onChange([
      ...references,
      { id: 'ref-' + Date.now(), url, type: 'product', weight: 1, rawMatch: '[ref:' + url + ']' },
    ]);
    message.success(dropped ? '已添加拖拽的图片作为参考' : '已添加参考图');
  };
  const pick = () => {
    if (references.length >= max) {
      message.warning('该模型最多支持' + max + '张参考图');
      return;
    }
    input.current?.click();
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    const first = [...(e.dataTransfer.files ?? [])].find((f) => f.type.startsWith('image/'));
    void add(first, true);
  };
  const fileInput = (
    <HiddenFileInput inputRef={input} testId="ref-strip-file" onFile={(f) => void add(f, false)} />
  );
  if (references.length === 0 && !readOnly) {
    return (
      <div
        data-testid="ref-strip-drop"
        onClick={pick}
        onDragOver={(e) => e.preventDefault()}
        onDrop={onDrop}
        style={{
          border: '1px dashed #d9d9d9',
          borderRadius: 6,
          padding: 12,
          textAlign: 'center',
          cursor: 'pointer',
        }}
      >
        {'拖拽或点击添加参考图（最多' + max + '张）'}
        {fileInput}
      </div>
    );
  }
  return (
    <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }} data-testid="ref-strip">
      {references.map((r, i) => (
        <Tooltip key={r.id} title={'点击查看大图 (权重:' + Number(r.weight ?? 0.7).toFixed(1) + ')'}>
          <div style={{ position: 'relative', width: 72, height: 72 }} data-ref={i + 1}>
            <Image src={r.url} width={72} height={72} style={{ objectFit: 'cover', borderRadius: 4 }} />
            <span
              style={{
                position: 'absolute',
                left: 2,
                top: 2,
                background: '#1677ff',
                color: '#fff',
                fontSize: 11,
                padding: '0 3px',
              }}
            >
              {'@' + (i + 1)}
            </span>
            {!readOnly && (
              <span
                role="button"
                style={{
                  position: 'absolute',
                  right: 2,
                  top: 0,
                  color: '#fff',
                  cursor: 'pointer',
                  background: 'rgba(0,0,0,.5)',
                  padding: '0 4px',
                }}
                onClick={() => {
                  onChange(references.filter((x) => x.id !== r.id));
                  message.success('已移除参考图');
                }}
              >
                ×
              </span>
            )}
          </div>
        </Tooltip>
      ))}
      {!readOnly && references.length < max && (
        <div
          role="button"
          data-testid="ref-strip-add"
          onClick={pick}
          onDragOver={(e) => e.preventDefault()}
          onDrop={onDrop}
          style={{
            width: 72,
            height: 72,
            border: '1px dashed #d9d9d9',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            fontSize: 12,
          }}
        >
          添加参考图
        </div>
      )}
      {fileInput}
    </div>
  );
}

export interface PromptEnhancePanelProps {
  modelId?: string;
  prompt: string;
  onPromptChange: (prompt: string) => void;
  onNegativeChange: (negative: string) => void;
  /** The random source of the scene words; a test fixes it with a seed. */
  random?: RandomSource;
}

export function PromptEnhancePanel({
  modelId,
  prompt,
  onPromptChange,
  onNegativeChange,
  random,
}: PromptEnhancePanelProps) {
  const [on, setOn] = useState(false);
  const [style, setStyle] = useState('默认');
  const [scene, setScene] = useState('默认');
  const [sceneText, setSceneText] = useState(() => drawSceneText('默认', random));
  const base = useRef<string | null>(null);
  const additions = polishAdditions(style, sceneText);
  const last = useRef(additions);

  // While on, an edit that drops the additions from the end becomes the new base (without the additions
  // it may still carry), and the additions go back after it.
  useEffect(() => {
    if (!on || base.current === null) return;
    if (needsRebuild(prompt, additions)) {
      base.current = baseAfterEdit(prompt, last.current);
      onPromptChange(polishedPrompt(base.current, additions));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [prompt]);
  useEffect(() => {
    if (on && base.current !== null && last.current !== additions) {
      last.current = additions;
      onPromptChange(polishedPrompt(base.current, additions));
    }
    last.current = additions;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [additions]);

  const toggle = (next: boolean) => {
    setOn(next);
    if (next) {
      base.current = prompt;
      last.current = additions;
      onPromptChange(polishedPrompt(prompt, additions));
      onNegativeChange(autoNegativePrompt(modelId));
    } else {
      if (base.current !== null) onPromptChange(base.current);
      base.current = null;
    }
  };

  return (
    <Space wrap data-testid="prompt-enhance">
      自动润饰
      <Switch size="small" checked={on} onChange={toggle} data-testid="prompt-enhance-switch" />
      风格
      <Select
        size="small"
        style={{ width: 100 }}
        disabled={!on}
        value={on ? style : '默认'}
        onChange={setStyle}
        options={STYLE_OPTIONS.map((s) => ({ value: s, label: s }))}
      />
      场景
      <Select
        size="small"
        style={{ width: 100 }}
        disabled={!on}
        value={on ? scene : '默认'}
        onChange={(s) => {
          setScene(s);
          setSceneText(drawSceneText(s, random));
        }}
        options={SCENE_OPTIONS.map((s) => ({ value: s, label: s }))}
      />
    </Space>
  );
}

export function LanguageSwitch() {
  const language = useStore((s) => s.outputLanguage);
  const setLanguage = useStore((s) => s.setOutputLanguage);
  return (
    <Space size={4}>
      输出:
      <Select
        variant="borderless"
        size="small"
        value={language}
        onChange={setLanguage}
        options={(PARAM_OPTIONS as any).outputLanguage.options}
        style={{ width: 100 }}
      />
    </Space>
  );
}
