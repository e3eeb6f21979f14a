import { afterEach, describe, expect, it } from 'vitest';
import { chooseOption, click, render, type Rendered } from '@test/render';
import { DEFAULT_FONT_SETTINGS, buildFontPrompt, type FontSettings } from './fontPrompt';
import { FONT_PREVIEW_OFF_TEXT, FontTemplateSelector } from './FontTemplateSelector';

const on = (patch: Partial<FontSettings> = {}): FontSettings => ({
  ...DEFAULT_FONT_SETTINGS,
  enabled: true,
  ...patch,
});

const GOLDEN = [
  '画面字体采用现代极简设计风格，中等字重，干净利落，高级感，国际品牌风格。',
  '排版采用文字与产品灵活排布，打破常规，设计感强。',
  '文字信息层级：主标题突出醒目，卖点文案信息明确，参数文字简洁不抢主体，主次关系清楚。',
  '充分利用留白空间，文字精简高级。',
  '字体与产品关系：文字与产品布局自然融合，互不遮挡，共同构成完整画面。',
  '整体品质要求：国际一线品牌广告水准，高可读性，品牌调性优先，克制不做促销感设计。优秀字距控制，完美文字对齐，品牌级字体品质。',
  '整体氛围：体现专业可靠的品牌形象。',
  '字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。',
];

const withQuality = (line: string) => GOLDEN.map((l, i) => (i === 5 ? line : l));

describe('buildFontPrompt', () => {
  it('gives the eight lines of the defaults, and nothing while switched off', () => {
    expect(buildFontPrompt(on()).split('\n')).toEqual(GOLDEN);
    expect(buildFontPrompt({ ...on({ fontStyle: '未来感', fontMood: '科技' }), enabled: false })).toBe('');
  });

  it.each([
    [
      'own words stand verbatim where a line always comes and drop the optional lines',
      {
        fontStyle: '赛博朋克',
        fontLayout: '竖排',
        fontHierarchy: '超强',
        fontDensity: '满',
        fontIntegration: '叠加',
        fontMood: '怀旧',
        fontBrandLevel: '奢侈品牌',
      },
      [
        '画面字体采用赛博朋克设计风格，中等字重，赛博朋克。',
        '排版采用竖排。',
        '整体品质要求：奢侈品牌，高可读性，品牌调性优先，克制不做促销感设计。优秀字距控制，完美文字对齐，品牌级字体品质。',
        GOLDEN[7],
      ],
    ],
    [
      'a readability outside the table leaves the brand phrase, its comma and the promotion phrase',
      { fontReadability: '极低' },
      withQuality(
        '整体品质要求：国际一线品牌广告水准，品牌调性优先，克制不做促销感设计。优秀字距控制，完美文字对齐，品牌级字体品质。',
      ),
    ],
    [
      'with the promotion outside its table too, the comma meets the full stop',
      { fontReadability: '极低', fontPromotionalLevel: '无' },
      withQuality('整体品质要求：国际一线品牌广告水准，。优秀字距控制，完美文字对齐，品牌级字体品质。'),
    ],
  ])('%s', (_what, patch, lines) => {
    expect(buildFontPrompt(on(patch)).split('\n')).toEqual(lines);
  });
});

describe('FontTemplateSelector', () => {
  let view: Rendered | undefined;
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });
  const field = (name: string) => view!.container.querySelector(`[data-field="${name}"]`);

  it('completes a partial value, previews the paragraph and reports whole settings', async () => {
    const reports: FontSettings[] = [];
    view = await render(<FontTemplateSelector value={{ enabled: true }} onChange={(s) => reports.push(s)} />);
    expect(field('preview')?.textContent).toBe(GOLDEN.join('\n'));
    expect(field('fontHierarchy')?.textContent).toBe('中（主次清楚）');

    await chooseOption(field('fontDensity'), '高（信息密集）');
    expect(reports[0]).toEqual(on({ fontDensity: '高' }));

    await click(view.container.querySelector('.ant-switch'));
    expect(reports[1]).toEqual({ ...DEFAULT_FONT_SETTINGS, enabled: false });
  });

  it('switches the paragraph on with a preset, and shows the general mode while off', async () => {
    const reports: FontSettings[] = [];
    const render1 = (value: Partial<FontSettings>) => (
      <FontTemplateSelector value={value} onChange={(s) => reports.push(s)} />
    );
    view = await render(render1({ enabled: false }));
    expect(field('preview')?.textContent).toBe(FONT_PREVIEW_OFF_TEXT);

    await chooseOption(field('categoryPreset'), '家电数码');
    expect(reports[0]).toEqual({
      enabled: true,
      fontStyle: '未来感',
      fontWeight: '粗体',
      fontHierarchy: '强',
      fontLayout: '中心聚焦',
      fontDensity: '高',
      fontMood: '科技',
      fontBrandLevel: '国际品牌',
      fontReadability: '最高',
      fontPromotionalLevel: '强',
      fontIntegration: '与产品融合',
    });
    await view.rerender(render1(reports[0]));
    expect(field('preview')?.textContent?.split('\n')[0]).toBe(
      '画面字体采用未来感设计风格，粗体字重，几何棱角，科技感，前卫设计。',
    );
  });
});
