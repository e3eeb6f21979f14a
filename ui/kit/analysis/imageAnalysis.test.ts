// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cleanList, DEFAULT_IMAGE_ANALYSIS_PROMPT, parseImageAnalysis } from './imageAnalysis';

describe('parseImageAnalysis', () => {
  it('reads the object after the marker and ignores the prose before it', () => {
    const answer =
      '这是一只保温杯，{"category":"茶壶"} 见下。\n【STRUCTURED_DATA】\n{"product":{"category":"保温杯","colors":"白色、黑色"}}';
    const r = parseImageAnalysis(answer);
    expect(r.category).toBe('保温杯');
    expect(r.colors).toEqual(['白色', '黑色']);
    expect(r.raw).toBe(answer);
  });

  it('takes text members from the first non-empty key and joins lists', () => {
    const r = parseImageAnalysis(
      '{"analysis":{"productCategory":"  ","品类":"水杯","materials":["不锈钢"," ","硅胶"],"audience":"通勤族"}}',
    );
    expect([r.category, r.material, r.targetAudience]).toEqual(['水杯', '不锈钢、硅胶', '通勤族']);
  });

  it('merges the product, style and first-direction sources with their caps, duplicates once', () => {
    const many = (p: string, n: number) => Array.from({ length: n }, (_, i) => `${p}${i + 1}`);
    const r = parseImageAnalysis(
      JSON.stringify({
        product: {
          colors: many('色', 8),
          visualKeywords: ['温暖', '简约'],
          keywords: '简约，质感',
          suitableScenes: ['办公室'],
          sellingPoints: ['1. 保温', '2、 保温', '- 轻便'],
        },
        styleDNA: { keywords: ['质感', ...many('词', 9)], scenes: '家中；办公室' },
        directions: {
          hero: { scene: '书桌', scenes: ['窗边', '咖啡店', '车内', '公园'] },
          other: { scene: '不读' },
        },
      }),
    );
    expect(r.colors).toEqual(many('色', 6));
    expect(r.sellingPoints).toEqual(['保温', '轻便']);
    // product 温暖, 简约, 质感; style 质感 (repeat), 词1 … 词7 (source cap 8); total cap 10
    expect(r.visualKeywords).toEqual(['温暖', '简约', '质感', ...many('词', 7)]);
    // the first direction gives at most 4: 公园 is left out
    expect(r.suitableScenes).toEqual(['办公室', '家中', '书桌', '窗边', '咖啡店', '车内']);
  });

  it('reads every member from the bracketed labels of the default prompt', () => {
    const answer = [
      '[品类] 保温杯',
      '[材质]：不锈钢。',
      '[表面工艺] 喷砂',
      '[形状语言] 圆柱',
      '[主色] 白色, 黑色',
      '[目标人群] 上班族',
      '[价格区间] 99-129元',
      '[卖点] 12小时保温; 一键开盖; 3D打印杯盖',
      '[视觉联想词] 温暖, 简约',
      '[适合视觉风格] 极简',
      '[适合场景] 办公室, 户外',
      '[电商点击元素] 温度显示',
      '[平台适配建议] 主图白底; 详情页场景',
      '[风险元素] 反光',
    ].join('\n');
    expect(parseImageAnalysis(answer)).toEqual({
      category: '保温杯',
      material: '不锈钢',
      surfaceTechnique: '喷砂',
      shapeLanguage: '圆柱',
      colors: ['白色', '黑色'],
      targetAudience: '上班族',
      priceRange: '99-129元',
      sellingPoints: ['12小时保温', '一键开盖', '3D打印杯盖'],
      visualKeywords: ['温暖', '简约'],
      suitableStyles: ['极简'],
      suitableScenes: ['办公室', '户外'],
      ecommerceClickElements: ['温度显示'],
      platformSuggestions: ['主图白底', '详情页场景'],
      riskElements: ['反光'],
      raw: answer,
    });
  });

  it.each([
    ['【品类】：保温杯', '保温杯'],
    ['品类：保温杯，', '保温杯'],
    ['**品类** 保温杯', '保温杯'],
    ['商品品类：保温杯', '保温杯'],
    ['说明\n  品类: 保温杯.', '保温杯'],
  ])('reads the label form %j', (answer, category) => {
    expect(parseImageAnalysis(answer).category).toBe(category);
  });

  it('falls back to numbered and bulleted lines for selling points', () => {
    const r = parseImageAnalysis(
      '这款杯子的亮点：\n1. 保温12小时\n2、3D打印杯盖\n- 100%食品级硅胶\n普通的一行',
    );
    expect(r.sellingPoints).toEqual(['保温12小时', '3D打印杯盖', '100%食品级硅胶']);
    expect(r.category).toBe('');
    expect(r.colors).toEqual([]);
  });

  it('gives an empty result holding only the trimmed answer otherwise', () => {
    expect(parseImageAnalysis('  抱歉，无法识别。 ')).toEqual({
      ...parseImageAnalysis(''),
      raw: '抱歉，无法识别。',
    });
    expect(parseImageAnalysis('').sellingPoints).toEqual([]);
  });

  it('keeps the prompt that the label reader reads back', () => {
    expect(DEFAULT_IMAGE_ANALYSIS_PROMPT.split('\n')).toHaveLength(16);
    expect(DEFAULT_IMAGE_ANALYSIS_PROMPT).toContain('\n[卖点] 点1; 点2; 点3\n');
  });
});

describe('cleanList', () => {
  it.each([
    ['1. 3D打印', '3D打印'],
    ['3D打印', '3D打印'],
    ['100%纯棉', '100%纯棉'],
    ['1.5L大容量', '1.5L大容量'],
    ['2、 防水', '防水'],
    ['3）耐磨', '耐磨'],
    ['4) 轻便', '轻便'],
    ['- • * 静音', '静音'],
    ['1. 2. 双层', '双层'],
  ])('%s → %s', (item, cleaned) => {
    expect(cleanList([item])).toEqual([cleaned]);
  });

  it('skips empty and repeated items and stops at the cap', () => {
    expect(cleanList([' a ', '', '-', '1. a', 'b', 'c'], 2)).toEqual(['a', 'b']);
    expect(cleanList(Array.from({ length: 20 }, (_, i) => `x${i}`))).toHaveLength(12);
  });
});
