// The state and prompt box the brief set pages (main poster, inspiration) share on top of `useSetPage`: the
// structure and its enabled positions, the style-image mode and platform, the product profile, briefs, style
// description, model identity and cast of the analysis, and the prompt box that edits the summary or the
// brief of the chosen position.
import { useState } from 'react';
import type { StyleDescription } from '../promptBlocks';
import type { CastPlan, ModelDna } from '../setLayoutPlan';
import { useDraft } from './hooks';
import { briefEditRefusal, type BriefRefusalRule } from './setPageState';
import type { OwnState, SetPageCore, SetPageStart } from './useSetPage';

export type StyleMode = 'reference' | 'reuse';

export interface BriefState<Profile, Brief, PresetId extends string> {
  presetId: PresetId;
  setPresetId: (id: PresetId) => void;
  enabled: string[];
  setEnabled: (change: string[] | ((list: string[]) => string[])) => void;
  styleMode: StyleMode;
  setStyleMode: (mode: StyleMode) => void;
  platform: string;
  setPlatform: (platform: string) => void;
  profile: Profile | null;
  setProfile: (profile: Profile | null) => void;
  briefs: Record<string, Brief>;
  setBriefs: (change: Record<string, Brief> | ((b: Record<string, Brief>) => Record<string, Brief>)) => void;
  styleDNA: StyleDescription | null;
  setStyleDNA: (style: StyleDescription | null) => void;
  modelDna: ModelDna | null;
  setModelDna: (dna: ModelDna | null) => void;
  modelCast: CastPlan | null;
  setModelCast: (cast: CastPlan | null) => void;
}

/**
 * The brief state from the page's start: the stored params' structure, positions, mode and platform, and
 * the stored (or recovered) profile, briefs and style; `useOwnState` of a brief page returns it with its
 * stored fields.
 */
export function useBriefState<Profile, Brief, PresetId extends string>(
  start: SetPageStart,
  params: { presetId: PresetId; enabled: string[]; styleMode: StyleMode; platform: string },
  stored: { profile: Profile | null; briefs: Record<string, Brief>; style: StyleDescription | null },
): OwnState<BriefState<Profile, Brief, PresetId>> {
  const s0 = start.stored;
  const [presetId, setPresetId] = useState<PresetId>(params.presetId);
  const [enabled, setEnabled] = useState<string[]>(params.enabled);
  const [styleMode, setStyleMode] = useState<StyleMode>(
    s0.styleImageMode === 'reuse' ? 'reuse' : params.styleMode,
  );
  const [platform, setPlatform] = useState(params.platform);
  const [profile, setProfile] = useState<Profile | null>(stored.profile);
  const [briefs, setBriefs] = useState<Record<string, Brief>>(stored.briefs);
  const [styleDNA, setStyleDNA] = useState<StyleDescription | null>(stored.style);
  const [modelDna, setModelDna] = useState<ModelDna | null>(s0.modelDna ?? null);
  const [modelCast, setModelCast] = useState<CastPlan | null>(s0.modelCast ?? null);
  return {
    own: {
      presetId,
      setPresetId,
      enabled,
      setEnabled,
      styleMode,
      setStyleMode,
      platform,
      setPlatform,
      profile,
      setProfile,
      briefs,
      setBriefs,
      styleDNA,
      setStyleDNA,
      modelDna,
      setModelDna,
      modelCast,
      setModelCast,
    },
    record: {
      structuredData: profile,
      directionData: briefs,
      styleImageMode: styleMode,
      styleDNA,
      modelDna,
      modelCast,
    },
    params: {
      platform,
      enabledStructures: enabled,
      structurePresetId: presetId,
      styleImageMode: styleMode,
    },
  };
}

/** How a brief page reads and writes the text of its prompt box. */
export interface BriefText<Profile, Brief, Item> {
  render: (brief: Brief) => string;
  parse: (text: string, old: Brief) => Brief;
  filledFieldCount: (brief: Brief) => number;
  hasLabelOnlyField: (brief: Brief) => boolean;
  parseSummary: (
    text: string,
    current: { profile: Profile; style: StyleDescription | null; briefs: Record<string, Brief> },
    items: readonly Item[],
  ) => { profile: Profile; style: StyleDescription | null; briefs: Record<string, Brief> } | null;
}

/**
 * The prompt box of a brief page: the chosen position's brief once analysed (an edit that loses fields
 * or fills one with a label only is refused, by `rule`, with `blocked`'s debug line), else the summary
 * (an edit of it reads the profile, style and briefs back, and the model identity follows the text).
 */
export function useBriefPromptBox<Profile, Brief, PresetId extends string, Item extends { key: string }>(
  page: SetPageCore<BriefState<Profile, Brief, PresetId>>,
  o: {
    items: readonly Item[];
    /** The empty brief of a position that has none: shown (`edit` false), or the old one of an edit. */
    emptyBrief: (key: string, edit: boolean) => Brief;
    text: BriefText<Profile, Brief, Item>;
    rule: BriefRefusalRule;
    blocked: { missing: string; label: string };
    onPrompt: (text: string) => void;
  },
) {
  const { activeKey, prompt } = page;
  const { briefs, profile, styleDNA, setBriefs, setProfile, setStyleDNA } = page.own;
  const hasAnalysis = !!page.analysisResult;
  const boxValue =
    activeKey && hasAnalysis ? o.text.render(briefs[activeKey] ?? o.emptyBrief(activeKey, false)) : prompt;
  const applyDraft = (text: string) => {
    if (activeKey && hasAnalysis) {
      const old = briefs[activeKey] ?? o.emptyBrief(activeKey, true);
      const next = o.text.parse(text, old);
      const refusal = briefEditRefusal(
        o.text.filledFieldCount(old),
        o.text.filledFieldCount(next),
        o.text.hasLabelOnlyField(next),
        o.rule,
      );
      if (refusal === 'missing') return void console.debug(o.blocked.missing);
      if (refusal === 'label') return void console.debug(o.blocked.label);
      setBriefs((b) => ({ ...b, [activeKey]: next }));
      return;
    }
    page.setPrompt(text);
    o.onPrompt(text);
    const parsed = o.text.parseSummary(
      text,
      { profile: profile ?? ({} as Profile), style: styleDNA, briefs },
      o.items,
    );
    if (parsed && profile) {
      setProfile(parsed.profile);
      setStyleDNA(parsed.style);
      setBriefs(parsed.briefs);
    }
  };
  const draft = useDraft(boxValue, applyDraft);
  const chooseItem = (key: string) => {
    draft.flush();
    page.setActiveKey(key);
  };
  return { draft, chooseItem };
}
