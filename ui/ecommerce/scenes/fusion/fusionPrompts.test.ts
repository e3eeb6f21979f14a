import { describe, expect, it } from 'vitest';
import {
  FUSION_CONTROLS,
  buildFusionAnalysisRequest,
  buildFusionPrompt,
  defaultControlsForMode,
  extractStructuredData,
  formatAnalysisSection,
  fusionPositions,
  fusionSetName,
  parseAnalysisSection,
  positionCount,
  readFusionAnalysis,
  type FusionAnalysis,
} from './fusionPrompts';

const REUSE_GOLDEN = [
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含背景/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按 PRODUCT_GUARD_PROMPT 绝对硬约束）允许独立执行。',
  '',
  '你是「商业级 AI 产品融合导演系统（Product Fusion Director）」。',
  '',
  '【核心目标】',
  '产品必须看起来像是在目标场景中被真实拍摄的——统一光照、透视、景深、色彩、材质、接触关系、遮挡、环境反射、氛围、镜头语言和商业构图。观众绝不能看出产品是合成上去的。',
  '',
  '【图片数组协议】',
  '模型不会自动理解图片业务功能。输入数组中的图片遵循严格顺序：',
  '- 图片 1-2：商品参考图（要融合的实际商品）',
  '- 图片 3-5：背景/场景参考图',
  '第一张图片是主商品。精确保留其结构、颜色、标志和所有细节。',
  '',
  '【商品保护（最高优先级）】',
  '商品参考图是绝对的真理来源。必须保留：',
  '外观结构、几何比例、尺寸关系、材质特征、色彩表现、纹理细节、工艺细节、品牌标识、文字内容、图案元素、边缘轮廓、反射特征、哑光特性、透明特性。',
  '禁止：修改结构、更改颜色、重新设计、添加装饰、移除细节、改变材质、更改比例、重绘产品。',
  '产品必须与原图完全一致。',
  '',
  '【参考图使用模式：复用背景】',
  '把参考图作为实际背景场景使用。',
  '保留：构图、拍摄角度、透视、光照、环境结构、物体布置。',
  '只替换或植入商品。其余一切保持与参考图一致。',
  '',
  '',
  '【产品视角】',
  '严格锁定产品的原始拍摄角度。不得旋转、改变拍摄角度、修改透视或改变观察方向。场景必须主动适应产品角度。',
  '',
  '【产品位置】',
  '自适应调整产品位置，使其自然融入场景布局。',
  '',
  '【产品占比】',
  '产品占画面30%-50%，平衡产品展示与场景表达。适合推荐/种子图。',
  '',
  '【产品摆放】',
  '将产品自然放置在桌面上，产生真实的接触阴影，适合商业摄影。',
  '',
  '【场景真实度】',
  '高级广告摄影，精致打磨，高端品牌视觉。',
  '',
  '【光照】',
  'AI根据场景匹配最合适的光照。',
  '',
  '【阴影融合】',
  '增强阴影，突出空间层次，提升真实感。',
  '',
  '【反射融合】',
  '根据环境自动生成反射。反射内容匹配真实空间和材质属性。',
  '',
  '【景深】',
  '中景深，前景和背景平衡。',
  '',
  '【色调】',
  'AI根据场景和产品匹配色调。',
  '',
  '【融合强度】',
  '产品与场景必须形成真实摄影效果。统一光照、阴影、反射、透视、景深、色温。不可察觉的合成。',
  '',
  '【强化关键词（自动融合）】',
  '照片级融合、无缝产品合成、电影级商业布光、物理正确阴影、真实接触阴影、完美透视匹配、环境反射、自然环境光遮蔽、超写实材质响应、电影级合成、高级商业摄影、真实世界光照一致性、高端广告摄影、超写实场景融合、不可察觉的合成',
  '',
  '【反向约束】',
  '禁止：漂浮物体、差合成、假阴影、错误透视、抠图边缘、贴纸感、低真实感、错误光照、差混合、过饱和产品、变形标志、变形结构、CGI廉价感、AI伪影、不自然的反射、景深不匹配、硬切割边缘、错误比例、塑料假渲染',
  '',
  '【平台】通用',
  '【输出语言】zh-CN',
  '产品上的文字（标志、包装文字、标签、图案文字、规格参数）必须原样保留——不得翻译或替换。',
  '背景和添加的简短标题/标签必须使用 zh-CN。',
  '',
  '【商品事实】',
  '北欧实木摇椅',
  '',
  '生成一张最终的融合图片。产品必须像是本来就存在于这个世界中，而不是粘贴上去的。',
].join('\n');

