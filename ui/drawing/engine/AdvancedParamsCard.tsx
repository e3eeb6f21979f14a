// The drawing engine's sampler parameters: steps, CFG scale, sampler, seed, count, repaint strength and
// the negative prompt.
import { Card, Input, InputNumber, Select, Space, Switch } from 'antd';
import { SAMPLERS } from './engineModel';
import type { EngineController } from './useDrawingEngine';

export function AdvancedParamsCard({ c }: { c: EngineController }) {
  const {
    negativePrompt,
    setNegativePrompt,
    drawingMode,
    advancedParams,
    setAdvancedParams,
    showAdvanced,
    setShowAdvanced,
  } = c;
  return (
    <Card
      size="small"
      title="高级参数"
      extra={
        <Switch size="small" checked={showAdvanced} onChange={setShowAdvanced} data-testid="de-advanced" />
      }
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        <div>
          采样步数{' '}
          <InputNumber
            min={10}
            max={50}
            value={advancedParams.steps}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, steps: Number(v) || 20 }))}
          />
        </div>
        <div>
          CFG Scale{' '}
          <InputNumber
            min={1}
            max={30}
            step={0.5}
            value={advancedParams.cfgScale}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, cfgScale: Number(v) || 7.5 }))}
          />
        </div>
        <div>
          采样器{' '}
          <Select
            style={{ width: 180 }}
            value={advancedParams.sampler}
            options={[...SAMPLERS]}
            onChange={(v) => setAdvancedParams((a) => ({ ...a, sampler: v }))}
          />
        </div>
        <div>
          种子{' '}
          <Input
            style={{ width: 160 }}
            placeholder="随机"
            value={advancedParams.seed}
            onChange={(e) => setAdvancedParams((a) => ({ ...a, seed: e.target.value }))}
          />
        </div>
        <div>
          生成数量{' '}
          <InputNumber
            data-testid="de-quantity"
            min={1}
            max={9}
            value={advancedParams.quantity}
            onChange={(v) =>
              setAdvancedParams((a) => ({ ...a, quantity: Math.min(9, Math.max(1, Number(v) || 1)) }))
            }
          />
        </div>
        {drawingMode === 'inpaint' && (
          <div>
            重绘强度{' '}
            <InputNumber
              min={0}
              max={1}
              step={0.05}
              value={advancedParams.denoiseStrength}
              onChange={(v) => setAdvancedParams((a) => ({ ...a, denoiseStrength: Number(v) || 0.75 }))}
            />
          </div>
        )}
        <div>反向提示词</div>
        <Input.TextArea rows={2} value={negativePrompt} onChange={(e) => setNegativePrompt(e.target.value)} />
      </Space>
    </Card>
  );
}
