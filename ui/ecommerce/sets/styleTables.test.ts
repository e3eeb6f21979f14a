import { describe, expect, it } from 'vitest';
import {
  FONT_STRATEGIES,
  LANGUAGE_NAMES,
  LANGUAGE_TYPOGRAPHY,
  MARKET_AESTHETICS,
  PLATFORM_STYLES,
} from './styleTables';

describe('set-page style and language tables', () => {
  it('has one complete record per platform, found only by its exact name', () => {
    expect(Object.keys(PLATFORM_STYLES)).toEqual([
      '通用',
      '淘宝',
      '天猫',
      '京东',
      '亚马逊',
      'TikTok Shop',
      '小红书',
      '拼多多',
    ]);
    for (const style of Object.values(PLATFORM_STYLES)) {
      const texts = [style.mood, style.copy_style, ...Object.values(style.rules)];
      expect(texts).toHaveLength(9);
      for (const text of texts) expect(text).toMatch(/\S/);
    }
    expect(PLATFORM_STYLES['TikTok Shop'].rules.copy).toBe('极短口语化标题，像短视频封面文案');
    for (const key of ['TikTokShop', 'tiktok shop', 'constructor', 'toString']) {
      expect(PLATFORM_STYLES[key]).toBeUndefined();
    }
  });

  it('lists the font strategies in the order of the font select with their typefaces', () => {
    expect(Object.keys(FONT_STRATEGIES)).toEqual([
      'modern-business', 'tech-sans', 'furniture-serif', 'fashion-magazine', 'beauty-luxury',
      'baby-round', 'food-brand', 'sports-bold', 'auto-industrial', 'pet-cute',
    ]); // prettier-ignore
    expect(FONT_STRATEGIES['modern-business']).toEqual({
      key: 'modern-business',
      label: '通用-现代商业字体',
      title: '现代商业黑体',
      subtitle: '商务无衬线',
      body: '易读商业字体',
      mood: '专业信赖感',
    });
    expect(FONT_STRATEGIES['baby-round'].mood).toBe('温馨亲切');
  });

  it('names and typesets 39 languages; the market sentence exists only for the thirteen offered', () => {
    expect(Object.keys(LANGUAGE_NAMES)).toHaveLength(39);
    expect(Object.keys(LANGUAGE_TYPOGRAPHY)).toEqual(Object.keys(LANGUAGE_NAMES));
    expect(LANGUAGE_NAMES['zh-TW']).toBe('繁体中文');
    expect(LANGUAGE_NAMES['zh-HK']).toBe('繁體中文(香港)');
    expect(LANGUAGE_NAMES['en-AU']).toBe('English (AU)');
    expect(LANGUAGE_TYPOGRAPHY['en-AU']).toBe('Latin script typography. English (Australia) spelling.');
    expect(MARKET_AESTHETICS['en-AU']).toBeUndefined();
    expect(Object.keys(MARKET_AESTHETICS)).toEqual([
      'zh-CN', 'en-US', 'en-GB', 'ja-JP', 'ko-KR', 'fr-FR', 'de-DE', 'es-ES', 'it-IT', 'pt-BR', 'ar-SA', 'ar-AE', 'fa-IR',
    ]); // prettier-ignore
    for (const code of Object.keys(MARKET_AESTHETICS)) expect(LANGUAGE_NAMES[code]).toBeDefined();
  });
});
