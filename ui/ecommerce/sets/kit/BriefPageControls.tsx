// The controls of a brief set page (main poster, inspiration) read from its page object and actions: the
// prompt box with the analysis and size, the style-image mode, the generate button, font and platform, and
// the output language. Each page passes its own labels, hints and lists (imported as a namespace:
// `<BriefPageControls.GenerateButton>`).
import type { CSSProperties, ReactNode } from 'react';
import { Button } from 'antd';
import { BriefPromptBox, type PromptDraft } from './BriefPromptBox';
import { OutputLanguageSelect, StyleModeSwitch } from './BriefControls';
import type { StyleMode } from './briefSetPage';
import { AnalyzeButton, FontPlatformSelects, PageSizeSelects } from './SetControls';
import { costText } from './cardTexts';

type SizePage = Parameters<typeof PageSizeSelects>[0]['page'];

/** What the controls read of a brief page. */
export interface BriefControlsPage extends SizePage {
  activeKey: string;
  productImages: string[];
  analysisCost: { total: number };
  analyzing: boolean;
  board: { generating: boolean };
  fontStrategy: string;
  setFontStrategy: (font: string) => void;
  outputLanguage: string;
  own: {
    enabled: string[];
    styleMode: StyleMode;
    setStyleMode: (mode: StyleMode) => void;
    platform: string;
    setPlatform: (platform: string) => void;
  };
}

/** What the controls call of a brief page's actions. */
export interface BriefControlsActions {
  hasAnalysis: boolean;
  draft: PromptDraft;
  chooseItem: (key: string) => void;
  analyze: () => void;
  clearAnalysis: () => void;
  refreshIdentity: (change: object) => void;
  generate: () => void;
  generateCost: { total: number };
  changeLanguage: (code: string) => void;
}

interface Props {
  page: BriefControlsPage;
  act: BriefControlsActions;
}

/** The prompt box over the enabled `items`, the analysis button (`label`) and the ratio and size. */
export function AnalysisControls({
  page,
  act,
  items,
  label,
  testId,
  style,
}: Props & {
  items: ReadonlyArray<{ key: string; uiLabel: string }>;
  label: string;
  testId?: string;
  style?: CSSProperties;
}) {
  const { productImages } = page;
  return (
    <>
      <BriefPromptBox
        hasAnalysis={act.hasAnalysis}
        activeKey={page.activeKey}
        items={items.filter((i) => page.own.enabled.includes(i.key))}
        onChoose={act.chooseItem}
        draft={act.draft}
      />
      <AnalyzeButton
        label={label}
        cost={costText(page.analysisCost.total)}
        testId={testId}
        style={style}
        disabled={productImages.length === 0}
        loading={page.analyzing}
        onClick={act.analyze}
        onClear={act.clearAnalysis}
      />
      <PageSizeSelects page={page} />
    </>
  );
}

/** The style-image mode; a change recomputes the model identity. */
export function StyleSwitch({
  page,
  act,
  hints,
}: Props & { hints: readonly (readonly [StyleMode, string, string])[] }) {
  return (
    <StyleModeSwitch
      value={page.own.styleMode}
      hints={hints}
      onChange={(v) => {
        page.own.setStyleMode(v);
        act.refreshIdentity({});
      }}
    />
  );
}

/** The generate button with its cost ("生成…（N 积分）"), enabled with pictures and an analysis. */
export function GenerateButton({ page, act, children }: Props & { children: ReactNode }) {
  return (
    <Button
      type="primary"
      data-testid="generate"
      disabled={page.productImages.length === 0 || !act.hasAnalysis}
      loading={page.board.generating}
      onClick={act.generate}
    >
      {children}（{costText(act.generateCost.total)}）
    </Button>
  );
}

/** The font strategy and the platform of `platforms`. */
export function FontPlatform({ page, platforms }: { page: BriefControlsPage; platforms: readonly string[] }) {
  return (
    <FontPlatformSelects
      font={page.fontStrategy}
      onFont={page.setFontStrategy}
      platform={page.own.platform}
      onPlatform={page.own.setPlatform}
      platforms={platforms}
    />
  );
}

/** The output language of `options`; a change recomputes the model identity. */
export function Language({ page, act, options }: Props & { options: { value: string; label: string }[] }) {
  return <OutputLanguageSelect value={page.outputLanguage} options={options} onChange={act.changeLanguage} />;
}
