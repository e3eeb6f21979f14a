import { describe, expect, it, vi } from 'vitest';
import { MAIN_IMAGE_POSITIONS } from '@test/setPositions';
import {
  detectRegion,
  extractExcludedRegions,
  fnv1a32,
  LAYOUT_VARIANTS,
  normalizeRegion,
  planCast,
  planSetLayouts,
  relativeSubPath,
  renderCastBlock,
  renderLayoutBlock,
  renderModelDnaBlock,
  resolveModelDna,
  seededRandom,
  summarizeCast,
  type ReferencePerson,
} from './setLayoutPlan';

const always = (value: number) => () => value;

describe('regions', () => {
  it.each([
    ['不要东南亚人', ['southeast_asian'], undefined],
    ['不要欧美白人', ['european_white'], undefined],
    ['不要黑人，要日本女生', ['black_african_diaspora'], 'east_asian'],
    ['东南亚模特', [], 'southeast_asian'],
    ['model: southeast_asian', [], 'southeast_asian'],
    ['avoid white, chinese model', ['european_white'], 'east_asian'],
    ['排除了印度面孔，欧美白人', ['south_asian'], 'european_white'],
    ['人种不限', [], 'no_preference'],
  ])('%s excludes %j and asks for %s', (text, excluded, requested) => {
    expect(extractExcludedRegions(text)).toEqual(excluded);
    expect(detectRegion(text)).toBe(requested);
  });

  it('takes region ids as they are and reads any other text by detection', () => {
    expect(normalizeRegion(' Latino_Hispanic ')).toBe('latino_hispanic');
    expect(normalizeRegion('South Asian')).toBe('south_asian');
    expect(normalizeRegion('southeast   asian')).toBe('southeast_asian');
    expect(normalizeRegion('unknown')).toBeUndefined();
  });

  it('a user who only excludes a region requests none', () => {
    for (const text of ['不要东南亚人', '不要欧美白人']) {
      const dna = resolveModelDna({ userSupplement: text, pageId: 'scene1' });
      expect(dna.ethnicityRegion).toEqual({ value: 'no_preference', source: 'language_default' });
      expect(dna.hasPrimaryModel).toBe(true);
    }
    expect(resolveModelDna({ userSupplement: '不要东南亚人' }).excludedRegions).toEqual(['southeast_asian']);
  });
});

describe('default region', () => {
  it('follows the output language, else the market, on a person page', () => {
    const dna = resolveModelDna({ outputLanguage: 'ja-JP', pageId: 'scene1' });
    expect(dna.ethnicityRegion).toEqual({ value: 'east_asian', source: 'language_default' });
    expect(dna.hasPrimaryModel).toBe(true);
    expect(resolveModelDna({ targetRegion: 'sea', pageId: 'hero' }).ethnicityRegion.value).toBe(
      'southeast_asian',
    );
    expect(
      resolveModelDna({ outputLanguage: 'xx', targetRegion: 'auto', pageId: 'hero' }).hasPrimaryModel,
    ).toBe(false);
    // Not a person page: no primary model and no default region.
    expect(resolveModelDna({ outputLanguage: 'ja-JP', pageId: 'params' }).ethnicityRegion.source).toBe(
      'none',
    );
  });

  it.each([
    ['瑜伽垫', 0.29, 'black_african_diaspora'],
    ['瑜伽垫', 0.3, 'european_white'],
    ['Basketball shoes', 0.1, 'black_african_diaspora'],
  ])('en-US, %s, draw %s: %s', (category, draw, region) => {
    const dna = resolveModelDna({
      outputLanguage: 'en-US',
      productCategory: category,
      pageId: 'scene1',
      random: always(draw),
    });
    expect(dna.ethnicityRegion).toEqual({ value: region, source: 'language_default' });
  });

  it('draws nothing for a category outside sports and music', () => {
    const random = vi.fn(always(0));
    const dna = resolveModelDna({
      outputLanguage: 'en-US',
      productCategory: '沙发',
      pageId: 'scene1',
      random,
    });
    expect(dna.ethnicityRegion.value).toBe('european_white');
    expect(random).not.toHaveBeenCalled();
  });

  it('falls back from an excluded candidate to the default, then to no_preference', () => {
    const base = {
      outputLanguage: 'en-US',
      productCategory: '瑜伽垫',
      pageId: 'scene1',
      random: always(0.1),
    };
    const region = (userSupplement: string) =>
      resolveModelDna({ ...base, userSupplement }).ethnicityRegion.value;
    expect(region('')).toBe('black_african_diaspora');
    expect(region('不要黑人')).toBe('european_white');
    expect(region('不要黑人，不要欧美白人')).toBe('no_preference');
  });

  it('a source seeded by the group id gives every call of one set the same primary model', () => {
    const regionOf = (groupId: string) =>
      resolveModelDna({
        outputLanguage: 'en-US',
        productCategory: '篮球',
        pageId: 'scene1',
        random: seededRandom(groupId),
      }).ethnicityRegion.value;
    const groups = Array.from({ length: 2000 }, (_, i) => `insp-${i}`);
    for (const groupId of groups.slice(0, 20)) expect(regionOf(groupId)).toBe(regionOf(groupId));
    const share = groups.filter((g) => regionOf(g) === 'black_african_diaspora').length / groups.length;
    expect(share).toBeGreaterThan(0.25);
    expect(share).toBeLessThan(0.35);
  });
});

