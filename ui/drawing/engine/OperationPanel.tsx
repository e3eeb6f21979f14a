// The drawing engine's left column: the modes the model offers, the drawing and language models, one size
// or batch sizes, the sampler parameters, outpaint margins, view switches, polish controls and the cost.
import { Alert, Button, Card, Checkbox, Select, Slider, Space, Switch, Tooltip } from 'antd';
import { GlobalSizeSelector, ModelSelect } from '@kit/controls';
import {
  CINEMATIC_LEVEL_OPTIONS,
  MODEL_ADAPTATION_OPTIONS,
  OUTPUT_LENGTH_OPTIONS,
  REFINE_LEVEL_OPTIONS,
  STRUCTURE_RETENTION_OPTIONS,
  STYLE_FUSION_OPTIONS,
  VIEW_SWITCHES,
  VIEW_SWITCH_GROUPS,
  VIEW_SWITCH_KEYS,
  toggleSwitch,
} from '@drawing/vocab';
import { AdvancedParamsCard } from './AdvancedParamsCard';
import { LanguageSwitch } from './PromptAids';
import {
  BATCH_SIZE_PRESETS,
  MODE_BUTTONS,
  batchKey,
  batchOnTurningOn,
  toggleBatchSize,
  withOutpaintPrompt,
} from './engineModel';
import type { EngineController } from './useDrawingEngine';

export function OperationPanel({ c }: { c: EngineController }) {
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Space wrap>
        {MODE_BUTTONS.filter((b) => c.modes.includes(b.mode)).map((b) => (
          <Tooltip key={b.mode} title={b.hint}>
            <Button
              data-mode={b.mode}
              type={c.drawingMode === b.mode ? 'primary' : 'default'}
              onClick={() => c.setDrawingMode(c.drawingMode === b.mode ? 'text2img' : b.mode)}
            >
              {b.label}
            </Button>
          </Tooltip>
        ))}
        <LanguageSwitch />
      </Space>
      <div>绘图模型</div>
      <ModelSelect
        data-testid="de-model"
        style={{ width: '100%' }}
        options={c.drawingOptions}
        value={c.selectedModel}
        onChange={(v) => c.setSelectedModel(String(v ?? ''))}
      />
      <div>语言模型</div>
      <ModelSelect
        style={{ width: '100%' }}
        options={c.languageOptions}
        value={c.languageModel || undefined}
        onChange={(v) => c.setLanguageModel(String(v ?? ''))}
      />
      <Space>
        尺寸
        <Switch
          size="small"
          checkedChildren="批"
          unCheckedChildren="单"
          checked={c.batchMode}
          data-testid="de-batch"
          onChange={(on) => {
            c.setBatchMode(on);
            if (on) c.setBatchSizes(batchOnTurningOn(c.sizeValue.ratio, c.sizeValue.resolution));
          }}
        />
      </Space>
      {c.batchMode ? (
        <Card size="small" title="批量尺寸">
          {BATCH_SIZE_PRESETS.map((p) => (
            <Checkbox
              key={p.label}
              data-batch={batchKey(p)}
              checked={c.batchSizes.includes(batchKey(p))}
              onChange={() => c.setBatchSizes(toggleBatchSize(c.batchSizes, batchKey(p)))}
            >
              {p.label}
            </Checkbox>
          ))}
        </Card>
      ) : (
        <GlobalSizeSelector modelId={c.selectedModel} onSizeChange={c.setSizeValue} />
      )}
      <AdvancedParamsCard c={c} />
      {c.drawingMode === 'outpaint' && (
        <Card size="small" title="扩图">
          {(['top', 'bottom', 'left', 'right'] as const).map((k) => (
            <div key={k}>
              {{ top: '上', bottom: '下', left: '左', right: '右' }[k]}
              <Slider
                min={0}
                max={512}
                step={32}
                value={c.outpaintSizes[k]}
                onChange={(v) => c.setOutpaintSizes((m) => ({ ...m, [k]: v as number }))}
              />
            </div>
          ))}
          <div>
            {'最终尺寸: ' +
              (c.single.width + c.outpaintSizes.left + c.outpaintSizes.right) +
              ' × ' +
              (c.single.height + c.outpaintSizes.top + c.outpaintSizes.bottom)}
          </div>
          <Button
            size="small"
            onClick={() => {
              const next = withOutpaintPrompt(c.prompt);
              if (next === null) c.message.info('扩图提示词已存在');
              else {
                c.setPrompt(next);
                c.message.success('已添加自动扩图提示词');
              }
            }}
          >
            智能扩图提示词
          </Button>
        </Card>
      )}
      <Card
        size="small"
        title="视图开关"
        extra={<Switch size="small" checked={c.viewEnabled} onChange={c.setViewEnabled} />}
      >
        {VIEW_SWITCH_GROUPS.map((g) => (
          <div key={g}>
            <span style={{ color: '#999', marginRight: 6 }}>{g}</span>
            {VIEW_SWITCH_KEYS.filter((k) => VIEW_SWITCHES[k].group === g).map((k) => (
              <Button
                key={k}
                size="small"
                style={{ margin: 2 }}
                type={c.activeSwitches.includes(k) ? 'primary' : 'default'}
                onClick={() => c.setActiveSwitches(toggleSwitch(c.activeSwitches, k))}
              >
                {VIEW_SWITCHES[k].label}
              </Button>
            ))}
          </div>
        ))}
      </Card>
      <Card size="small" title="润饰控件">
        {(
          [
            ['润饰强度', 'refineLevel', REFINE_LEVEL_OPTIONS],
            ['输出长度', 'outputLength', OUTPUT_LENGTH_OPTIONS],
            ['结构保留度', 'structureRetention', STRUCTURE_RETENTION_OPTIONS],
            ['模型适配', 'modelAdaptation', MODEL_ADAPTATION_OPTIONS],
            ['风格融合', 'styleFusion', STYLE_FUSION_OPTIONS],
            ['电影感', 'cinematicLevel', CINEMATIC_LEVEL_OPTIONS],
          ] as const
        ).map(([label, key, options]) => (
          <div key={key}>
            {label}
            <Select
              size="small"
              style={{ width: '100%' }}
              value={c.enhanceConfig[key] as string}
              options={options as any}
              onChange={(v) => c.setEnhanceConfig((c) => ({ ...c, [key]: v }))}
            />
          </div>
        ))}
        <Checkbox
          checked={c.enhanceConfig.autoFillMissing}
          onChange={(e) => c.setEnhanceConfig((c) => ({ ...c, autoFillMissing: e.target.checked }))}
        >
          自动补全缺失维度
        </Checkbox>
      </Card>
      <Card size="small" title="价格预估">
        <div>模型：{c.modelName}</div>
        <div>模式：{c.drawingMode}</div>
        <div>
          尺寸：{c.batchMode ? c.batchSizes.length + ' 个尺寸' : c.single.width + ' × ' + c.single.height}
        </div>
        <div>数量：{c.imageCount}</div>
        <div style={{ color: c.estimate > c.balance ? '#ff4d4f' : undefined }}>预估：{c.estimate}</div>
        <div>余额：{c.balance}</div>
        {c.balance < c.estimate && <Alert type="error" message="翎币不足" description="请前往订单页充值" />}
      </Card>
    </Space>
  );
}
