import { describe, expect, it } from 'vitest';
import {
  buildReferencePassPrompt,
  extractJsonObject,
  fontStrategyOfCategory,
  normalizeSetAnalysis,
  sanitizeSupplement,
} from './analysis';
import { replaceConfig, replicaConfig } from './config';
import {
  buildQuickReplacePrompt,
  buildSetHeader,
  compareByPageDigits,
  computeDrawingSize,
  prepareSetPage,
  quickReplaceMode,
  type DetailRunSettings,
} from './generation';
import {
  BOUNDARY_SENTENCE,
  REPLICA_CONSTRAINT,
  buildCurrentPageAnalysisText,
  buildPageInstruction,
  buildReadableAnalysis,
  describeOptimizationGoal,
  pageLabelOf,
  PARSE_FAILED_TEXT,
  sanitizeReplaceBoundary,
  setEditedPageText,
} from './texts';

describe('page sizes', () => {
  it.each([
    [{ width: 790, height: 1200 }, 'auto', '2k', 1352, 2048, 'auto(790:1200)'],
    [null, 'auto', '1k', 672, 1024, 'auto(790:1200)'],
    [{ width: 100, height: 3000 }, 'auto', '1k', 256, 1024, 'auto(100:3000)'],
    [{ width: 2000, height: 1000 }, 'auto', '4k', 4096, 2048, 'auto(2000:1000)'],
    [null, '3:4', '1K', 768, 1024, '3:4'],
    [null, '16:9', '2k', 3840, 2160, '16:9'],
    [null, '7:5', '1k', 1024, 1024, '7:5'],
  ])('%j %s %s gives %i x %i', (size, ratio, res, w, h, eff) => {
    expect(computeDrawingSize(size, ratio, res)).toEqual({ width: w, height: h, effectiveRatio: eff });
  });
});

describe('quick replace', () => {
  it.each([
    ['replace', '', true],
    ['replace', 'a'.repeat(99), true],
    ['replace', 'a'.repeat(100), false],
    ['replace', '字'.repeat(99), true],
    ['replace', '😀'.repeat(99), true],
    ['replace', '  ' + 'a'.repeat(99) + '  ', true],
    ['replica', '', false],
  ] as const)('%s with %j characters', (mode, text, expected) => {
    expect(quickReplaceMode({ mode }, text)).toBe(expected);
  });
});

const page = (i: number, extra: Record<string, unknown> = {}) => ({ i, type: `T${i}`, goal: '', ...extra });

describe('extractJsonObject', () => {
  it('reads a think block followed by a fenced object', () => {
    const text = '<think>pages: {"pages": []} draft</think>\n```json\n{"pages":[{"i":1}],"style":{}}\n```';
    expect(extractJsonObject(text)).toEqual({ pages: [{ i: 1 }], style: {} });
  });
  it('picks the fenced block with the higher score; enough length beats a page', () => {
    const one = JSON.stringify({ pages: [page(1)] });
    const two = JSON.stringify({ pages: [page(1), page(2)], product: {} });
    expect(extractJsonObject('```json\n' + one + '\n```\n```json\n' + two + '\n```')?.pages).toHaveLength(2);
    const long = JSON.stringify({ pages: [page(1, { layout: 'x'.repeat(400) })] });
    expect(extractJsonObject('```\n' + two + '\n```\n```\n' + long + '\n```')?.pages).toHaveLength(1);
  });
  it('skips an unshaped object before a shaped one, and braces inside strings', () => {
    const text = '说明 {"note": "先看 } 这里"} 然后 {"cat": "沙发", "name": "布艺{三人}沙发"} 结束';
    expect(extractJsonObject(text)).toEqual({ cat: '沙发', name: '布艺{三人}沙发' });
  });
  it('mends a cut answer through the kit reader, and gives nothing for prose or an empty text', () => {
    const cut = '{"style":{"design":"简约"},"pages":[{"i":1,"type":"首屏"},{"i":2,"type":"细节"';
    expect(extractJsonObject(cut)?.pages).toHaveLength(2);
    expect(extractJsonObject('这是一段没有结构的分析文字。')).toBeNull();
    expect(extractJsonObject('')).toBeNull();
    expect(extractJsonObject('{"foo": 1}')).toBeNull();
  });
});

describe('font strategy by category', () => {
  it.each([
    ['智能手表', 'tech-sans'],
    ['汽车香水', 'beauty-luxury'],
    ['布艺沙发', 'furniture-serif'],
    ['猫砂盆', 'pet-cute'],
    ['文具', undefined],
  ])('%s', (category, strategy) => {
    expect(fontStrategyOfCategory(category)).toBe(strategy);
  });
});