describe('resolveModelDna', () => {
  it('gives an empty identity for an empty input', () => {
    const dna = resolveModelDna();
    for (const key of ['ethnicityRegion', 'genderPresentation', 'ageBand', 'productRelationship'] as const) {
      expect(dna[key]).toEqual({ source: 'none' });
    }
    expect(dna.lockIdentity).toBe(true);
    expect(dna.hasPrimaryModel).toBe(false);
    expect(dna.excludedRegions).toBeUndefined();
    expect(renderModelDnaBlock(dna)).toBe(
      '【人物规则】本页不因套图一致性要求而强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。',
    );
  });

  it('reads labelled fields from the user text', () => {
    const dna = resolveModelDna({
      userSupplement: '性别呈现：女，年龄：25岁，发型=黑色长直发；服饰：白衬衫，牛仔裤。Temperament: calm',
    });
    expect(dna.genderPresentation).toEqual({ value: '女', source: 'user' });
    expect(dna.ageBand.value).toBe('25岁');
    expect(dna.hairIdentity.value).toBe('黑色长直发');
    expect(dna.wardrobeSignature.value).toBe('白衬衫，牛仔裤');
    expect(dna.visualTemperament.value).toBe('calm');
    expect(resolveModelDna({ userSupplement: '一位30 岁左右的男生' }).ageBand.value).toBe('30 岁');
    expect(resolveModelDna({ userSupplement: '中年男模特' }).genderPresentation.value).toBe('男模特');
    // A Latin label only counts as a whole word.
    expect(resolveModelDna({ userSupplement: 'image：红色背景' }).ageBand.source).toBe('none');
  });

  it('prefers the user, then the reference person, and keeps a reference region the user excluded', () => {
    const person: ReferencePerson = {
      ethnicityOrRegion: '欧洲白人',
      gender: '男',
      age: '青年',
      style: '街头',
      accessories: '银色耳钉',
    };
    const dna = resolveModelDna({
      userSupplement: '性别：女，不要白人',
      referencePerson: person,
      pageId: 'hero',
    });
    expect(dna.genderPresentation).toEqual({ value: '女', source: 'user' });
    expect(dna.ageBand).toEqual({ value: '青年', source: 'reference' });
    expect(dna.visualTemperament).toEqual({ value: '街头', source: 'reference' });
    expect(dna.ethnicityRegion).toEqual({ value: 'european_white', source: 'reference' });
    expect(dna.accessoriesSignature).toEqual({ value: '银色耳钉', source: 'reference' });
    expect(dna.excludedRegions).toEqual(['european_white']);
  });

  it('renders the identity block of a person page', () => {
    const dna = resolveModelDna({
      userSupplement: '女生，不要东南亚人，服饰：米色针织衫',
      referencePerson: { accessories: '珍珠耳环' },
      outputLanguage: 'zh-CN',
      pageId: 'use_case',
    });
    expect(renderModelDnaBlock(dna, 'use_case')).toBe(
      [
        '【主模特 DNA - 必须遵守】',
        '人种/区域：east_asian（language_default）',
        '性别呈现：女生（user）',
        '造型签名：米色针织衫（user）；珍珠耳环（reference）',
        '禁止人种：东南亚人（这些形象在所有图中均不得出现）',
        '来源优先级：用户显式要求 > 参考图补全 > 语言/市场低优先级候选。',
        '本套图锁定同一主模特身份。',
        '不可随页面改变：已确定的人种/区域、性别呈现、年龄段、脸部与肤色印象、发型、体态、核心气质。',
        '允许随页面变化：姿势、动作、表情、拍摄角度、场景、道具和商品互动关系。',
        '本页按真实消费者呈现，不得随机更换主模特身份 DNA。',
      ].join('\n'),
    );
    expect(renderModelDnaBlock({ ...dna, lockIdentity: false }, 'hero')).toContain(
      '本页允许重新选角，但单张图内人物身份必须自洽。\n不可随页面改变',
    );
    expect(renderModelDnaBlock(dna, 'hero')).not.toContain('本页按真实消费者呈现');
    expect(renderModelDnaBlock(dna, 'params')).toMatch(/^【人物规则】/);
  });
});

