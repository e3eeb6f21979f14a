// The drawing engine's sampler parameters: steps, CFG scale, sampler, seed, count, repaint strength and
// the negative prompt.
import { Card, Input, InputNumber, Select, Space, Switch } from 'antd';
import { SAMPLERS } from './engineModel';
import type { EngineController } from './useDrawingEngine';

interface NumberParamProps {
  c: EngineController;
  label: string;
  field: 'steps' | 'cfgScale' | 'denoiseStrength';
  min: number;
  max: number;
  step?: number;
  /** Taken when the box is cleared. */
  fallback: number;
}

function NumberParam({ c, label, field, min, max, step, fallback }: NumberParamProps) {
  return (
    <div>
      {label}{' '}
      <InputNumber
        min={min}
        max={max}
        step={step}
        value={c.advancedParams[field]}
        onChange={(v) => c.setAdvancedParams((a) => ({ ...a, [field]: Number(v) || fallback }))}
      />
    </div>
  );
}

export function AdvancedParamsCard({ c }: { c: EngineController }) {
  return (
    <Card
      size="small"
      title="高级参数"
      extra={
        <Switch
          size="small"
          checked={c.showAdvanced}
          onChange={c.setShowAdvanced}
          data-testid="de-advanced"
        />
      }
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        <NumberParam c={c} label="采样步数" field="steps" min={10} max={50} fallback={20} />
        <NumberParam c={c} label="CFG Scale" field="cfgScale" min={1} max={30} step={0.5} fallback={7.5} />
        <div>
          采样器{' '}
          <Select
            style={{ width: 180 }}
            value={c.advancedParams.sampler}
            options={[...SAMPLERS]}
            onChange={(v) => c.setAdvancedParams((a) => ({ ...a, sampler: v }))}
          />
        </div>
        <div>
          种子{' '}
          <Input
            style={{ width: 160 }}
            placeholder="随机"
            value={c.advancedParams.seed}
            onChange={(e) => c.setAdvancedParams((a) => ({ ...a, seed: e.target.value }))}
          />
        </div>
        <div>
          生成数量{' '}
          <InputNumber
            data-testid="de-quantity"
            min={1}
            max={9}
            value={c.advancedParams.quantity}
            onChange={(v) =>
              c.setAdvancedParams((a) => ({ ...a, quantity: Math.min(9, Math.max(1, Number(v) || 1)) }))
            }
          />
        </div>
        {c.drawingMode === 'inpaint' && (
          <NumberParam
            c={c}
            label="重绘强度"
            field="denoiseStrength"
            min={0}
            max={1}
            step={0.05}
            fallback={0.75}
          />
        )}
        <div>反向提示词</div>
        <Input.TextArea
          rows={2}
          value={c.negativePrompt}
          onChange={(e) => c.setNegativePrompt(e.target.value)}
        />
      </Space>
    </Card>
  );
}
