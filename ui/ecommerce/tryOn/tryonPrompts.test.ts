import { describe, expect, it } from 'vitest';
import { buildTryonAnalysisPrompt } from './tryonAnalysisPrompt';
import { analysisToPromptText, parseTryonAnalysis, sceneFromPrompt } from './tryonAnalysisReading';
import { castText } from './tryonCast';
import { buildTryonPrompt, cleanPromptBox, wrapUserPrompt, type TryonPromptState } from './tryonPrompts';
import { TRYON_SCENE_LIBRARY, sceneVariantLabel } from './tryonTexts';
import { TRYON_DEFAULTS } from './tryonState';

const state = (over: Partial<TryonPromptState> = {}): TryonPromptState => ({ ...TRYON_DEFAULTS, ...over });

describe('scene libraries and planned scenes', () => {
  it.each([
    ['clothing', 0, '晨起家居情景'],
    ['clothing', 8, '晨起家居情景'],
    ['clothing', 9, '通勤路上情景'],
    ['display', 6, '礼赠打开情景'],
    ['food', 2, '办公/工作情景'],
    ['unknown', 7, '明亮橱窗前情景'],
  ])('%s scene %i is labelled %s', (type, n, label) => {
    expect(sceneVariantLabel(type, n)).toBe(label);
  });

  it('reads the numbered scene of the strategy section, not 情景10 for 情景1, nor past the section', () => {
    const prompt =
      '【商品保真】红裙\n【创意情景策略】情景1：海边散步\n情景 2 : 咖啡馆看书\n情景10：不是一\n【规避方向】夜景';
    expect(sceneFromPrompt(prompt, 0)).toBe('海边散步');
    expect(sceneFromPrompt(prompt, 1)).toBe('咖啡馆看书');
    expect(sceneFromPrompt(prompt, 2)).toBe('');
    expect(sceneFromPrompt('情景1：没有分节', 0)).toBe('');
  });
});

describe('castText', () => {
  it.each([
    ['family', 'main_child', '主展示对象：孩子'],
    ['classmates', 'main_child', '主展示对象：同学 C'],
    ['couple', 'main_male', '主展示对象：副'],
    ['extended_family', 'main_grandparent', '主展示对象：祖母'],
    ['friends', 'main_parent', '主展示对象：朋友 A'],
    ['team', 'first', '主展示对象：由画面自然决定'],
  ])('%s with %s names %s', (mode, subject, line) => {
    const text = castText(mode, subject);
    expect(text).toContain(line);
    expect(text).toMatch(/^【多人情景模式：/);
  });

  it('is empty in single mode', () => {
    expect(castText('single', 'main_child')).toBe('');
  });
});

describe('reading the analysis', () => {
  const inner = { productFidelity: '红色连衣裙', sceneStrategies: [{ scene: '海边', action: '' }] };

  it.each([
    ['a fenced object', '```json\n' + JSON.stringify(inner) + '\n```'],
    ['a STRUCTURED_DATA wrapper', JSON.stringify({ STRUCTURED_DATA: inner })],
    ['prose around a damaged object', '分析如下：' + JSON.stringify(inner).replace(/}$/, ',}') + ' 完毕'],
  ])('reads %s', (_name, text) => {
    expect(parseTryonAnalysis(text)).toMatchObject({ productFidelity: '红色连衣裙' });
  });

  it('gives nothing for prose, a list or an empty text', () => {
    expect(parseTryonAnalysis('没有对象')).toBeNull();
    expect(parseTryonAnalysis('[1,2]')).toBeNull();
    expect(parseTryonAnalysis('')).toBeNull();
  });

  it('turns fields and scenes into lines, drops an all-blank scene, and names the person by mode', () => {
    const text = JSON.stringify({
      productFidelity: '红裙',
      scaleAnchor: '170cm',
      sceneStrategies: [
        '情景 1： 海边',
        { sceneRole: ' ', scene: '' },
        { sceneRole: '通勤', camera: '平视' },
      ],
      avoidScenes: '夜景',
      referenceFeatures: '短发',
    });
    expect(analysisToPromptText(text, 'feature_generation')).toBe(
      [
        '【商品保真】红裙',
        '【比例锚点】170cm',
        '【创意情景策略】情景1：海边\n情景3：职责=通勤；镜头=平视',
        '【规避方向】夜景',
        '【参考模特】短发',
      ].join('\n'),
    );
    expect(analysisToPromptText(text, 'image_to_image')).toContain('【人物参考】短发');
    expect(analysisToPromptText('乱码', 'image_to_image')).toBe('【图片分析结果不完整，建议重新分析】');
    expect(analysisToPromptText('{"other": 1}', 'image_to_image')).toBe('{"other": 1}');
  });
});