describe('cast', () => {
  const people: ReferencePerson[] = [
    { gender: '女', age: '青年' },
    { gender: '男', age: '青年', outfit: '白T恤', relationshipToProduct: '递给主模特' },
    { gender: '女', age: '儿童', action: '奔跑' },
  ];

  it.each([
    ['三人', people, 3, 'small_group', ['陪伴者/共同使用者', '场景配角']],
    ['三人', people.slice(0, 1), 3, 'small_group', []],
    ['', people.slice(0, 2), 2, 'pair', ['陪伴者/共同使用者']],
    ['', people, 'group', 'crowd', ['陪伴者/共同使用者', '场景配角']],
    ['一家人多人野餐', [], 'group', 'crowd', []],
    ['two  people', [], 2, 'pair', []],
    ['', [], 1, 'solo', []],
  ])(
    '%j with %#: count, composition and roles',
    (userSupplement, referencePeople, count, composition, roles) => {
      const cast = planCast({ userSupplement, referencePeople, outputLanguage: 'zh-CN', pageId: 'scene1' });
      expect(cast.count).toBe(count);
      expect(cast.composition).toBe(composition);
      expect(cast.supporting.map((r) => r.role)).toEqual(roles);
      expect(cast.identityConsistency).toBe(count === 1 ? 'primary_locked' : 'natural_group');
    },
  );

  it('is enabled only with a primary model and a reason for people', () => {
    const enabled = (input: Parameters<typeof planCast>[0]) => planCast(input).enabled;
    expect(enabled({ outputLanguage: 'zh-CN', pageId: 'scene1' })).toBe(true);
    expect(enabled({ outputLanguage: 'zh-CN', pageId: 'hero' })).toBe(false);
    expect(enabled({ outputLanguage: 'zh-CN', pageId: 'hero', userSupplement: '两人' })).toBe(true);
    expect(enabled({ outputLanguage: 'zh-CN', pageId: 'hero', referencePeople: people })).toBe(true);
    expect(enabled({ userSupplement: '两人', pageId: 'params' })).toBe(false);
  });

  it('renders supporting roles, interaction, outcome and the page line', () => {
    const cast = planCast({
      userSupplement: '三人，朋友一起分享，开心满足',
      referencePeople: people,
      outputLanguage: 'zh-CN',
      pageId: 'use_case',
    });
    const block = renderCastBlock(cast, 'use_case').split('\n');
    expect(block.slice(0, 3)).toEqual([
      '【人物/群像策略 - 必须遵守】',
      '人数：3人；构图：small_group',
      '【主模特 DNA - 必须遵守】',
    ]);
    expect(block).toContain('2号配角：陪伴者/共同使用者，递给主模特，男，青年，白T恤');
    expect(block).toContain('3号配角：场景配角，与主模特共同参与当前情境，女，儿童，奔跑');
    expect(block).toContain('互动关系：多人共同分享或共同使用商品');
    expect(block).toContain('情绪结果：三人，朋友一起分享，开心满足');
    expect(block).toContain('人物/群像是主叙事，必须只有一个共同互动和一个情绪结果。');
    expect(block.at(-1)).toMatch(/^所有人物必须共享一个清晰的互动关系/);

    expect(renderCastBlock(cast, 'selling_detail')).toContain('人物只辅助最强视觉冲击');
    expect(renderCastBlock(cast, 'effect2')).toContain('人物为效果展示服务');
    expect(renderCastBlock(cast, 'poster_scene')).toContain('人物只服务当前页面唯一任务。');
    expect(renderCastBlock(cast, 'brand_kv')).toBe(
      '【人物/群像策略】本页不强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。',
    );
    expect(summarizeCast(cast)).toBe(
      '人数：3人（小群） · 多人共同分享或共同使用商品 · 三人，朋友一起分享，开心满足 · 配角 2 位：陪伴者/共同使用者/男/青年/白T恤；场景配角/女/儿童',
    );
  });

  it('a single model without supporting roles is its identity block; no cast has no summary', () => {
    const cast = planCast({ outputLanguage: 'ja-JP', pageId: 'scene2' });
    expect(renderCastBlock(cast, 'scene2')).toBe(renderModelDnaBlock(cast.primary, 'scene2'));
    expect(renderCastBlock(cast, 'scene2')).toContain('人种/区域：east_asian（language_default）');
    const two = planCast({ userSupplement: '两人', outputLanguage: 'ja-JP', pageId: 'scene2' });
    expect(renderCastBlock(two, 'scene2')).toContain('配角：如无明确群像要求，不额外添加配角。');
    expect(summarizeCast(two)).toBe(
      '人数：2人（成对） · 人物与商品建立一个清晰的主互动关系 · 由商品场景选择一个可信的典型消费情绪',
    );
    expect(summarizeCast(planCast({ pageId: 'params' }))).toBe('');
    expect(summarizeCast(undefined)).toBe('');
  });
});

