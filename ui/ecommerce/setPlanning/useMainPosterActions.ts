// What the main poster page does with its page object: the model identity and cast, the settings and prompt
// of a run, the creative analysis, the prompt box, generation, saving again, reset and the mode switch.
import { useCallback } from 'react';
import { sessionStore } from '@core/session/storage';
import { clearPagePersistence, looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import type { StyleDescription } from '../sets/promptBlocks';
import { planCast, resolveModelDna, type CastPlan, type ModelDna } from '../sets/setLayoutPlan';
import {
  adoptCategoryFont,
  analysisFailed,
  briefRuns,
  briefTitleParts,
  clearBriefAnalysis,
  useBriefGenerateCost,
  useBriefPromptBox,
} from '../sets/kit/briefSetPage';
import { imageAnalysisAnswer } from '../sets/kit/pageHelpers';
import {
  ANALYSIS_USER_PREFIX,
  analysisSystemPrompt,
  buildAnalysisPrompt,
  fallbackAnalysisText,
  hasLabelOnlyField,
  parseAnalysisSummary,
  parseDirectionBrief,
  parseStructuredAnalysis,
  renderAnalysisSummary,
  renderDirectionBrief,
  stripStructuredJson,
  styleFromText,
} from './analysis';
import {
  FEATURE_WORD,
  SESSION_KEYS,
  mainPosterEngine as engine,
  type MainPosterSettings,
} from './mainPosterEngine';
import { RUNS, type MainPosterPage } from './mainPosterPage';
import { buildPositionPrompt } from './positionPrompt';
import {
  DEFAULT_CREATIVE_CONTROLS,
  corePositions,
  emptyBrief,
  filledFieldCount,
  presetOf,
  type PresetId,
} from './positions';

/** The identity and cast input of the page's language, region and category. */
function useDnaInput(page: MainPosterPage) {
  const { outputLanguage } = page;
  const { controls, profile } = page.own;
  return useCallback(
    (supplement: string, style: StyleDescription | null, pageId = 'selling_detail') => ({
      userSupplement: supplement,
      referencePerson: style?.people?.[0],
      referencePeople: style?.people ?? [],
      outputLanguage,
      targetRegion: controls.targetRegion,
      pageId,
      productCategory: profile?.category,
    }),
    [outputLanguage, controls.targetRegion, profile?.category],
  );
}

export function useMainPosterActions(page: MainPosterPage) {
  const own = page.own;
  const preset = presetOf(own.presetId);
  const hasAnalysis = !!page.analysisResult;
  const styleImages = page.secondImages;
  const generateCost = useBriefGenerateCost(page, 'main_poster', true);
  const dnaInput = useDnaInput(page);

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
    const input = {
      ...dnaInput(hasAnalysis ? '' : text, style),
      ...(change.language ? { outputLanguage: change.language } : {}),
      ...(change.region ? { targetRegion: change.region } : {}),
    };
    if (change.language) own.setModelDna(resolveModelDna(input));
    if (!hasAnalysis && (text.trim() || (style?.people?.length ?? 0) > 0)) {
      own.setModelDna(resolveModelDna(input));
      own.setModelCast(planCast(input));
    }
  };
  const changeLanguage = (code: string) => {
    page.setOutputLanguage(code);
    refreshIdentity({ language: code });
  };

  const settings = (): MainPosterSettings => ({
    drawModel: page.models.drawModel,
    aspectRatio: page.aspectRatio,
    resolution: page.resolution,
    platform: own.platform,
    fontStrategy: page.fontStrategy,
    outputLanguage: page.outputLanguage,
    preset,
    styleMode: own.styleMode,
    controls: own.controls,
    productImages: page.productImages,
    styleImages,
    storeName: page.storeName,
    enabled: preset.positions.filter((p) => own.enabled.includes(p.key)).map((p) => p.key),
  });
  const promptFor = (key: string, dna: ModelDna | null, cast: CastPlan | null) =>
    buildPositionPrompt({
      productInfo: page.prompt || page.analysisResult,
      styleDNA: own.styleDNA,
      positionKey: key,
      fontStrategy: page.fontStrategy,
      outputLanguage: page.outputLanguage,
      platform: own.platform,
      profile: own.profile,
      briefs: own.briefs,
      productImageCount: page.productImages.length,
      styleImageCount: styleImages.length,
      preset,
      styleMode: own.styleMode,
      reusedStyleImageCount: own.styleMode === 'reuse' ? styleImages.length : 0,
      controls: own.controls,
      category: own.profile?.category,
      modelDna: dna,
      cast,
    });

  const { draft, chooseItem } = useBriefPromptBox(page, {
    items: preset.positions,
    emptyBrief: (key) => emptyBrief(key),
    text: {
      render: renderDirectionBrief,
      parse: parseDirectionBrief,
      filledFieldCount,
      hasLabelOnlyField,
      parseSummary: parseAnalysisSummary,
    },
    rule: 'half-of-well-filled',
    blocked: { missing: '[main-poster] 方向残缺覆盖被拦截', label: '[main-poster] 方向标签错位填充被拦截' },
    onPrompt: (text) => refreshIdentity({ prompt: text }),
  });

  const analyze = async () => {
    const { productImages, prompt } = page;
    if (productImages.length === 0) return;
    page.setAnalyzing(true);
    page.setError('');
    try {
      const text =
        ANALYSIS_USER_PREFIX +
        '\n' +
        buildAnalysisPrompt(productImages.length, styleImages.length, prompt, preset, own.styleMode);
      const { answer } = await imageAnalysisAnswer({
        prompt: text,
        model: page.models.llmModel,
        images: [...productImages, ...styleImages],
        extra: { system_prompt: analysisSystemPrompt(preset), output_language: page.outputLanguage },
      });
      page.setAnalysisResult(answer);
      const parsed = parseStructuredAnalysis(answer, preset.positions);
      const style = parsed?.styleDNA ?? styleFromText(answer);
      own.setStyleDNA(style);
      const supplement = looksLikeStructuredAnalysis(prompt) ? '' : prompt;
      const input = { ...dnaInput(supplement, style), productCategory: parsed?.product.category };
      own.setModelDna(resolveModelDna(input));
      own.setModelCast(planCast(input));
      const dnaNote = style ? '，已提取风格DNA' : '';
      if (parsed) {
        own.setProfile(parsed.product);
        const got = parsed.directions ?? {};
        if (!parsed.directions || Object.keys(got).length === 0)
          showToast('warning', '分析结果可能不完整，建议重新分析');
        own.setBriefs(got);
        adoptCategoryFont(page, parsed.product.category);
        const summary = stripStructuredJson(
          renderAnalysisSummary(parsed.product, style, got, preset.positions),
        );
        page.setPrompt(summary);
        draft.reset(summary);
        page.setActiveKey('');
        showToast(
          'success',
          '灵感分析完成' + dnaNote + (Object.keys(got).length ? '，已生成方向消费信息' : '，已结构化'),
        );
      } else {
        own.setProfile(null);
        own.setBriefs({});
        const fallback = fallbackAnalysisText(answer);
        page.setPrompt(fallback);
        draft.reset(fallback);
        page.setActiveKey('');
        showToast('success', '灵感分析完成' + dnaNote);
      }
    } catch (e) {
      analysisFailed(page, e);
    } finally {
      page.setAnalyzing(false);
    }
  };
  const clearAnalysis = () => clearBriefAnalysis(page, draft);

  const { generate, regenerate, saveToWorks } = briefRuns(page, RUNS, {
    draft,
    settings,
    titleParts: () => briefTitleParts(FEATURE_WORD, page, preset.label),
    items: preset.positions,
    presetId: preset.id,
    dnaInput: (pid) => dnaInput('', own.styleDNA, pid),
    promptFor,
    noneEnabled: '请至少选择一个生成方向',
    omitWhenSaved: ['style'],
  });

  const resetCommon = () => {
    page.setProductImages([]);
    page.setAnalysisResult('');
    page.setPrompt('');
    draft.reset('');
    own.setProfile(null);
    own.setBriefs({});
    own.setStyleMode('reference');
    own.setControls({ ...DEFAULT_CREATIVE_CONTROLS });
    page.setActiveKey('');
    page.setError('');
    page.changeUrls(null);
    engine.board.set({ tasks: [], generating: false });
  };
  const fullReset = () => {
    resetCommon();
    page.setSecondImages([]);
    own.setModelDna(null);
    own.setModelCast(null);
    own.setStyleDNA(null);
    own.setPresetId('classic');
    own.setEnabled(corePositions(presetOf('classic')));
    page.setAspectRatio('1:1');
    page.setResolution('1k');
    page.setFontStrategy('modern-business');
    own.setPlatform('通用');
    page.setOutputLanguage('zh-CN');
    engine.board.set({ groupId: null });
    // This page's keys only: other pages and their running tasks are left alone.
    clearPagePersistence({ sessionPrefixes: ['mainPoster:'] });
    showToast('success', '页面已重置');
  };
  const clearAll = () => {
    resetCommon();
    page.setSecondImages([]);
    own.setStyleDNA(null);
    engine.board.set({ groupId: null });
    for (const k of SESSION_KEYS) sessionStore.remove(k);
  };
  const clearTasks = () => {
    engine.board.set({ tasks: [] });
    page.changeUrls(null);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
  };

  const switchMode = (id: PresetId) => {
    const next = presetOf(id);
    own.setPresetId(id);
    own.setEnabled(corePositions(next));
    page.setActiveKey('');
    showToast('info', `已切换为${next.label}，默认选择核心三张；扩展项可手动勾选，如已分析建议重新分析`);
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
    clearAnalysis,
    generate,
    regenerate,
    saveToWorks,
    fullReset,
    clearAll,
    clearTasks,
    switchMode,
  };
}

export type MainPosterActions = ReturnType<typeof useMainPosterActions>;
