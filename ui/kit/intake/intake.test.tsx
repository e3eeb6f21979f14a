// The intake's entries, toasts and batches. The page of these suites cannot draw, so the upright PNG
// conversion is replaced here by one that reads header-only PNGs; real conversion is shown in the browser.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pngHeaderBytes, pngSize, recordToasts, type Toast } from '@test/taskHarness';
import { render, type Rendered } from '@test/render';

// `after` holds a file's conversion until another file's has finished, so finishing orders do not hang on
// timing.
const conversion = vi.hoisted(() => ({
  delays: new Map<string, number>(),
  after: new Map<string, string>(),
  finished: [] as string[],
  running: 0,
  most: 0,
}));
vi.mock('@core/image/imageExif', async (importOriginal) => {
  const real = await importOriginal<typeof import('@core/image/imageExif')>();
  const { ImageConstraintError, blobBytes } = await import('@core/tasks/referenceImageNormalizer');
  return {
    ...real,
    async fileToPngDataUrl(file: File) {
      const other = conversion.after.get(file.name);
      while (other && !conversion.finished.includes(other)) await new Promise((r) => setTimeout(r, 5));
      if (file.type !== 'image/png') throw new Error('图片解码失败');
      return 'data:image/png;base64,' + Buffer.from(await blobBytes(file)).toString('base64');
    },
    async normalizeReferenceImageWithExif(file: File) {
      conversion.running++;
      conversion.most = Math.max(conversion.most, conversion.running);
      try {
        await new Promise((r) => setTimeout(r, conversion.delays.get(file.name) ?? 0));
        const other = conversion.after.get(file.name);
        while (other && !conversion.finished.includes(other)) await new Promise((r) => setTimeout(r, 5));
        const bytes = await blobBytes(file);
        if (bytes[1] !== 0x50) {
          throw new ImageConstraintError('decode-failed', '参考图解码失败，文件可能已损坏或格式不支持');
        }
        const { width, height } = pngSize(bytes);
        const [w, h] = width > 4096 ? [4096, Math.round((height * 4096) / width)] : [width, height];
        return {
          dataUrl: 'data:image/png;base64,' + Buffer.from(pngHeaderBytes(w, h)).toString('base64'),
          blob: new Blob([]),
          width: w,
          height: h,
          // "tiny…" files come out a few bytes larger, all others at 2 MB.
          bytes: file.size === 33 ? 33 : file.name.startsWith('tiny') ? file.size + 10 : 2 * 1024 * 1024,
          originalWidth: width,
          originalHeight: height,
          originalBytes: file.size,
          resized: w !== width || file.size !== 33,
        };
      } finally {
        conversion.running--;
        conversion.finished.push(file.name);
      }
    },
  };
});

import { PictureIntakeSign, PICTURE_INTAKE_TEXT } from '@core/app/PictureIntakeSign';
import {
  buildReferenceImagesPayload,
  extractImageUrls,
  hasFallbackImages,
  readPictureFile,
  uploadReferenceImage,
  uploadReferenceImageBatch,
  uploadReferenceImageBatchParallel,
} from './referenceUpload';
import { useReferenceImages, type ReferenceImagesApi } from './useReferenceImages';

let toasts: Toast[];
beforeEach(async () => {
  conversion.delays.clear();
  conversion.after.clear();
  conversion.finished = [];
  conversion.most = 0;
  toasts = await recordToasts();
});

const png = (name: string, w: number, h: number, padding = 0) =>
  new File([pngHeaderBytes(w, h, padding) as BlobPart], name, { type: 'image/png' });
const text = (name: string) => new File(['not a picture'], name, { type: 'text/plain' });

describe('uploadReferenceImage', () => {
  it('makes an upright PNG entry with a fresh id, the file name, the role and weight 0.7', async () => {
    const result = await uploadReferenceImage(png('cup.png', 40, 30), 'product', { prefix: 'ignored' });
    expect(result.success).toBe(true);
    expect(result.image).toMatchObject({ name: 'cup.png', type: 'product', weight: 0.7, fallback: false });
    expect(result.image!.id).toMatch(/^ref_\d+_[0-9a-z]{9}$/);
    expect(result.image!.url.startsWith('data:image/png;base64,')).toBe(true);
    expect(toasts).toEqual([]);
    expect((await uploadReferenceImage(png('b.png', 4, 4))).image?.type).toBe('style');
  });

  it.each([
    [
      'a smaller size',
      png('big.png', 8192, 4096, 100),
      '「big.png」原始 8192×4096、0.0MB，已自动等比处理为 4096×2048、2.0MB',
    ],
    ['a new encoding only', png('re.png', 100, 100, 7), '「re.png」原始 0.0MB，重新编码后 2.0MB'],
  ])('tells when the image got %s', async (_what, file, message) => {
    await uploadReferenceImage(file);
    expect(toasts).toEqual([{ type: 'info', content: message }]);
  });

  it('says nothing of a re-encoding that keeps the shown size ("0.0MB" to "0.0MB")', async () => {
    expect((await uploadReferenceImage(png('tiny.png', 100, 100, 7))).success).toBe(true);
    expect(toasts).toEqual([]);
  });

  it('fails a file that does not decode, with its reason and name', async () => {
    const result = await uploadReferenceImage(text('notes.txt'));
    expect(result).toEqual({ success: false, error: '参考图解码失败，文件可能已损坏或格式不支持' });
    expect(toasts).toEqual([{ type: 'error', content: '「notes.txt」解码失败，文件可能已损坏或格式不支持' }]);
  });
});