describe('buildFusionPrompt', () => {
  it('reuse with two products and three backgrounds: restoration first, products 1-2, backgrounds 3-5', () => {
    const prompt = buildFusionPrompt({
      mode: 'reuse',
      productAnalysis: '北欧实木摇椅',
      controls: defaultControlsForMode('reuse'),
      theme: 'home',
      quantity: '8',
      productRefCount: 2,
      bgRefCount: 3,
    });
    expect(prompt).toBe(REUSE_GOLDEN);
  });

  const pureAi = (quantity: string, theme?: string, productRefCount = 1) =>
    buildFusionPrompt({
      mode: 'pure_ai',
      controls: defaultControlsForMode('pure_ai'),
      theme,
      quantity,
      productRefCount,
    });

  it('pure_ai "8" with a theme: the theme and batch blocks after the mode block, no restoration', () => {
    const prompt = pureAi('8', 'camping');
    expect(prompt.startsWith('\n\n你是「')).toBe(true);
    expect(prompt).toContain(
      '从零构建完整商业级场景：构图、光照、环境、道具和氛围。\n\n【场景主题】\n露营场景，帐篷配篝火和金色黄昏氛围\n【批量数量】\n生成 8 个不同场景，每个场景都展示该商品，构图和角度各不相同。保持所有变体的视觉系统一致性。\n\n【产品视角】',
    );
    expect(prompt).not.toContain('无背景图提供');
    expect(prompt).not.toContain('【商品事实】');
  });

  it('pure_ai "auto" without a theme writes neither block; an unknown theme uses the home sentence', () => {
    const auto = pureAi('auto');
    expect(auto).not.toContain('【批量数量】');
    expect(auto).not.toContain('【场景主题】');
    expect(pureAi('auto', 'volcano')).toContain('【场景主题】\n现代家居室内，优雅家具配柔和环境光');
  });

  it('a product count of 0 numbers the products 1-N; style without backgrounds says none were given', () => {
    expect(pureAi('auto', 'home', 0)).toContain('- 图片 1-N：商品参考图（要融合的实际商品）');
    const style = buildFusionPrompt({ mode: 'style', controls: {}, productRefCount: 1 });
    expect(style).toContain('- 图片 1-1：商品参考图（要融合的实际商品）\n- 无背景图提供\n');
  });

  it('a control outside its table writes no block, the others stay', () => {
    const controls = { ...defaultControlsForMode('reuse'), lighting: 'neon', tone: '' };
    const prompt = buildFusionPrompt({ mode: 'reuse', controls, productRefCount: 1, bgRefCount: 1 });
    expect(prompt).not.toContain('【光照】');
    expect(prompt).not.toContain('【色调】');
    expect(prompt).toContain('【阴影融合】\n增强阴影');
  });
});

describe('defaultControlsForMode', () => {
  it.each([
    ['reuse', { position: 'auto', realism: 'commercial_ad', shadow: 'strong', strength: 'full_fusion' }],
    ['style', { position: 'center', realism: 'ultra_photorealistic', dof: 'shallow', strength: 'balanced' }],
    ['pure_ai', { preservation: 'commercial_enhance', angle: 'auto', placement: 'auto', shadow: 'auto' }],
    ['banana', { preservation: 'commercial_enhance', angle: 'auto', placement: 'auto', shadow: 'auto' }],
  ])('%s', (mode, expected) => {
    const controls = defaultControlsForMode(mode);
    expect(controls).toMatchObject(expected);
    // Every default is an option of its control.
    for (const c of FUSION_CONTROLS) expect(c.options.map((x) => x.value)).toContain(controls[c.key]);
  });
});

