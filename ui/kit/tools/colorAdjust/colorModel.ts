// The colour page's settings and the adjustment itself, computed per pixel (the host's 2D canvas has no
// `filter`), so the preview and the saved picture are the same computation.
import { toolResultName } from '@core/shop/fileNames';

export interface ColorSettings {
  brightness: number;
  contrast: number;
  saturation: number;
  temperature: number;
}

export const DEFAULT_COLOR_SETTINGS: ColorSettings = {
  brightness: 100,
  contrast: 100,
  saturation: 100,
  temperature: 0,
};

export interface ColorPreset {
  key: string;
  label: string;
  sets: Partial<ColorSettings>;
}

export const COLOR_ADJUST_PRESETS: readonly ColorPreset[] = [
  {
    key: 'original',
    label: '原图',
    sets: { brightness: 100, contrast: 100, saturation: 100, temperature: 0 },
  },
  { key: 'warm', label: '暖色调', sets: { temperature: 20, saturation: 110 } },
  { key: 'cool', label: '冷色调', sets: { temperature: -20, saturation: 100 } },
  { key: 'vivid', label: '高饱和', sets: { saturation: 130, contrast: 110 } },
  { key: 'soft', label: '柔和', sets: { saturation: 85, contrast: 90, brightness: 105 } },
  { key: 'highContrast', label: '高对比', sets: { contrast: 130, saturation: 110 } },
  { key: 'vintage', label: '复古', sets: { temperature: 10, saturation: 80, contrast: 95 } },
  { key: 'fresh', label: '清新', sets: { temperature: -10, saturation: 115, brightness: 105 } },
];

/** A preset sets the values of its row; the others keep their current setting. */
export function applyColorPreset(current: ColorSettings, key: string): ColorSettings {
  const p = COLOR_ADJUST_PRESETS.find((x) => x.key === key);
  return p ? { ...current, ...p.sets } : current;
}

export const isNeutral = (s: ColorSettings) =>
  s.brightness === 100 && s.contrast === 100 && s.saturation === 100 && s.temperature === 0;

/**
 * Adjusts RGBA pixels in place, in the order brightness, contrast, saturation, temperature. Brightness and
 * contrast follow the CSS filter functions of the same names, saturation the CSS `saturate` matrix; a
 * positive temperature warms (more red, less blue), a negative one cools, by up to 50 levels at ±50.
 */
export function adjustPixels(data: Uint8ClampedArray, s: ColorSettings): Uint8ClampedArray {
  const b = s.brightness / 100;
  const c = s.contrast / 100;
  const sat = s.saturation / 100;
  const t = s.temperature;
  // CSS saturate(): luminance weights 0.2126, 0.7152, 0.0722.
  const m = [
    0.2126 + 0.7874 * sat,
    0.7152 - 0.7152 * sat,
    0.0722 - 0.0722 * sat,
    0.2126 - 0.2126 * sat,
    0.7152 + 0.2848 * sat,
    0.0722 - 0.0722 * sat,
    0.2126 - 0.2126 * sat,
    0.7152 - 0.7152 * sat,
    0.0722 + 0.9278 * sat,
  ];
  for (let i = 0; i < data.length; i += 4) {
    let r = data[i] * b;
    let g = data[i + 1] * b;
    let bl = data[i + 2] * b;
    r = (r - 127.5) * c + 127.5;
    g = (g - 127.5) * c + 127.5;
    bl = (bl - 127.5) * c + 127.5;
    const r2 = m[0] * r + m[1] * g + m[2] * bl;
    const g2 = m[3] * r + m[4] * g + m[5] * bl;
    const b2 = m[6] * r + m[7] * g + m[8] * bl;
    data[i] = r2 + t;
    data[i + 1] = g2;
    data[i + 2] = b2 - t;
  }
  return data;
}

export const temperatureLabel = (t: number) => (t > 0 ? '+' + t : String(t));
export const colorFileName = (now = Date.now()) => toolResultName('color', now);
