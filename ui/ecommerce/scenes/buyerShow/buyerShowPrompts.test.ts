import { describe, expect, it } from 'vitest';
import {
  buildTextFidelityBlock,
  buildTextFidelityNegatives,
  buildTextFidelityRule,
  DEFAULT_PRODUCT_FIDELITY,
  type ProductFidelityOptions,
} from '@kit/controls';
import { parseImageAnalysis } from '@kit/analysis';
import {
  BUYER_SHOW_NEGATIVE_PROMPT,
  DEFAULT_CHOICES,
  DEFAULT_EXTRA_PROMPT,
  buildBuyerShowAnalysisRequest,
  buildBuyerShowPrompt,
  buyerShowNegativePrompt,
  formatBuyerShowAnalysis,
  type BuyerShowChoices,
  type BuyerShowPromptInput,
} from './buyerShowPrompts';

const NO_FIDELITY: ProductFidelityOptions = {
  ...DEFAULT_PRODUCT_FIDELITY,
  preserveText: false,
  scaleControl: { ...DEFAULT_PRODUCT_FIDELITY.scaleControl, enabled: false },
};

const input = (over: Partial<BuyerShowPromptInput> = {}): BuyerShowPromptInput => ({
  choices: { ...DEFAULT_CHOICES },
  productCount: 2,
  referenceCount: 0,
  analysisText: '',
  extraPrompt: DEFAULT_EXTRA_PROMPT,
  fidelity: NO_FIDELITY,
  batchSize: 1,
  ...over,
});

describe('buildBuyerShowPrompt', () => {
  it('two products, batch of one: starts with the task, products 1-2, no reference or batch lines', () => {
    const prompt = buildBuyerShowPrompt(0, input());
    expect(prompt.split('\n').slice(0, 3)).toEqual([
      '生成一张真实买家秀图片。',
      '【图片顺序说明】',
      '图1-2=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源。',
    ]);
    expect(prompt).toContain(
      '【买家设定】\n买家：根据商品自动匹配真实买家身份\n年龄：根据商品自动匹配年龄段\n性别：根据商品自动匹配用户性别\n地区：中国家庭环境',
    );
    expect(prompt).toContain('拍摄：买家评价图片，展示商品已拥有，真实购买凭证感');
    expect(prompt).toContain('【补充要求】\n' + DEFAULT_EXTRA_PROMPT);
    expect(prompt).not.toContain('参考图');
    expect(prompt).not.toContain('本图为同批次');
    expect(prompt).not.toMatch(/\n\n/);
    expect(prompt.endsWith('可信赖买家秀效果。')).toBe(true);
  });

  it('with references: the restoration paragraph first, the intent sentence and the person rule', () => {
    const prompt = buildBuyerShowPrompt(
      0,
      input({ referenceCount: 3, choices: { ...DEFAULT_CHOICES, referenceIntent: 'scene' } }),
    );
    expect(prompt.startsWith('【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含参考图')).toBe(
      true,
    );
    expect(prompt).toContain('图3-5=参考图，仅参考人物气质、场景氛围、构图和拍摄语言，不改变商品。');
    expect(prompt).toContain('参考图使用：参考图主要用于空间、环境、光线、生活氛围和构图\n参考图已提供人物');
  });

  it('four prompts of a batch differ only in the batch line', () => {
    const prompts = [0, 1, 2, 3].map((i) => buildBuyerShowPrompt(i, input({ batchSize: 4 })));
    const batchLine = (i: number) =>
      `本图为同批次第 ${i} 张，请在同一买家秀目标下变化自然构图、动作或生活瞬间，避免重复画面。`;
    prompts.forEach((p, i) => expect(p).toContain(batchLine(i + 1)));
    const stripped = prompts.map((p, i) => p.replace(batchLine(i + 1), ''));
    expect(new Set(stripped).size).toBe(1);
  });

  it('an empty supplement and analysis leave their blocks out; an unknown key keeps its label', () => {
    const prompt = buildBuyerShowPrompt(
      0,
      input({ extraPrompt: '   ', choices: { ...DEFAULT_CHOICES, buyerRole: 'astronaut' } }),
    );
    expect(prompt).not.toContain('【补充要求】');
    expect(prompt).not.toContain('【商品分析结果】');
    expect(prompt).toContain('【买家设定】\n买家：\n年龄：');
  });

  it('kept text: the block with the line break after it, and the closing rule after a line break', () => {
    const prompt = buildBuyerShowPrompt(0, input({ fidelity: { ...NO_FIDELITY, preserveText: true } }));
    expect(prompt).toContain(buildTextFidelityBlock() + '\n\n【商品保真】');
    expect(prompt.endsWith('可信赖买家秀效果。\n\n（商品文字保真）' + buildTextFidelityRule())).toBe(true);
  });
});