describe('buildFusionAnalysisRequest', () => {
  it('cuts the user text to 200 characters and numbers backgrounds after products', () => {
    const text = '椅'.repeat(201);
    const request = buildFusionAnalysisRequest(2, 3, '  ' + text + '  ');
    expect(request).toBe(
      '图片数组协议:模型不会自动理解图片业务功能,必须严格按以下顺序解释输入图片。\n' +
        '图片顺序:1-2=商品图,只识别当前商品真实外观/材质/结构/功能/卖点。\n' +
        '3-5=背景图,只提取场景/空间/光影/构图/色彩/环境氛围,不复制背景图商品/品牌/文字。\n\n' +
        '补充:' +
        '椅'.repeat(200) +
        '\n请输出 JSON。',
    );
  });

  it('without backgrounds recommends pure_ai; without text no supplement line', () => {
    expect(buildFusionAnalysisRequest(1, 0, '   ')).toBe(
      '图片数组协议:模型不会自动理解图片业务功能,必须严格按以下顺序解释输入图片。\n' +
        '图片顺序:1-1=商品图,只识别当前商品真实外观/材质/结构/功能/卖点。\n' +
        '无背景图;建议 fusionPlan.recommendMode = pure_ai。\n\n请输出 JSON。',
    );
  });
});

describe('extractStructuredData', () => {
  it.each([
    [
      'prose, marker, nested object with a brace in a string, more prose',
      '先说几句。STRUCTURED_DATA {"product":{"productName":"杯{子}"},"fusionPlan":{"recommendMode":"style"}} 以上。{"x":1}',
      '{"product":{"productName":"杯{子}"},"fusionPlan":{"recommendMode":"style"}}',
    ],
    [
      'the bracketed marker, an escaped quote before a closing brace',
      '说明 {"skip":1}\n【STRUCTURED_DATA】\n{"a":"say \\"}\\" ok","b":{"c":2}}\n谢谢',
      '{"a":"say \\"}\\" ok","b":{"c":2}}',
    ],
    ['no marker: the first object of the text', '结果 {"a":{"b":1}} 尾巴 {"c":2}', '{"a":{"b":1}}'],
    ['no "{" after the marker', '{"early":1} 【STRUCTURED_DATA】 没有对象', null],
    ['an object that never closes', 'STRUCTURED_DATA {"a":{"b":1}', null],
  ])('%s', (_name, text, expected) => {
    expect(extractStructuredData(text)).toBe(expected);
  });
});

describe('readFusionAnalysis', () => {
  it('single quotes and trailing commas are repaired; missing sections become empty objects', () => {
    const text =
      "【STRUCTURED_DATA】{'product': {'productName': '保温杯', 'scenes': ['办公', '户外',],}, 'fusionControls': {'lighting': 'soft',},}";
    const analysis = readFusionAnalysis(text);
    expect(analysis?.product).toEqual({ productName: '保温杯', scenes: ['办公', '户外'] });
    expect(analysis?.fusionControls).toEqual({ lighting: 'soft' });
    expect(analysis?.styleDNA).toEqual({});
  });

  it('an answer without any object gives null', () => {
    expect(readFusionAnalysis('这是一款北欧风实木摇椅，适合客厅。')).toBeNull();
  });
});

const ANALYSIS: FusionAnalysis = {
  product: {
    productName: '实木摇椅',
    category: '家具',
    sellingPoints: ['榫卯结构', '人体工学'],
    materials: ['橡木', '棉麻'],
    scenes: ['客厅', '阳台'],
  },
  fusionPlan: { recommendMode: 'reuse', reasons: '背景图可直接使用' },
  styleDNA: { lighting: '柔光', props: ['地毯'] },
  fusionControls: { lighting: 'soft', preference: '偏暖' },
};

