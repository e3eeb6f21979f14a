// The super detail page's left column: product and brand pictures, title, selling points, templates and
// analysis; the models and size; the direction editor and the generate button; the parameters and ticked
// directions; typography and product fidelity.
import { useState } from 'react';
import { Button, Card, Checkbox, Collapse, Input, Select, Slider, Space, Tag, Tooltip } from 'antd';
import { ClearOutlined, CloseOutlined, EyeOutlined, PlusOutlined } from '@ant-design/icons';
import type { ModelOption } from '@core/catalogue/models-config';
import type { SizeValue } from '@core/tasks/unifiedSubmit';
import { FontTemplateSelector, GlobalSizeSelector, ModelSelect, ProductFidelityPanel } from '@kit/controls';
import type { FontSettings } from '@kit/controls/fontPrompt';
import type { ProductFidelityOptions } from '@kit/controls/productFidelity';
import { renderDirectionBrief } from './briefText';
import type { SuperDetailAnalysis } from './analysis';
import {
  AUDIENCES,
  LANGUAGES,
  LENSES,
  LIGHTINGS,
  MAIN_GOALS,
  PLATFORMS,
  PRODUCT_TYPES,
  STYLES,
  SUB_GOALS,
  SUPER_DIRECTIONS,
  SUPER_KEYS,
  directionLabel,
  type SuperDetailParams,
} from './params';

export interface InputPanelProps {
  form: SuperDetailParams;
  onForm: (patch: Partial<SuperDetailParams>) => void;
  llmOptions: ModelOption[];
  drawOptions: ModelOption[];
  analysisLocked: boolean;
  drawingLocked: boolean;
  onAnalyze: () => void;
  onClearAnalysis: () => void;
  analyzing: boolean;
  submitting: boolean;
  slots: string[];
  brandImage: string;
  onSlotFile: (index: number, file: File) => void;
  onSlotRemove: (index: number) => void;
  onReorder: (from: number, to: number) => void;
  onBrandFile: (file: File) => void;
  onBrandRemove: () => void;
  onView: (url: string) => void;
  analysis: SuperDetailAnalysis | null;
  activeKey: string;
  onActiveKey: (key: string) => void;
  onBriefEdit: (text: string) => void;
  analysisCost: string;
  generateCost: string;
  onGenerate: () => void;
  font: FontSettings;
  onFont: (s: FontSettings) => void;
  fidelity: ProductFidelityOptions;
  onFidelity: (o: ProductFidelityOptions) => void;
  onOpenTemplates: () => void;
}

type ParamField = 'platform' | 'audience' | 'productType' | 'style' | 'lens' | 'lighting';
const opts = (list: readonly string[]) => list.map((v) => ({ value: v, label: v }));

function FileSlot(props: {
  url: string;
  label: string;
  width: number;
  empty?: string;
  testId: string;
  onFile: (f: File) => void;
  onRemove: () => void;
  onView: () => void;
  drag?: { onStart: () => void; onDrop: () => void };
}) {
  const { url } = props;
  return (
    <label
      data-testid={props.testId}
      draggable={!!url && !!props.drag}
      onDragStart={props.drag?.onStart}
      onDragOver={(e) => props.drag && e.preventDefault()}
      onDrop={(e) => {
        if (!props.drag || !url) return;
        if (e.dataTransfer.types.includes('Files')) return;
        e.preventDefault();
        props.drag.onDrop();
      }}
      style={{
        position: 'relative',
        width: props.width,
        height: 92,
        border: '1px dashed #ccc',
        borderRadius: 6,
        background: url ? '#fff' : (props.empty ?? '#fafafa'),
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        overflow: 'hidden',
        cursor: 'pointer',
        fontSize: 12,
        color: '#888',
      }}
    >
      {url ? (
        <>
          <img src={url} alt={props.label} style={{ maxWidth: '100%', maxHeight: '100%' }} />
          <CloseOutlined
            aria-label="移除"
            style={{ position: 'absolute', top: 2, right: 2 }}
            onClick={(e) => {
              e.preventDefault();
              props.onRemove();
            }}
          />
          <EyeOutlined
            aria-label="查看"
            style={{ position: 'absolute', bottom: 2, right: 2 }}
            onClick={(e) => {
              e.preventDefault();
              props.onView();
            }}
          />
        </>
      ) : (
        props.label
      )}
      <input
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = '';
          if (f) props.onFile(f);
        }}
      />
    </label>
  );
}