describe('batches', () => {
  it('keeps the input order one by one, and the finishing order with at most n at once', async () => {
    conversion.delays.set('slow.png', 60);
    const files = [png('slow.png', 4, 4), png('a.png', 4, 4), text('bad.txt'), png('b.png', 4, 4)];
    const inOrder = await uploadReferenceImageBatch(files, 'product');
    expect(inOrder.map((r) => r.image?.name ?? r.error)).toEqual([
      'slow.png',
      'a.png',
      '参考图解码失败，文件可能已损坏或格式不支持',
      'b.png',
    ]);
    expect(conversion.most).toBe(1);

    // The first pass finished b.png already: slow.png waits for this pass's b.png.
    conversion.finished = [];
    conversion.after.set('slow.png', 'b.png');
    const finished = await uploadReferenceImageBatchParallel(files, 'product', 2);
    expect(finished[finished.length - 1].image?.name).toBe('slow.png');
    expect(finished).toHaveLength(4);
    expect(conversion.most).toBe(2);
  });
});

describe('payload helpers', () => {
  it('skip entries without a URL, weigh 0 as 0.7 and find fallbacks', () => {
    const entries = [
      { id: '1', url: 'u1', type: 'product', weight: 0.9 },
      { id: '2', url: '', type: 'style', weight: 0.5 },
      { id: '3', url: 'u3', type: 'style', weight: 0, fallback: true },
    ];
    expect(extractImageUrls(entries)).toEqual(['u1', 'u3']);
    expect(buildReferenceImagesPayload(entries)).toEqual([
      { url: 'u1', type: 'product', weight: 0.9 },
      { url: 'u3', type: 'style', weight: 0.7 },
    ]);
    expect(hasFallbackImages(entries)).toBe(true);
    expect(hasFallbackImages(entries.slice(0, 2))).toBe(false);
  });
});

describe("the shell's busy sign while a picture is taken in", () => {
  let view: Rendered | undefined;
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });
  const sign = () => document.querySelector('[data-testid="picture-intake-busy"]');
  const until = async (check: () => boolean) => {
    for (let i = 0; i < 500 && !check(); i++) await act(async () => new Promise((r) => setTimeout(r, 10)));
    expect(check()).toBe(true);
  };

  it.each([
    ['a reference intake that succeeds', () => uploadReferenceImage(png('huge.png', 9000, 9000)), true],
    ['a reference intake that fails', () => uploadReferenceImage(text('huge.txt')), false],
    ['a picture file read by a page', () => readPictureFile(png('huge.png', 9000, 9000), 2048), true],
    ['a picture file that cannot be read', () => readPictureFile(text('huge.txt')), false],
  ] as const)('shows while %s is prepared and goes when it ends', async (_, start, ok) => {
    view = await render(<PictureIntakeSign />);
    for (const name of ['huge.png', 'huge.txt']) conversion.after.set(name, 'released');
    let ended = false;
    const work = (start as () => Promise<unknown>)().then(
      (r) => ((ended = true), r),
      () => ((ended = true), null),
    );
    await until(() => sign() !== null);
    expect(sign()!.textContent).toContain(PICTURE_INTAKE_TEXT);
    expect(ended).toBe(false);
    conversion.finished.push('released');
    const result = (await act(() => work)) as { success?: boolean } | string | null;
    expect(typeof result === 'string' || !!(result && result.success)).toBe(ok);
    await until(() => sign() === null);
  });

  it('stays away for a picture taken in at once', async () => {
    view = await render(<PictureIntakeSign />);
    await act(async () => {
      await uploadReferenceImage(png('small.png', 40, 40));
    });
    await act(async () => new Promise((r) => setTimeout(r, 400)));
    expect(sign()).toBeNull();
  });
});

describe('useReferenceImages', () => {
  let view: Rendered | undefined;
  let api: ReferenceImagesApi;
  function Probe() {
    api = useReferenceImages();
    return null;
  }
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });
  const run = <T,>(work: () => Promise<T>) => act(work);

  it('appends entries, reports failures twice and leaves the list as it was', async () => {
    view = await render(<Probe />);
    await run(() => api.uploadImage(png('a.png', 4, 4), 'product'));
    expect(api.images.map((e) => e.name)).toEqual(['a.png']);

    await run(() => api.uploadImage(text('bad.txt')));
    expect(api.images).toHaveLength(1);
    expect(toasts.map((t) => t.content)).toEqual([
      '「bad.txt」解码失败，文件可能已损坏或格式不支持',
      '上传失败: 参考图解码失败，文件可能已损坏或格式不支持',
    ]);
    expect(api.uploading).toBe(false);

    toasts.length = 0;
    await run(() => api.uploadImages([png('b.png', 4, 4), text('x.txt'), text('y.txt')], 'style'));
    expect(api.images.map((e) => e.name)).toEqual(['a.png', 'b.png']);
    expect(toasts.pop()).toEqual({ type: 'warning', content: '2 个文件上传失败' });

    const id = api.images[0].id;
    await run(async () => api.updateImage(id, { weight: 0.3 }));
    expect(api.images[0].weight).toBe(0.3);
    await run(async () => api.removeImage(id));
    expect(api.images.map((e) => e.name)).toEqual(['b.png']);
    await run(async () => api.clearImages());
    expect(api.images).toEqual([]);
  });
});
