// Controls of the set pages' left column: the language and drawing model choosers, and the ratio and size
// choosers of the drawing model (the size fixed for a model that draws 1K only).
import { Select, Space } from 'antd';
import { ModelSelect, type ModelSelectProps } from '@kit/controls';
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
      <div>
        <div>语言模型</div>
        <ModelSelect
          style={{ width: '100%' }}
          options={llmOptions}
          value={llmModel || undefined}
          onChange={onLlmModel}
        />
      </div>
      <div>
        <div>绘图模型</div>
        <ModelSelect
          style={{ width: '100%' }}
          options={drawOptions}
          value={drawModel || undefined}
          onChange={onDrawModel}
        />
      </div>
    </>
  );
}

export function SetSizeSelects({
  ratio,
  onRatio,
  resolution,
  onResolution,
  options,
  oneKOnly,
}: {
  ratio: string;
  onRatio: (value: string) => void;
  resolution: string;
  onResolution: (value: string) => void;
  options: Pick<SizeOptions, 'ratioOptions' | 'resolutionOptions'>;
  /** The drawing model draws 1K only: the size chooser is disabled. */
  oneKOnly: boolean;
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
    </Space>
  );
}
