// What a brief set page (main poster, inspiration) does with its page object: the model identity and cast, the
// settings and prompt of a run, the analysis request and its reading, the prompt box, the runs, and the parts of
// reset the pages share. A page passes its own prompts, analysis modules, texts and defaults.
import { useCallback } from 'react';
import { looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import { stripStructuredJson, styleFromText } from '../analysisSummary';
import type { StyleDescription } from '../promptBlocks';
import {
  planCast,
  resolveModelDna,
  type CastPlan,
  type ModelDna,
  type ModelDnaInput,
} from '../setLayoutPlan';
import type { Settings } from '../studioEngine';
import type { BriefSetProfile } from './briefSetRuns';
import {
  adoptCategoryFont,
  analysisFailed,
  briefRuns,
  briefTitleParts,
  clearBriefAnalysis,
  useBriefGenerateCost,
  useBriefPromptBox,
  type BriefState,
  type BriefText,
} from './briefSetPage';
import { imageAnalysisAnswer } from './pageHelpers';
import type { SetPageCore } from './useSetPage';

interface BriefProfile {
  category: string;
  productName?: string;
}
interface BriefItem {
  key: string;
  uiLabel: string;
}

/** How the identity input is asked for: `firstOnly` keeps the first reference person only (where the page does). */
export type DnaInputOf = (
  supplement: string,
  style: StyleDescription | null,
  o?: { firstOnly?: boolean; pageId?: string },
) => ModelDnaInput;

/**
 * The identity and cast input of the page's language and category: `pageId` the position asked for by default,
 * `firstOnly` whether a first-person call drops the others, `targetRegion` the page's region when it has one.
 */
export function useBriefDnaInput<P extends BriefProfile>(
  page: { outputLanguage: string; own: { profile: P | null } },
  o: { pageId: string; firstOnly: boolean; targetRegion?: string },
): DnaInputOf {
  const { outputLanguage } = page;
  const category = page.own.profile?.category;
  const { pageId: defaultPage, firstOnly: dropsOthers, targetRegion } = o;
  return useCallback(
    (supplement, style, { firstOnly = false, pageId = defaultPage } = {}) => ({
      userSupplement: supplement,
      referencePerson: style?.people?.[0],
      referencePeople: dropsOthers && firstOnly ? [] : (style?.people ?? []),
      outputLanguage,
      ...(targetRegion !== undefined ? { targetRegion } : {}),
      pageId,
      productCategory: category,
    }),
    [outputLanguage, targetRegion, category, defaultPage, dropsOthers],
  );
}

/** The prompt input every brief position carries; a page adds its own. */
export interface BriefPromptBase<P, B, Preset> {
  preset: Preset;
  positionKey: string;
  productInfo: string;
  profile: P | null;
  briefs: Record<string, B>;
  styleDNA: StyleDescription | null;
  productImageCount: number;
  styleImageCount: number;
  styleMode: BriefState<unknown, unknown, string>['styleMode'];
  fontStrategy: string;
  outputLanguage: string;
  platform: string;
  modelDna: ModelDna | null;
  cast: CastPlan | null;
}

/** A structured analysis answer: the product, its style and the briefs of its positions. */
export interface BriefAnalysis<P, B> {
  product: P;
  styleDNA: StyleDescription | null;
  directions: Record<string, B> | null;
}

/** What a page's reading of an analysis answer is given. */
export interface AnalysisReading<P, B, A extends BriefAnalysis<P, B>> {
  parsed: A;
  got: Record<string, B>;
  style: StyleDescription | null;
  taskId: number | string;
  /** The summary of the analysis with `got`'s briefs. */
  summary: (got: Record<string, B>) => string;
  /** Shows `text` in the prompt box (and as the page's prompt). */
  setBox: (text: string) => void;
}

/** The analysis module of a brief page. */
export interface BriefTexts<P, B, Item, A> {
  renderDirectionBrief: (brief: B) => string;
  parseDirectionBrief: (text: string, old: B) => B;
  filledFieldCount: (brief: B) => number;
  hasLabelOnlyField: (brief: B) => boolean;
  parseAnalysisSummary: BriefText<P, B, Item>['parseSummary'];
  parseStructuredAnalysis: (answer: string, items: readonly Item[]) => A | null;
  renderAnalysisSummary: (
    profile: P,
    style: StyleDescription | null,
    briefs: Record<string, B> | null,
    items: readonly Item[],
  ) => string;
  fallbackAnalysisText: (answer: string) => string;
}

export interface BriefActionsOptions<
  P,
  B,
  Item extends BriefItem,
  Preset extends { id: string; label: string },
  S,
  A extends BriefAnalysis<P, B>,
> {
  preset: Preset;
  items: readonly Item[];
  /** The cost's task type, and whether a missing side alone is priced at 1024. */
  cost: { taskType: string; eachSide?: boolean };
  dnaInput: DnaInputOf;
  /** A change of language recomputes the identity only, and not the prompt's identity and cast. */
  languageDnaOnly?: boolean;
  /** Clearing the analysis also unchooses the prompt box's position. */
  unchooseOnClear?: boolean;
  settings: (base: Settings<Preset>) => S & { enabled: string[] };
  prompt: (base: BriefPromptBase<P, B, Preset>) => string;
  /** The page's analysis module: how its answer, summary and briefs are read and written. */
  texts: BriefTexts<P, B, Item, A>;
  promptBox: {
    emptyBrief: (key: string, edit: boolean) => B;
    rule: Parameters<typeof useBriefPromptBox>[1]['rule'];
    blocked: { missing: string; label: string };
  };
  analysis: {
    /** The toast without product pictures (none: the request is silently skipped). */
    noImages?: string;
    /** Tells that a prompt that reads as an analysis is ignored. */
    noteIgnoredPrompt?: boolean;
    request: (productCount: number, styleCount: number, prompt: string) => string;
    extra: Record<string, unknown>;
    /** Reads a parsed answer the page handles itself; true when it did (the shared reading is skipped). */
    own?: (r: AnalysisReading<P, B, A>) => boolean;
    /** The position the prompt box shows after the analysis (default none). */
    activeKey?: (got: Record<string, B>) => string;
    /** The toasts of a read analysis (`dnaNote` tells of an extracted style). */
    done: (got: Record<string, B>, dnaNote: string) => void;
    /** Warns that an answer without structure may be incomplete. */
    warnUnread?: boolean;
  };
  runs: {
    profile: BriefSetProfile<S>;
    feature: string;
    noneEnabled: string;
    refuseWhileGenerating?: boolean;
    omitWhenSaved?: readonly string[];
  };
}

export function useBriefActions<
  P extends BriefProfile,
  B,
  Id extends string,
  Item extends BriefItem,
  Preset extends { id: string; label: string },
  S,
  A extends BriefAnalysis<P, B>,
>(
  page: SetPageCore<BriefState<P, B, Id>>,
  o: BriefActionsOptions<NoInfer<P>, NoInfer<B>, Item, Preset, S, A>,
) {
  const own = page.own;
  const { preset, items } = o;
  const hasAnalysis = !!page.analysisResult;
  const styleImages = page.secondImages;
  const generateCost = useBriefGenerateCost(page, o.cost.taskType, o.cost.eachSide);
  const { dnaInput } = o;

  /**
   * The identity and cast after a change: a new output language recomputes the identity; without an
   * analysis, a prompt or style people recompute both.
   */
  const refreshIdentity = (change: {
    prompt?: string;
    language?: string;
    region?: string;
    style?: StyleDescription | null;
  }) => {
    const text = change.prompt ?? page.prompt;
    const style = change.style !== undefined ? change.style : own.styleDNA;
    const input = (firstOnly = false): ModelDnaInput => ({
      ...dnaInput(hasAnalysis ? '' : text, style, { firstOnly }),
      ...(change.language ? { outputLanguage: change.language } : {}),
      ...(change.region ? { targetRegion: change.region } : {}),
    });
    if (change.language) {
      own.setModelDna(resolveModelDna(input()));
      if (o.languageDnaOnly) return;
    }
    if (!hasAnalysis && (text.trim() || (style?.people?.length ?? 0) > 0)) {
      own.setModelDna(resolveModelDna(input(true)));
      own.setModelCast(planCast(input()));
    }
  };
  const changeLanguage = (code: string) => {
    page.setOutputLanguage(code);
    refreshIdentity({ language: code });
  };

  const settings = () =>
    o.settings({
      drawModel: page.models.drawModel,
      aspectRatio: page.aspectRatio,
      resolution: page.resolution,
      platform: own.platform,
      fontStrategy: page.fontStrategy,
      outputLanguage: page.outputLanguage,
      preset,
      styleMode: own.styleMode,
      productImages: page.productImages,
      styleImages,
      storeName: page.storeName,
      enabled: items.filter((i) => own.enabled.includes(i.key)).map((i) => i.key),
    });
  const promptFor = (key: string, dna: ModelDna | null, cast: CastPlan | null) =>
    o.prompt({
      preset,
      positionKey: key,
      productInfo: page.prompt || page.analysisResult,
      profile: own.profile,
      briefs: own.briefs,
      styleDNA: own.styleDNA,
      productImageCount: page.productImages.length,
      styleImageCount: styleImages.length,
      styleMode: own.styleMode,
      fontStrategy: page.fontStrategy,
      outputLanguage: page.outputLanguage,
      platform: own.platform,
      modelDna: dna,
      cast,
    });

  const t = o.texts;
  const { draft, chooseItem } = useBriefPromptBox(page, {
    items,
    ...o.promptBox,
    text: {
      render: t.renderDirectionBrief,
      parse: t.parseDirectionBrief,
      filledFieldCount: t.filledFieldCount,
      hasLabelOnlyField: t.hasLabelOnlyField,
      parseSummary: t.parseAnalysisSummary,
    },
    onPrompt: (text) => refreshIdentity({ prompt: text }),
  });

  const analyze = async () => {
    const a = o.analysis;
    const { productImages, prompt } = page;
    if (productImages.length === 0) return void (a.noImages && showToast('warning', a.noImages));
    if (a.noteIgnoredPrompt && looksLikeStructuredAnalysis(prompt))
      showToast('info', '已忽略非用户提示词或长度超1000字的内容');
    page.setAnalyzing(true);
    page.setError('');
    try {
      const { taskId, answer } = await imageAnalysisAnswer({
        prompt: a.request(productImages.length, styleImages.length, prompt),
        model: page.models.llmModel,
        images: [...productImages, ...styleImages],
        extra: a.extra,
      });
      page.setAnalysisResult(answer);
      const parsed = t.parseStructuredAnalysis(answer, items);
      const style = parsed?.styleDNA ?? styleFromText(answer);
      own.setStyleDNA(style);
      const supplement = looksLikeStructuredAnalysis(prompt) ? '' : prompt;
      const category = parsed?.product.category;
      own.setModelDna(
        resolveModelDna({ ...dnaInput(supplement, style, { firstOnly: true }), productCategory: category }),
      );
      own.setModelCast(planCast({ ...dnaInput(supplement, style), productCategory: category }));
      const dnaNote = style ? '，已提取风格DNA' : '';
      const setBox = (text: string) => {
        page.setPrompt(text);
        draft.reset(text);
      };
      if (parsed) {
        const got = parsed.directions ?? {};
        const summary = (briefs: Record<string, B>) =>
          stripStructuredJson(t.renderAnalysisSummary(parsed.product, style, briefs, items));
        if (a.own?.({ parsed, got, style, taskId, summary, setBox })) return;
        own.setProfile(parsed.product);
        own.setBriefs(got);
        adoptCategoryFont(page, parsed.product.category);
        setBox(summary(got));
        page.setActiveKey(a.activeKey?.(got) ?? '');
        a.done(got, dnaNote);
      } else {
        own.setProfile(null);
        own.setBriefs({});
        if (a.warnUnread) showToast('warning', '分析结果可能不完整，建议重新分析');
        setBox(t.fallbackAnalysisText(answer));
        page.setActiveKey('');
        showToast('success', '灵感分析完成' + dnaNote);
      }
    } catch (e) {
      analysisFailed(page, e);
    } finally {
      page.setAnalyzing(false);
    }
  };

  const { generate, regenerate, saveToWorks } = briefRuns(page, o.runs.profile, {
    draft,
    settings,
    titleParts: () => briefTitleParts(o.runs.feature, page, preset.label),
    items,
    presetId: preset.id,
    dnaInput: (pageId) => dnaInput('', own.styleDNA, { pageId }),
    promptFor,
    noneEnabled: o.runs.noneEnabled,
    refuseWhileGenerating: o.runs.refuseWhileGenerating,
    omitWhenSaved: o.runs.omitWhenSaved,
  });

  /** Clears the pictures, the analysis and what it gave, the prompt box, the addresses and the board's tasks. */
  const clearBriefWork = () => {
    page.setProductImages([]);
    page.setAnalysisResult('');
    page.setPrompt('');
    draft.reset('');
    own.setProfile(null);
    own.setBriefs({});
    page.setActiveKey('');
    page.setError('');
    page.changeUrls(null);
    page.engine.board.set({ tasks: [], generating: false });
  };
  /** The page's defaults of ratio, size, font, language, platform and structure. */
  const restoreDefaults = (d: { presetId: Id; enabled: string[]; aspectRatio: string; platform: string }) => {
    own.setPresetId(d.presetId);
    own.setEnabled(d.enabled);
    page.setAspectRatio(d.aspectRatio);
    page.setResolution('1k');
    page.setFontStrategy('modern-business');
    own.setPlatform(d.platform);
    page.setOutputLanguage('zh-CN');
  };
  const clearTasks = () => {
    page.engine.board.set({ tasks: [] });
    page.changeUrls(null);
  };

  return {
    preset,
    hasAnalysis,
    generateCost,
    draft,
    chooseItem,
    refreshIdentity,
    changeLanguage,
    analyze,
    clearAnalysis: () => clearBriefAnalysis(page, draft, o.unchooseOnClear),
    generate,
    regenerate,
    saveToWorks,
    clearBriefWork,
    restoreDefaults,
    clearTasks,
  };
}
