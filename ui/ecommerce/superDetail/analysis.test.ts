import { describe, expect, it } from 'vitest';
import { DEFAULT_FONT_SETTINGS } from '@kit/controls/fontPrompt';
import { ANALYSIS_LAYER_MARKERS, assertNoAnalysisClauses, type DirectionBrief } from './analysis';
import { buildAnalysisUserPrompt, formUpdateFromAnalysis, matchCandidate } from './analysisRequest';
import { buildSuperPagePrompt } from './pagePrompt';
import { directionTextOrFallback, parseDirectionEdit, renderDirectionBrief } from './briefText';
import { parseSuperAnalysis } from './analysisReading';
import { STYLES, SUPER_KEYS, freshParams } from './params';

const answer = {
  product: {
    productName: '橡木餐椅',
    category: '家具家居用品',
    sellingPoints: '1. 实木；2、稳固；3.易打理',
    materials: ['橡木', ' ', '棉麻'],
  },
  styleDNA: { lighting: '晨光', avoid: '暗调；剪影' },
  directions: { kv: { goal: '第一眼气场', styleApplication: '暖木色' }, scene: { visualFocus: '早餐' } },
  selectedParams: { style: '北欧极简风格家居', lens: '鱼眼' },
};

describe('parseSuperAnalysis', () => {
  it.each([
    ['prose before the marker', '这是分析：{"x":1}\n【STRUCTURED_DATA】' + JSON.stringify(answer)],
    ['a dangling comma', JSON.stringify(answer).replace(/}$/, ',}')],
    ['a missing closing bracket', JSON.stringify(answer).slice(0, -1)],
  ])('reads %s', (_, text) => {
    const a = parseSuperAnalysis(text)!;
    expect(a.product.productName).toBe('橡木餐椅');
    expect(a.product.sellingPoints).toEqual(['实木', '稳固', '易打理']);
    expect(a.product.materials).toEqual(['橡木', '棉麻']);
    expect(a.brandDNA).toMatchObject({ lighting: '晨光', avoid: ['暗调', '剪影'] });
  });

  it('holds all twenty directions, missing goals defaulting to the analysis key', () => {
    const a = parseSuperAnalysis(JSON.stringify(answer))!;
    expect(Object.keys(a.directions)).toEqual([...SUPER_KEYS]);
    expect(a.directions.kv).toMatchObject({ goal: '第一眼气场', brandApplication: '暖木色' });
    expect(a.directions.scene.goal).toBe('scene_lifestyle');
    expect(a.directions.after_sale).toMatchObject({ goal: 'aftersale_service', avoid: [], visualFocus: '' });
  });

  it('takes a flat object as the product and gives nothing for empty or object-less text', () => {
    expect(parseSuperAnalysis('{"productName":"杯子"}')!.product.productName).toBe('杯子');
    expect(parseSuperAnalysis('')).toBeNull();
    expect(parseSuperAnalysis('没有结构化内容')).toBeNull();
  });
});

describe('form update from an analysis', () => {
  it('matches candidates in list order and lists the updated fields', () => {
    const a = parseSuperAnalysis(JSON.stringify(answer))!;
    const { patch, labels } = formUpdateFromAnalysis(a);
    expect(patch).toMatchObject({
      productTitle: '橡木餐椅',
      sellingPoints: ['实木', '稳固', '易打理'],
      productType: '家具家居',
      style: '北欧极简',
      brandDNA: '灯光：晨光',
    });
    expect(patch.lens).toBeUndefined();
    expect(labels).toEqual(['商品标题', '卖点', '商品类型', '风格', '品牌DNA']);
    // "通用" wins whenever the value contains it.
    expect(matchCandidate('通用风格', STYLES)).toBe('通用');
  });
});

describe('briefs as text', () => {
  const brief: DirectionBrief = {
    goal: '提升CTR',
    consumerIntent: '',
    productFactsToUse: ['实木', '稳固'],
    visualFocus: '整椅',
    brandApplication: '',
    compositionSuggestion: '居中',
    textStrategy: '晨光木语',
    avoid: ['参数'],
  };

  it('renders the non-empty parts and edits back by label', () => {
    const text = renderDirectionBrief(brief);
    expect(text).toBe(
      '【目标】提升CTR\n【本方向使用商品事实】实木；稳固\n【视觉焦点】整椅\n【构图建议】居中\n【文字策略】晨光木语\n【必须避开】参数',
    );
    expect(parseDirectionEdit(text, brief)).toEqual(brief);
    expect(parseDirectionEdit('视觉焦点：椅背纹理', brief)).toEqual({ ...brief, visualFocus: '椅背纹理' });
    expect(parseDirectionEdit('商品事实: 1.橡木，2、榫卯', brief).productFactsToUse).toEqual([
      '橡木',
      '榫卯',
    ]);
    expect(parseDirectionEdit('  只讲木纹  ', brief)).toEqual({ ...brief, goal: '只讲木纹' });
    expect(parseDirectionEdit('   ', brief)).toBe(brief);
  });

  it('falls back for a missing or empty brief', () => {
    expect(renderDirectionBrief(undefined)).toBe('按用户可编辑分析文本中与当前方向相关的信息执行。');
    expect(directionTextOrFallback(null, 'kv', '补充')).toBe('补充');
    const a = parseSuperAnalysis(JSON.stringify(answer))!;
    expect(directionTextOrFallback(a, 'kv', '补充')).toContain('【目标】第一眼气场');
  });
});

