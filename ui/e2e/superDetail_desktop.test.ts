// The super detail page inside the real desktop host under Xvfb: two product photos and a brand picture, the
// analysis, twenty directions generated and saved into 功能图/超能详情 with their metadata, and the set file
// listing every picture.
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor, signInSeller } from './support/host';
import { solidPng, pngText } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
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
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', SHOP);
const folder = join(shopRoot, '功能图', '超能详情');
let service: StandInService;
let session: WebDriverSession | undefined;
const state = () => service.state as any;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  service = await startService({ port: STAND_IN_PORT });
  state().taskBehaviour.durationMs = 400;
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await signInSeller(session, STAND_IN_PORT, { id: 7, name: SHOP, rootPath: shopRoot });
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  await service?.close();
});

const run = <T>(s: WebDriverSession, body: string, args: unknown[] = []) =>
  s.execute<T>(
    `const byId = (id) => document.querySelector('[data-testid="' + id + '"]');
     const putFile = (selector, name, b64) => {
       const dt = new DataTransfer();
       dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
       const input = document.querySelector(selector);
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 30000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}

const listing = (dir: string) => (existsSync(dir) ? readdirSync(dir) : []);
const pngs = () => listing(folder).filter((n) => n.endsWith('.png'));
const setFiles = () => listing(folder).filter((n) => n.startsWith('_set_'));
const readSet = (name: string) => JSON.parse(readFileSync(join(folder, name), 'utf8'));

describe('the super detail page inside the desktop host', () => {
  it('saves twenty PNGs with their metadata into its folder and a set file that lists them', async () => {
    const s = session!;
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
