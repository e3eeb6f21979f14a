import { describe, expect, it } from 'vitest';
import {
  adjustPixel,
  allTiles,
  clampRect,
  cssFilterOf,
  fitSelection,
  tileRect,
  toNatural,
} from './postProcessModel';

describe('adjust per pixel: brightness, contrast, saturate in that order, each clamped', () => {
  it.each([
    ['the shop colour', [100, 150, 200], { brightness: 120, contrast: 80, saturation: 50 }, [142, 166, 190]],
    ['neutral', [100, 150, 200], { brightness: 100, contrast: 100, saturation: 100 }, [100, 150, 200]],
    [
      'brightness 150, saturation 0 (what a canvas filter would give)',
      [100, 150, 200],
      { brightness: 150, contrast: 100, saturation: 0 },
      [211, 211, 211],
    ],
    [
      'brightness clamped before contrast',
      [200, 200, 200],
      { brightness: 150, contrast: 50, saturation: 100 },
      [191, 191, 191],
    ],
    [
      'saturation 200 clamps',
      [200, 100, 50],
      { brightness: 100, contrast: 100, saturation: 200 },
      [255, 82, 0],
    ],
  ] as const)('%s', (_n, rgb, a, out) => {
    const got = adjustPixel([...rgb] as [number, number, number], a);
    got.forEach((v, i) => expect(Math.abs(v - out[i])).toBeLessThanOrEqual(1));
  });

  it('previews through the same filter list', () => {
    expect(cssFilterOf({ brightness: 120, contrast: 80, saturation: 50 })).toBe(
      'brightness(120%) contrast(80%) saturate(50%)',
    );
  });
});

describe('crop selection', () => {
  it.each([
    [
      '3:2 on a 300×300 drag gives 300×200 centred vertically',
      { x: 10, y: 10, w: 300, h: 300 },
      1.5,
      { x: 10, y: 60, w: 300, h: 200 },
    ],
    [
      'a wide drag keeps its height and narrows around its centre',
      { x: 0, y: 0, w: 400, h: 100 },
      1,
      { x: 150, y: 0, w: 100, h: 100 },
    ],
  ])('%s', (_what, drag, ratio, fitted) => {
    expect(fitSelection(drag, 600, 600, ratio)).toEqual(fitted);
  });
  it('cuts parts before the origin and past the edges', () => {
    expect(clampRect({ x: -20, y: -5, w: 100, h: 50 }, 60, 40)).toEqual({ x: 0, y: 0, w: 60, h: 40 });
  });
  it('scales the display selection to natural pixels', () => {
    expect(toNatural({ x: 15, y: 10, w: 90, h: 60 }, 300, 200, 600, 400)).toEqual({
      x: 30,
      y: 20,
      w: 180,
      h: 120,
    });
  });
});

describe('grid tiles', () => {
  it('3×2 on 1000×500: 333×250 at 0, 333, 667', () => {
    const tiles = allTiles(3, 2, 1000, 500);
    expect(tiles.slice(0, 3).map((t) => t.rect)).toEqual([
      { x: 0, y: 0, w: 333, h: 250 },
      { x: 333, y: 0, w: 333, h: 250 },
      { x: 667, y: 0, w: 333, h: 250 },
    ]);
    expect(tiles[3]).toMatchObject({ col: 1, row: 2, rect: { y: 250 } });
  });
  it('clips the last tile at the edge (1002 px in 4 columns)', () => {
    expect(tileRect(4, 1, 4, 1, 1002, 100)).toEqual({ x: 752, y: 0, w: 250, h: 100 });
  });
});
