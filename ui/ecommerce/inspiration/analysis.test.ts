// The inspiration analysis and drawing prompts: the answers the language model gives (whole, cut, only
// directions, empty, with prose, with a dangling comma), the editable texts, and the prompt of a direction
// by structure, language and fidelity option.
import { describe, expect, it } from 'vitest';
import { DEFAULT_PRODUCT_FIDELITY } from '@kit/controls/productFidelity';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import * as answers from '../../../tests/service/lib/setAnswers.mjs';
import { DETAIL_STRUCTURE_PRESETS } from '../sets/detailStructurePresets';
import {
  buildAnalysisPrompt,
  emptyBrief,
  filledFieldCount,
  normalizeBrief,
  normalizeStyle,
  parseAnalysisSummary,
  parseDirectionBrief,
  parseStructuredAnalysis,
  renderAnalysisSummary,
  renderDirectionBrief,
  truncationWarning,
} from './analysis';
import { buildPositionPrompt, type InspirationPromptInput } from './prompt';

const classic = DETAIL_STRUCTURE_PRESETS.classic;
const control = DETAIL_STRUCTURE_PRESETS.control;
const keys = classic.items.map((i) => i.key);
const fixtures = answers.inspirationAnswers(keys) as Record<string, string>;

describe('reading the analysis answer', () => {
  it.each([
    ['whole', 20, '保温杯'],
    ['proseBeforeMarker', 20, '保温杯'],
    ['danglingComma', 20, '保温杯'],
    ['topLevel', 20, ''],
  ])('%s: %i briefs, product "%s"', (name, count, productName) => {
    const parsed = parseStructuredAnalysis(fixtures[name], classic.items)!;
    expect(Object.keys(parsed.directions ?? {})).toHaveLength(count);
    expect(parsed.product.productName).toBe(productName);
    expect(parsed.incomplete).toBeUndefined();
    expect(parsed.directions!.after_sale.consumerIntent).toBe('after_sale 的消费目标');
  });

  it('salvages an answer cut inside the ninth direction: eight briefs, twelve missing, no profile', () => {
    const parsed = parseStructuredAnalysis(fixtures.cutNinth, classic.items)!;
    expect(parsed.incomplete).toBe(true);
    expect(Object.keys(parsed.directions!)).toEqual(keys.slice(0, 8));
    expect(parsed.missing).toEqual(keys.slice(8));
    expect(parsed.product.productName).toBe('');
    expect(parsed.styleDNA).toBeNull();
    expect(truncationWarning(parsed.directions!, parsed.missing!)).toBe(
      '分析被截断：已生成 8/20 方向（缺失 12 个）。建议切换非 MiniMax-M3 模型或简化提示词后重试。',
    );
  });

  it('reads directions whose fields are all empty as briefs without content', () => {
    const parsed = parseStructuredAnalysis(fixtures.emptyDirections, classic.items)!;
    expect(parsed.product.productName).toBe('保温杯');
    const briefs = Object.values(parsed.directions!);
    expect(briefs).toHaveLength(20);
    expect(briefs.every((b) => filledFieldCount(b) === 0)).toBe(true);
    // A missing goal is the direction's analysis key.
    expect(parsed.directions!.hero.goal).toBe('hero_keyvisual');
  });

  it('accepts the alternative member names and a single person', () => {
    expect(
      normalizeBrief({ facts: '保温；轻', focus: '杯盖', transfer: '暖光' }, 'core_selling_point'),
    ).toEqual({
      goal: 'core_selling_point',
      consumerIntent: '保温；轻',
      productFactsToUse: ['保温', '轻'],
      visualFocus: '杯盖',
      styleApplication: '暖光',
      compositionSuggestion: '',
      textStrategy: '',
      avoid: [],
    });
    expect(normalizeBrief({ consumerIntent: '想要' }, 'x').visualFocus).toBe('想要');
    expect(normalizeStyle({ people: { gender: '女' } })!.people).toEqual([{ gender: '女' }]);
  });
});