describe('fusionSetName', () => {
  it.each([
    [
      'the analysed product name',
      '这是一款保温杯，适合办公。\nSTRUCTURED_DATA {"product":{"productName":"不锈钢保温杯"}}',
      '不锈钢保温杯',
    ],
    ['the mode label without a name', '这是一款保温杯，适合办公。', '复用背景'],
  ])('is %s, never the prose', (_n, text, name) => {
    expect(fusionSetName(text, 'reuse')).toBe(name);
  });
});

describe('analysis sections', () => {
  it('the overview lists the present fields, points numbered, the mode by its label', () => {
    expect(formatAnalysisSection('overview', ANALYSIS)).toBe(
      [
        '产品：实木摇椅',
        '品类：家具',
        '核心卖点：\n1. 榫卯结构\n2. 人体工学',
        '材质：橡木、棉麻',
        '适用场景：客厅、阳台',
        '推荐模式：复用背景',
        '融合建议：背景图可直接使用',
        '参数说明：偏暖',
      ].join('\n\n'),
    );
  });

  it('a section reads back at the first "：", lists split at "、"', () => {
    const text = formatAnalysisSection('product', ANALYSIS);
    expect(text).toContain('materials：橡木、棉麻');
    const edited = parseAnalysisSection(
      'product',
      text.replace('橡木、棉麻', '胡桃木、皮革') + '\n  brandTone：简约：北欧  \n\n无冒号的行',
      ANALYSIS,
    );
    expect(edited.product.materials).toEqual(['胡桃木', '皮革']);
    expect(edited.product.brandTone).toBe('简约：北欧');
    expect(edited.product.productName).toBe('实木摇椅');
  });

  it('plan and control sections ignore unknown keys; the overview is never read back', () => {
    const plan = parseAnalysisSection('fusionPlan', 'recommendMode：style\ninvented：x', ANALYSIS);
    expect(plan.fusionPlan).toEqual({ recommendMode: 'style', reasons: '背景图可直接使用' });
    const controls = parseAnalysisSection('fusionControls', 'lighting：night\nshadow：strong', ANALYSIS);
    expect(controls.fusionControls).toEqual({ lighting: 'night', preference: '偏暖' });
    expect(parseAnalysisSection('overview', '产品：别的', ANALYSIS)).toBe(ANALYSIS);
  });
});

describe('positions', () => {
  it.each([
    [3, '8', 3],
    [0, 'auto', 4],
    [0, '12', 12],
    [2, 'auto', 2],
  ])('%i backgrounds, quantity %s: %i positions', (backgrounds, quantity, expected) => {
    expect(positionCount(backgrounds, quantity)).toBe(expected);
  });

  it('ids and labels carry the number only in batches of several', () => {
    expect(fusionPositions('reuse', 2)).toEqual([
      { positionId: 'reuse_1', positionLabel: '复用背景 1', imageSeq: 1 },
      { positionId: 'reuse_2', positionLabel: '复用背景 2', imageSeq: 2 },
    ]);
    expect(fusionPositions('pure_ai', 1)[0].positionLabel).toBe('纯AI场景');
  });
});

describe('fusion tables', () => {
  // Every table of the page, each mode's starting controls and the prompt of each mode with every control
  // option, as recorded: a table rewritten in another form must read back to the same values and texts.
  it('read back to the recorded values and prompts', async () => {
    const tables = await import('./fusionPrompts');
    const modes = [...tables.FUSION_MODES.map((m) => m.value), 'unknown'];
    const starts = Object.fromEntries(modes.map((m) => [m, defaultControlsForMode(m)]));
    const prompts = Array.from({ length: 8 }, (_, i) =>
      buildFusionPrompt({
        mode: modes[i % 3],
        productAnalysis: '保温杯',
        controls: Object.fromEntries(
          FUSION_CONTROLS.map((c) => [c.key, c.options[i % c.options.length].value]),
        ),
        theme: tables.SCENE_THEMES[i * 2].value,
        quantity: '4',
        productRefCount: 1,
        bgRefCount: i % 2,
      }),
    );
    const recorded = JSON.stringify({ ...tables, starts, prompts }, null, 2) + '\n';
    await expect(recorded).toMatchFileSnapshot('./__snapshots__/fusionTables.json');
  });
});
