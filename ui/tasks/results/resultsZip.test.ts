// @vitest-environment node
// The results ZIP read back: one folder named by the plain product name, image data and proxied images as
// image_n.png, local paths as text files; nothing readable is an error.
import JSZip from 'jszip';
import { describe, expect, it } from 'vitest';
import { exportResultsZip, isImageBytes } from './resultsZip';

const PNG = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
const b64 = Buffer.from(PNG).toString('base64');

describe('results ZIP', () => {
  it('holds one folder with the images and the paths, counting progress entry by entry', async () => {
    const progress: string[] = [];
    const { blob, fileName } = await exportResultsZip({
      task: { productName: '../新品', resultBase64: [b64] },
      entries: [
        b64,
        'https://cdn.test/a.png?sig=' + 'x'.repeat(300),
        'C:\\shop\\功能图\\a.png',
        '/srv/out/b.png',
      ],
      fetchImage: async () => PNG,
      onProgress: (done, total) => progress.push(`${done} / ${total}`),
    });
    expect(fileName).toBe('新品.zip');
    expect(progress).toEqual(['1 / 4', '2 / 4', '3 / 4', '4 / 4']);
    const zip = await JSZip.loadAsync(await blob.arrayBuffer());
    const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir);
    expect(names).toEqual([
      '新品/image_1.png',
      '新品/image_2.png',
      '新品/a.png.path.txt',
      '新品/b.png.path.txt',
    ]);
    expect(await zip.file('新品/image_1.png')!.async('uint8array')).toEqual(PNG);
    expect(await zip.file('新品/a.png.path.txt')!.async('string')).toBe('C:\\shop\\功能图\\a.png');
  });

  it('reports "没有可下载的文件" when the only remote image is refused', async () => {
    await expect(
      exportResultsZip({
        task: null,
        taskId: '7',
        entries: ['https://cdn.test/a.png'],
        fetchImage: async () => {
          throw new Error('代理未返回图片');
        },
      }),
    ).rejects.toThrow('没有可下载的文件');
  });

  it.each([
    [PNG, '', true],
    [new TextEncoder().encode('<!doctype html>'), 'text/html', false],
    [new TextEncoder().encode('<svg/>'), 'image/svg+xml', false],
  ])('judges image bytes %#', (bytes, type, ok) => expect(isImageBytes(bytes, type)).toBe(ok));
});
