// The product-fidelity group of production pages: text protection and physical scale in two collapsible
// panels, with a summary line of what is switched on.
import { Checkbox, Collapse, Select, Tag, Tooltip } from 'antd';
import {
  ColumnHeightOutlined,
  FontSizeOutlined,
  InfoCircleOutlined,
  SafetyOutlined,
} from '@ant-design/icons';
import { mergeScaleChange, type ProductFidelityOptions } from './productFidelity';
import { DEFAULT_SCALE_STRICTNESS, SCALE_REFERENCES, SCALE_STRICTNESS_LEVELS } from './scaleReferences';

export interface ScaleReferenceSelectorProps {
  scaleRefs: string[];
  scaleStrictness?: string;
  onChange: (change: { scaleRefs?: string[]; scaleStrictness?: string }) => void;
}

const SCALE_TOOLTIP =
  "控制商品与日常物体 / 人体的物理尺度关系。勾选参照物后，prompt 会显式注入参照物的真实物理尺寸 + 商品必须以真实尺度与之协调；勾得越多，越能压住模型对'人 / 物 / 商品'体量的乱发挥。";

export function ScaleReferenceSelector({
  scaleRefs,
  scaleStrictness,
  onChange,
}: ScaleReferenceSelectorProps) {
  const chosen = scaleRefs ?? [];
  const allKeys = SCALE_REFERENCES.map((r) => r.key);
  const allChosen = allKeys.every((k) => chosen.includes(k));
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
        <span style={{ fontWeight: 500 }}>
          尺度参照{' '}
          <Tooltip title={SCALE_TOOLTIP}>
            <InfoCircleOutlined style={{ color: '#999' }} />
          </Tooltip>
        </span>
        <a
          data-action="toggleAll"
          onClick={(e) => {
            e.preventDefault();
            onChange({ scaleRefs: allChosen ? [] : allKeys });
          }}
        >
          {allChosen ? '全不选' : '全选'}
        </a>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <span style={{ fontSize: 12 }}>尺度严格度</span>
        <Select
          size="small"
          style={{ flex: 1 }}
          value={scaleStrictness || DEFAULT_SCALE_STRICTNESS}
          options={SCALE_STRICTNESS_LEVELS.map((l) => ({ label: l.label, value: l.key }))}
          onChange={(v: string) => onChange({ scaleStrictness: v })}
        />
      </div>
      <div style={{ fontSize: 12, color: '#666' }}>
        {'参照物（多选，已选 ' + chosen.length + '/' + SCALE_REFERENCES.length + '）'}
      </div>
      {SCALE_REFERENCES.map((r) => (
        <Tooltip key={r.key} title={r.hint} placement="right">
          <Checkbox
            data-ref={r.key}
            checked={chosen.includes(r.key)}
            onChange={(e) =>
              onChange({
                scaleRefs: e.target.checked
                  ? chosen.includes(r.key)
                    ? chosen
                    : [...chosen, r.key]
                  : chosen.filter((k) => k !== r.key),
              })
            }
          >
            {r.label}
          </Checkbox>
        </Tooltip>
      ))}
    </div>
  );
}

export interface ProductFidelityPanelProps {
  value: ProductFidelityOptions;
  onChange: (options: ProductFidelityOptions) => void;
}

const on = (
  <Tag color="blue" style={{ marginInlineStart: 6, fontSize: 10, lineHeight: '16px' }}>
    ON
  </Tag>
);

export function ProductFidelityPanel({ value, onChange }: ProductFidelityPanelProps) {
  const refs = value.scaleRefs ?? [];
  const control = value.scaleControl;
  const legacyOn =
    !!control?.enabled &&
    (control.humanScale || control.dailyObjectScale || control.furnitureScale || control.doorHeightScale);
  const showSummary = value.preserveText || refs.length > 0 || legacyOn;
  return (
    <div>
      <Collapse
        size="small"
        defaultActiveKey={[]}
        items={[
          {
            key: 'text',
            label: (
              <span>
                <FontSizeOutlined /> 商品文字保护{value.preserveText ? on : null}
              </span>
            ),
            children: (
              <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
                <Tooltip title='商品表面的文字/Logo/变形字/错体字被当图案处理，不提炼成标准字体再写回。解决商品文字被模型"规范化"后失真的问题。'>
                  <Checkbox
                    data-field="preserveText"
                    checked={value.preserveText}
                    onChange={(e) => onChange({ ...value, preserveText: e.target.checked })}
                  >
                    文字当图案（禁止提取为字体）
                  </Checkbox>
                </Tooltip>
                <span style={{ fontSize: 12, color: '#999' }}>
                  变体字/错字/设计字体保护：商品文字保持原样，不被识别为标准字体重新渲染
                </span>
              </div>
            ),
          },
          {
            key: 'scale',
            label: (
              <span>
                <ColumnHeightOutlined /> 体量比例控制{refs.length > 0 ? on : null}
              </span>
            ),
            children: (
              <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
                <ScaleReferenceSelector
                  scaleRefs={refs}
                  scaleStrictness={value.scaleStrictness}
                  onChange={(change) => onChange(mergeScaleChange(value, change))}
                />
                <span style={{ fontSize: 12, color: '#999' }}>
                  以日常参照物约束商品物理尺度，商品不再"虚大"或"缩水"
                </span>
              </div>
            ),
          },
        ]}
      />
      {showSummary ? (
        <div data-field="summary" style={{ marginTop: 6, fontSize: 12, color: '#52c41a' }}>
          <SafetyOutlined /> 已启用：{value.preserveText ? ' 文字保护' : ''}
          {refs.length > 0 ? ' 尺度参照(' + refs.length + '项)' : ''}
        </div>
      ) : null}
    </div>
  );
}

export default ProductFidelityPanel;
