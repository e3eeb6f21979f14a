// The crop page's settings: the platform presets, the locked ratio between width and height, and the free
// crop box kept inside the picture.
import type { CropBox } from '@kit/drawing/resolution';
import { toolResultName } from '@core/shop/fileNames';

export type CropMode = 'free' | 'fixed' | 'platform';

export interface CropPreset {
  key: string;
  label: string;
  width: number;
  height: number;
}

export const CROP_PLATFORM_PRESETS: readonly CropPreset[] = [
  { key: 'taobao', label: '淘宝主图', width: 750, height: 750 },
  { key: 'jd', label: '京东主图', width: 800, height: 800 },
  { key: 'douyin', label: '抖音视频封面', width: 1080, height: 1920 },
  { key: 'xiaohongshu', label: '小红书封面', width: 1242, height: 1660 },
  { key: 'pinduoduo', label: '拼多多主图', width: 800, height: 800 },
];

export interface CropSettings {
  cropMode: CropMode;
  aspectRatio: number;
  customWidth: number;
  customHeight: number;
  lockRatio: boolean;
  selectedPlatform: string | null;
}

export const DEFAULT_CROP_SETTINGS: CropSettings = {
  cropMode: 'platform',
  aspectRatio: 1,
  customWidth: 800,
  customHeight: 800,
  lockRatio: true,
  selectedPlatform: null,
};

export const presetOptionLabel = (p: CropPreset) => p.label + ' (' + p.width + '×' + p.height + ')';

/** A platform choice sets the size and the ratio. */
export function choosePlatform(settings: CropSettings, key: string): CropSettings {
  const p = CROP_PLATFORM_PRESETS.find((x) => x.key === key);
  if (!p) return settings;
  return {
    ...settings,
    selectedPlatform: key,
    customWidth: p.width,
    customHeight: p.height,
    aspectRatio: p.width / p.height,
  };
}

/** A new width or height (an emptied input counts as 800); with the lock on the other side follows. */
export function changeSide(
  settings: CropSettings,
  side: 'width' | 'height',
  value: number | null | undefined,
): CropSettings {
  const v = typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 800;
  if (side === 'width') {
    return {
      ...settings,
      customWidth: v,
      customHeight: settings.lockRatio ? Math.round(v / settings.aspectRatio) : settings.customHeight,
    };
  }
  return {
    ...settings,
    customHeight: v,
    customWidth: settings.lockRatio ? Math.round(v * settings.aspectRatio) : settings.customWidth,
  };
}

/** The size line under the preview. */
export function cropSizeLabel(s: CropSettings): string {
  const size = s.customWidth + ' × ' + s.customHeight;
  if (s.cropMode === 'platform' && s.selectedPlatform) return size;
  if (s.cropMode === 'fixed') return size + ' (' + (s.lockRatio ? '锁定比例' : '自由比例') + ')';
  return '拖拽裁剪框调整';
}

/** The first free box: the centre 80 % of the picture. */
export function initialFreeBox(w: number, h: number): CropBox {
  return { x: Math.round(w * 0.1), y: Math.round(h * 0.1), w: Math.round(w * 0.8), h: Math.round(h * 0.8) };
}

const MIN_BOX = 8;

/** The free box moved (`move`) or resized from its bottom-right corner (`resize`) by dx, dy, kept inside. */
export function dragBox(
  box: CropBox,
  kind: 'move' | 'resize',
  dx: number,
  dy: number,
  w: number,
  h: number,
): CropBox {
  if (kind === 'move') {
    return {
      ...box,
      x: Math.round(Math.min(w - box.w, Math.max(0, box.x + dx))),
      y: Math.round(Math.min(h - box.h, Math.max(0, box.y + dy))),
    };
  }
  return {
    ...box,
    w: Math.round(Math.min(w - box.x, Math.max(MIN_BOX, box.w + dx))),
    h: Math.round(Math.min(h - box.y, Math.max(MIN_BOX, box.h + dy))),
  };
}

export const cropFileName = (now = Date.now()) => toolResultName('crop', now);