describe('pass-2 prompt and supplement', () => {
  it('names the picture group, embeds the facts and has one skeleton page per reference', () => {
    const text = buildReferencePassPrompt(3, 'en-US', '把抱枕换掉', 'replace', { cat: '抱枕' });
    expect(text.split('\n')[0]).toBe(
      '所有图均为自有详情页模板（共 3 张），按上传顺序逐页对应。输出语言:English (US)。',
    );
    expect(text).toContain('总页数:3，必须为每张参考图输出一页。');
    expect(text).toContain('\n{"cat":"抱枕"}\n');
    expect(text).toContain('补充:把抱枕换掉\n\nSTRUCTURED_DATA输出');
    const skeleton = JSON.parse(text.slice(text.indexOf('不得留空):') + '不得留空):'.length));
    expect(skeleton.pages.map((p: { i: number }) => p.i)).toEqual([1, 2, 3]);
    expect(skeleton.pages[0].people[0]).toHaveProperty('body_orientation', '');
    expect(buildReferencePassPrompt(1, 'xx', '', 'replica', {})).toMatch(
      /^所有图均为参考优秀详情页.*输出语言:xx。/,
    );
  });
  it.each([
    ['', ''],
    ['【商品分析】\n品类：沙发', ''],
    ['{"pages": []}', ''],
    ['  多个   空白\n换行 ', '多个 空白 换行'],
    ['长'.repeat(200), '长'.repeat(160)],
  ])('sanitizeSupplement(%j)', (input, out) => {
    expect(sanitizeSupplement(input)).toBe(out);
  });
});

const analysis = {
  product: { cat: '床头柜', look: '深棕色木质柜体', mat: '实木', facts: { 结构特征: '双抽屉', color: '棕' } },
  style: { design: '北欧简约', color: '暖白', light: '柔光', bg: '卧室', density: '中' },
  pages: [
    {
      i: 1,
      type: '首屏',
      goal: '氛围',
      target_object: '床头柜',
      optimization_goal: '适合温馨卧室场景，提升质感',
      replace_boundary: '新商品严格限定在旧商品外轮廓内，保留床头板与绿植。',
      people: { role: '女主人', gender: '女', posture: '坐姿' },
      text_slots: [{ slot: '主标题', position: '顶部', lines: '1', role: '标题', value: '安心收纳' }],
      remove_empty: true,
    },
    { i: 2, type: '细节' },
    { i: 3, type: '参数' },
  ],
  avoid: '不复制原文案',
};

describe('analysis texts', () => {
  it('labels pages, and without a normalised page reads the older keys', () => {
    expect(pageLabelOf(analysis, 0)).toBe('第1页 首屏｜氛围');
    expect(pageLabelOf(analysis, 4)).toBe('第5页 Page 5');
    const old = { page_mapping: [{ reference_page_type: '卖点', new_page_theme: '防水' }] };
    expect(pageLabelOf(old, 0)).toBe('第1页 卖点｜防水');
  });

  it('replaces a confining boundary and keeps its clause that starts with 保留', () => {
    expect(sanitizeReplaceBoundary('新商品严格限定在旧商品外轮廓内，保留床头板与绿植。')).toBe(
      BOUNDARY_SENTENCE +
        '，保留床头板与绿植；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。',
    );
    expect(sanitizeReplaceBoundary('与床头板保持 5 厘米间距')).toBe('与床头板保持 5 厘米间距');
  });

  it('builds the page instruction from facts, people, slots and style; the replica constraint on replica only', () => {
    const replica = buildPageInstruction(analysis, 1, 3, 2, 'replica');
    expect(replica).toContain('（共 2 张商品图）');
    expect(replica).toContain('品类=床头柜；外观特征:深棕色木质柜体；材质/纹理特征:实木；其它特征:颜色=棕');
    expect(replica).toContain('\n结构特征:双抽屉\n');
    expect(replica).toContain('优化目标：替换参考图中的床头柜为商品图中的床头柜商品。完美融入温馨卧室。');
    expect(replica).toContain(
      '人物（共 1 人，全部复刻，仅分析结果标记冲突/需调整的才调整）：人物[1]（女主人）：女；姿态=坐姿',
    );
    expect(replica).toContain('可见文案/槽位：主标题；用途=标题；新商品值=安心收纳');
    expect(replica).toContain('文案分布：主标题；位置=顶部；行数=1；用途=标题');
    expect(replica).toContain('替换边界：' + BOUNDARY_SENTENCE);
    expect(replica).toContain('设计风格：北欧简约' + REPLICA_CONSTRAINT);
    const replace = buildPageInstruction(analysis, 1, 3, 2, 'replace');
    expect(replace).toContain('设计风格：北欧简约\n');
  });

  it('a page without people, slots and facts keeps its goal and avoid lines', () => {
    const text = buildPageInstruction({ pages: [{ i: 1 }] }, 1, 1, 1, 'replace');
    expect(text).toContain('优化目标：替换参考图中的目标旧商品为商品图中的新商品。');
    expect(text).toContain('规避复刻：不复制原文案（逐字）');
    expect(text).toContain('可见文案：无新增文字');
    expect(describeOptimizationGoal({ category: '台灯' })).toBe('将商品图中的台灯商品融入参考详情图中。');
  });

  it('an edited page text replaces the instruction unless it is analysis-like', () => {
    const edited = setEditedPageText(analysis, 5, 5, '第五页自定义');
    expect((edited.pages as unknown[]).length).toBe(5);
    expect(buildCurrentPageAnalysisText(edited, 5, 5, 1, 'replica')).toBe('第五页自定义');
    const bad = setEditedPageText(analysis, 1, 3, '【商品分析】\n品类：x');
    const text = buildCurrentPageAnalysisText(bad, 1, 3, 1, 'replica');
    expect(text).toContain('页面类型：首屏');
    expect(text).toContain('空项规则：商品图取不到值的参数/卖点直接删除，不保留空标签');
  });

  it('the readable analysis, and its fallback for JSON that cannot be read', () => {
    const text = buildReadableAnalysis(JSON.stringify(analysis), 3);
    expect(text).toMatch(/^【商品分析】\n品类：床头柜\n/);
    expect(text).toContain('第1页：首屏｜氛围');
    expect(text).toContain('- 文案架构/槽位：\n  · 主标题；用途=标题；新商品值=安心收纳');
    expect(text).toContain('第2页：细节\n');
    expect(text).not.toMatch(/\n\n\n/);
    expect(buildReadableAnalysis('{"style": 坏', 1)).toBe(PARSE_FAILED_TEXT);
    expect(buildReadableAnalysis('分析如下 "avoid": 无', 1)).toBe(PARSE_FAILED_TEXT);
    expect(buildReadableAnalysis('只是文字', 1)).toBe('只是文字');
  });

  it('three pages for five references: pages 4 and 5 come from empty plans', () => {
    const n = normalizeSetAnalysis(analysis, 5)!;
    expect(n.pages).toHaveLength(3);
    const fifth = buildCurrentPageAnalysisText(analysis, 5, 5, 1, 'replace');
    expect(fifth).toContain('优化目标：将商品图中的床头柜商品融入参考详情图中。');
    expect(fifth).not.toContain('页面类型');
  });
});

