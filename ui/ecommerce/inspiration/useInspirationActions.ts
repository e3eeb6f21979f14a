// What the inspiration page does with its page object: the model identity and cast, the settings and prompt
// of a run, the inspiration analysis, the prompt box, generation, saving again, reset and the structure switch.
import { localStore, sessionStore } from '@core/session/storage';
import { useStore } from '@core/session/store';
import { showToast } from '@core/tasks/taskToast';
import { buildTextFidelityNegatives } from '@kit/controls/productFidelity';
import { useBriefActions, useBriefDnaInput } from '../sets/kit/briefActions';
import * as analysisTexts from './analysis';
import {
  ANALYSIS_SYSTEM_PROMPT,
  ANALYSIS_USER_PREFIX,
  buildAnalysisPrompt,
  emptyBrief,
  truncationWarning,
} from './analysis';
import {
  FEATURE_WORD,
  KEYS,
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

export function useInspirationActions(page: InspirationPage) {
  const own = page.own;
  const preset = presetOf(own.presetId);
  const base = useBriefActions(page, {
    preset,
    items: preset.items,
    cost: { taskType: TASK_TYPE },
    dnaInput: useBriefDnaInput(page, { pageId: 'scene1', firstOnly: true }),
    languageDnaOnly: true,
    unchooseOnClear: true,
    settings: (s): InspirationSettings => ({
      ...s,
      negativePrompt:
        page.productImages.length > 0 && own.fidelity.preserveText ? buildTextFidelityNegatives() : '',
    }),
    prompt: (input) => buildPositionPrompt({ ...input, fidelity: own.fidelity }),
    texts: analysisTexts,
    promptBox: {
      emptyBrief: (key, edit) =>
        emptyBrief(edit ? (preset.items.find((i) => i.key === key)?.analysisKey ?? key) : key),
      rule: 'no-fewer',
      blocked: {
        missing: '[detail-inspiration] 方向字段丢失被拦截',
        label: '[detail-inspiration] 方向标签错位填充被拦截',
      },
    },
    analysis: {
      noImages: '没有添加商品图',
      noteIgnoredPrompt: true,
      request: (products, styles, prompt) =>
        ANALYSIS_USER_PREFIX + '\n' + buildAnalysisPrompt(products, styles, prompt, preset),
      extra: { system_prompt: ANALYSIS_SYSTEM_PROMPT, output_language: 'zh' },
      own: ({ parsed, got, taskId, summary, setBox }) => {
        if (parsed.incomplete) {
          own.setBriefs(got);
          showToast('warning', truncationWarning(got, parsed.missing ?? []));
          if (parsed.product.productName) setBox(summary(got));
          return true;
        }
        const n = Object.keys(got).length;
        if (!parsed.directions || n === 0 || anyBriefContent(got)) return false;
        console.warn('[inspiration] parsed.directions has empty fields only — framework-only render risk');
        showToast(
          'warning',
          `分析返回 ${n} 个方向但所有内容字段为空。请刷新页面后重新分析，或切换其它语言模型（如 gemini-2.5-pro）。`,
        );
        own.setProfile(parsed.product);
        own.setBriefs({});
        setBox(`⚠️ 任务 ${taskId} 分析返回空内容，方向数=${n}。请重新分析或切换模型。`);
        return true;
      },
      activeKey: (got) => preset.items.find((i) => own.enabled.includes(i.key) && got[i.key])?.key ?? '',
      done: (got, dnaNote) => {
        const n = Object.keys(got).length;
        if (n > 0)
          showToast('success', '灵感分析完成' + dnaNote + (n > 0 ? '，已生成20方向消费信息' : '，已结构化'));
        else showToast('warning', '分析结果可能不完整，建议重新分析');
      },
      warnUnread: true,
    },
    runs: {
      profile: RUNS,
      feature: FEATURE_WORD,
      noneEnabled: '请至少选择一个详情页结构',
      refuseWhileGenerating: true,
    },
  });

  const clearWork = () => {
    base.clearBriefWork();
    page.setSecondImages([]);
    own.setModelDna(null);
    own.setModelCast(null);
    own.setStyleDNA(null);
    page.setInpaint(null);
    engine.board.set({ saving: false, groupId: null });
  };
  const fullReset = () => {
    clearWork();
    page.history.reset();
    base.restoreDefaults({
      presetId: 'control',
      enabled: DEFAULT_ENABLED,
      aspectRatio: '3:4',
      platform: '淘宝',
    });
    own.setStyleMode('reference');
    for (const k of RESET_LOCAL_KEYS) localStore.remove(k);
    for (const k of KEYS.SESSION_KEYS) sessionStore.remove(k);
    const store = useStore.getState();
    void store.reloadTaskTypeConfigs().catch(() => false);
    void store.fullSystemInit().catch(() => false);
  };
  const clearAll = () => {
    clearWork();
    for (const k of KEYS.SESSION_KEYS) sessionStore.remove(k);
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
    ...base,
    fullReset,
    clearAll,
    switchStructure,
  };
}

export type InspirationActions = ReturnType<typeof useInspirationActions>;
