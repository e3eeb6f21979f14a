// What the main poster page does with its page object: the model identity and cast, the settings and prompt
// of a run, the creative analysis, the prompt box, generation, saving again, reset and the mode switch.
import { sessionStore } from '@core/session/storage';
import { clearPagePersistence } from '@core/shop/usePageMemory';
import { showToast } from '@core/tasks/taskToast';
import { useBriefActions, useBriefDnaInput } from '../sets/kit/briefActions';
import * as analysisTexts from './analysis';
import { ANALYSIS_USER_PREFIX, analysisSystemPrompt, buildAnalysisPrompt } from './analysis';
import { FEATURE_WORD, KEYS, mainPosterEngine as engine, type MainPosterSettings } from './mainPosterEngine';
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

export function useMainPosterActions(page: MainPosterPage) {
  const own = page.own;
  const preset = presetOf(own.presetId);
  const base = useBriefActions(page, {
    preset,
    items: preset.positions,
    cost: { taskType: 'main_poster', eachSide: true },
    dnaInput: useBriefDnaInput(page, {
      pageId: 'selling_detail',
      firstOnly: false,
      targetRegion: own.controls.targetRegion,
    }),
    settings: (s): MainPosterSettings => ({ ...s, controls: own.controls }),
    prompt: (input) =>
      buildPositionPrompt({
        ...input,
        reusedStyleImageCount: own.styleMode === 'reuse' ? input.styleImageCount : 0,
        controls: own.controls,
        category: own.profile?.category,
      }),
    texts: { ...analysisTexts, filledFieldCount },
    promptBox: {
      emptyBrief: (key) => emptyBrief(key),
      rule: 'half-of-well-filled',
      blocked: { missing: '[main-poster] 方向残缺覆盖被拦截', label: '[main-poster] 方向标签错位填充被拦截' },
    },
    analysis: {
      request: (products, styles, prompt) =>
        ANALYSIS_USER_PREFIX + '\n' + buildAnalysisPrompt(products, styles, prompt, preset, own.styleMode),
      extra: { system_prompt: analysisSystemPrompt(preset), output_language: page.outputLanguage },
      own: ({ parsed, got }) => {
        if (!parsed.directions || Object.keys(got).length === 0)
          showToast('warning', '分析结果可能不完整，建议重新分析');
        return false;
      },
      done: (got, dnaNote) =>
        showToast(
          'success',
          '灵感分析完成' + dnaNote + (Object.keys(got).length ? '，已生成方向消费信息' : '，已结构化'),
        ),
    },
    runs: {
      profile: RUNS,
      feature: FEATURE_WORD,
      noneEnabled: '请至少选择一个生成方向',
      omitWhenSaved: ['style'],
    },
  });

  const resetCommon = () => {
    base.clearBriefWork();
    own.setStyleMode('reference');
    own.setControls({ ...DEFAULT_CREATIVE_CONTROLS });
  };
  const fullReset = () => {
    resetCommon();
    page.setSecondImages([]);
    own.setModelDna(null);
    own.setModelCast(null);
    own.setStyleDNA(null);
    base.restoreDefaults({
      presetId: 'classic',
      enabled: corePositions(presetOf('classic')),
      aspectRatio: '1:1',
      platform: '通用',
    });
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
    for (const k of KEYS.SESSION_KEYS) sessionStore.remove(k);
  };
  const clearTasks = () => {
    base.clearTasks();
    for (const k of KEYS.SESSION_KEYS) sessionStore.remove(k);
  };

  const switchMode = (id: PresetId) => {
    const next = presetOf(id);
    own.setPresetId(id);
    own.setEnabled(corePositions(next));
    page.setActiveKey('');
    showToast('info', `已切换为${next.label}，默认选择核心三张；扩展项可手动勾选，如已分析建议重新分析`);
  };

  return {
    ...base,
    fullReset,
    clearAll,
    clearTasks,
    switchMode,
  };
}

export type MainPosterActions = ReturnType<typeof useMainPosterActions>;