describe('set header, slot order and page submissions', () => {
  const settings = (config = replaceConfig, over: Partial<DetailRunSettings> = {}): DetailRunSettings => ({
    config,
    storeName: '店',
    productImages: ['data:image/png;base64,AA', 'https://x/p2.png'],
    referenceImages: ['https://x/r1.png', 'https://x/r2.png', 'https://x/r3.png'],
    referenceSizes: [{ width: 790, height: 1200 }, null, null],
    analysis: null,
    prompt: '',
    aspectRatio: 'auto',
    resolution: '1k',
    outputLanguage: 'zh-CN',
    fontStrategy: 'modern-business',
    drawingModel: 'gpt-image-2',
    languageModel: 'llm',
    ...over,
  });
  const same = async (u: string) => u;

  it('quick replace sends the products then the template; replica the products only', async () => {
    const quick = await prepareSetPage(
      settings(),
      { positionId: 'page-2', positionLabel: '第2页' },
      undefined,
      same,
    );
    expect(quick.input.images).toEqual(['data:image/png;base64,AA', 'https://x/p2.png', 'https://x/r2.png']);
    expect(quick.input.extra).toMatchObject({
      template_image_index: 3,
      replace_page_index: 2,
      replace_total_pages: 3,
      prompt_mode: 'fast_replace',
      reference_ratio: 'auto(790:1200)',
    });
    expect(quick.input.extra).not.toHaveProperty('output_language');
    expect(quick.prompt).toBe(
      buildQuickReplacePrompt({
        pageNo: 2,
        pageCount: 3,
        productCount: 2,
        ratioText: '未读取到当前页参考图尺寸，使用默认详情页竖图比例',
      }),
    );
    const replica = await prepareSetPage(
      settings(replicaConfig, { aspectRatio: '3:4' }),
      { positionId: 'page-1', positionLabel: '第1页' },
      undefined,
      same,
    );
    expect(replica.input.images).toHaveLength(2);
    expect(replica.input).toMatchObject({ width: 768, height: 1024 });
    expect(replica.input.extra).toMatchObject({
      replica_page_index: 1,
      prompt_mode: 'replica',
      output_language: 'zh-CN',
    });
    expect(replica.input.extra).not.toHaveProperty('template_image_index');
    expect(replica.prompt).toContain('参考详情页不直接传入绘图，其绘制内容已由上方分析结果输出');
  });

  it('a short text is appended to the quick-replace prompt; a data address never reaches the header', async () => {
    const p = await prepareSetPage(
      settings(replaceConfig, { prompt: '放在左侧' }),
      { positionId: 'page-1', positionLabel: 'x' },
      undefined,
      same,
    );
    expect(p.prompt.endsWith('【用户补充要求】放在左侧')).toBe(true);
    const header = buildSetHeader(settings(), 'fast_replace');
    expect(JSON.stringify(header)).not.toContain('data:');
    expect(header).not.toHaveProperty('analysisSummary');
    expect(header.params).toEqual({
      aspectRatio: 'auto',
      resolution: '1k',
      drawingModel: 'gpt-image-2',
      languageModel: 'llm',
      promptMode: 'fast_replace',
    });
  });

  it('orders slots by the digits of their position ids', () => {
    const ids = ['page-10', 'page-2', 'page-1', 'x'].map((positionId) => ({ positionId }));
    expect([...ids].sort(compareByPageDigits).map((s) => s.positionId)).toEqual([
      'x',
      'page-1',
      'page-2',
      'page-10',
    ]);
  });
});
