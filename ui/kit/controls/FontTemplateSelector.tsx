// The typography card: a switch, quick presets by category and by style, ten settings and a live preview of
// the paragraph. Controlled: it shows `value` over the defaults and reports every edit as whole settings.
import { useMemo } from 'react';
import { Card, Select, Switch } from 'antd';
import {
  FONT_CATEGORY_PRESETS,
  FONT_SETTING_VALUES,
  FONT_STYLE_PRESETS,
  buildFontPrompt,
  completeFontSettings,
  type FontPreset,
  type FontSettingKey,
  type FontSettings,
} from './fontPrompt';

export interface FontTemplateSelectorProps {
  value?: Partial<FontSettings>;
  onChange?: (settings: FontSettings) => void;
}

export const FONT_PREVIEW_OFF_TEXT = '通用模式 — 不注入字体控制提示词';

const SHOWN_AS: Partial<Record<FontSettingKey, Record<string, string>>> = {
  fontHierarchy: { 强: '强（三级分明）', 中: '中（主次清楚）', 弱: '弱（统一协调）' },
  fontDensity: { 低: '低（大量留白）', 中: '中（适度留白）', 高: '高（信息密集）' },
  fontPromotionalLevel: { 强: '强（促销风格）', 中: '中（图文平衡）', 弱: '弱（品牌调性优先）' },
};

const FIELDS: Array<[FontSettingKey, string]> = [
  ['fontStyle', '风格'],
  ['fontWeight', '字重'],
  ['fontHierarchy', '层级'],
  ['fontLayout', '布局'],
  ['fontDensity', '密度'],
  ['fontMood', '氛围'],
  ['fontBrandLevel', '品牌'],
  ['fontReadability', '可读'],
  ['fontPromotionalLevel', '促销'],
  ['fontIntegration', '融合'],
];

// The two quick presets above the fields: by product category and by style.
const PRESET_PICKERS: Array<[string, string, readonly FontPreset[]]> = [
  ['categoryPreset', '品类快速预设', FONT_CATEGORY_PRESETS],
  ['stylePreset', '快捷风格', FONT_STYLE_PRESETS],
];

const onBody = () => document.body;

export function FontTemplateSelector({ value, onChange }: FontTemplateSelectorProps) {
  const settings = useMemo(() => completeFontSettings(value), [value]);
  const paragraph = useMemo(() => buildFontPrompt(settings), [settings]);
  const report = (patch: Partial<FontSettings>) => onChange?.({ ...settings, ...patch });
  const applyPreset = (list: readonly FontPreset[], label: string | undefined) => {
    const chosen = list.find((p) => p.label === label);
    if (chosen) report({ ...chosen.settings, enabled: true });
  };

  return (
    <Card
      size="small"
      title="字体配置"
      extra={
        <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, fontSize: 12 }}>
          启用字体控制
          <Switch
            size="small"
            checked={settings.enabled}
            onChange={(checked) => report({ enabled: checked })}
          />
        </span>
      }
    >
      <div style={{ display: 'flex', gap: 8, marginBottom: 8 }}>
        {PRESET_PICKERS.map(([field, placeholder, presets]) => (
          <Select
            key={field}
            data-field={field}
            size="small"
            allowClear
            style={{ flex: 1, minWidth: 0 }}
            placeholder={placeholder}
            getPopupContainer={onBody}
            value={null}
            options={presets.map((p) => ({ label: p.label, value: p.label }))}
            onChange={(label: string | undefined) => applyPreset(presets, label)}
          />
        ))}
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '6px 8px' }}>
        {FIELDS.map(([key, label]) => (
          <label key={key} style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 12 }}>
            <span style={{ flex: 'none', color: '#666' }}>{label}</span>
            <Select
              data-field={key}
              size="small"
              style={{ flex: 1, minWidth: 0 }}
              getPopupContainer={onBody}
              value={settings[key]}
              options={FONT_SETTING_VALUES[key].map((v) => ({ label: SHOWN_AS[key]?.[v] ?? v, value: v }))}
              onChange={(v: string) => report({ [key]: v })}
            />
          </label>
        ))}
      </div>
      <div
        data-field="preview"
        style={{
          marginTop: 8,
          maxHeight: 72,
          overflowY: 'auto',
          fontSize: 12,
          color: '#888',
          whiteSpace: 'pre-wrap',
          background: '#fafafa',
          padding: '4px 6px',
          borderRadius: 4,
        }}
      >
        {settings.enabled && paragraph ? paragraph : FONT_PREVIEW_OFF_TEXT}
      </div>
    </Card>
  );
}

export default FontTemplateSelector;