describe('prompts', () => {
  const form = { ...freshParams(), language: 'ja-JP' };

  it('the analysis prompt names image roles and every direction key', () => {
    const withBrand = buildAnalysisUserPrompt(form, 2, 1, '补充');
    expect(withBrand.split('\n')[0]).toBe(
      '图片顺序：1-2=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。',
    );
    expect(withBrand).toContain('3-3=品牌图/品牌参考图');
    expect(withBrand).toContain('语言=日语（日本）');
    expect(withBrand).toContain('方向key必须全覆盖：' + SUPER_KEYS.join(','));
    expect(withBrand).toContain('\n用户/模板补充：补充\n\n请输出 STRUCTURED_DATA JSON。');
    expect(buildAnalysisUserPrompt(form, 1, 0, '')).toContain('无品牌参考图');
  });

  it('the page prompt: brand block only with a brand image, DNA fallbacks, fidelity parts in place', () => {
    const a = parseSuperAnalysis(JSON.stringify(answer))!;
    const base = {
      editableText: '',
      analysis: a,
      directionKey: 'scene',
      form,
      font: { ...DEFAULT_FONT_SETTINGS, enabled: false },
      productImageCount: 2,
      brandImageCount: 0,
      productFidelityText: '【保真】',
    };
    const plain = buildSuperPagePrompt(base);
    expect(plain.startsWith('你是一名世界级电商详情页视觉设计师。')).toBe(true);
    expect(plain).toContain('【当前方向】场景A（scene）\n');
    expect(plain).toContain('【用户可编辑的当前方向信息】\n严格依据商品图和当前方向执行。');
    expect(plain).toContain('当前没有品牌参考图');
    expect(plain).toContain('灯光：晨光\n色彩：通用\n');
    expect(plain).toContain('避让：暗调；剪影');
    expect(plain).toContain('新增文案必须使用日语（日本）');
    expect(plain).not.toContain('【字体方案】');
    expect(plain.endsWith('【保真】')).toBe(true);
    const full = buildSuperPagePrompt({
      ...base,
      brandImageCount: 1,
      font: { ...DEFAULT_FONT_SETTINGS, enabled: true },
      textFidelityBlock: 'BLOCK',
      textFidelityRule: 'RULE',
    });
    expect(full.startsWith('【参考图场景还原')).toBe(true);
    expect(full).toContain('商品图在前，后续1张为品牌参考图');
    expect(full).toContain('\nBLOCK\n【商品执行约束】');
    expect(full).toContain('【字体方案】\n');
    expect(full.endsWith('【保真】\n（商品文字保真）RULE')).toBe(true);
  });
});

describe('assertNoAnalysisClauses', () => {
  it.each(ANALYSIS_LAYER_MARKERS.map((m) => [m]))('refuses a prompt carrying %s', (marker) => {
    expect(() => assertNoAnalysisClauses(`前文${marker}后文`, '超能详情/kv')).toThrow(
      `超能详情/kv 包含分析层内部条款「${marker}」，已阻止提交`,
    );
  });

  it('names the first marker in list order and passes a clean prompt through', () => {
    expect(() => assertNoAnalysisClauses('STRUCTURED_DATA 与 方向key必须全覆盖', 'x')).toThrow(
      '「方向key必须全覆盖」',
    );
    expect(assertNoAnalysisClauses('干净的提示词', 'x')).toBe('干净的提示词');
  });

  it('a brief quoting a marker makes the page prompt fail', () => {
    const a = parseSuperAnalysis(JSON.stringify(answer))!;
    a.directions.kv.visualFocus = '照抄 STRUCTURED_DATA';
    const prompt = buildSuperPagePrompt({
      editableText: '',
      analysis: a,
      directionKey: 'kv',
      form: freshParams(),
      font: DEFAULT_FONT_SETTINGS,
      productImageCount: 1,
      brandImageCount: 0,
      productFidelityText: '',
    });
    expect(() => assertNoAnalysisClauses(prompt, '超能详情/kv')).toThrow('超能详情/kv');
  });
});
