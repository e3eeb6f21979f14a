// The inspiration page's own controls: the prompt box, analysis, size, the structure and its directions,
// the style-image mode, the generate button, product fidelity, font and platform, and the language.
import { Button, Space } from 'antd';
import { ProductFidelityPanel } from '@kit/controls/ProductFidelityPanel';
import { LANGUAGE_NAMES, PLATFORM_STYLES } from '../sets/styleTables';
import { PositionChecks } from '../sets/kit/BriefControls';
import * as BriefPageControls from '../sets/kit/BriefPageControls';
import type { StyleMode } from '../sets/kit/briefSetPage';
import type { InspirationPage } from './inspirationPage';
import type { InspirationActions } from './useInspirationActions';

const PLATFORMS = Object.keys(PLATFORM_STYLES);
const LANGUAGE_OPTIONS = Object.entries(LANGUAGE_NAMES).map(([code, label]) => ({ value: code, label }));
const STYLE_HINTS: readonly (readonly [StyleMode, string, string])[] = [
  ['reuse', '复用', '复用：风格图直接进入绘图参考，尽量保留人物/道具/情景/光影。'],
  ['reference', '参考', '参考：风格图只转成 StyleDNA 文本，不直接进入绘图，降低复刻风险。'],
];

export function InspirationControls({ page, act }: { page: InspirationPage; act: InspirationActions }) {
  const { productImages } = page;
  const { presetId: structure, enabled, setEnabled } = page.own;
  const { preset } = act;
  const structureButton = (id: typeof structure, label: string) => (
    <Button
      size="small"
      type={structure === id ? 'primary' : 'default'}
      onClick={() => act.switchStructure(id)}
    >
      {label}
    </Button>
  );
  return (
    <>
      <BriefPageControls.AnalysisControls
        page={page}
        act={act}
        items={preset.items}
        label="灵感分析"
        testId="analyze"
        style={{ background: productImages.length ? '#52c41a' : undefined }}
      />
      <div>
        <Space wrap>
          <span>详情页结构</span>
          <a data-testid="select-all-directions" onClick={() => setEnabled(preset.items.map((i) => i.key))}>
            全选
          </a>
          <a onClick={() => setEnabled([])}>清空</a>
          <span>风格图</span>
          <BriefPageControls.StyleSwitch page={page} act={act} hints={STYLE_HINTS} />
        </Space>
        <Space style={{ marginTop: 4 }}>
          {structureButton('classic', '经典版')}
          {structureButton('control', '专业版')}
          <span data-testid="enabled-count">已选 {enabled.length}</span>
        </Space>
        <PositionChecks
          items={preset.items}
          enabled={enabled}
          setEnabled={setEnabled}
          itemProps={(i) => ({ 'data-testid': `direction-${i.key}`, 'data-label': i.uiLabel })}
          style={{ marginTop: 4 }}
        />
      </div>
      <BriefPageControls.GenerateButton page={page} act={act}>
        生成详情页
      </BriefPageControls.GenerateButton>
      <ProductFidelityPanel value={page.own.fidelity} onChange={page.own.setFidelity} />
      <BriefPageControls.FontPlatform page={page} platforms={PLATFORMS} />
      <BriefPageControls.Language page={page} act={act} options={LANGUAGE_OPTIONS} />
    </>
  );
}