describe('buildTryonAnalysisPrompt', () => {
  it('puts the user facts first and numbers products and models', () => {
    const p = buildTryonAnalysisPrompt(2, 1, '服装穿搭', '复用模特', 3, '真丝衬衫', true, false, 'standard');
    expect(p.startsWith('【用户补充事实 — 最高优先级】\n用户输入内容：真丝衬衫')).toBe(true);
    expect(p).toContain('共 3 张图片');
    expect(p).toContain('模特图序号：第 3 张至第 3 张');
    expect(p).toContain('每张模特图需要生成 3 个差异化创意情景');
    expect(p).toContain('【复用场景开关');
    expect(p).not.toContain('【复用姿态开关');
    expect(p).toContain('sceneStrategies 必须恰好 3 项');
  });

  it('plans one strategy per product in multi-product mode and says when no model photo is sent', () => {
    const p = buildTryonAnalysisPrompt(
      4,
      0,
      '自动判断',
      'AI 自动生成模特',
      1,
      '  ',
      false,
      false,
      'multi_product',
    );
    expect(p.startsWith('请分析这组电商展示输入图')).toBe(true);
    expect(p).toContain('全部为商品图');
    expect(p).toContain('4 个【彼此不同的独立商品】');
    expect(p).toContain('【多商品模式 · 绝对硬约束】');
    expect(p).toContain('sceneStrategies 必须恰好 4 项');
  });
});

describe('buildTryonPrompt', () => {
  const ctx = (over: Partial<TryonPromptState> = {}, productCount = 2) => ({
    state: state({ reuseScene: false, ...over }),
    productCount,
  });

  it('uses the library scene with an empty prompt box and no wrapper', () => {
    const p = buildTryonPrompt(ctx({ productType: 'clothing' }), 0, 9, 3);
    expect(p).not.toContain('【用户可编辑提示词消费规则】');
    expect(p).toContain('默认创意情景：第 10/3 个，' + TRYON_SCENE_LIBRARY.clothing[1]);
    expect(p).toContain('图片顺序：图1-2=商品图');
    expect(p).toContain('图3=模特参考图');
    expect(p).toContain(
      '当前处理：把图1-2（2张商品图，同一商品多角度）的服装真实穿到画面中图3（模特图1）的人物身上',
    );
  });

  it('takes a planned scene from the prompt box, the library past it, and keeps the section out of the wrapper', () => {
    const prompt = '【商品保真】红裙\n【创意情景策略】情景1：海边\n情景2：咖啡馆';
    const p1 = buildTryonPrompt(ctx({ prompt }), 0, 1, 3);
    expect(p1).toContain('图片分析定制情景：第 2/3 个，咖啡馆');
    expect(p1).toContain('【用户可见提示词】\n【商品保真】红裙');
    expect(p1.split('咖啡馆')).toHaveLength(2);
    const p2 = buildTryonPrompt(ctx({ prompt }), 0, 2, 3);
    expect(p2).toContain('默认创意情景：第 3/3 个，' + TRYON_SCENE_LIBRARY.default[2]);
  });

  it('names the single product of a multi-product picture and keeps the scene when locked', () => {
    const p = buildTryonPrompt(
      ctx({ pairingMode: 'multi_product', reuseScene: true, reusePose: true }, 5),
      0,
      0,
      1,
      3,
    );
    expect(p.startsWith('【复用场景 + 复用姿态')).toBe(true);
    expect(p).toContain('图片顺序：图1（商品图第 4 张）=商品图（一个独立商品（商品图第 4 张');
    expect(p).toContain('图2=模特参考图');
    expect(p).toContain('【多商品模式 · 本图硬约束】本图只展示商品 4');
    expect(p).toContain('本图严格沿用所选模特与场景，只更换为本图对应的商品。');
    expect(p).not.toContain('默认创意情景');
  });

  it('writes the source, group and control lines by mode', () => {
    const none = buildTryonPrompt(
      ctx({ modelSource: 'none', mode: 'feature_generation', gender: 'female', region: 'asian' }),
      0,
    );
    expect(none).toContain('【人物来源：不提供（AI 自动生成）】');
    expect(none).toContain('模特性别：女。');
    expect(none).toContain('人物外貌倾向：东亚；');
    expect(none).not.toContain('【参考图场景还原');
    const family = buildTryonPrompt(
      ctx({ multiSceneMode: 'family', multiSubject: 'main_child', gender: 'female', age: '18-25' }),
      0,
    );
    expect(family).toContain('主展示对象：主孩子。');
    expect(family).toContain('【多人情景模式：家庭（父母+孩子）】');
    expect(family).not.toContain('模特性别');
    expect(family).toContain('自然展示到画面中主展示对象/场景中');
    expect(family.startsWith('【参考图场景还原')).toBe(true);
  });

  it('drops the older layout lines of the prompt box', () => {
    expect(cleanPromptBox('图片顺序：图1=模特图，图2=商品\n保留\n当前处理：以图1（模特图）为准')).toBe(
      '保留',
    );
    expect(wrapUserPrompt('', 'uploaded')).toBe('');
    expect(wrapUserPrompt('文字', 'ai_reference')).toContain('当前是参考模特');
  });
});
