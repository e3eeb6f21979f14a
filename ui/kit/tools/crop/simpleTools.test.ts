// @vitest-environment node
// The settings and pixel work of the crop, colour and comparison pages.
import { describe, expect, it } from 'vitest';
import { DEFAULT_CROP_SETTINGS, changeSide, choosePlatform, cropSizeLabel, dragBox } from './cropModel';
import {
  DEFAULT_COLOR_SETTINGS,
  adjustPixels,
  applyColorPreset,
  type ColorSettings,
} from '../colorAdjust/colorModel';
import { compareGrid, gallerySlot, layoutOf, slotLabel } from '../compare/compareModel';

describe('crop settings', () => {
  it('takes a platform size and ratio, then the lock keeps that ratio', () => {
    const douyin = choosePlatform(DEFAULT_CROP_SETTINGS, 'douyin');
    expect([douyin.customWidth, douyin.customHeight, douyin.aspectRatio]).toEqual([1080, 1920, 0.5625]);
    const fixed = { ...douyin, cropMode: 'fixed' as const };
    expect(changeSide(fixed, 'width', 720).customHeight).toBe(1280);
    expect(changeSide(fixed, 'height', 960).customWidth).toBe(540);
    expect(changeSide({ ...fixed, lockRatio: false }, 'width', 720).customHeight).toBe(1920);
    expect(changeSide(fixed, 'width', null).customWidth).toBe(800);
    expect(cropSizeLabel(fixed)).toBe('1080 × 1920 (锁定比例)');
    expect(cropSizeLabel(douyin)).toBe('1080 × 1920');
    expect(cropSizeLabel({ ...douyin, cropMode: 'free' })).toBe('拖拽裁剪框调整');
  });

  it('keeps the free box inside the picture when dragged or resized', () => {
    const box = { x: 100, y: 100, w: 600, h: 600 };
    expect(dragBox(box, 'move', 500, -500, 1000, 1000)).toEqual({ x: 400, y: 0, w: 600, h: 600 });
    expect(dragBox(box, 'resize', 900, -700, 1000, 1000)).toEqual({ x: 100, y: 100, w: 900, h: 8 });
  });
});

describe('colour adjustment', () => {
  it('applies a preset over the current values', () => {
    const vivid = applyColorPreset(DEFAULT_COLOR_SETTINGS, 'vivid');
    expect(applyColorPreset(vivid, 'warm')).toEqual({
      brightness: 100,
      contrast: 110,
      saturation: 110,
      temperature: 20,
    });
    expect(applyColorPreset(vivid, 'original')).toEqual(DEFAULT_COLOR_SETTINGS);
  });

  const px = () => new Uint8ClampedArray([200, 100, 50, 255, 30, 60, 90, 128]);
  it.each<[string, Partial<ColorSettings>, number[]]>([
    ['neutral keeps every pixel', {}, [200, 100, 50, 255, 30, 60, 90, 128]],
    ['brightness 150 scales the channels', { brightness: 150 }, [255, 150, 75, 255, 45, 90, 135, 128]],
    ['contrast 50 halves the distance to mid grey', { contrast: 50 }, [164, 114, 89, 255, 79, 94, 109, 128]],
    ['saturation 0 gives grey', { saturation: 0 }, [118, 118, 118, 255, 56, 56, 56, 128]],
    ['temperature +20 warms', { temperature: 20 }, [220, 100, 30, 255, 50, 60, 70, 128]],
    ['temperature -20 cools', { temperature: -20 }, [180, 100, 70, 255, 10, 60, 110, 128]],
  ])('%s', (_name, patch, want) => {
    expect([...adjustPixels(px(), { ...DEFAULT_COLOR_SETTINGS, ...patch })]).toEqual(want);
  });
});

describe('comparison layouts', () => {
  it('fills the first empty slot from the gallery, the first slot once all are full', () => {
    const lr = layoutOf('left-right');
    expect(gallerySlot(lr, {})).toBe('before');
    expect(gallerySlot(lr, { before: 'a' })).toBe('after');
    expect(gallerySlot(lr, { before: 'a', after: 'b' })).toBe('before');
    expect(slotLabel(lr, 'after', { after: '  ' })).toBe('处理后');
    expect(slotLabel(lr, 'after', { after: '新款' })).toBe('新款');
  });

  it.each([
    ['left-right', 2, 1],
    ['top-bottom', 1, 2],
    ['four-grid', 4, 1],
    ['nine-grid', 3, 3],
  ])('%s draws %i columns and %i rows', (key, cols, rows) => {
    const g = compareGrid(layoutOf(key), 100);
    expect(new Set(g.cells.map((c) => c.x)).size).toBe(cols);
    expect(new Set(g.cells.map((c) => c.y)).size).toBe(rows);
    for (const c of g.cells) {
      expect(c.x + c.w).toBeLessThanOrEqual(g.width);
      expect(c.y + c.h).toBeLessThanOrEqual(g.height);
    }
  });
});
