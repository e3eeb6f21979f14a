// The main-poster prompts and the reading of its analysis answers.
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import * as answers from '../../../tests/service/lib/setAnswers.mjs';
import { findStructuredJson, repairCutJson } from '../sets/analysisJson';
import { cleanTextStrategy } from '../sets/promptBlocks';
import { planCast, resolveModelDna } from '../sets/setLayoutPlan';
import {
  analysisSystemPrompt,
  buildAnalysisPrompt,
  normalizeProfile,
  parseAnalysisSummary,
  parseStructuredAnalysis,
  renderAnalysisSummary,
  renderDirectionBrief,
  parseDirectionBrief,
} from './analysis';
import { buildPositionPrompt, positionProductInfo, type PositionPromptInput } from './positionPrompt';
import {
  DEFAULT_CREATIVE_CONTROLS,
  MAIN_POSTER_PRESETS,
  emptyBrief,
  type CreativeControlKey,
  type DirectionBrief,
} from './positions';

const { damagedAnswers, sampleBrief, sampleProduct, sampleStyle } = answers;

const shop = MAIN_POSTER_PRESETS.classic;
const poster = MAIN_POSTER_PRESETS.control;

const input = (over: Partial<PositionPromptInput> = {}): PositionPromptInput => ({
  productInfo: '保温杯',
  styleDNA: { ...sampleStyle(), people: [{ gender: '女', age: '25岁' }] },
  positionKey: 'hero_scene',
  fontStrategy: 'modern-business',
  outputLanguage: 'zh-CN',
  platform: '通用',
  profile: normalizeProfile(sampleProduct()),
  briefs: null,
  productImageCount: 2,
  styleImageCount: 1,
  preset: shop,
  styleMode: 'reference',
  reusedStyleImageCount: 0,
  controls: { ...DEFAULT_CREATIVE_CONTROLS },
  category: '水杯',
  ...over,
});

/** The sections of a prompt, in order, by their telling headings. */
const HEADINGS = [
  '【参考图场景还原',
  '你是一名世界级电商视觉设计师。',
  '张及之后是风格复用图',
  '用户选择“参考风格图”',
  '当前任务没有外部风格参考图',
  '【人物',
  '【户外大画幅广告执行标准',
  '视觉风格：',
  '[PHYSICAL SCALE]',
  '【当前页面】',
  '【人物要求 - 必须执行】',
  '【产品信息】',
  '【语言】',
  '【电商平台视觉语法】',
  '【字体方案】',
  '【风格参考（StyleDNA）】',
  '【人物一致性要求 — 参考模式】',
  '【最终图像生成要求】',
];
/** The people block: the identity block of a person page or another page, or the cast block. */
const PEOPLE = ['【主模特 DNA', '【人物规则】', '【人物/群像策略'];
const at = (prompt: string, h: string) =>
  h === '【人物'
    ? Math.min(...PEOPLE.map((p) => prompt.indexOf(p)).filter((i) => i >= 0), Infinity)
    : prompt.indexOf(h);
const order = (prompt: string) =>
  HEADINGS.map((h) => [h, at(prompt, h)] as const)
    .filter(([, i]) => i >= 0 && i !== Infinity)
    .sort((a, b) => a[1] - b[1])
    .map(([h]) => h);

