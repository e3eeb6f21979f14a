// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  binarizeMask,
  composePixels,
  displayedBox,
  hasPaint,
  planInpaintSize,
  resolveInpaintSaveTarget,
  saveInpaintResult,
  thresholdMask,
  type InpaintSavedResult,
} from './inpaintPlan';

describe('planInpaintSize', () => {
  it.each([
    [1000, 1000, 1008, 1008],
    [500, 500, 816, 816],
    [3000, 3000, 2880, 2880],
    [1920, 1080, 1920, 1088],
    [800, 600, 944, 704],
    // Rounding up after the second pass would overshoot the largest area; these stay within it.
    [4000, 3000, 3312, 2480],
    [6000, 4000, 3520, 2336],
  ])('%i×%i is submitted at %i×%i', (w, h, sw, sh) => {
    const plan = planInpaintSize(w, h);
    expect([plan.width, plan.height]).toEqual([sw, sh]);
    expect((plan.width % 16) + (plan.height % 16)).toBe(0);
    expect(plan.width * plan.height).toBeLessThanOrEqual(8_294_400);
    expect(plan.width * plan.height).toBeGreaterThanOrEqual(655_360);
  });

  it.each([
    [0, 100, '原图尺寸无效，无法局部重绘'],
    [4000, 1000, '原图比例 4.0:1 超过 3:1 限制，请先裁剪'],
  ])('%i×%i fails', (w, h, text) => {
    expect(() => planInpaintSize(w, h)).toThrow(text);
  });
});

describe('mask and composition pixels', () => {
  it('makes painted pixels opaque white and the rest opaque black', () => {
    const px = new Uint8ClampedArray([255, 0, 0, 128, 0, 0, 0, 0, 255, 0, 0, 1]);
    expect(hasPaint(px)).toBe(true);
    expect([...binarizeMask(px)]).toEqual([255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255]);
    expect(hasPaint(new Uint8ClampedArray(8))).toBe(false);
    const scaled = new Uint8ClampedArray([127, 127, 127, 255, 128, 128, 128, 255]);
    expect([...thresholdMask(scaled)]).toEqual([0, 0, 0, 255, 255, 255, 255, 255]);
  });

  it('takes the result only under the white mask and keeps the alpha', () => {
    const image = new Uint8ClampedArray([10, 20, 30, 200, 40, 50, 60, 255]);
    const mask = [255, 255, 255, 255, 0, 0, 0, 255];
    const result = [1, 2, 3, 4, 5, 6, 7, 8];
    expect([...composePixels(image, mask, result)]).toEqual([1, 2, 3, 200, 40, 50, 60, 255]);
    expect(() => composePixels(new Uint8ClampedArray(8), mask, [1, 2, 3, 4])).toThrow();
  });

  it('fits the image box into the layer, centred', () => {
    expect(displayedBox(1000, 512, 1000, 1000)).toEqual({ x: 244, y: 0, w: 512, h: 512 });
    expect(displayedBox(400, 512, 800, 400)).toEqual({ x: 0, y: 156, w: 400, h: 200 });
  });
});

describe('where a repaint is saved', () => {
  const root = '/shops/a';
  it.each([
    ['', 'gallery/jubu-xiufu', 'inpaint_result'],
    ['data:image/png;base64,AAAA', 'gallery/jubu-xiufu', 'inpaint_result'],
    ['blob:http://x/1', 'gallery/jubu-xiufu', 'inpaint_result'],
    ['photo.jpg', 'gallery/jubu-xiufu', 'photo'],
    ['/shops/a/功能图/主图海报/p1.png', '功能图/主图海报', 'p1'],
    ['\\shops\\a\\gallery\\zhutu-haibao\\sub\\p2.png', 'gallery/zhutu-haibao/sub', 'p2'],
    [
      'http://127.0.0.1:8000/api/v1/proxy/read-image?category=works%2F%E4%B8%BB%E5%9B%BE&file_name=x%2Fshoe.png',
      'works/主图',
      'shoe',
    ],
    // Outside data naming a folder outside the shop's three folders, or climbing out, is not followed.
    ['http://h/api/v1/proxy/read-image?category=../../etc&file_name=a.png', 'gallery/jubu-xiufu', 'a'],
    ['http://h/api/v1/proxy/read-image?category=gallery/../../x&file_name=a.png', 'gallery/jubu-xiufu', 'a'],
    ['/etc/cron.d/job.png', 'gallery/jubu-xiufu', 'job'],
    ['/shops/a/用户数据/staging/s.png', 'gallery/jubu-xiufu', 's'],
  ])('%s', (path, folder, base) => {
    expect(resolveInpaintSaveTarget(path, root)).toEqual({ folder, base });
  });

  it('saves a result once, numbering by the listing (1 when listing fails)', async () => {
    const files: Record<string, string[]> = { '功能图/局部修复': [] };
    const writes: string[] = [];
    const deps = {
      rootPath: root,
      listNames: async (folder: string) => {
        if (!files[folder]) throw new Error('no folder');
        return files[folder];
      },
      fetchBytes: async () => new Uint8Array([1]),
      saveFile: async (folder: string, name: string) => {
        writes.push(folder + '/' + name);
        (files[folder] ??= []).push(name);
        return root + '/' + folder + '/' + name;
      },
    };
    const saved = new Map<string, InpaintSavedResult>();
    const src = root + '/功能图/局部修复/shoe.png';
    const first = await saveInpaintResult('r1', src, 'auto', saved, deps);
    expect(first.record).toMatchObject({
      fileName: 'shoe_inpaint_1.png',
      saveSubDir: '功能图/局部修复',
      mode: 'auto',
    });
    const again = await saveInpaintResult('r1', src, 'manual', saved, deps);
    expect(again.fresh).toBe(false);
    await saveInpaintResult('r2', src, 'auto', saved, deps);
    await saveInpaintResult('r3', 'local.png', 'auto', saved, deps);
    expect(writes).toEqual([
      '功能图/局部修复/shoe_inpaint_1.png',
      '功能图/局部修复/shoe_inpaint_2.png',
      'gallery/jubu-xiufu/local_inpaint_1.png',
    ]);
  });
});
