import { describe, expect, it } from 'vitest';
import {
  ALL_CREATIVE_STYLES,
  CREATIVE_STYLE_PRESETS,
  DEFAULT_ENHANCE_CONFIG,
  LAYOUT_TYPES,
  VIEW_SWITCH_KEYS,
  buildEnhanceRequirements,
  creativeStyleGuidance,
  layoutSwitchSet,
  switchesOnChoosing,
} from '.';

describe('polishing requirement lines', () => {
  it.each([
    [
      'the defaults',
      {},
      [
        '润饰强度：中度润饰，优化视觉与细节描述',
        '输出长度：输出标准长度提示词',
        '电影感：增强电影感，增加画面叙事性与情绪氛围',
        '自动补全提示词中缺失的维度（主体、场景、光影、色调等）',
        '保留用户原始关键词不丢失',
      ],
    ],
    [
      '国风 with the film style ad',
      { visualStyle: '国风', filmStyle: 'ad' },
      [
        '润饰强度：中度润饰，优化视觉与细节描述',
        '输出长度：输出标准长度提示词',
        '电影感：增强电影感，增加画面叙事性与情绪氛围',
        '视觉风格：国风',
        '影片类型风格：ad',
        '自动补全提示词中缺失的维度（主体、场景、光影、色调等）',
        '保留用户原始关键词不丢失',
      ],
    ],
    [
      'every non-default line, in order',
      {
        refineLevel: 'fill',
        outputLength: 'structured_long',
        structureRetention: 'rewrite',
        detailDensity: 'ultra',
        modelAdaptation: 'mj',
        cinematicLevel: 'off',
        emotionStyle: '温情',
        styleFusion: 'multi',
        autoFillMissing: false,
        languageMode: 'en_only',
        preserveUserKeywords: false,
      },
      [
        '润饰强度：仅补全缺失内容，不改变现有描述',
        '输出长度：输出结构化长提示词',
        '结构保留：完全重写，保留核心意图',
        '细节密度：超高细节密度',
        '模型适配：适配 Midjourney 的提示词格式（英文关键词+参数）',
        '情感基调：温情',
        '风格融合：多风格融合',
        '语言模式：全部使用英文',
      ],
    ],
  ])('%s', (_name, patch, lines) => {
    expect(buildEnhanceRequirements({ ...DEFAULT_ENHANCE_CONFIG, ...patch } as any).split('\n')).toEqual(
      lines,
    );
  });
});

describe('layout types and their switches', () => {
  it.each([
    [
      '道具设定图',
      ['main_view', 'front_view', 'side_view', 'back_view', 'exploded_view', 'disassembly_view'],
      13,
    ],
    ['角色设定图', ['main_view', 'front_view', 'side_view', 'back_view', 'close_up', 'annotation_zone'], 12],
    ['场景设定图', layoutSwitchSet('场景设定图').visible, 11],
    [
      '机械 / 机甲设定图',
      [
        'main_view',
        'front_view',
        'side_view',
        'back_view',
        'exploded_view',
        'joint_detail',
        'annotation_zone',
      ],
      16,
    ],
    ['通用绘图', [], 26],
  ])('%s turns on its defaults among its visible switches', (type, on, visible) => {
    expect(switchesOnChoosing(type)).toEqual(on);
    expect(layoutSwitchSet(type).visible).toHaveLength(visible);
    for (const k of layoutSwitchSet(type).visible) expect(VIEW_SWITCH_KEYS).toContain(k);
  });

  it('has five layout types and 26 switches', () => {
    expect(LAYOUT_TYPES).toHaveLength(5);
    expect(VIEW_SWITCH_KEYS).toHaveLength(26);
  });
});

describe('creative style presets', () => {
  it('holds 55 rows in four categories with unique keys and the quoted wordings', () => {
    expect(CREATIVE_STYLE_PRESETS.map((c) => c.presets.length)).toEqual([29, 8, 8, 10]);
    expect(new Set(ALL_CREATIVE_STYLES.map((p) => p.key)).size).toBe(55);
    expect(creativeStyleGuidance('movie_noir')).toBe(
      '黑色电影风格，高对比明暗，低角度布光，粗粝质感，阴影强烈，40年代好莱坞侦探片氛围',
    );
    expect(creativeStyleGuidance('')).toBeUndefined();
    for (const p of ALL_CREATIVE_STYLES) expect(p.prompt.length).toBeGreaterThan(10);
  });
});

describe('fixed vocabulary', () => {
  // Every preset pinned: a reshaped table must read back exactly as before.
  it('reads back every creative style category and preset unchanged', () => {
    expect(CREATIVE_STYLE_PRESETS).toMatchSnapshot();
  });
});