describe('fnv1a32', () => {
  it.each([
    ['', 2166136261],
    ['a', 3826002220],
    // UTF-16 code units; the UTF-8 bytes of the same text would give 1436383040.
    ['详情', 2015794516],
  ])('%j gives %i', (text, hash) => expect(fnv1a32(text)).toBe(hash));
});

describe('planSetLayouts', () => {
  const shopPositions = MAIN_IMAGE_POSITIONS;
  const groups = Array.from({ length: 60 }, (_, i) => `group-${i}`);

  it('plans the eight shop positions of a set the same way every time', () => {
    const plan = planSetLayouts(shopPositions, 'classic', 'g1');
    expect([...plan.keys()]).toEqual(shopPositions);
    expect([...plan.values()].map((a) => a.id)).toEqual([
      'unmanaged',
      'unmanaged',
      'unmanaged',
      'hero-right-left-insets',
      'split-left-main-right-proof',
      'exploded-horizontal',
      'catalog-horizontal',
      'hero-right-left-insets',
    ]);
    expect(plan.get('function')?.productScale).toBe('partial');
    expect(plan.get('hero_scene')).toMatchObject({
      managed: false,
      signature: 'unmanaged',
      productScale: 'full',
    });
    expect(planSetLayouts(shopPositions, 'classic', 'g1')).toEqual(plan);
    expect([...planSetLayouts(shopPositions, 'classic', 'g2').values()].map((a) => a.id)).not.toEqual(
      [...plan.values()].map((a) => a.id),
    );
  });

  it('records families to avoid and the signature before the scale is lowered', () => {
    const plan = planSetLayouts(['hero', 'core', 'design', 'detail', 'deconstruct'], 'classic', 'g1');
    expect(plan.get('hero')?.managed).toBe(false);
    expect(plan.get('core')?.avoidFamilies).toEqual([]);
    expect(plan.get('design')?.avoidFamilies).toEqual([plan.get('core')?.family]);
    expect(plan.get('deconstruct')?.avoidFamilies).toEqual([
      plan.get('design')?.family,
      plan.get('detail')?.family,
    ]);
    for (const a of plan.values()) {
      if (!a.managed) continue;
      const variant = LAYOUT_VARIANTS.find((v) => v.id === a.id)!;
      expect(a.signature.split('|')).toEqual(
        [variant.family, variant.mainRegion, variant.readingDirection, variant.productScale, variant.insetShape,
          String(variant.insetCount), variant.hierarchy, variant.annotation, variant.productFacing], // prettier-ignore
      );
    }
  });

  it('keeps the policies over many sets', () => {
    for (const groupId of groups) {
      const plan = planSetLayouts(
        ['detail', 'deconstruct', 'params', 'compare', 'instructions'],
        'classic',
        groupId,
      );
      const detail = plan.get('detail')!;
      const deconstruct = plan.get('deconstruct')!;
      expect(deconstruct.family).not.toBe(detail.family);
      expect(deconstruct.family).not.toBe('exploded');
      for (const a of [detail, deconstruct, plan.get('instructions')!]) {
        expect(['full', 'large']).not.toContain(a.productScale);
      }
      expect(plan.get('params')?.family).toBe('axis-info');
      // modular-evidence has no variant with at most two insets: compare falls back to split-evidence.
      expect(planSetLayouts(['compare'], 'classic', groupId).get('compare')?.family).toBe('split-evidence');
      expect(plan.get('compare')!.insetCount).toBeLessThanOrEqual(2);
    }
  });

  it('gives independent choices for another variation', () => {
    const ids = (variation: number) =>
      groups.map((g) => planSetLayouts(['design'], 'classic', g, variation).get('design')?.id).join();
    expect(ids(1)).not.toBe(ids(0));
  });
});

