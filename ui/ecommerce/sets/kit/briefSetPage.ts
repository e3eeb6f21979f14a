// The state and prompt box the brief set pages (main poster, inspiration) share on top of `useSetPage`: the
// structure and its enabled positions, the style-image mode and platform, the product profile, briefs, style
// description, model identity and cast of the analysis, and the prompt box that edits the summary or the
// brief of the chosen position, the runs of a whole set, of one position again and of saving into the works again, the title, and the handling of an
// analysis: the font of the analysed category and a failed request.
import { useMemo, useState } from 'react';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { resolveModelSize } from '@kit/drawing/sizes';
import { showToast } from '@core/tasks/taskToast';
import type { SetTitleParts } from '@media/galleryNaming';
import { fontStrategyForCategory, type StyleDescription } from '../promptBlocks';
import type { SetPositionTask } from '../setEngine';
import {
  planCast,
  planSetLayouts,
  resolveModelDna,
  type CastPlan,
  type ModelDna,
  type ModelDnaInput,
} from '../setLayoutPlan';
import { FONT_STRATEGIES } from '../styleTables';
import {
  completedEditedPrompt,
  generateBriefSet,
  regenerateBriefPosition,
  regenerationLayout,
  saveBriefSet,
  type BriefSetProfile,
} from './briefSetRuns';
import { useDraft } from './hooks';
import { isInsufficientPoints } from './SetDialogs';
import { briefEditRefusal, type BriefRefusalRule } from './briefRefusal';
import { loadSetFromManifest } from './setHistory';
import type { OwnState, SetPageCore, SetPageProfile, SetPageStart } from './useSetPage';
import { errorMessageText } from '@core/service/errors';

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

/** The params every brief page keeps. */
export interface BriefParams<Id extends string> {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  platform: string;
  outputLanguage: string;
  enabledStructures: string[];
  structurePresetId: Id;
  styleImageMode: StyleMode;
  activeStructurePromptKey: string;
}

/**
 * The brief state from the page's start: the stored params' structure, positions, mode and platform, and
 * the stored (or recovered) profile, briefs and style; `useOwnState` of a brief page returns it with its
 * stored fields.
 */