export function InputPanel(p: InputPanelProps) {
  const { form } = p;
  const [point, setPoint] = useState('');
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const ticked = form.structure;
  const addPoint = () => {
    const t = point.trim();
    if (t && !form.sellingPoints.includes(t)) p.onForm({ sellingPoints: [...form.sellingPoints, t] });
    setPoint('');
  };
  const tick = (key: string, on: boolean) =>
    p.onForm({ structure: on ? [...ticked.filter((k) => k !== key), key] : ticked.filter((k) => k !== key) });

  // One labelled choice of the parameters card.
  const paramSelect = (label: string, field: ParamField, list: readonly string[], testId?: string) => (
    <label key={field}>
      <div>{label}</div>
      <Select
        style={{ width: '100%' }}
        data-testid={testId}
        value={form[field]}
        options={opts(list)}
        onChange={(v) => p.onForm({ [field]: v })}
      />
    </label>
  );

  const activeBrief = p.analysis?.directions?.[p.activeKey];
  const renderedBrief = activeBrief ? renderDirectionBrief(activeBrief) : '';
  const editor = (
    <div data-testid="direction-editor">
      <Select
        style={{ width: '100%' }}
        data-testid="direction-select"
        disabled={!p.analysis}
        placeholder={p.analysis ? '结构项' : '请先点击AI分析'}
        value={p.analysis ? p.activeKey : undefined}
        options={ticked.map((k) => ({ value: k, label: directionLabel(k) }))}
        onChange={p.onActiveKey}
      />
      {p.analysis ? (
        <Input.TextArea
          data-testid="direction-text"
          rows={12}
          style={{ marginTop: 6 }}
          value={renderedBrief || form.userPrompt}
          onChange={(e) => p.onBriefEdit(e.target.value)}
        />
      ) : (
        <Input.TextArea
          data-testid="direction-text"
          rows={6}
          style={{ marginTop: 6 }}
          placeholder="可输入额外描述（可选）"
          value={form.userPrompt}
          onChange={(e) => p.onForm({ userPrompt: e.target.value })}
        />
      )}
      <Button
        type="primary"
        block
        data-testid="generate"
        style={{ marginTop: 8 }}
        disabled={!p.analysis}
        loading={p.submitting}
        onClick={p.onGenerate}
      >
        {p.submitting ? '提交任务中...' : `生成详情页套图（${p.generateCost}）`}
      </Button>
    </div>
  );

  return (
    <div data-testid="input-panel" style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <Card size="small" title="📦 商品输入" data-testid="product-card">
        <div style={{ fontSize: 12, marginBottom: 6 }}>商品图（最多 6 张，品牌图最后，拖放上传）</div>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          {p.slots.map((url, i) => (
            <FileSlot
              key={i}
              testId={`product-slot-${i}`}
              url={url}
              label={`商品图${i + 1}`}
              width={88}
              onFile={(f) => p.onSlotFile(i, f)}
              onRemove={() => p.onSlotRemove(i)}
              onView={() => p.onView(url)}
              drag={{
                onStart: () => setDragFrom(i),
                onDrop: () => {
                  if (dragFrom !== null) p.onReorder(dragFrom, i);
                  setDragFrom(null);
                },
              }}
            />
          ))}
          <FileSlot
            testId="brand-slot"
            url={p.brandImage}
            label="品牌参考"
            width={176}
            empty="#e6f4ff"
            onFile={p.onBrandFile}
            onRemove={p.onBrandRemove}
            onView={() => p.onView(p.brandImage)}
          />
        </div>
        <div style={{ marginTop: 8 }}>
          <div>商品标题</div>
          <Input
            data-testid="product-title"
            placeholder="输入商品标题"
            value={form.productTitle}
            onChange={(e) => p.onForm({ productTitle: e.target.value })}
          />
        </div>
        <div style={{ marginTop: 8 }}>
          <div>卖点</div>
          <div data-testid="selling-points" style={{ marginBottom: 4 }}>
            {form.sellingPoints.map((s) => (
              <Tag
                key={s}
                closable
                onClose={() => p.onForm({ sellingPoints: form.sellingPoints.filter((x) => x !== s) })}
              >
                {s}
              </Tag>
            ))}
          </div>
          <Space.Compact style={{ width: '100%' }}>
            <Input
              placeholder="输入卖点后回车"
              value={point}
              onChange={(e) => setPoint(e.target.value)}
              onPressEnter={addPoint}
            />
            <Button aria-label="添加卖点" icon={<PlusOutlined />} onClick={addPoint} />
          </Space.Compact>
        </div>
        <Button block style={{ marginTop: 8 }} onClick={p.onOpenTemplates}>
          管理提示词模板
        </Button>
        <Space.Compact style={{ width: '100%', marginTop: 8 }}>
          <Button
            data-testid="analyze"
            style={{ flex: 1, background: '#52c41a', color: '#fff' }}
            loading={p.analyzing}
            onClick={p.onAnalyze}
          >
            {p.analyzing ? 'AI自动分析（计算中...）' : `AI自动分析（${p.analysisCost}）`}
          </Button>
          <Tooltip title="清空分析结果">
            <Button aria-label="清空分析结果" icon={<ClearOutlined />} onClick={p.onClearAnalysis} />
          </Tooltip>
        </Space.Compact>
        <div style={{ fontSize: 12, color: '#888', marginTop: 4 }}>识别商品品类/材质/人群/视觉方向</div>
      </Card>

      {p.drawingLocked && p.analysisLocked ? (
        editor
      ) : (
        <Card size="small" title="🧠 模型选择" data-testid="model-card">
          <div>语言模型</div>
          <ModelSelect
            style={{ width: '100%' }}
            options={p.llmOptions}
            disabled={p.analysisLocked}
            value={form.languageModel || undefined}
            onChange={(v) => p.onForm({ languageModel: v })}
          />
          <div style={{ marginTop: 6 }}>绘图模型</div>
          <ModelSelect
            style={{ width: '100%' }}
            options={p.drawOptions}
            disabled={p.drawingLocked}
            value={form.drawingModel || undefined}
            onChange={(v) => p.onForm({ drawingModel: v })}
          />
          <div style={{ marginTop: 6 }}>尺寸</div>
          <GlobalSizeSelector
            modelId={form.drawingModel}
            defaultRatio="3:4"
            onSizeChange={(s: SizeValue) =>
              p.onForm({
                ratio: !s.ratio || s.ratio === 'auto' ? '3:4' : s.ratio,
                resolution: s.resolution || '2K',
              })
            }
          />
          <div style={{ marginTop: 8 }}>{editor}</div>
        </Card>
      )}

      <Card size="small" title="🎛 参数选择" data-testid="params-card">
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6 }}>
          {(
            [
              ['平台', 'platform', PLATFORMS],
              ['人群', 'audience', AUDIENCES],
              ['商品类', 'productType', PRODUCT_TYPES],
              ['风格', 'style', STYLES],
            ] as const
          ).map(([label, field, list]) => paramSelect(label, field, list, `param-${field}`))}
        </div>
        <div style={{ marginTop: 8 }}>
          <Space wrap>
            <strong>详情页结构</strong>
            <span data-testid="structure-count">（勾选决定生成数量: {ticked.length}张）</span>
            <a data-testid="select-all" onClick={() => p.onForm({ structure: [...SUPER_KEYS] })}>
              全选
            </a>
            <a onClick={() => p.onForm({ structure: SUPER_KEYS.filter((k) => !ticked.includes(k)) })}>反选</a>
          </Space>
          <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 4 }}>
            {SUPER_DIRECTIONS.map((d) => (
              <Checkbox
                key={d.key}
                data-testid={`direction-${d.key}`}
                checked={ticked.includes(d.key)}
                onChange={(e) => tick(d.key, e.target.checked)}
              >
                {d.uiLabel}
              </Checkbox>
            ))}
          </div>
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 6, marginTop: 8 }}>
          {(
            [
              ['镜头', 'lens', LENSES],
              ['灯光', 'lighting', LIGHTINGS],
            ] as const
          ).map(([label, field, list]) => paramSelect(label, field, list))}
        </div>
        <div style={{ marginTop: 8 }}>
          <strong>转化目标</strong>
          <div>主目标</div>
          <Select
            style={{ width: '100%' }}
            allowClear
            placeholder="选择主目标"
            value={form.mainGoal || undefined}
            options={opts(MAIN_GOALS)}
            onChange={(v) => p.onForm({ mainGoal: v ?? '' })}
          />
          <div>辅助目标（多选）</div>
          <Checkbox.Group
            options={SUB_GOALS.map((g) => ({ value: g, label: g }))}
            value={form.subGoals}
            onChange={(v) => p.onForm({ subGoals: (v as string[]).filter((g) => SUB_GOALS.includes(g)) })}
          />
        </div>
        <Collapse
          size="small"
          style={{ marginTop: 8 }}
          items={[
            {
              key: 'sliders',
              label: '强度滑杆（高级）',
              children: (
                <div>
                  {(
                    [
                      ['高级感', 'density'],
                      ['促销感', 'promotion'],
                      ['信息密度', 'infoDensity'],
                    ] as const
                  ).map(([label, field]) => (
                    <div key={field}>
                      {label} {form[field]}%
                      <Slider
                        min={0}
                        max={100}
                        value={form[field]}
                        onChange={(v: number) => p.onForm({ [field]: v })}
                      />
                    </div>
                  ))}
                </div>
              ),
            },
          ]}
        />
        <div style={{ marginTop: 8 }}>
          <div>语言</div>
          <Select
            style={{ width: '100%' }}
            value={form.language}
            options={LANGUAGES.map(([label, code]) => ({ value: code, label }))}
            onChange={(v) => p.onForm({ language: v })}
          />
        </div>
      </Card>
      <FontTemplateSelector value={p.font} onChange={p.onFont} />
      <ProductFidelityPanel value={p.fidelity} onChange={p.onFidelity} />
    </div>
  );
}
