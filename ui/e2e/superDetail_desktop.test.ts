// The super detail page inside the real desktop host under Xvfb: two product photos and a brand picture, the
// analysis, twenty directions generated and saved into 功能图/超能详情 with their metadata, and the set file
// listing every picture.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { IN_PAGE, pageScript, savedSets } from './support/pageScript';
import { solidPng, pngText } from './support/png';
import { signedInHost } from './support/signedInHost';

const SHOP = '超能店';
// The twenty directions in their preset order, with the labels the set file and the metadata carry.
const DIRECTIONS: Array<[string, string]> = [
  ['kv', '首屏KV'],
  ['scene', '场景A'],
  ['scene_b', '场景B'],
  ['scene_c', '场景C'],
  ['scene_d', '场景D'],
  ['annotation', '标图'],
  ['pain_point', '痛点1'],
  ['feature', '痛点2'],
  ['feature2', '热卖1'],
  ['feature3', '热卖2'],
  ['feature4', '热卖3'],
  ['material', '材质'],
  ['craft', '细节'],
  ['function', '拆解图'],
  ['compare', '对比页'],
  ['color_options', '色系'],
  ['packaging', '包装件'],
  ['params', '参数页'],
  ['brand', '品牌页'],
  ['after_sale', '售后页'],
];
const host = signedInHost({
  shop: { id: 7, name: SHOP },
  configure: (state) => (state.taskBehaviour.durationMs = 400),
});
const folder = join(host.shopRoot, '功能图', '超能详情');
const { run, until } = pageScript([IN_PAGE.byId, IN_PAGE.putFileAt], 30000);
const { pngs, setFiles, readSet } = savedSets(folder);

describe('the super detail page inside the desktop host', () => {
  it('saves twenty PNGs with their metadata into its folder and a set file that lists them', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/detail-page`);
    await until(s, 'the page', "return byId('product-slot-0')");
    const photo = (rgb: [number, number, number]) => solidPng(64, 64, rgb).toString('base64');
    await run(s, "putFile('[data-testid=\"product-slot-0\"] input', 'a.png', arguments[0])", [
      photo([200, 60, 60]),
    ]);
    await until(
      s,
      'the first photo',
      "return byId('product-slot-1') && byId('product-slot-0').querySelector('img')",
    );
    await run(s, "putFile('[data-testid=\"product-slot-1\"] input', 'b.png', arguments[0])", [
      photo([60, 60, 200]),
    ]);
    await run(s, "putFile('[data-testid=\"brand-slot\"] input', 'brand.png', arguments[0])", [
      photo([20, 160, 90]),
    ]);
    await until(
      s,
      'two photos and the brand picture',
      `return document.querySelectorAll('[data-testid^="product-slot-"] img').length === 2 &&
              !!byId('brand-slot').querySelector('img')`,
    );

    // The analysis fills the title and the selling points.
    await run(s, "byId('analyze').click()");
    await until(s, 'the analysis', "return byId('product-title').value === '保温杯'", [], 60000);
    await until(s, 'the selling points', "return byId('selling-points').textContent.includes('长效保温')");
    await run(s, "byId('select-all').click()");
    await until(
      s,
      'twenty directions',
      "return byId('structure-count').textContent === '（勾选决定生成数量: 20张）'",
    );
    await until(
      s,
      'the generate button',
      "const b = byId('generate'); if (!b.disabled) { b.click(); return true; }",
    );

    // The counts rise to twenty, in the grid, the top badge and the bottom bar.
    await until(s, '✓20', "return byId('grid-success')?.textContent === '✓20'", [], 300000);
    await until(s, 'the badge', "return byId('progress-badge')?.textContent === '20/20'");
    await until(
      s,
      'the bottom bar',
      "return byId('bottom-counts')?.textContent === '成功: 20 / 失败: 0 / 进行中: 0'",
    );
    const groupId = (await run<string>(s, "return byId('group-tag').textContent")).slice(1);

    // Registrations go through the page's queue: wait until the set file names all twenty pictures.
    await waitFor('the set file', async () => {
      const [name] = setFiles();
      const set = name ? readSet(name) : undefined;
      return set?.images?.filter((x: any) => x.fileName).length === 20 ? true : undefined;
    });
    const names = pngs();
    expect(names).toHaveLength(20);
    for (const n of names) expect(n).toMatch(new RegExp(`^超能详情-\\d{3}-${SHOP}\\.png$`));
    expect(setFiles()).toHaveLength(1);
    const [setName] = setFiles();
    const set = readSet(setName);
    expect(setName).toBe(`_set_${set.groupId}.json`);
    expect(set.groupId).toMatch(/^dt-/);
    expect(set.groupId.endsWith(groupId)).toBe(true);
    expect(set.productTitle).toBe('保温杯');
    expect(set.params.structure).toEqual(DIRECTIONS.map(([k]) => k));
    expect(set.params.sellingPoints).toContain('长效保温');
    expect(set.productImages).toHaveLength(2);
    expect(set.brandImageUrl).toBeTruthy();
    // One entry per direction, each naming its own picture of the folder, label and prompt kept.
    expect(set.images).toHaveLength(20);
    expect(new Set(set.images.map((x: any) => x.positionId))).toEqual(new Set(DIRECTIONS.map(([k]) => k)));
    expect(new Set(set.images.map((x: any) => x.fileName))).toEqual(new Set(names));
    const labels = Object.fromEntries(DIRECTIONS);
    for (const entry of set.images) {
      expect(entry.positionLabel).toBe(labels[entry.positionId]);
      expect(entry.prompt).toBeTruthy();
      const meta = pngText(join(folder, entry.fileName));
      expect(meta).toMatchObject({
        prompt: entry.prompt,
        position_id: entry.positionId,
        position_label: entry.positionLabel,
        taskType: 'detail_page',
        platform: set.params.platform,
        style: set.params.style,
        ratio: set.params.ratio,
        resolution: set.params.resolution,
        aspect_ratio: set.params.ratio,
        brand_image: set.brandImageUrl,
      });
      expect(JSON.parse(meta.ref_images)).toEqual(set.productImages);
    }
    // Every picture is its own drawing: twenty prompts, one per direction.
    expect(new Set(set.images.map((x: any) => x.prompt)).size).toBe(20);
  }, 480000);
});
