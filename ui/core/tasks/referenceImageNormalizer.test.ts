import { afterEach, describe, expect, it } from 'vitest';
import {
  TARGET_IMAGE_BYTES,
  describeNormalizationFailure,
  normalizeReferenceImage,
  setImageCodec,
} from './referenceImageNormalizer';
import { headerCodec, pngHeaderBytes } from '@test/taskHarness';

const png = (w: number, h: number) => new Blob([pngHeaderBytes(w, h) as BlobPart], { type: 'image/png' });

afterEach(() => setImageCodec(null));

describe('normalizeReferenceImage', () => {
  it('fits a large image to 4096 pixels on the first rung', async () => {
    const codec = headerCodec();
    setImageCodec(codec);
    const out = await normalizeReferenceImage(png(5000, 3000));
    expect([out.width, out.height]).toEqual([4096, 2458]);
    expect(out.resized).toBe(true);
    expect(out.dataUrl.startsWith('data:image/png;base64,')).toBe(true);
  });

  it('walks down the ladder, skipping rungs that would not shrink, then reports too-large', async () => {
    const codec = headerCodec(() => TARGET_IMAGE_BYTES + 1);
    setImageCodec(codec);
    const err = await normalizeReferenceImage(png(3000, 3000)).catch((e) => e);
    expect(codec.encoded).toEqual([
      [3000, 3000],
      [2560, 2560],
      [2048, 2048],
    ]);
    expect(err).toMatchObject({
      name: 'ImageConstraintError',
      reason: 'too-large',
      width: 2048,
      height: 2048,
    });
    expect(describeNormalizationFailure(err)).toContain('仍大于 10MB');
  });

  it('stops at the first rung whose PNG fits', async () => {
    setImageCodec(headerCodec((w) => (w > 2560 ? TARGET_IMAGE_BYTES + 1 : 10)));
    const out = await normalizeReferenceImage(png(3000, 3000));
    expect([out.width, out.height, out.resized]).toEqual([2560, 2560, true]);
  });

  it('refuses what is not an image and decodes an untyped blob', async () => {
    setImageCodec(headerCodec());
    const file = new File(['hello'], 'notes.txt', { type: 'text/plain' });
    const err = await normalizeReferenceImage(file).catch((e) => e);
    expect(err.reason).toBe('not-image');
    expect(describeNormalizationFailure(err)).toBe('「notes.txt」不是图片文件，请重新选择 PNG/JPG/WebP');
    const untyped = new Blob([pngHeaderBytes(100, 50) as BlobPart]);
    expect((await normalizeReferenceImage(untyped)).width).toBe(100);
    expect((await normalizeReferenceImage('https://x/a.png').catch((e) => e)).reason).toBe('read-failed');
  });
});