export function useBriefState<Profile, Brief, PresetId extends string>(
  start: SetPageStart,
  params: Pick<
    BriefParams<PresetId>,
    'structurePresetId' | 'enabledStructures' | 'styleImageMode' | 'platform'
  >,
  stored: { profile: Profile | null; briefs: Record<string, Brief>; style: StyleDescription | null },
): OwnState<BriefState<Profile, Brief, PresetId>> {
  const s0 = start.stored;
  const [presetId, setPresetId] = useState<PresetId>(params.structurePresetId);
  const [enabled, setEnabled] = useState<string[]>(params.enabledStructures);
  const [styleMode, setStyleMode] = useState<StyleMode>(
    s0.styleImageMode === 'reuse' ? 'reuse' : params.styleImageMode,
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

/**
 * The runs of a brief page: `generate` draws the enabled positions of `settings()` (refused while a set is
 * drawn with `refuseWhileGenerating`, without positions with `noneEnabled`, without pictures or analysis),
 * `regenerate` one position again (an edited prompt completed by its layout, people and font rule). The
 * model identity and cast come from `dnaInput` (of the set, or of one position).
 */
export function briefRuns<S, Own extends { enabled: string[] }>(
  page: SetPageCore<Own>,
  runs: BriefSetProfile<S>,
  o: {
    draft: { flush: () => void };
    settings: () => S & { enabled: string[] };
    titleParts: () => SetTitleParts;
    items: readonly { key: string; uiLabel: string }[];
    presetId: string;
    dnaInput: (positionId?: string) => ModelDnaInput;
    promptFor: (key: string, dna: ModelDna | null, cast: CastPlan | null) => string;
    noneEnabled: string;
    refuseWhileGenerating?: boolean;
    /** Metadata fields left out when the set is saved into the works again. */
    omitWhenSaved?: readonly string[];
  },
) {
  const { engine } = page;
  const generate = async () => {
    if (o.refuseWhileGenerating && engine.board.get().generating)
      return void showToast('warning', '当前套图仍在生成，请等待本批任务完成');
    if (page.own.enabled.length === 0) return void showToast('warning', o.noneEnabled);
    if (page.productImages.length === 0) return void showToast('warning', '请先上传商品图片');
    if (!page.analysisResult) return void showToast('warning', '请先执行灵感分析');
    o.draft.flush();
    page.changeUrls(null);
    page.setError('');
    const s = o.settings();
    const keys = s.enabled;
    const dnaBase = o.dnaInput();
    const dna = resolveModelDna(dnaBase);
    const cast = planCast(dnaBase);
    await generateBriefSet(runs, s, {
      rootPath: page.rootPath,
      storeName: page.storeName,
      titleParts: o.titleParts(),
      keys,
      labelOf: (k) => o.items.find((i) => i.key === k)?.uiLabel ?? k,
      presetId: o.presetId,
      promptOf: (k) => o.promptFor(k, dna, cast),
    });
    page.persist();
  };
  const regenerate = async (task: SetPositionTask, edited?: string) => {
    if (!page.models.drawModel) return void showToast('warning', '请选择绘图模型');
    const s = o.settings();
    const layout = regenerationLayout(task, o.presetId, engine.board.get().groupId);
    const input = o.dnaInput(task.positionId);
    const dna = resolveModelDna(input);
    const cast = planCast(input);
    const text = edited
      ? completedEditedPrompt(edited, task.positionId, layout, { dna, cast }, page.fontStrategy)
      : o.promptFor(task.positionId, dna, cast);
    const err = await regenerateBriefPosition(runs, s, {
      rootPath: page.rootPath,
      storeName: page.storeName,
      titleParts: o.titleParts(),
      task,
      layout,
      prompt: text,
    });
    page.serviceError(err);
  };
  const saveToWorks = () =>
    saveBriefSet(runs, o.settings(), {
      rootPath: page.rootPath,
      storeName: page.storeName,
      titleParts: o.titleParts(),
      omit: o.omitWhenSaved,
    });
  return { generate, regenerate, saveToWorks };
}

/** The parts of a brief set's title: the page's word, shop, platform, product name (else 套图) and structure. */
export function briefTitleParts(
  feature: string,
  page: { storeName: string; own: { platform: string; profile: { productName?: string } | null } },
  structureLabel: string,
): SetTitleParts {
  return {
    feature,
    storeName: page.storeName,
    platformOrMode: page.own.platform,
    setName: page.own.profile?.productName || '套图',
    structureLabel,
  };
}

/**
 * The saved sets of a brief page: the sets of `folders` read back from their set files with their planned
 * layouts (under the listed title, and with `keepId` under the id they were asked for).
 */
export function briefHistory(folders: readonly string[], keepId = false): SetPageProfile<unknown>['history'] {
  return {
    folders,
    load: async (rootPath, folder, id, title) => {
      const loaded = await loadSetFromManifest(rootPath, folder, id, (pid, preset, group) =>
        planSetLayouts([pid], preset, group).get(pid),
      );
      return { ...loaded, ...(keepId ? { groupId: id } : {}), ...(title ? { title } : {}) };
    },
    failText: (e) => '加载失败: ' + errorMessageText(e, '未知错误', { detail: 'any', strings: false }),
    address: { title: '灵感', invalidText: '加载失败: 套图编号无效' },
  };
}

/** Takes the font strategy of an analysed category, when it has one, with a notice. */
export function adoptCategoryFont(page: { setFontStrategy: (font: string) => void }, category: string): void {
  const font = fontStrategyForCategory(category);
  if (font && FONT_STRATEGIES[font]) {
    page.setFontStrategy(font);
    showToast('info', `已根据品类「${category}」自动切换为「${FONT_STRATEGIES[font].mood}」字体`);
  }
}

/** A failed analysis: the points notice when they ran out, else the error line and a toast. */
export function analysisFailed(
  page: { setError: (text: string) => void; setPointsOpen: (open: boolean) => void },
  e: unknown,
): void {
  const message = errorMessageText(e, '分析异常', { detail: 'any', strings: false });
  if (isInsufficientPoints(message)) page.setPointsOpen(true);
  else {
    page.setError(message);
    showToast('error', errorMessageText(e, '分析失败', { detail: 'any', strings: false }));
  }
}

/** Forgets the analysis and what it gave (and, with `unchoose`, the chosen position of the prompt box). */
export function clearBriefAnalysis(
  page: Pick<SetPageCore<unknown>, 'setAnalysisResult' | 'setPrompt' | 'setActiveKey' | 'setError'> & {
    own: {
      setStyleDNA: (style: null) => void;
      setModelDna: (dna: null) => void;
      setModelCast: (cast: null) => void;
      setProfile: (profile: null) => void;
      setBriefs: (briefs: Record<string, never>) => void;
    };
  },
  draft: { reset: (text: string) => void },
  unchoose = false,
): void {
  const own = page.own;
  page.setAnalysisResult('');
  own.setStyleDNA(null);
  own.setModelDna(null);
  own.setModelCast(null);
  own.setProfile(null);
  own.setBriefs({});
  page.setPrompt('');
  draft.reset('');
  if (unchoose) page.setActiveKey('');
  page.setError('');
}

/**
 * The cost of drawing the enabled positions of a brief page at its ratio and size; a size the drawing model
 * cannot give is priced at 1024 × 1024 (with `eachSide`, each missing side at 1024).
 */
export function useBriefGenerateCost(
  page: Pick<SetPageCore<{ enabled: string[] }>, 'models' | 'aspectRatio' | 'resolution' | 'own'>,
  taskType: string,
  eachSide = false,
) {
  const { drawModel } = page.models;
  const { aspectRatio, resolution } = page;
  const pixel = useMemo(() => {
    const fallback = { width: 1024, height: 1024 };
    try {
      const size = resolveModelSize(drawModel, { ratio: aspectRatio, resolution });
      if (eachSide) return { width: size.width || 1024, height: size.height || 1024 };
      return size.width && size.height ? size : fallback;
    } catch {
      return fallback;
    }
  }, [drawModel, aspectRatio, resolution, eachSide]);
  return useCostEstimate(taskType, {
    drawingModelId: drawModel,
    count: page.own.enabled.length,
    width: pixel.width,
    height: pixel.height,
    resolution,
  });
}
