import { beforeEach, describe, expect, it } from 'vitest';
import {
  analysisTags,
  buildAnalysisPrompt,
  buildAnalysisSupplement,
  FALLBACK_ANALYSIS_INSTRUCTION,
  readAnalysisAnswer,
} from './analysisText';

describe('analysis prompt', () => {
  beforeEach(() => localStorage.clear());

  it('puts the supplement, a blank line, then the instruction; none when blank', () => {
    expect(buildAnalysisPrompt('   ')).toBe(FALLBACK_ANALYSIS_INSTRUCTION);
    const prompt = buildAnalysisPrompt(' 保温杯 ');
    const [supplement, instruction] = prompt.split('\n\n');
    expect(supplement.split('\n')).toHaveLength(3);
    expect(supplement).toContain('用户输入内容：保温杯\n');
    expect(supplement).toContain('商品名称/productName 与品类/category 以用户补充为准');
    expect(instruction).toBe(FALLBACK_ANALYSIS_INSTRUCTION);
  });

  it('uses the stored text of the active item, else of product_standard', () => {
    localStorage.setItem('main_image_tpl_product_standard', '标准');
    expect(buildAnalysisPrompt('')).toBe('标准');
    localStorage.setItem('main_image_active_analysis_key', 'mine');
    expect(buildAnalysisPrompt('')).toBe(FALLBACK_ANALYSIS_INSTRUCTION);
    localStorage.setItem('main_image_tpl_mine', '我的');
    expect(buildAnalysisPrompt('')).toBe('我的');
  });

  it('cuts the user text to 300 characters', () => {
    const line = buildAnalysisSupplement('字'.repeat(400)).split('\n')[1];
    expect(line).toBe('用户输入内容：' + '字'.repeat(300));
  });
});

describe('reading an answer', () => {
  it('reads the names the fallback instruction asks for', () => {
    const answer =
      '好的【STRUCTURED_DATA】{"product":{"category":"保温杯","surfaceFinish":"磨砂","colors":"白色、黑色"},' +
      '"visualStrategy":{"visualKeywords":["清爽","简约"],"suitableStyles":"极简, 科技"}}';
    const result = readAnalysisAnswer(answer);
    expect(result).toMatchObject({
      category: '保温杯',
      surfaceTechnique: '磨砂',
      colors: ['白色', '黑色'],
      visualKeywords: ['清爽', '简约'],
      suitableStyles: ['极简', '科技'],
    });
  });

  it('keeps the kit reading of other answers', () => {
    expect(readAnalysisAnswer('[品类] 杯子\n[表面工艺] 抛光').surfaceTechnique).toBe('抛光');
    expect(readAnalysisAnswer('没有结构').raw).toBe('没有结构');
  });
});

describe('analysis tags', () => {
  it('shows the filled fields in order with their caps', () => {
    const tags = analysisTags({
      category: '杯子',
      colors: ['白色', '黑色'],
      visualKeywords: ['a', 'b', 'c', 'd'],
      suitableStyles: ['x', 'y', 'z'],
      riskElements: ['r'],
      material: ' ',
    });
    expect(tags.map((t) => t.text)).toEqual([
      '品类: 杯子',
      '主色: 白色/黑色',
      '视觉: a/b/c',
      '风格: x/y',
      '⚠ 风险: r',
    ]);
  });

  it('reads a list typed as one text', () => {
    expect(analysisTags({ colors: '白色、黑色' as unknown as string[] })[0].text).toBe('主色: 白色/黑色');
  });
});
