// The polishing controls: three sections of small full-width selects over an EnhanceConfig; every change
// reports only the fields it changed.
import { Checkbox, Select, Space, Typography } from 'antd';
import {
  CINEMATIC_LEVEL_OPTIONS,
  DETAIL_DENSITY_OPTIONS,
  EMOTION_STYLE_OPTIONS,
  FILM_STYLE_OPTIONS,
  LANGUAGE_MODE_OPTIONS,
  LAYOUT_DESCRIPTION_OPTIONS,
  MODEL_ADAPTATION_OPTIONS,
  OUTPUT_LENGTH_OPTIONS,
  REFINE_LEVEL_OPTIONS,
  STRUCTURE_RETENTION_OPTIONS,
  STYLE_FUSION_OPTIONS,
  VISUAL_STYLE_GROUPS,
  type EnhanceConfig,
  type Option,
} from './enhance';

export interface EnhanceControlsProps {
  config: EnhanceConfig;
  onChange: (changed: Partial<EnhanceConfig>) => void;
  disabled?: boolean;
}

const VISUAL_OPTIONS = [
  { value: '', label: '自动推断' },
  ...VISUAL_STYLE_GROUPS.map((g) => ({
    label: g.label,
    options: g.styles.map((s) => ({ value: s, label: s })),
  })),
];

export function EnhanceControls({ config, onChange, disabled }: EnhanceControlsProps) {
  const field = <K extends keyof EnhanceConfig>(
    label: string,
    key: K,
    options: ReadonlyArray<Option | { label: string; options: Option[] }>,
    unsetOnEmpty = false,
    shown?: string,
  ) => (
    <div key={String(key)} data-field={String(key)}>
      <Typography.Text type="secondary" style={{ fontSize: 12 }}>
        {label}
      </Typography.Text>
      <Select
        size="small"
        style={{ width: '100%' }}
        disabled={disabled}
        value={(config[key] as string | undefined) ?? shown ?? ''}
        options={options as any}
        onChange={(v: string) =>
          onChange({ [key]: unsetOnEmpty && v === '' ? undefined : v } as Partial<EnhanceConfig>)
        }
      />
    </div>
  );
  return (
    <Space direction="vertical" style={{ width: '100%' }} data-testid="enhance-controls">
      <Typography.Text strong>基础润饰</Typography.Text>
      {field('润饰强度', 'refineLevel', REFINE_LEVEL_OPTIONS)}
      {field('输出长度', 'outputLength', OUTPUT_LENGTH_OPTIONS)}
      {field('结构保留度', 'structureRetention', STRUCTURE_RETENTION_OPTIONS)}
      {field('模型适配', 'modelAdaptation', MODEL_ADAPTATION_OPTIONS)}
      <Typography.Text strong>自动补全</Typography.Text>
      <Checkbox
        disabled={disabled}
        checked={config.autoFillMissing}
        onChange={(e) => onChange({ autoFillMissing: e.target.checked })}
      >
        自动补全缺失维度
      </Checkbox>
      {field('细节密度', 'detailDensity', DETAIL_DENSITY_OPTIONS)}
      {field('布局说明', 'layoutDescription', LAYOUT_DESCRIPTION_OPTIONS)}
      <Typography.Text strong>风格 / 电影感</Typography.Text>
      {field('风格融合', 'styleFusion', STYLE_FUSION_OPTIONS)}
      {field('电影感', 'cinematicLevel', CINEMATIC_LEVEL_OPTIONS)}
      {field('影片类型', 'filmStyle', FILM_STYLE_OPTIONS, true)}
      {field('情感基调', 'emotionStyle', EMOTION_STYLE_OPTIONS, true)}
      {field('视觉风格', 'visualStyle', VISUAL_OPTIONS, true)}
      {field('语言模式', 'languageMode', LANGUAGE_MODE_OPTIONS, false, 'zh_body_en_tech')}
    </Space>
  );
}
