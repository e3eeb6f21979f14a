import { describe, expect, it } from 'vitest';
import {
  DIRECTOR_CAMERA_ANGLES,
  deriveDirectorSettings,
  directorRow,
  type DirectorSettings,
} from './director';

type Row = [string, Record<string, unknown>, Partial<DirectorSettings>];

describe('deriveDirectorSettings', () => {
  it.each<Row>([
    [
      'nothing usable: each step default, scene unlike the page default',
      {},
      {
        scene: 'minimal_studio',
        emotion: 'premium',
        lighting: 'soft_studio',
        composition: 'center_hero',
        cameraAngle: 'eye_level',
        focalLength: 'std_50',
      },
    ],
    [
      'jewellery',
      { category: '珠宝首饰' },
      {
        scene: 'dark_texture',
        emotion: 'luxury',
        lighting: 'soft_studio',
        composition: 'center_hero',
        cameraAngle: 'macro_closeup',
        focalLength: 'macro_100',
      },
    ],
    [
      'jewellery at a high price',
      { category: '珠宝首饰', priceRange: '高端' },
      { lighting: 'dramatic_rim', emotion: 'luxury' },
    ],
    [
      'stainless steel: 金属 is tried first but not contained',
      { material: '不锈钢' },
      { lighting: 'dramatic_rim', composition: 'negative_space' },
    ],
    ['the first scene text decides', { suitableScenes: ['户外露营', '白色背景'] }, { scene: 'real_usage' }],
    [
      'high price with 优雅 keeps premium',
      { priceRange: '高端', suitableStyles: ['优雅'] },
      { emotion: 'premium' },
    ],
    ['budget without styles', { priceRange: '平价' }, { emotion: 'warm', lighting: 'soft_studio' }],
    [
      'small appliances through 家电',
      { category: '小家电' },
      { scene: 'minimal_studio', emotion: 'premium', focalLength: 'std_50' },
    ],
    [
      'streamlined ceramics: material overrides shape, focal follows macro',
      { shapeLanguage: '流线', material: '陶瓷' },
      {
        composition: 'macro_closeup',
        focalLength: 'macro_100',
        lighting: 'soft_studio',
      },
    ],
    ['streamlined shape alone', { shapeLanguage: '流线型' }, { composition: 'diagonal' }],
    [
      'matte surface, no material',
      { surfaceTechnique: '磨砂', priceRange: '高端' },
      { lighting: 'soft_studio' },
    ],
    ['polished surface', { surfaceTechnique: '镜面抛光' }, { lighting: 'dramatic_rim' }],
    [
      'camera from styles, then from scenes',
      { suitableStyles: ['俯拍'], suitableScenes: ['仰拍'] },
      { cameraAngle: 'top_down' },
    ],
    ['camera from scenes', { suitableScenes: ['仰拍街景'] }, { cameraAngle: 'hero_low' }],
    [
      'emotion from styles before the category',
      { category: '耳机', suitableStyles: ['温馨'] },
      { emotion: 'warm' },
    ],
  ])('%s', (_, analysis, expected) => {
    expect(deriveDirectorSettings(analysis)).toMatchObject(expected);
  });

  it('treats a composition key as camera angle as no row', () => {
    expect(directorRow(DIRECTOR_CAMERA_ANGLES, 'macro_closeup')).toBeUndefined();
    expect(deriveDirectorSettings(null).cameraAngle).toBe('eye_level');
  });
});
