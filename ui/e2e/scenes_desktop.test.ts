// The product scene pages inside the real desktop host under Xvfb, against the stand-in, their results
// checked on disk in the shop folder: fused images with their metadata and set manifest, buyer-show
// photographs with the choices' labels, white backgrounds in the materials folder.
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FUSION_SINGLE_QUOTES } from '../../tests/service/lib/sceneAnswers.mjs';
import { readPngMetadata } from '../media/fileSystem/pngText';
import { HostDriver, HostUser, PAGE_ORIGIN, waitFor, signInSeller } from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';
import { startService, type StandInService } from './standIn';

const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);
const user = new HostUser();
const driver = new HostDriver(user);
const shopRoot = join(user.home, 'shops', '场景店');
let service: StandInService;
let session: WebDriverSession | undefined;
const state = () => service.state as any;

beforeAll(async () => {
  mkdirSync(shopRoot, { recursive: true });
  service = await startService({ port: STAND_IN_PORT });
  await user.startBus();
  await driver.start();
  session = await driver.openSession();
  await signInSeller(session, STAND_IN_PORT, { id: 4, name: '场景店', rootPath: shopRoot });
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
     const flat = (t) => (t || '').replace(/\\s/g, '');
     const button = (label) => [...document.querySelectorAll('button')].find((b) => flat(b.textContent).startsWith(label));
     const setValue = (el, value) => {
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
       el.dispatchEvent(new Event('input', { bubbles: true }));
     };
     const putFiles = (container, files) => {
       const dt = new DataTransfer();
       for (const [name, b64] of files) {
         const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
         dt.items.add(new File([bytes], name, { type: 'image/png' }));
       }
       const input = byId(container).querySelector('[data-testid="grid-file"]');
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));
     };
     ${body}`,
    args,
  );

async function until(s: WebDriverSession, what: string, body: string, args: unknown[] = [], ms = 60000) {
  await waitFor(what, async () => ((await run<unknown>(s, body, args)) ? true : undefined), ms);
}

const filesIn = (folder: string) => {
  const dir = join(shopRoot, folder);
  return existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : [];
};
const png = (rgb: [number, number, number]) => solidPng(64, 64, rgb).toString('base64');

describe('product scene pages inside the desktop host', () => {
  it('fuses two products into three backgrounds: three PNGs with their metadata and a set file naming them', async () => {
    const s = session!;
    state().answerQueues.set('image_analysis', [FUSION_SINGLE_QUOTES]);
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/change-bg`);
    await until(s, 'the fusion page', "return byId('fusion-products')");
    await run(s, "putFiles('fusion-products', arguments[0])", [
      [
        ['a.png', png([200, 0, 0])],
        ['b.png', png([0, 200, 0])],
      ],
    ]);
    await run(s, "putFiles('fusion-backgrounds', arguments[0])", [
      [
        ['s1.png', png([0, 0, 200])],
        ['s2.png', png([200, 200, 0])],
        ['s3.png', png([0, 200, 200])],
      ],
    ]);
    await until(
      s,
      'the five pictures',
      "return document.body.textContent.includes('商品图（2/8）') && document.body.textContent.includes('背景|参考图（3/20）')",
    );
    await run(s, "button('商品融合分析').click()");
    await until(
      s,
      'the pre-filled controls',
      "return document.body.textContent.includes('融合创作参数 (已预填)')",
    );
    await run(s, "button('生成智能融图').click()");
    await waitFor(
      'three fused pictures',
      async () =>
        filesIn('功能图/智能融图').filter((n) => n.endsWith('.png')).length === 3 ? true : undefined,
      // Uploads of five pictures per position, then the global poller's 5 s ticks: slow on a loaded machine.
      180000,
    );
    const pictures = filesIn('功能图/智能融图').filter((n) => n.endsWith('.png'));
    for (const name of pictures) {
      const meta = readPngMetadata(readFileSync(join(shopRoot, '功能图/智能融图', name)));
      expect(meta).toMatchObject({ taskType: 'product_fusion', mode: 'reuse' });
    }
    const manifestOf = () => {
      const name = filesIn('功能图/智能融图').find((n) => /^_set_fusion-\d+-[0-9a-z]{6}\.json$/.test(n));
      return name ? JSON.parse(readFileSync(join(shopRoot, '功能图/智能融图', name), 'utf8')) : null;
    };
    await waitFor(
      'the set file',
      async () => (manifestOf()?.images?.every((x: any) => x.status === 'success') ? true : undefined),
      30000,
    );
    const manifest = manifestOf();
    expect(manifest.taskType).toBe('product_fusion');
    expect(manifest.images).toHaveLength(3);
    expect(manifest.images.map((x: any) => x.fileName).sort()).toEqual(pictures.sort());
    for (const slot of manifest.images)
      expect(slot.localPath).toBe(join(shopRoot, '功能图/智能融图', slot.fileName));
  }, 300000);

  it('makes buyer-show photographs saved with the choices’ labels', async () => {
    const s = session!;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/feature-image`);
    await until(s, 'the buyer-show page', "return byId('buyer-product')");
    await run(s, "putFiles('buyer-product', arguments[0])", [[['cup.png', png([220, 220, 220])]]]);
    await until(s, 'the product picture', "return document.body.textContent.includes('商品图（1/4）')");
    await run(s, "button('生成买家秀').click()");
    await waitFor(
      'two photographs',
      async () =>
        filesIn('功能图/买家秀').filter((n) => n.endsWith('.png')).length === 2 ? true : undefined,
      90000,
    );
    for (const name of filesIn('功能图/买家秀')) {
      const meta = readPngMetadata(readFileSync(join(shopRoot, '功能图/买家秀', name)));
      expect(meta).toMatchObject({
        taskType: 'feature_image',
        buyerRole: '自动',
        region: '中国',
        shooting: '晒单',
        platform: '淘宝',
        realism: '标准买家秀',
      });
    }
  });

  it('turns two photos into white backgrounds in 素材库/白底图', async () => {
    const s = session!;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/white-background`);
    await until(s, 'the white-background page', "return byId('whitebg-sources')");
    await run(s, "putFiles('whitebg-sources', arguments[0])", [
      [
        ['cup1.png', png([200, 0, 0])],
        ['cup2.png', png([0, 0, 200])],
      ],
    ]);
    await until(s, 'the sources', "return document.body.textContent.includes('待处理商品图（2/12）')");
    await run(s, "button('生成白底图').click()");
    await waitFor(
      'two white backgrounds',
      async () => (filesIn('素材库/白底图').length === 2 ? true : undefined),
      90000,
    );
    // Two saves in one millisecond take the next free name ("-001").
    expect(filesIn('素材库/白底图').filter((n) => !/^material_\d+(-\d{3,})?\.png$/.test(n))).toEqual([]);
    expect(filesIn('功能图/白底图生成')).toEqual([]);
  });
});