describe('buildPositionPrompt', () => {
  // The sections every page carries, around the ones a case adds.
  const DESIGNER = '你是一名世界级电商视觉设计师。';
  const BODY = ['【人物', '视觉风格：', '【当前页面】'];
  const TAIL = ['【产品信息】', '【语言】', '【电商平台视觉语法】', '【字体方案】'];
  const END = '【最终图像生成要求】';
  it.each<[string, Partial<PositionPromptInput>, string[]]>([
    [
      '电商, style reference',
      {},
      [
        '【参考图场景还原',
        DESIGNER,
        '用户选择“参考风格图”',
        ...BODY,
        ...TAIL,
        '【风格参考（StyleDNA）】',
        '【人物一致性要求 — 参考模式】',
        END,
      ],
    ],
    [
      '电商, style reuse',
      { styleMode: 'reuse', reusedStyleImageCount: 1 },
      ['【参考图场景还原', DESIGNER, '张及之后是风格复用图', ...BODY, ...TAIL, END],
    ],
    [
      '海报 without style images',
      { preset: poster, positionKey: 'poster_brand', styleImageCount: 0, styleDNA: null },
      [
        DESIGNER,
        '当前任务没有外部风格参考图',
        '【人物',
        '【户外大画幅广告执行标准',
        ...BODY.slice(1),
        ...TAIL,
        END,
      ],
    ],
    [
      'a person position',
      { positionKey: 'use_case', styleImageCount: 0 },
      [DESIGNER, '当前任务没有外部风格参考图', ...BODY, '【人物要求 - 必须执行】', ...TAIL, END],
    ],
  ])('%s: sections in order', (_name, over, expected) => {
    const dna = resolveModelDna({ pageId: 'selling_detail', userSupplement: '性别=女' });
    expect(order(buildPositionPrompt(input({ modelDna: dna, ...over })))).toEqual(expected);
  });

  it('reuse mode names the first style image after the product images and carries no StyleDNA', () => {
    const p = buildPositionPrompt(
      input({ styleMode: 'reuse', reusedStyleImageCount: 1, productImageCount: 3 }),
    );
    expect(p).toContain('第4张及之后是风格复用图');
    expect(p).not.toContain('【风格参考（StyleDNA）】');
  });

  it('carries the cast block when a cast is given, else the identity block', () => {
    const base = {
      userSupplement: '三人，朋友一起分享，开心满足',
      pageId: 'use_case',
      outputLanguage: 'zh-CN',
    };
    const cast = planCast(base);
    const withCast = buildPositionPrompt(
      input({ positionKey: 'use_case', cast, modelDna: resolveModelDna(base) }),
    );
    expect(withCast).toContain('【人物/群像策略 - 必须遵守】');
    const alone = buildPositionPrompt(input({ positionKey: 'use_case', modelDna: resolveModelDna(base) }));
    expect(alone).toContain('【主模特 DNA - 必须遵守】');
    expect(alone).not.toContain('【人物/群像策略');
  });

  it("writes the brief with the text strategy cleaned, and drops people from a person position's avoid list", () => {
    const brief: DirectionBrief = {
      ...emptyBrief('x'),
      consumerIntent: '安心',
      textStrategy: '标题使用「一杯暖一天」，短标题、、卖点；',
      visualFocus: '杯身（无完整人脸）',
      avoid: ['不要人物', '不要杂乱'],
    };
    const scene = buildPositionPrompt(
      input({ preset: poster, positionKey: 'poster_scene', briefs: { poster_scene: brief } }),
    );
    expect(scene).toContain('【文案策略】短标题，卖点\n');
    expect(scene).toContain('【视觉焦点】杯身\n');
    expect(scene).toContain('【避免】不要杂乱');
    const brand = buildPositionPrompt(
      input({ preset: poster, positionKey: 'poster_brand', briefs: { poster_brand: brief } }),
    );
    expect(brand).toContain('【避免】不要人物；不要杂乱');
    expect(brand).toContain('【视觉焦点】杯身（无完整人脸）');
  });

  it.each([
    ['一个标题「好杯」', '一个标题'],
    ['标题使用「春日」，短标题', '短标题'],
    ['短标题“暖”；副标题', '副标题'],
  ])('cleans the text strategy %j', (text, expected) => expect(cleanTextStrategy(text)).toBe(expected));

  it('adds the furniture, architectural and everyday-object scale for 实木家具, nothing for 面膜', () => {
    const furniture = buildPositionPrompt(input({ category: '实木家具' }));
    const scale = furniture.slice(furniture.indexOf('[PHYSICAL SCALE]'));
    expect(scale).toContain('[PHYSICAL SCALE STRICTNESS: STRICT]');
    expect(scale).toMatch(/furniture at standard sizes[\s\S]*architectural references[\s\S]*/);
    expect(buildPositionPrompt(input({ category: '面膜' }))).not.toContain('[PHYSICAL SCALE]');
  });

  it('writes an unknown language as its code with the default lines, and a platform by its exact name', () => {
    const p = buildPositionPrompt(input({ outputLanguage: 'xx-YY', platform: 'TikTok Shop' }));
    expect(p).toContain('【语言】xx-YY\n【语言排版要求】Standard typography for this language.');
    expect(p).toContain('【目标市场审美】根据目标语言/国家地区的主流电商审美');
    expect(p).toContain('- 平台气质：年轻、直接、强停留、短视频封面感');
    expect(buildPositionPrompt(input({ platform: 'tiktok shop' }))).toContain('- 平台气质：通用电商');
  });
});

describe('analysis prompts', () => {
  it('the poster system prompt has the outdoor block, the shop one not', () => {
    expect(analysisSystemPrompt(poster)).toContain('【通用海报模式 - 户外大画幅策略 - 最高优先级】');
    expect(analysisSystemPrompt(shop)).not.toContain('户外大画幅');
  });

  it("lists every key and task line, and adds the supplement only for the seller's own text", () => {
    const p = buildAnalysisPrompt(2, 0, '  杯子 ', shop, 'reference');
    expect(p).toContain(
      '方向 key 必须全覆盖：hero_scene,selling_detail,use_case,brand_kv,comparison,function,combo,hot_ctr',
    );
    expect(p).toContain('hero_scene(hero_scene)：承担唯一完整海报图任务');
    expect(p).toContain('function(function_demo)：扩展主图');
    expect(p).toContain('补充：杯子');
    expect(buildAnalysisPrompt(2, 0, '【方向消费信息】…', shop, 'reference')).not.toContain('补充：');
  });
});

