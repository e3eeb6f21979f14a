import { describe, expect, it } from 'vitest';
import { emptyImageAnalysis, type ImageAnalysisResult } from '@kit/analysis/imageAnalysis';
import { defaultMainImageState, type MainImageProduct } from './state';
import {
  buildStrategyBrief,
  buildStrategyDeltas,
  classifySourceScene,
  formatStrategyBrief,
  MAIN_IMAGE_STRATEGIES,
  SCENE_SENTENCES,
  upkeepStrategyPrompts,
} from './strategies';

const d = defaultMainImageState();
const product = (patch: Partial<MainImageProduct> = {}): MainImageProduct => ({ ...d.product, ...patch });
const analysis = (patch: Partial<ImageAnalysisResult>): ImageAnalysisResult => ({
  ...emptyImageAnalysis(),
  ...patch,
});
const lines = (text: string) => text.split('\n');

describe('buildStrategyBrief and formatStrategyBrief', () => {
  it('premium without an analysis: the nine lines from the base phrases and the defaults', () => {
    const text = formatStrategyBrief(buildStrategyBrief(product(), d.strategy, 'premium', false));
    expect(lines(text)).toEqual([
      '【高级艺术】目标：提升高级感与价格感；面向 目标用户；结合分析提取的电商点击元素：提升点击的视觉元素',
      '构图：居中英雄构图，大留白，主体占比稳定；平台适配：平台适配建议',
      '光影：柔和侧逆光、可控长阴影、低噪点棚拍光；全部图片光照充足明亮，避免暗调/低光照/剪影效果',
      '色彩：低饱和高级色，围绕 原商品主色 做克制协调；主色必须来自分析结果：原商品主色',
      '背景/场景：干净高级棚拍或轻奢空间背景；优先选择与商品匹配的真实适用场景：真实可信的适用场景',
      '文字与版式：少字、细字重、品牌广告式标题空间；文字只服务该策略目标，不覆盖商品自带文字/Logo/包装文字',
      '卖点表达：只保留最强 1-2 个价值点：核心卖点；卖点必须来自分析结果或用户确认卖点：核心卖点',
      '一致性：商品主体必须保持一致：保留 商品 的外形结构、材质 材质、主色与品牌标识；不改变产品类别、比例和关键细节。',
      '禁忌：避免随机文字、错误文字、主体变形、材质错乱、颜色漂移、logo 错误、无关道具抢主体、过度杂乱。；避开分析识别出的风险元素：不要引入错误文字、无关道具或虚构信息',
    ]);
  });

  it.each<
    [string, Partial<MainImageProduct>, string, boolean, (b: ReturnType<typeof buildStrategyBrief>) => void]
  >([
    [
      'emotion without an audience',
      {},
      'emotion',
      false,
      (b) => expect(b.objective.startsWith('激发 目标用户 的使用向往；')).toBe(true),
    ],
    [
      'surface and shape clauses',
      {
        analysis: analysis({
          surfaceTechnique: '拉丝',
          shapeLanguage: '圆润',
          category: '水杯',
          material: '不锈钢',
        }),
      },
      'premium',
      false,
      (b) => {
        expect(b.composition).toContain('；构图必须服务商品形态语言：圆润；');
        expect(b.lighting).toContain('；光影需要突出表面工艺/受光特征：拉丝；');
        expect(b.preservation).toBe(
          '商品主体必须保持一致：保留 水杯 的外形结构、不锈钢 材质、拉丝 工艺、圆润 造型语言、主色与品牌标识；不改变产品类别、比例和关键细节。',
        );
      },
    ],
    [
      'poster mode: the scene sentence for every direction',
      { analysis: analysis({ raw: '商品在白底上拍摄', suitableScenes: ['书房', '办公室'] }) },
      'ctr',
      true,
      (b) =>
        expect(b.background).toBe(
          SCENE_SENTENCES.white_like + '；优先选择与商品匹配的真实适用场景：书房、办公室',
        ),
    ],
    [
      'an unknown key takes premium and is its own label',
      {},
      'no_such_direction',
      false,
      (b) => {
        expect(b.label).toBe('no_such_direction');
        expect(b.objective.startsWith('提升高级感与价格感')).toBe(true);
      },
    ],
    [
      '{points}: the analysis points when the page has none, four at most',
      { analysis: analysis({ sellingPoints: ['a', ' ', 'b', 'c', 'd', 'e'], colors: ['红', '', '蓝'] }) },
      'ctr',
      false,
      (b) => {
        expect(b.sellingPointUse).toBe(
          '突出最抓眼卖点：a、b、c、d；卖点必须来自分析结果或用户确认卖点：a、b、c、d',
        );
        expect(b.color).toBe('强化 红、蓝 的对比和识别度；主色必须来自分析结果：红、蓝');
      },
    ],
    [
      "{points}: the page's points come first",
      { sellingPoints: ['页面卖点'], analysis: analysis({ sellingPoints: ['分析卖点'] }) },
      'selling_point',
      false,
      (b) => expect(b.sellingPointUse.startsWith('卖点必须视觉化：页面卖点；')).toBe(true),
    ],
  ])('%s', (_, patch, key, poster, check) => {
    check(buildStrategyBrief(product(patch), { ...d.strategy, mainImageType: 'scene_x' }, key, poster));
  });

  it('classifySourceScene: white-like words anywhere, the default type always white-like', () => {
    const away = {
      ...d.strategy,
      mainImageType: 'lifestyle',
      director: { ...d.strategy.director, scene: 'cafe' },
    };
    expect(classifySourceScene(product(), d.strategy)).toBe('white_like');
    expect(classifySourceScene(product(), away)).toBe('existing_scene');
    expect(classifySourceScene(product({ analysis: analysis({ raw: 'Shot on Pure White' }) }), away)).toBe(
      'white_like',
    );
    expect(classifySourceScene(product({ analysis: analysis({ suitableScenes: ['客厅'] }) }), away)).toBe(
      'existing_scene',
    );
  });
});

