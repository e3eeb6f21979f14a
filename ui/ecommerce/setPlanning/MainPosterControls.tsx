// The main poster page's own controls: the prompt box, analysis, size, mode and style, the positions, the
// generate button, the creative controls and scale references, font and platform, the cast and the language.
import { Checkbox, Collapse, Segmented, Select, Space, Tag, Tooltip } from 'antd';
import { SCALE_REFERENCES, SCALE_STRICTNESS_LEVELS } from '@kit/controls/scaleReferences';
import { summarizeCast } from '../sets/setLayoutPlan';
import { PositionChecks } from '../sets/kit/BriefControls';
import * as BriefPageControls from '../sets/kit/BriefPageControls';
import type { StyleMode } from '../sets/kit/briefSetPage';
import type { MainPosterPage } from './mainPosterPage';
import {
  CREATIVE_CONTROL_FIELDS,
  CREATIVE_CONTROL_OPTIONS,
  DEFAULT_CREATIVE_CONTROLS,
  OUTPUT_LANGUAGES,
  PLATFORMS,
  corePositions,
  isHardGoods,
} from './positions';
import type { MainPosterActions } from './useMainPosterActions';

const STYLE_HINTS: readonly (readonly [StyleMode, string, string])[] = [
  [
    'reference',
    '参考',
    '只参考风格：风格图用于分析场景、光影、构图、色彩、版式和人物氛围；绘图时不直接传入风格图，默认更安全。',
  ],
  [
    'reuse',
    '复用',
    '复用人物/场景：风格图会随商品图一起进入绘图，适合必须沿用同一模特、空间、道具或强光影关系的情况。',
  ],
];
const LANGUAGE_OPTIONS = OUTPUT_LANGUAGES.map(([label, code]) => ({ value: code, label }));

export function MainPosterControls({ page, act }: { page: MainPosterPage; act: MainPosterActions }) {
  const { enabled, setEnabled, controls, setControls, modelCast, profile } = page.own;
  const { preset } = act;
  const scaleChosen = controls.scaleRefs ?? [];
  const category = profile?.category ?? '';
  return (
    <>
      <BriefPageControls.AnalysisControls page={page} act={act} items={preset.positions} label="创意分析" />
      <Space wrap>
        <span>生成模式</span>
        <Segmented
          value={preset.label}
          options={['电商', '海报']}
          onChange={(v) => act.switchMode(v === '海报' ? 'control' : 'classic')}
        />
        <span>风格</span>
        <BriefPageControls.StyleSwitch page={page} act={act} hints={STYLE_HINTS} />
      </Space>
      <div>
        <Space wrap>
          <span>方向</span>
          <a onClick={() => setEnabled(corePositions(preset))}>核心三张</a>
          <a
            data-testid="select-all-positions"
            onClick={() => setEnabled(preset.positions.map((p) => p.key))}
          >
            全选
          </a>
          <a onClick={() => setEnabled([])}>清空</a>
          <span data-testid="enabled-count">已选 {enabled.length}</span>
        </Space>
        <div style={{ color: '#888', fontSize: 12 }}>
          默认核心三张 = 场景吸引 / 卖点理解 / 使用代入；扩展项会沿用同一视觉系统和同等质量。
        </div>
        <PositionChecks
          items={preset.positions}
          enabled={enabled}
          setEnabled={setEnabled}
          extra={(p) => (p.group === 'core' ? <Tag color="blue">核心</Tag> : null)}
        />
      </div>
      <BriefPageControls.GenerateButton page={page} act={act}>
        生成主图海报
      </BriefPageControls.GenerateButton>
      <Collapse
        items={[
          {
            key: 'controls',
            label: '核心创作参数',
            extra: (
              <a
                onClick={(e) => {
                  e.stopPropagation();
                  setControls((c) => ({
                    ...DEFAULT_CREATIVE_CONTROLS,
                    scaleRefs: c.scaleRefs,
                    scaleStrictness: c.scaleStrictness,
                  }));
                }}
              >
                恢复默认
              </a>
            ),
            children: (
              <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6 }}>
                {CREATIVE_CONTROL_FIELDS.map(([k, label]) => (
                  <label key={k}>
                    <div>{label}</div>
                    <Select
                      style={{ width: '100%' }}
                      value={controls[k]}
                      options={CREATIVE_CONTROL_OPTIONS[k].map((o) => ({
                        value: o.value,
                        label: o.label,
                      }))}
                      onChange={(v) => {
                        setControls((c) => ({ ...c, [k]: v }));
                        if (k === 'targetRegion') act.refreshIdentity({ region: v });
                      }}
                    />
                  </label>
                ))}
              </div>
            ),
          },
          {
            key: 'scale',
            label: (
              <Tooltip title="控制商品 vs 日常物件/家具/人体的物理尺度关系。硬质品类(家具/家电/3C/箱包/工具/灯具等)自动启用严格尺度 + 家具/建筑/日常物件参照物,LLM 会知道'餐桌=75cm、门=210cm'等真实尺寸。">
                尺度参照
              </Tooltip>
            ),
            children: (
              <div>
                <Space>
                  <span>严格度</span>
                  <Select
                    style={{ width: 180 }}
                    value={controls.scaleStrictness}
                    options={SCALE_STRICTNESS_LEVELS.map((l) => ({ value: l.key, label: l.label }))}
                    onChange={(v) => setControls((c) => ({ ...c, scaleStrictness: v }))}
                  />
                  <a
                    onClick={() =>
                      setControls((c) => ({
                        ...c,
                        scaleRefs:
                          scaleChosen.length === SCALE_REFERENCES.length
                            ? []
                            : SCALE_REFERENCES.map((r) => r.key),
                      }))
                    }
                  >
                    {scaleChosen.length === SCALE_REFERENCES.length ? '全不选' : '全选'}
                  </a>
                </Space>
                <div>
                  参照物(多选,已选 {scaleChosen.length}/{SCALE_REFERENCES.length})
                </div>
                {SCALE_REFERENCES.map((r) => (
                  <div key={r.key}>
                    <Checkbox
                      checked={scaleChosen.includes(r.key)}
                      onChange={(e) =>
                        setControls((c) => ({
                          ...c,
                          scaleRefs: e.target.checked
                            ? [...c.scaleRefs, r.key]
                            : c.scaleRefs.filter((x) => x !== r.key),
                        }))
                      }
                    >
                      {r.label}
                    </Checkbox>
                    <span style={{ color: '#888', fontSize: 12 }}>{r.hint}</span>
                  </div>
                ))}
                {isHardGoods(category) && scaleChosen.length === 0 ? (
                  <div style={{ color: '#fa8c16' }}>
                    ⚠ 检测到硬质品类({category}),未勾选任何参照物时将自动启用 家具/建筑/日常物件 三类
                  </div>
                ) : null}
              </div>
            ),
          },
        ]}
      />
      <BriefPageControls.FontPlatform page={page} platforms={PLATFORMS} />
      {modelCast?.enabled ? (
        <div style={{ border: '1px solid #eee', borderRadius: 6, padding: 8 }}>
          <Space>
            <strong>群像计划</strong>
            <Tag>{modelCast.count === 'group' ? '小群像' : `${modelCast.count}人`}</Tag>
          </Space>
          <div>{summarizeCast(modelCast) || '群像未生成详细描述'}</div>
        </div>
      ) : null}
      <BriefPageControls.Language page={page} act={act} options={LANGUAGE_OPTIONS} />
    </>
  );
}