describe('renderLayoutBlock', () => {
  it('writes the plan of a managed position with its avoidance line', () => {
    const plan = planSetLayouts(['hero_scene', 'brand_kv', 'comparison'], 'classic', 'g1');
    expect(renderLayoutBlock(plan.get('brand_kv'))).toBe(
      [
        '【本套图布局执行方案】',
        '布局族：hero-inset',
        '布局变体：hero-right-left-insets',
        '主区域：right',
        '阅读方向：rtl',
        '商品展示级别：large',
        '副图形状：rounded-card',
        '副图数量：1',
        '主次层级：two-level',
        '标注方式：labels',
        '商品朝向：left',
        '套图避让：不要复用不要与相邻说明页重复布局族；保持商品真实结构、比例、颜色、材质、Logo和原有文字不变。',
      ].join('\n'),
    );
    const comparison = plan.get('comparison');
    expect(renderLayoutBlock(comparison, plan.get('brand_kv'))).toContain(
      '套图避让：不要复用hero-inset布局族；',
    );
    expect(renderLayoutBlock(comparison, plan.get('comparison'))).toContain(
      '不要复用hero-inset、split-evidence布局族',
    );
    expect(renderLayoutBlock(plan.get('hero_scene'))).toBe('');
    expect(renderLayoutBlock(undefined)).toBe('');
  });
});

describe('relativeSubPath', () => {
  it.each([
    ['D:\\shop\\功能图\\x\\a.png', 'D:/shop/功能图/x/', 'a.png'],
    ['/home/u/shop//gallery/zhutu-haibao/a.png', '/home/u/shop', 'gallery/zhutu-haibao/a.png'],
    ['D:/shop/功能图/x', 'D:\\shop\\功能图\\x\\\\', ''],
    ['D:/shop2/a.png', 'D:/shop', ''],
    ['D:/Shop/a.png', 'D:/shop', ''],
    ['a.png', '', ''],
  ])('%s below %s is %j', (path, root, expected) => expect(relativeSubPath(path, root)).toBe(expected));
});

describe('layout tables', () => {
  // Every table of the plan and the layout blocks of a set over every planned position, as recorded: a table
  // rewritten in another form must read back to the same values, texts and order.
  it('read back to the recorded values and blocks', async () => {
    const tables = await import('./setLayoutPlan');
    const ids = [...Object.keys(tables.LAYOUT_POLICIES), 'hero_scene'];
    const blocks = ['g1', 'g2', 'g3'].map((group) => {
      const plan = [...planSetLayouts(ids, 'classic', group).values()];
      return plan.map((a, i) => renderLayoutBlock(a, plan[i - 1]) || a.signature);
    });
    const recorded = JSON.stringify({ ...tables, blocks }, null, 2) + '\n';
    await expect(recorded).toMatchFileSnapshot('./__snapshots__/layoutTables.json');
  });
});
