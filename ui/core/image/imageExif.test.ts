import { describe, expect, it } from 'vitest';
import {
  blobToDataUrl,
  dataUrlToBytes,
  dataUrlToPngDataUrl,
  exifOrientationFromBytes,
  limitSize,
  orientationTransform,
  uprightSize,
  withExifOrientation,
} from './imageExif';

// A minimal JPEG shell: start marker, one segment, end marker. The scanner never decodes pixels.
const SOI_APP0 = [0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xd9];

// An APP1 "Exif" segment with a big-endian ("MM") TIFF header and the orientation as the second entry.
function motorolaExif(orientation: number): number[] {
  return [
    0xff,
    0xd8,
    0xff,
    0xe1,
    0x00,
    0x2e,
    0x45,
    0x78,
    0x69,
    0x66,
    0x00,
    0x00,
    0x4d,
    0x4d,
    0x00,
    0x2a,
    0x00,
    0x00,
    0x00,
    0x08,
    0x00,
    0x02,
    0x01,
    0x0f,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,
    0x01,
    0x41,
    0x00,
    0x00,
    0x00,
    0x01,
    0x12,
    0x00,
    0x03,
    0x00,
    0x00,
    0x00,
    0x01,
    0x00,
    orientation,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0xff,
    0xd9,
  ];
}

describe('exifOrientationFromBytes', () => {
  it.each<[string, number[], number]>([
    ['a PNG', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 1],
    ['a JPEG without an Exif segment', SOI_APP0, 1],
    [
      'little-endian orientation 6 right after the start marker',
      [...withExifOrientation(new Uint8Array(SOI_APP0), 6)],
      6,
    ],
    ['little-endian orientation 3', [...withExifOrientation(new Uint8Array(SOI_APP0), 3)], 3],
    ['big-endian orientation 3', motorolaExif(3), 3],
    ['a truncated Exif segment', motorolaExif(8).slice(0, 30), 1],
    ['nothing', [], 1],
  ])('%s gives %i', (_name, bytes, expected) => {
    expect(exifOrientationFromBytes(new Uint8Array(bytes))).toBe(expected);
  });
});

describe('orientationTransform', () => {
  // Where the EXIF definition puts the raw pixel (x, y) of a raw picture rw × rh when it is shown upright.
  const upright: Record<number, (x: number, y: number, rw: number, rh: number) => [number, number]> = {
    1: (x, y) => [x, y],
    2: (x, y, rw) => [rw - x, y],
    3: (x, y, rw, rh) => [rw - x, rh - y],
    4: (x, y, _rw, rh) => [x, rh - y],
    5: (x, y) => [y, x],
    6: (x, y, _rw, rh) => [rh - y, x],
    7: (x, y, rw, rh) => [rh - y, rw - x],
    8: (x, y, rw) => [y, rw - x],
  };

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('orientation %i puts every raw corner where upright demands', (o) => {
    const rw = 40;
    const rh = 30;
    const [W, H] = o >= 5 ? [rh, rw] : [rw, rh];
    const [a, b, c, d, e, f] = orientationTransform(o, W, H);
    for (const [x, y] of [
      [0, 0],
      [rw, 0],
      [0, rh],
      [rw, rh],
      [10, 5],
    ]) {
      expect([a * x + c * y + e, b * x + d * y + f]).toEqual(upright[o](x, y, rw, rh));
    }
  });
});

describe('sizes', () => {
  it.each([
    [4000, 3000, 2048, 2048, 1536],
    [4000, 3000, 0, 4000, 3000],
    [1000, 1000, 2048, 1000, 1000],
    [3000, 4000, 2048, 1536, 2048],
  ])('%i × %i with limit %i gives %i × %i', (w, h, limit, ew, eh) => {
    expect(limitSize(w, h, limit)).toEqual({ width: ew, height: eh });
  });

  it('swaps sides for 5 to 8 only when the decoder reports the stored size', () => {
    const raw = { sizeUpright: false, drawsUpright: false };
    const applied = { sizeUpright: true, drawsUpright: true };
    expect(uprightSize(40, 30, 6, raw)).toEqual({ width: 30, height: 40 });
    expect(uprightSize(40, 30, 3, raw)).toEqual({ width: 40, height: 30 });
    expect(uprightSize(30, 40, 6, applied)).toEqual({ width: 30, height: 40 });
  });
});

describe('data URLs', () => {
  it('reads blobs as data URLs and decodes them back to the same bytes', async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    const url = await blobToDataUrl(new Blob([bytes], { type: 'image/png' }));
    expect(url.startsWith('data:image/png;base64,')).toBe(true);
    expect([...dataUrlToBytes(url)]).toEqual([...bytes]);
    expect(() => dataUrlToBytes('data:image/png;base64')).toThrow('invalid data URL');
  });

  it('returns a PNG data URL unchanged without a limit', async () => {
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    expect(await dataUrlToPngDataUrl(png)).toBe(png);
  });
});