describe('the editable texts', () => {
  const parsed = parseStructuredAnalysis(fixtures.whole, classic.items)!;

  it('renders seven brief lines and keeps a field whose line is missing or empty', () => {
    const brief = parsed.directions!.hero;
    const text = renderDirectionBrief(brief);
    expect(text.split('\n').map((l) => l.slice(0, l.indexOf('：')))).toEqual([
      '消费目标',
      '使用商品事实',
      '视觉焦点',
      '风格应用',
      '构图建议',
      '文案策略',
      '避免',
    ]);
    const edited = parseDirectionBrief('消费目标：送礼\n视觉焦点：\n避免：廉价感；杂乱', brief);
    expect(edited).toMatchObject({
      consumerIntent: '送礼',
      visualFocus: brief.visualFocus,
      compositionSuggestion: brief.compositionSuggestion,
      avoid: ['廉价感', '杂乱'],
    });
  });

  it('parses its own summary back, and nothing that is not a summary', () => {
    const summary = renderAnalysisSummary(parsed.product, parsed.styleDNA, parsed.directions, classic.items);
    expect(summary).toContain('【20方向消费信息】\n【hero(hero_keyvisual)】\n消费目标：hero 的消费目标');
    const changed = summary.replace('消费目标：scene2 的消费目标', '消费目标：露营的人');
    const back = parseAnalysisSummary(
      changed,
      { profile: parsed.product, style: parsed.styleDNA, briefs: parsed.directions! },
      classic.items,
    )!;
    expect(back.briefs.scene2.consumerIntent).toBe('露营的人');
    expect(back.briefs.scene1.consumerIntent).toBe('scene1 的消费目标');
    expect(back.profile.productName).toBe('保温杯');
    expect(
      parseAnalysisSummary('随便写点', { profile: parsed.product, style: null, briefs: {} }, []),
    ).toBeNull();
  });

  it('puts the user supplement first unless it is a summary, and covers every key with its definition', () => {
    const prompt = buildAnalysisPrompt(2, 1, '品名=旅行保温杯', classic);
    expect(prompt.startsWith('【用户补充事实 — 最高优先级】\n用户输入内容：品名=旅行保温杯\n')).toBe(true);
    expect(answers.coverageKeys(prompt)).toEqual(keys);
    expect(prompt).toContain('图片顺序：1-2=商品图');
    expect(prompt).toContain('当前详情页结构版本：经典版。');
    expect(prompt).toContain('hero(hero_keyvisual)：【核心：超强视觉冲击力】海报模式首屏。');
    const again = buildAnalysisPrompt(1, 0, '【20方向消费信息】\n……', control);
    expect(again.startsWith('图片顺序：1-1=商品图')).toBe(true);
    expect(again).toContain('无风格参考图。');
  });
});

describe('the drawing prompt of a direction', () => {
  const parsed = parseStructuredAnalysis(fixtures.whole, classic.items)!;
  const input = (over: Partial<InspirationPromptInput>): InspirationPromptInput => ({
    preset: classic,
    positionKey: 'effect1',
    productInfo: '',
    profile: parsed.product,
    briefs: parsed.directions,
    styleDNA: parsed.styleDNA,
    productImageCount: 1,
    styleImageCount: 0,
    styleMode: 'reference',
    fontStrategy: 'modern-business',
    outputLanguage: 'ja-JP',
    platform: '淘宝',
    fidelity: { ...DEFAULT_PRODUCT_FIDELITY },
    ...over,
  });

  it('writes 经典版 effect1 as a buyer photo with the language caption and no platform section', () => {
    const p = buildPositionPrompt(input({}));
    expect(p.startsWith('你是一名擅长真实用户内容的生活摄影指导。')).toBe(true);
    expect(p).toContain('描述方式类似 「自撮り」「正面」');
    expect(p).not.toContain('【电商平台视觉语法】');
    expect(p).not.toContain('【目标市场审美】');
    const pro = buildPositionPrompt(input({ preset: control }));
    expect(pro.startsWith('你是一名世界级电商视觉设计师。')).toBe(true);
    expect(pro).toContain('【电商平台视觉语法】\n当前平台：淘宝');
  });

  it('leaves out the text-fidelity block with preserveText off and still ends with the scale rules', () => {
    const on = buildPositionPrompt(input({ positionKey: 'hero', outputLanguage: 'zh-CN' }));
    expect(on).toContain('[PRODUCT ON-IMAGE TEXT FIDELITY - HIGHEST PRIORITY]');
    const off = buildPositionPrompt(
      input({ positionKey: 'hero', fidelity: { ...DEFAULT_PRODUCT_FIDELITY, preserveText: false } }),
    );
    expect(off).not.toContain('[PRODUCT ON-IMAGE TEXT FIDELITY');
    expect(off).not.toContain('商品文字处理：');
    expect(off.slice(off.lastIndexOf('\n【最终图像生成要求】'))).toContain('【真实尺度约束】');
  });

  it('takes the profile fields when a direction has no brief', () => {
    const p = buildPositionPrompt(input({ positionKey: 'core', briefs: {} }));
    expect(p).toContain('【产品信息】\n【产品名称】保温杯\n【核心卖点】长效保温\n');
    const e2 = buildPositionPrompt(input({ positionKey: 'scene2', briefs: { scene2: emptyBrief('x') } }));
    expect(e2).toContain('只生成当前方向指定的一个场景或动作关系');
    expect(e2).toContain('【人物要求 - 必须执行】');
  });
});
