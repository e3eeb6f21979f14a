// The main-image studio inside the real desktop host under Xvfb: a photo picked and staged as a PNG in the
// shop folder, analysed with a queued answer into tags and selling points, then two directions at two sizes
// generated and saved with their metadata into 功能图/超能主图.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
import { readPngMetadata } from '@media/fileSystem/pngText';
import { PAGE_ORIGIN, waitFor } from './support/host';
import { expectMainImageSet } from './support/mainImageChecks';
import { IN_PAGE, pageScript } from './support/pageScript';
import { solidPng } from './support/png';
import { signedInHost } from './support/signedInHost';

const host = signedInHost({ shop: { id: 4, name: '主图店' } });
const { shopRoot, state, filesIn } = host;
const { run, until } = pageScript([IN_PAGE.byId, IN_PAGE.putFile], 30000);

const STAGING = '用户数据/staging/ecommerce-main-image';
const GALLERY = '功能图/超能主图';
const gallery = () => filesIn(GALLERY).filter((n) => n.endsWith('.png'));
const staged = () => filesIn(STAGING).filter((n) => n.endsWith('.png'));

describe('main-image studio inside the desktop host', () => {
  it('stages a picked photo as a PNG in the shop and analyses it into tags and selling points', async () => {
    const s = host.session;
    await s.navigate(`${PAGE_ORIGIN}/ecommerce/main-image`);
    await until(s, 'the studio', "return byId('product-file-input')");
    await run(s, "putFile('product-file-input', 'earbuds.png', arguments[0])", [
      solidPng(80, 60, [30, 90, 200]).toString('base64'),
    ]);
    await waitFor('the staged photo', async () => (staged().length === 1 ? true : undefined), 30000);
    const png = decodePng(readFileSync(join(shopRoot, STAGING, staged()[0])));
    expect([png.width, png.height]).toEqual([80, 60]);
    await until(s, 'the photo', 'return !!document.querySelector(\'img[alt="商品图"]\')');

    state().answerQueues.set('image_analysis', [
      ['[品类] 蓝牙耳机', '[主色] 白色、黑色', '[卖点] 降噪通话; 长续航; 降噪通话; 无线连接'].join('\n'),
    ]);
    await until(s, 'the analysis button', "return !byId('analyse-button').disabled");
    await run(s, "byId('analyse-button').click()");
    await until(
      s,
      'the tags',
      "return (byId('analysis-status')?.textContent ?? '').includes('品类: 蓝牙耳机')",
      [],
      60000,
    );
    expect(await run(s, "return byId('analysis-status').textContent")).toContain('主色: 白色/黑色');
    expect(await run(s, "return byId('selling-point-count').textContent")).toBe('3 / 8');
    const stored = await run<string>(s, "return localStorage.getItem('amq_main_image_state')");
    const product = JSON.parse(stored).product;
    expect(product.sellingPoints).toEqual(['降噪通话', '长续航', '无线连接']);
    expect(product.image.url).not.toMatch(/^blob:/);
  });

  it('generates two directions at 1:1 and 16:9 and saves four PNGs with their metadata', async () => {
    const s = host.session;
    for (const key of ['selling_point', 'emotion'])
      await run(s, `document.querySelector('[data-strategy="${key}"]').click()`);
    await run(s, "byId('multi-size').click()");
    await until(s, 'the ratio boxes', "return byId('multi-size-ratios')");
    await run(
      s,
      `[...byId('multi-size-ratios').querySelectorAll('label')].find((l) => l.textContent === '16:9').click()`,
    );
    await until(
      s,
      'the button of four',
      "return /^生成 2×2=4 张（(\\d+(\\.\\d+)?|\\?) 翎币）$/.test(byId('generate-button').textContent)",
    );
    const before = new Set(state().tasks.keys());
    await run(s, "byId('generate-button').click()");
    await waitFor('four saved files', async () => (gallery().length === 4 ? true : undefined), 90000);
    await until(
      s,
      'four thumbnails shown from the files',
      `const imgs = [...byId('result-thumbnails').querySelectorAll('img')];
       return imgs.length === 4 && imgs.every((i) => i.complete && i.naturalWidth > 0 && i.src.startsWith('http://127.0.0.1:'));`,
      [],
      60000,
    );
    const tasks = [...state().tasks.values()].filter(
      (t: any) => !before.has(t.id) && t.taskType === 'main_image',
    );
    expect(tasks).toHaveLength(4);
    const metadata = gallery().map((name) => readPngMetadata(readFileSync(join(shopRoot, GALLERY, name))));
    const { product } = JSON.parse(
      await run<string>(s, "return localStorage.getItem('amq_main_image_state')"),
    );
    expectMainImageSet(metadata, tasks, state().models, product.drawingModel);
  });
});
