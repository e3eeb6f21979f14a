// PNG files for tests: a solid-colour RGB picture of a given size, pictures of two colours side by side, of
// four quadrants and of a 3×2 grid, and the text chunks of a saved file.
import { readFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { SIGNATURE, chunksOf, pngChunk } from '../../test/pngFixtures';

/** An RGB picture: `colourAt(x, y)` is the colour of the pixel at (x, y). */
function rgbPng(width: number, height: number, colourAt: (x: number, y: number) => number[]): Buffer {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // colour type RGB
  const stride = 1 + width * 3;
  const raw = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) raw.set(colourAt(x, y), y * stride + 1 + x * 3);
  return Buffer.concat([
    SIGNATURE,
    pngChunk('IHDR', ihdr),
    pngChunk('IDAT', deflateSync(raw)),
    pngChunk('IEND', ''),
  ]);
}

export function solidPng(width: number, height: number, rgb: [number, number, number]): Buffer {
  return rgbPng(width, height, () => rgb);
}

/** A 64×64 picture of one colour as a file for a page's file input. */
/** An 8 × 8 picture of one colour as a PNG data URL. */
export const solidPngUrl = (rgb: [number, number, number]) =>
  'data:image/png;base64,' + solidPng(8, 8, rgb).toString('base64');

export const pngFile = (name: string, rgb: [number, number, number]) => ({
  name,
  mimeType: 'image/png',
  buffer: solidPng(64, 64, rgb),
});

/** A 1000×1000 picture: red on the left half, blue on the right. */
export function twoColourPng(): Buffer {
  return rgbPng(1000, 1000, (x) => (x < 500 ? [220, 30, 30] : [30, 30, 220]));
}

/** A picture of four quadrants: (100,150,200) top left, then red, green and grey. */
export function quadrantPng(w: number, h: number): Buffer {
  const colours = [
    [100, 150, 200],
    [220, 40, 40],
    [40, 200, 60],
    [128, 128, 128],
  ];
  return rgbPng(w, h, (x, y) => colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)]);
}

/** The colours of `gridPng`'s cells, row by row. */
export const GRID_CELLS = [
  [10, 20, 30],
  [200, 10, 10],
  [10, 200, 10],
  [10, 10, 200],
  [200, 200, 10],
  [200, 10, 200],
];

/** 1000×500 in a 3×2 grid of colours, the columns split where the tiles are cut (333 and 666). */
export function gridPng(): Buffer {
  return rgbPng(1000, 500, (x, y) => GRID_CELLS[(y < 250 ? 0 : 3) + (x < 333 ? 0 : x < 666 ? 1 : 2)]);
}

/**
 * The tEXt and uncompressed iTXt chunks of a PNG file (its path or its bytes), read independently of the
 * product's own reader.
 */
export function pngText(source: string | Buffer): Record<string, string> {
  const b = typeof source === 'string' ? readFileSync(source) : source;
  const out: Record<string, string> = {};
  for (const { type, data } of chunksOf(b)) {
    if (type === 'tEXt') {
      const z = data.indexOf(0);
      out[data.toString('latin1', 0, z)] = data.toString('latin1', z + 1);
    } else if (type === 'iTXt') {
      const z = data.indexOf(0);
      const key = data.toString('utf8', 0, z);
      let p = z + 3;
      p = data.indexOf(0, p) + 1;
      p = data.indexOf(0, p) + 1;
      out[key] = data.toString('utf8', p);
    }
  }
  return out;
}
