// The drawing engine's sampler parameters: steps, CFG scale, sampler, seed, count, repaint strength and
// the negative prompt.
import { Card, Input, InputNumber, Select, Space, Switch } from 'antd';
import { SAMPLERS } from './engineModel';
import type { EngineController } from './useDrawingEngine';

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
        <div>
          采样步数{' '}
          <InputNumber
            min={10}
            max={50}
            value={c.advancedParams.steps}
            onChange={(v) => c.setAdvancedParams((a) => ({ ...a, steps: Number(v) || 20 }))}
          />
        </div>
        <div>
          CFG Scale{' '}
          <InputNumber
            min={1}
            max={30}
            step={0.5}
            value={c.advancedParams.cfgScale}
            onChange={(v) => c.setAdvancedParams((a) => ({ ...a, cfgScale: Number(v) || 7.5 }))}
          />
        </div>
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
          <div>
            重绘强度{' '}
            <InputNumber
              min={0}
              max={1}
              step={0.05}
              value={c.advancedParams.denoiseStrength}
              onChange={(v) => c.setAdvancedParams((a) => ({ ...a, denoiseStrength: Number(v) || 0.75 }))}
            />
          </div>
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
