import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  FEATURE_REGISTRY,
  GALLERY_DIRS,
  LISTED_GALLERY_DIRS,
  ROUTE_TO_GALLERY_MAP,
  galleryFolderLabel,
  getFeatureLabelByGalleryPath,
  getFeatureLabelByRoute,
  getGalleryDirByRoute,
  toPhysicalPath,
} from './featureRegistry';

// The same cases drive the host's category mapping test, so the two mappings cannot drift apart.
const sharedCases: { category: string; mapped: string }[] = JSON.parse(
  readFileSync(resolve(__dirname, '../../../tests/fixtures/category_paths.json'), 'utf8'),
);

describe('toPhysicalPath', () => {
  it.each(sharedCases)('maps the shared case $category', ({ category, mapped }) => {
    expect(toPhysicalPath(category)).toBe(mapped);
  });

  it('treats a missing path as the shop root', () => {
    expect(toPhysicalPath(undefined)).toBe('');
  });
});

describe('registry lookups', () => {
  it('has 17 distinct gallery folders in registry order', () => {
    expect(GALLERY_DIRS).toHaveLength(17);
    expect(GALLERY_DIRS[0]).toBe('quanneng-huitu');
    expect(GALLERY_DIRS[16]).toBe('mass-banchengpin');
    expect(new Set(FEATURE_REGISTRY.map((f) => f.label)).size).toBe(17);
  });

  it('maps routes to folders and labels with their fallbacks', () => {
    expect(getGalleryDirByRoute('/ecommerce/main-poster')).toBe('zhutu-haibao');
    expect(getGalleryDirByRoute('/main_image')).toBe('quanneng-huitu');
    expect(getGalleryDirByRoute('')).toBe('quanneng-huitu');
    expect(ROUTE_TO_GALLERY_MAP['/ecommerce/white-background']).toBe('baidi-tu');
    expect(getFeatureLabelByRoute('/ecommerce/change-bg')).toBe('智能融图');
    expect(getFeatureLabelByRoute('/nowhere')).toBe('其他');
    expect(getFeatureLabelByRoute('constructor')).toBe('其他');
  });

  it('labels gallery paths', () => {
    expect(getFeatureLabelByGalleryPath('gallery/xiangqingye-fuke/a.png')).toBe('详情页-复刻');
    expect(getFeatureLabelByGalleryPath('baidi-tu')).toBe('白底图生成');
    expect(getFeatureLabelByGalleryPath('gallery/tupian-caijian/a.png')).toBe('其他');
    expect(getFeatureLabelByGalleryPath('', '无')).toBe('无');
  });

  it("names the tools' folders for the library while their folders on disk keep their ids", () => {
    expect(
      ['tupian-caijian', 'secai-tiaozheng', 'duibitu-shengcheng', 'image-analysis', 'xiangqing-wenan'].map(
        galleryFolderLabel,
      ),
    ).toEqual(['画面裁剪', '智能调色', '对比图', '图片分析', '详情页文字']);
    expect(galleryFolderLabel('zhutu-haibao')).toBe('主图海报');
    expect(galleryFolderLabel('constructor')).toBe('constructor');
    expect(LISTED_GALLERY_DIRS.slice(0, GALLERY_DIRS.length)).toEqual(GALLERY_DIRS);
    expect(LISTED_GALLERY_DIRS).toHaveLength(GALLERY_DIRS.length + 7);
    expect(galleryFolderLabel('beijing-yichu')).toBe('背景移除');
    expect(toPhysicalPath('gallery/tupian-caijian')).toBe('功能图/tupian-caijian');
  });
});