describe('buyerShowNegativePrompt', () => {
  it.each([
    [2, true, BUYER_SHOW_NEGATIVE_PROMPT + ', ' + buildTextFidelityNegatives()],
    [2, false, BUYER_SHOW_NEGATIVE_PROMPT],
    [0, true, BUYER_SHOW_NEGATIVE_PROMPT],
  ])('%i products, preserveText %s', (products, preserveText, expected) => {
    expect(buyerShowNegativePrompt(products, { ...NO_FIDELITY, preserveText })).toBe(expected);
  });
});

describe('analysis', () => {
  it('the request numbers products, then references when there are any', () => {
    expect(buildBuyerShowAnalysisRequest(2, 0)).toBe(
      '分析以下商品图和参考图，按【STRUCTURED_DATA】格式输出。\n图1-2=商品图。',
    );
    expect(buildBuyerShowAnalysisRequest(2, 2)).toBe(
      '分析以下商品图和参考图，按【STRUCTURED_DATA】格式输出。\n图1-2=商品图。\n图3-4=参考图。',
    );
  });

  it('an answer ending in the marker and an object gives the lines of the object', () => {
    const raw =
      '这是分析。\n【STRUCTURED_DATA】\n' +
      JSON.stringify({
        product: {
          productName: '保温杯',
          category: '水杯',
          materials: ['不锈钢', '硅胶'],
          surfaceFinish: '磨砂',
          colors: ['白'],
          colorScheme: '奶油色',
          sellingPoints: ['保温12小时', '防漏'],
          scenes: '办公、通勤',
          targetAudience: '上班族',
        },
        platformAdvice: { platform: '小红书', suggestedScene: '办公桌' },
      }) +
      '  ';
    expect(formatBuyerShowAnalysis(parseImageAnalysis(raw))).toBe(
      [
        '商品基础：保温杯 / 水杯',
        '材质工艺：不锈钢、硅胶，磨砂',
        '主色：白、奶油色',
        '核心卖点：保温12小时；防漏',
        '适合场景：办公、通勤',
        '目标人群：上班族',
        '平台：小红书',
        '推荐场景：办公桌',
      ].join('\n'),
    );
  });

  it('an object in the middle of the text is read through the analysis fields instead', () => {
    const raw =
      '【STRUCTURED_DATA】{"category":"水杯","material":"玻璃","colors":["透明","蓝"],"sellingPoints":["轻"]} 以上是结果';
    const text = formatBuyerShowAnalysis(parseImageAnalysis(raw));
    expect(text).not.toContain('商品基础：');
    expect(text).toContain('商品品类：水杯');
    expect(text).toContain('主色：透明、蓝');
  });
});

describe('choice tables', () => {
  // Every table of the page and the prompt with every option of every choice, as recorded: a table
  // rewritten in another form must read back to the same values, texts and order.
  it('read back to the recorded values and prompts', async () => {
    const tables = await import('./buyerShowPrompts');
    const keys = Object.keys(tables.CHOICE_TABLES) as (keyof BuyerShowChoices)[];
    const prompts = Array.from({ length: 10 }, (_, i) => {
      const choices = { ...DEFAULT_CHOICES };
      for (const key of keys) {
        const rows = tables.CHOICE_TABLES[key];
        choices[key] = rows[i % rows.length].key;
      }
      return buildBuyerShowPrompt(i, input({ choices, referenceCount: 1 }));
    });
    const recorded = JSON.stringify({ ...tables, prompts }, null, 2) + '\n';
    await expect(recorded).toMatchFileSnapshot('./__snapshots__/choiceTables.json');
  });
});
