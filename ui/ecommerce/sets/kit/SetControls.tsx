// Controls of the set pages' left column: the language and drawing model choosers, the ratio and size
// choosers of the drawing model (the size fixed for a model that draws 1K only), the analysis button with
// its clearing, and the font strategy and platform choosers.
import type { CSSProperties, ReactNode } from 'react';
import { Button, Select, Space, Tooltip } from 'antd';
import { DeleteOutlined } from '@ant-design/icons';
import { FONT_STRATEGIES } from '../styleTables';
import type { ModelSelectProps } from '@kit/controls';
import { PageModelSelect } from '@kit/taskList/ResultCards';
import type { SizeOptions } from '@core/catalogue/models-config';

type ModelOptions = ModelSelectProps['options'];

export function SetModelSelects({
  llmOptions,
  llmModel,
  onLlmModel,
  drawOptions,
  drawModel,
  onDrawModel,
}: {
  llmOptions: ModelOptions;
  llmModel: string;
  onLlmModel: (value: string) => void;
  drawOptions: ModelOptions;
  drawModel: string;
  onDrawModel: (value: string) => void;
}) {
  return (
    <>
      <ModelField label="语言模型" options={llmOptions} value={llmModel} onChange={onLlmModel} />
      <ModelField label="绘图模型" options={drawOptions} value={drawModel} onChange={onDrawModel} />
    </>
  );
}

function ModelField(p: {
  label: string;
  options: ModelOptions;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <div>
      <div>{p.label}</div>
      <PageModelSelect style={{ width: '100%' }} options={p.options} value={p.value} onChange={p.onChange} />
    </div>
  );
}

export function SetSizeSelects({
  ratio,
  onRatio,
  resolution,
  onResolution,
  options,
  oneKOnly = false,
  children,
}: {
  ratio: string;
  onRatio: (value: string) => void;
  resolution: string;
  onResolution: (value: string) => void;
  options: Pick<SizeOptions, 'ratioOptions' | 'resolutionOptions'>;
  /** The drawing model draws 1K only: the size chooser is disabled. */
  oneKOnly?: boolean;
  /** More choosers on the same row (a page's count). */
  children?: ReactNode;
}) {
  return (
    <Space wrap>
      <span>比率</span>
      <Select style={{ width: 100 }} value={ratio} options={options.ratioOptions} onChange={onRatio} />
      <span>尺寸</span>
      <Select
        style={{ width: 90 }}
        value={resolution}
        options={options.resolutionOptions}
        disabled={oneKOnly}
        onChange={onResolution}
      />
      {children}
    </Space>
  );
}

/** The ratio and size choosers of a set page, over its page object. */
export function PageSizeSelects({
  page,
}: {
  page: {
    aspectRatio: string;
    setAspectRatio: (value: string) => void;
    resolution: string;
    setResolution: (value: string) => void;
    sizeOptions: Pick<SizeOptions, 'ratioOptions' | 'resolutionOptions'>;
    oneKOnly: boolean;
  };
}) {
  return (
    <SetSizeSelects
      ratio={page.aspectRatio}
      onRatio={page.setAspectRatio}
      resolution={page.resolution}
      onResolution={page.setResolution}
      options={page.sizeOptions}
      oneKOnly={page.oneKOnly}
    />
  );
}

/** The analysis button, labelled with its cost, and the button that clears the analysis. */
export function AnalyzeButton({
  label,
  cost,
  testId,
  style,
  disabled,
  loading,
  onClick,
  onClear,
}: {
  label: string;
  cost: string;
  testId?: string;
  style?: CSSProperties;
  disabled: boolean;
  loading: boolean;
  onClick: () => void;
  onClear: () => void;
}) {
  return (
    <Space>
      <Button
        type="primary"
        data-testid={testId}
        style={style}
        disabled={disabled}
        loading={loading}
        onClick={onClick}
      >
        {label}（{cost}）
      </Button>
      <Tooltip title="清空分析结果">
        <Button aria-label="清空分析结果" icon={<DeleteOutlined />} onClick={onClear} />
      </Tooltip>
    </Space>
  );
}

/** The font strategy and the platform of a set. */
export function FontPlatformSelects({
  font,
  onFont,
  platform,
  onPlatform,
  platforms,
}: {
  font: string;
  onFont: (key: string) => void;
  platform: string;
  onPlatform: (platform: string) => void;
  platforms: readonly string[];
}) {
  return (
    <Space wrap>
      <span>字体策略</span>
      <Select
        style={{ width: 200 }}
        value={font}
        options={Object.values(FONT_STRATEGIES).map((f) => ({ value: f.key, label: f.label }))}
        onChange={onFont}
      />
      <span>电商平台</span>
      <Select
        style={{ width: 130 }}
        value={platform}
        options={platforms.map((p) => ({ value: p, label: p }))}
        onChange={onPlatform}
      />
    </Space>
  );
}