describe('reading the answer', () => {
  const keys = shop.positions.map((p) => p.key);
  const damaged = damagedAnswers(
    keys,
    shop.positions.map((p) => p.analysisKey),
  );

  it.each(Object.entries(damaged) as Array<[string, string]>)('%s yields a profile', (_name, text) => {
    const parsed = parseStructuredAnalysis(text, shop.positions);
    expect(parsed?.product.productName).toBe('保温杯');
  });

  it('fills every brief from wrapped directions and from a direction_id array of analysis keys', () => {
    for (const text of [damaged.wrappedDirections, damaged.directionIdArray]) {
      const parsed = parseStructuredAnalysis(text, shop.positions)!;
      expect(Object.keys(parsed.directions!)).toEqual(keys);
      expect(parsed.directions!.function.consumerIntent).toBe(
        text === damaged.directionIdArray ? 'function_demo 的消费目标' : 'function 的消费目标',
      );
    }
  });

  it('closes a string and brackets of an answer cut in the middle of a string', () => {
    const parsed = parseStructuredAnalysis(damaged.cutMidString, shop.positions)!;
    expect(parsed.directions!.hero_scene.productFactsToUse[0]).toMatch(/^长效/);
    expect(repairCutJson('{"a":[1,2')).toEqual({ a: [1, 2] });
    expect(repairCutJson('{"a":1,"b":')).toEqual({ a: 1 });
    expect(repairCutJson('{"b":')).toEqual({ b: null });
    expect(findStructuredJson('没有 JSON', { keys })).toBeNull();
  });
});

describe('editable texts', () => {
  const profile = normalizeProfile(sampleProduct());
  const briefs = Object.fromEntries(
    shop.positions.map((p) => [p.key, { ...emptyBrief(), ...sampleBrief(p.key) }]),
  );

  it('parses a summary back, position blocks included', () => {
    const text = renderAnalysisSummary(profile, sampleStyle(), briefs, shop.positions);
    const edited = text
      .replace('use_case 视觉焦点', '新的焦点')
      .replace('产品名称：保温杯', '产品名称：焖烧杯');
    const back = parseAnalysisSummary(edited, { profile, style: null, briefs: {} }, shop.positions)!;
    expect(back.profile.productName).toBe('焖烧杯');
    expect(back.briefs.use_case.visualFocus).toBe('新的焦点');
    expect(back.briefs.function.consumerIntent).toBe('function 的消费目标');
    expect(parseAnalysisSummary('随便写写', { profile, style: null, briefs: {} }, shop.positions)).toBeNull();
  });

  it('renders a brief in fifteen lines and reads it back', () => {
    const brief = briefs.hero_scene as DirectionBrief;
    const text = renderDirectionBrief(brief);
    expect(text.split('\n')).toHaveLength(15);
    expect(parseDirectionBrief(text, brief)).toEqual(brief);
    expect(parseDirectionBrief('视觉焦点：新', brief)).toMatchObject({
      visualFocus: '新',
      consumerIntent: brief.consumerIntent,
      lightingStrategy: '',
    });
  });
});

describe('position tables', () => {
  // Every table of the page, and each position's product facts and creative lines with its options, as
  // recorded: a table rewritten in another form must read back to the same values, texts and order.
  it('read back to the recorded values and prompt parts', async () => {
    const positions = await import('./positions');
    const keys = Object.keys(positions.CREATIVE_CONTROL_OPTIONS) as CreativeControlKey[];
    const titles = positions.CREATIVE_CONTROL_FIELDS.map(([, , title]) => title);
    const parts = [shop, poster].flatMap((preset) =>
      preset.positions.map((p, i) => {
        const controls = { ...DEFAULT_CREATIVE_CONTROLS };
        for (const key of keys) {
          const options = positions.CREATIVE_CONTROL_OPTIONS[key];
          controls[key] = options[i % options.length].value;
        }
        const prompt = buildPositionPrompt(input({ preset, positionKey: p.key, controls }));
        const creative = prompt.split('\n').filter((line) => titles.some((t) => line.startsWith(t)));
        return {
          key: p.key,
          productInfo: positionProductInfo(input({ preset, positionKey: p.key })),
          creative,
        };
      }),
    );
    const recorded = JSON.stringify({ ...positions, parts }, null, 2) + '\n';
    await expect(recorded).toMatchFileSnapshot('./__snapshots__/positionTables.json');
  });
});
