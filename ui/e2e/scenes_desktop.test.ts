// The product scene pages inside the real desktop host under Xvfb, against the stand-in, their results
// checked on disk in the shop folder: fused images with their metadata and set manifest, buyer-show
// photographs with the choices' labels, white backgrounds in the materials folder.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { FUSION_SINGLE_QUOTES } from '../../tests/service/lib/sceneAnswers.mjs';
import { readPngMetadata } from '../media/fileSystem/pngText';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { solidPng } from './support/png';
import { signedInHost } from './support/signedInHost';

const host = signedInHost({ shop: { id: 4, name: '场景店' } });
const state = host.state;
const { run, until } = pageScript(
  [IN_PAGE.byId, IN_PAGE.flat, IN_PAGE.button, IN_PAGE.setValue, IN_PAGE.putFilesInGrid],
  60000,
);

const filesIn = host.filesIn;
const png = (rgb: [number, number, number]) => solidPng(64, 64, rgb).toString('base64');

/** Waits until the shop folder `gallery` holds `count` PNGs (within `timeoutMs`); answers their names. */
async function picturesIn(
  gallery: string,
  count: number,
  what: string,
  timeoutMs: number,
): Promise<string[]> {
  const pictures = () => filesIn(gallery).filter((n) => n.endsWith('.png'));
  await waitFor(what, async () => (pictures().length === count ? true : undefined), timeoutMs);
  return pictures();
}

describe('product scene pages inside the desktop host', () => {
  it('fuses two products into three backgrounds: three PNGs with their metadata and a set file naming them', async () => {
    const s = host.session;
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
    // Uploads of five pictures per position, then the global poller's 5 s ticks: slow on a loaded machine.
    const pictures = await picturesIn('功能图/智能融图', 3, 'three fused pictures', 180000);
    for (const name of pictures) {
      const meta = readPngMetadata(readFileSync(join(host.shopRoot, '功能图/智能融图', name)));
      expect(meta).toMatchObject({ taskType: 'product_fusion', mode: 'reuse' });
    }
    const manifestOf = () => {
      const name = filesIn('功能图/智能融图').find((n) => /^_set_fusion-\d+-[0-9a-z]{6}\.json$/.test(n));
      return name ? JSON.parse(readFileSync(join(host.shopRoot, '功能图/智能融图', name), 'utf8')) : null;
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
      expect(slot.localPath).toBe(join(host.shopRoot, '功能图/智能融图', slot.fileName));
  }, 300000);

  it('makes buyer-show photographs saved with the choices’ labels', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/feature-image`);
    await until(s, 'the buyer-show page', "return byId('buyer-product')");
    await run(s, "putFiles('buyer-product', arguments[0])", [[['cup.png', png([220, 220, 220])]]]);
    await until(s, 'the product picture', "return document.body.textContent.includes('商品图（1/4）')");
    await run(s, "button('生成买家秀').click()");
    await picturesIn('功能图/买家秀', 2, 'two photographs', 90000);
    for (const name of filesIn('功能图/买家秀')) {
      const meta = readPngMetadata(readFileSync(join(host.shopRoot, '功能图/买家秀', name)));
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
    const s = host.session;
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