describe('buildStrategyDeltas', () => {
  const OPENINGS: Record<string, string> = {
    premium: 'museum-grade premium art direction commercial product photography',
    ctr: 'high impact e-commerce hero image',
    selling_point: 'selling point focused commercial photography',
    emotion: 'emotional lifestyle commercial photography',
    minimal: 'ultra clean pure white background commercial photography',
    tech: 'futuristic technology commercial photography',
    luxury: 'ultra-luxury high-end fashion advertising',
    natural: 'natural organic lifestyle commercial photography',
    warm: 'warm cozy home scene commercial photography',
    dynamic: 'dynamic energetic commercial photography',
    vintage: 'vintage retro style commercial photography',
    futuristic: 'cyberpunk futuristic vision commercial photography',
    artistic: 'art-led editorial product campaign',
    fresh: 'clean fresh aesthetic commercial photography',
    elegant: 'elegant sophisticated style commercial photography',
    powerful: 'powerful impactful commercial photography',
    brand_poster:
      'premium brand identity poster design, preserve original product appearance completely unchanged',
    selling_poster:
      'conversion-focused selling point poster design, preserve original product realism and authenticity',
  };
  const CUES: Record<string, string[]> = {
    premium: ['quiet luxury rather than hard-sell advertising', 'no price promotion feeling'],
    ctr: ['high CTR design', 'scroll-stopping thumbnail'],
    selling_point: ['infographic-ready clean layout with negative space', 'data visualization overlay ready'],
    emotion: ['warm human-centered lifestyle scene', 'natural golden hour lighting'],
    minimal: ['pure white seamless background', 'single soft light source'],
    tech: ['blue neon accent light', 'holographic reflections'],
    luxury: ['gold and precious metal reflections', 'velvet backdrop texture'],
    natural: ['wooden textures and green plant elements'],
    warm: ['warm amber and honey color tones'],
    dynamic: ['high-speed motion effect with particle trails'],
    vintage: ['classic 1970s catalog aesthetic', 'warm film grain texture'],
    futuristic: ['holographic projection elements'],
    artistic: ['not cartoon, not cheap painterly filter, preserve product realism and commercial usability'],
    fresh: ['light pastel tones', 'white and light blue palette'],
    elegant: ['low saturation harmonious palette'],
    powerful: ['dramatic strong chiaroscuro lighting, low angle heroic perspective'],
    brand_poster: [
      'do NOT redesign or alter the product itself',
      'redesign the composition from a graphic design and editorial layout perspective',
    ],
    selling_poster: [
      'make core benefits understandable within 1 second',
      'clean reserved space for headlines, feature callouts, benefit text, CTA area',
    ],
  };
  const full = product({
    sellingPoints: ['40H续航', '降噪', '快充', '防水'],
    analysis: analysis({
      category: '蓝牙耳机',
      material: '铝合金',
      surfaceTechnique: '喷砂',
      shapeLanguage: '流线',
      colors: ['白色', '黑色', '银色', '金色'],
      visualKeywords: ['科技', '简约', '精致', '通透'],
      suitableStyles: ['极简', '科技', '商务'],
      targetAudience: '通勤白领',
      priceRange: '中高端',
    }),
  });

  it.each([
    ['with defaults', product()],
    ['with a full analysis', full],
  ])('all 18 deltas %s: one line, opening phrase and cues, 440–1,060 characters', (_, p) => {
    const deltas = buildStrategyDeltas(p);
    expect(deltas.map((x) => x.key)).toEqual(MAIN_IMAGE_STRATEGIES.map((s) => s.key));
    for (const { key, promptDelta } of deltas) {
      expect(promptDelta, key).not.toContain('\n');
      expect(promptDelta.startsWith(OPENINGS[key] + ', '), key).toBe(true);
      for (const cue of CUES[key]) expect(promptDelta, key).toContain(cue);
      expect(promptDelta.length, key).toBeGreaterThanOrEqual(440);
      expect(promptDelta.length, key).toBeLessThanOrEqual(1060);
      expect(promptDelta.endsWith('8k, ultra detailed'), key).toBe(true);
    }
  });

  it('fills D after the opening phrase, with defaults, and P3 from the page points', () => {
    const byKey = (p: MainImageProduct) =>
      Object.fromEntries(buildStrategyDeltas(p).map((x) => [x.key, x.promptDelta]));
    expect(byKey(product()).minimal).toContain(
      OPENINGS.minimal + ', premium product, premium material, smooth finish, refined shape, ',
    );
    const f = byKey(full);
    expect(f.ctr).toContain(OPENINGS.ctr + ', 蓝牙耳机, 铝合金, 喷砂, 流线, ');
    expect(f.ctr).toContain('of 白色, 黑色, 银色, ');
    expect(f.selling_point).toContain('40H续航, 降噪, 快充 as core visual story');
    expect(f.selling_poster).toContain(
      'if selling points exist integrate them as visual storytelling: 40H续航, 降噪, 快充',
    );
    expect(f.brand_poster).not.toContain('蓝牙耳机');
  });
});

describe('upkeepStrategyPrompts', () => {
  const build = (key: string) => 'fresh ' + key;
  it.each<[string, Record<string, string>, string[], Record<string, string>]>([
    [
      'a newly selected key gets a brief, edits stay',
      { premium: 'edited' },
      ['premium', 'minimal'],
      {
        premium: 'edited',
        minimal: 'fresh minimal',
      },
    ],
    ['a deselected key loses its brief', { premium: 'edited', ctr: 'x' }, ['premium'], { premium: 'edited' }],
    ['an empty brief is rebuilt', { premium: '' }, ['premium'], { premium: 'fresh premium' }],
    ['an empty map is refilled', {}, ['ctr', 'premium'], { ctr: 'fresh ctr', premium: 'fresh premium' }],
  ])('%s', (_, prompts, keys, expected) => {
    expect(upkeepStrategyPrompts(prompts, keys, build)).toEqual(expected);
  });

  it('returns the same map when nothing changes', () => {
    const prompts = { premium: 'a' };
    expect(upkeepStrategyPrompts(prompts, ['premium'], build)).toBe(prompts);
  });
});
