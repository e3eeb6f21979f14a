// What the inspiration page does with its page object: the model identity and cast, the settings and prompt
// of a run, the inspiration analysis, the prompt box, generation, saving again, reset and the structure switch.
import { useCallback } from 'react';
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { looksLikeStructuredAnalysis } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import { buildTextFidelityNegatives } from '@kit/controls/productFidelity';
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
  ANALYSIS_SYSTEM_PROMPT,
  ANALYSIS_USER_PREFIX,
  buildAnalysisPrompt,
  emptyBrief,
  fallbackAnalysisText,
  filledFieldCount,
  hasLabelOnlyField,
  parseAnalysisSummary,
  parseDirectionBrief,
  parseStructuredAnalysis,
  renderAnalysisSummary,
  renderDirectionBrief,
  stripStructuredJson,
  styleFromText,
  truncationWarning,
} from './analysis';
import {
  FEATURE_WORD,
  SESSION_KEYS,
  TASK_TYPE,
  inspirationEngine as engine,
  type InspirationSettings,
} from './inspirationEngine';
import {
  DEFAULT_ENABLED,
  RESET_LOCAL_KEYS,
  RUNS,
  anyBriefContent,
  presetOf,
  type InspirationPage,
  type StructureId,
} from './inspirationPage';
import { buildPositionPrompt } from './prompt';

/** The identity and cast input of the page's language and category (`firstOnly`: the first person only). */
function useDnaInput(page: InspirationPage) {
  const { outputLanguage } = page;
  const { profile } = page.own;
  return useCallback(
    (supplement: string, style: StyleDescription | null, firstOnly = false, pageId = 'scene1') => ({
      userSupplement: supplement,
      referencePerson: style?.people?.[0],
      referencePeople: firstOnly ? [] : (style?.people ?? []),
      outputLanguage,
      pageId,
      productCategory: profile?.category,
    }),
    [outputLanguage, profile?.category],
  );
}

