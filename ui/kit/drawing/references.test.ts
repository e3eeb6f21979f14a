// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseReferenceTags, resolveAssetReferences, resolveAtReferences } from './references';

const A = 'https://img.test/a.png';
const B = 'https://img.test/b.png';
const C = 'https://img.test/c.png';

describe('parseReferenceTags', () => {
  it('takes a product tag with its weight out of the prompt', () => {
    const out = parseReferenceTags(`[商品图:${A}|0.9]白底图`);
    expect(out.text).toBe('白底图');
    expect(out.errors).toEqual([]);
    expect(out.referenceImages).toHaveLength(1);
    expect(out.referenceImages[0]).toMatchObject({
      url: A,
      type: 'product',
      weight: 0.9,
      rawMatch: `[商品图:${A}|0.9]`,
    });
    expect(out.referenceImages[0].id).toMatch(/^ref_\d+_0$/);
  });

  it.each([
    ['ref', 'style'],
    ['REF', 'style'],
    ['参考图', 'style'],
    ['风格参考', 'style'],
    ['构图参考', 'composition'],
    ['商品图', 'product'],
  ])('types a %s tag as %s', (word, type) => {
    expect(parseReferenceTags(`[${word}:${A}]`).referenceImages[0]).toMatchObject({ type, weight: 0.7 });
  });

  it('reports a bad weight, a repeated URL and an empty URL, and keeps the spaces around removed tags', () => {
    const out = parseReferenceTags(
      ` 开头 [ref:${A}|1.5] 中间 [参考图: ${A} ] [ref:   ] [构图参考:${B}|0] 结尾 `,
    );
    expect(out.referenceImages.map((r) => [r.url, r.weight])).toEqual([
      [A, 0.7],
      [B, 0],
    ]);
    expect(out.errors).toEqual([
      '权重值无效: 1.5，使用默认值 0.7',
      '重复的参考图URL: ' + A,
      '第 2 个参考图URL为空',
    ]);
    expect(out.text).toBe('开头  中间    结尾');
  });

  it('leaves text without tags alone', () => {
    expect(parseReferenceTags('只有文字 [备注:x]')).toEqual({
      text: '只有文字 [备注:x]',
      referenceImages: [],
      errors: [],
    });
  });
});

describe('"@" references', () => {
  it('replaces each number by a tag of its URL and reports numbers outside the list', () => {
    expect(resolveAtReferences('@0 和 @2 以及 @3', [A, B])).toEqual({
      resolvedPrompt: `@0 和 [ref:${B}] 以及 @3`,
      errors: [
        '@0 引用无效：参考图列表中不存在第 0 张图片（共 2 张）',
        '@3 引用无效：参考图列表中不存在第 3 张图片（共 2 张）',
      ],
    });
    expect(resolveAtReferences('无引用', [A])).toEqual({ resolvedPrompt: '无引用', errors: [] });
  });

  it('never rewrites "@12" while resolving "@1"', () => {
    const urls = Array.from({ length: 12 }, (_, i) => `u${i + 1}`);
    expect(resolveAtReferences('@1 @12 @1', urls).resolvedPrompt).toBe('[ref:u1] [ref:u12] [ref:u1]');
    const assets = urls.map((url, i) => ({ id: `a${i + 1}`, url }));
    expect(resolveAssetReferences('@12 然后 @1', assets)).toEqual({
      resolvedPrompt: '[ref:u12] 然后 [ref:u1]',
      errors: [],
      usedAssetIds: ['a1', 'a12'],
    });
  });

  it('uses assets by number, ascending and once each, and reports missing ones', () => {
    const assets = [{ id: 'x', url: A }, { id: 'y', url: B }, { id: 'z', url: C }, { id: 'no-url' }];
    expect(resolveAssetReferences('@3 配 @2，再 @3 与 @4', assets)).toEqual({
      resolvedPrompt: `[ref:${C}] 配 [ref:${B}]，再 [ref:${C}] 与 @4`,
      errors: ['@4 引用无效：素材列表中不存在第 4 个素材'],
      usedAssetIds: ['y', 'z'],
    });
    expect(resolveAssetReferences('纯文字', assets)).toEqual({
      resolvedPrompt: '纯文字',
      errors: [],
      usedAssetIds: [],
    });
  });
});