export function useInspirationActions(page: InspirationPage) {
  const own = page.own;
  const preset = presetOf(own.presetId);
  const hasAnalysis = !!page.analysisResult;
  const styleImages = page.secondImages;
  const generateCost = useBriefGenerateCost(page, TASK_TYPE);
  const dnaInput = useDnaInput(page);

  /** The identity after a change of language (both references), or of prompt, style or mode (first person). */
  const refreshIdentity = (change: {
    prompt?: string;
    language?: string;
    style?: StyleDescription | null;
  }) => {
    const text = change.prompt ?? page.prompt;
    const style = change.style !== undefined ? change.style : own.styleDNA;
    if (change.language) {
      own.setModelDna(
        resolveModelDna({ ...dnaInput(hasAnalysis ? '' : text, style), outputLanguage: change.language }),
      );
      return;
    }
    if (!hasAnalysis && (text.trim() || (style?.people?.length ?? 0) > 0)) {
      own.setModelDna(resolveModelDna(dnaInput(text, style, true)));
      own.setModelCast(planCast(dnaInput(text, style)));
    }
  };
  const changeLanguage = (code: string) => {
    page.setOutputLanguage(code);
    refreshIdentity({ language: code });
  };

  const settings = (): InspirationSettings => ({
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
    enabled: preset.items.filter((i) => own.enabled.includes(i.key)).map((i) => i.key),
    negativePrompt:
      page.productImages.length > 0 && own.fidelity.preserveText ? buildTextFidelityNegatives() : '',
  });
  const promptFor = (key: string, dna: ModelDna | null, cast: CastPlan | null) =>
    buildPositionPrompt({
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
      fidelity: own.fidelity,
      modelDna: dna,
      cast,
    });

  const { draft, chooseItem } = useBriefPromptBox(page, {
    items: preset.items,
    emptyBrief: (key, edit) =>
      emptyBrief(edit ? (preset.items.find((i) => i.key === key)?.analysisKey ?? key) : key),
    text: {
      render: renderDirectionBrief,
      parse: parseDirectionBrief,
      filledFieldCount,
      hasLabelOnlyField,
      parseSummary: parseAnalysisSummary,
    },
    rule: 'no-fewer',
    blocked: {
      missing: '[detail-inspiration] 方向字段丢失被拦截',
      label: '[detail-inspiration] 方向标签错位填充被拦截',
    },
    onPrompt: (text) => refreshIdentity({ prompt: text }),
  });

  const analyze = async () => {
    const { productImages, prompt } = page;
    if (productImages.length === 0) return void showToast('warning', '没有添加商品图');
    if (looksLikeStructuredAnalysis(prompt)) showToast('info', '已忽略非用户提示词或长度超1000字的内容');
    page.setAnalyzing(true);
    page.setError('');
    try {
      const text =
        ANALYSIS_USER_PREFIX +
        '\n' +
        buildAnalysisPrompt(productImages.length, styleImages.length, prompt, preset);
      const { taskId, answer } = await imageAnalysisAnswer({
        prompt: text,
        model: page.models.llmModel,
        images: [...productImages, ...styleImages],
        extra: { system_prompt: ANALYSIS_SYSTEM_PROMPT, output_language: 'zh' },
      });
      page.setAnalysisResult(answer);
      const parsed = parseStructuredAnalysis(answer, preset.items);
      const style = parsed?.styleDNA ?? styleFromText(answer);
      own.setStyleDNA(style);
      const supplement = looksLikeStructuredAnalysis(prompt) ? '' : prompt;
      const input = { ...dnaInput(supplement, style, true), productCategory: parsed?.product.category };
      own.setModelDna(resolveModelDna(input));
      own.setModelCast(
        planCast({ ...dnaInput(supplement, style), productCategory: parsed?.product.category }),
      );
      const dnaNote = style ? '，已提取风格DNA' : '';
      const setBox = (text: string) => {
        page.setPrompt(text);
        draft.reset(text);
      };
      if (parsed?.incomplete) {
        const got = parsed.directions ?? {};
        own.setBriefs(got);
        showToast('warning', truncationWarning(got, parsed.missing ?? []));
        if (parsed.product.productName)
          setBox(stripStructuredJson(renderAnalysisSummary(parsed.product, style, got, preset.items)));
        return;
      }
      if (parsed) {
        const got = parsed.directions ?? {};
        const n = Object.keys(got).length;
        if (parsed.directions && n > 0 && !anyBriefContent(got)) {
          console.warn('[inspiration] parsed.directions has empty fields only — framework-only render risk');
          showToast(
            'warning',
            `分析返回 ${n} 个方向但所有内容字段为空。请刷新页面后重新分析，或切换其它语言模型（如 gemini-2.5-pro）。`,
          );
          own.setProfile(parsed.product);
          own.setBriefs({});
          setBox(`⚠️ 任务 ${taskId} 分析返回空内容，方向数=${n}。请重新分析或切换模型。`);
          return;
        }
        own.setProfile(parsed.product);
        own.setBriefs(got);
        adoptCategoryFont(page, parsed.product.category);
        setBox(stripStructuredJson(renderAnalysisSummary(parsed.product, style, got, preset.items)));
        page.setActiveKey(preset.items.find((i) => own.enabled.includes(i.key) && got[i.key])?.key ?? '');
        if (n > 0)
          showToast('success', '灵感分析完成' + dnaNote + (n > 0 ? '，已生成20方向消费信息' : '，已结构化'));
        else showToast('warning', '分析结果可能不完整，建议重新分析');
      } else {
        own.setProfile(null);
        own.setBriefs({});
        showToast('warning', '分析结果可能不完整，建议重新分析');
        setBox(fallbackAnalysisText(answer));
        page.setActiveKey('');
        showToast('success', '灵感分析完成' + dnaNote);
      }
    } catch (e) {
      analysisFailed(page, e);
    } finally {
      page.setAnalyzing(false);
    }
  };
  const clearAnalysis = () => clearBriefAnalysis(page, draft, true);

  const { generate, regenerate, saveToWorks } = briefRuns(page, RUNS, {
    draft,
    settings,
    titleParts: () => briefTitleParts(FEATURE_WORD, page, preset.label),
    items: preset.items,
    presetId: preset.id,
    dnaInput: (pid) => dnaInput('', own.styleDNA, false, pid),
    promptFor,
    noneEnabled: '请至少选择一个详情页结构',
    refuseWhileGenerating: true,
  });

  const clearWork = () => {
    page.setProductImages([]);
    page.setSecondImages([]);
    page.setAnalysisResult('');
    own.setModelDna(null);
    own.setModelCast(null);
    own.setProfile(null);
    own.setStyleDNA(null);
    own.setBriefs({});
    page.setActiveKey('');
    page.setPrompt('');
    draft.reset('');
    page.setError('');
    page.setInpaint(null);
    page.changeUrls(null);
    engine.board.set({ tasks: [], generating: false, saving: false, groupId: null });
  };
  const fullReset = () => {
    clearWork();
    page.history.reset();
    own.setEnabled(DEFAULT_ENABLED);
    own.setPresetId('control');
    own.setStyleMode('reference');
    page.setAspectRatio('3:4');
    page.setResolution('1k');
    page.setFontStrategy('modern-business');
    own.setPlatform('淘宝');
    page.setOutputLanguage('zh-CN');
    for (const k of RESET_LOCAL_KEYS) localStore.remove(k);
    for (const k of SESSION_KEYS) sessionStore.remove(k);
    const store = useStore.getState();
    void store.reloadTaskTypeConfigs().catch(() => false);
    void store.fullSystemInit().catch(() => false);
  };
  const clearAll = () => {
    clearWork();
    for (const k of SESSION_KEYS) sessionStore.remove(k);
  };
  const clearTasks = () => {
    engine.board.set({ tasks: [] });
    page.changeUrls(null);
  };

  const switchStructure = (id: StructureId) => {
    own.setPresetId(id);
    showToast(
      'info',
      id === 'classic'
        ? '已切换为经典版详情结构'
        : '已切换为专业版详情结构，建议重新分析以获得更准确的20方向消费信息',
    );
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
    switchStructure,
  };
}

export type InspirationActions = ReturnType<typeof useInspirationActions>;
