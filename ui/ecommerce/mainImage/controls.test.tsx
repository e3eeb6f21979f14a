// The selling-point editor and the brand-style select as the seller uses them.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { chooseOption, click, openOptions, render, typeInto, type Rendered } from '@test/render';
import { BrandDnaSelect } from './BrandDnaSelect';
import { SellingPointEditor } from './SellingPointEditor';
import { USER_SELLING_POINTS_KEY, type BrandDnaPreset } from './styleVocabulary';

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

// Popovers of earlier cases may linger in the page while they fade out: read the newest one.
const popover = () => [...document.querySelectorAll('[data-testid="selling-point-popover"]')].pop()!;

async function editor(value: string[], categoryHint?: string) {
  const changes: string[][] = [];
  view = await render(
    <SellingPointEditor value={value} onChange={(p) => changes.push(p)} categoryHint={categoryHint} />,
  );
  const input = view.container.querySelector('input')!;
  await act(async () => input.focus());
  return { changes, input };
}

const activeTab = () => popover().querySelector('.ant-tabs-tab-active')?.textContent;
const phrase = (text: string) => popover().querySelector(`[data-phrase="${text}"]`);

describe('SellingPointEditor', () => {
  it.each([
    ['蓝牙耳机 数码配件', '3C数码'],
    ['宠物用品', '通用'],
    [undefined, '通用'],
  ])('opens the popover on the tab of the category %s', async (hint, tab) => {
    await editor([], hint);
    expect(activeTab()).toBe(tab);
  });

  it('lists user mappings first, greys listed phrases, adds typed repeats', async () => {
    localStorage.setItem(
      USER_SELLING_POINTS_KEY,
      JSON.stringify([{ label: '防晒', keywords: ['防晒'], visual: 'v' }]),
    );
    const { changes, input } = await editor(['强劲续航 持久在线'], '手机');
    const tabs = [...popover().querySelectorAll('.ant-tabs-tab')].map((t) => t.textContent);
    expect(tabs[0]).toBe('自定义(1)');
    expect(tabs[tabs.length - 1]).toBe('系统(18)');
    expect((phrase('强劲续航 持久在线') as HTMLElement).style.opacity).toBe('0.4');
    await click(phrase('强劲续航 持久在线'));
    expect(changes).toEqual([]);
    await click(phrase('极速快充 碎片满电'));
    expect(changes.pop()).toEqual(['强劲续航 持久在线', '极速快充 碎片满电']);
    await typeInto(input, ' 强劲续航 持久在线 ');
    await click(
      [...view!.container.querySelectorAll('button')].find(
        (b) => b.textContent?.replace(/\s/g, '') === '添加',
      ),
    );
    expect(changes.pop()).toEqual(['强劲续航 持久在线', '极速快充 碎片满电', '强劲续航 持久在线']);
    expect(view!.container.textContent).toContain('3 / 8');
  });

  it('is full at eight and follows the value it is given', async () => {
    const eight = 'ABCDEFGH'.split('');
    const { input } = await editor(eight);
    expect(input.disabled).toBe(true);
    expect(input.placeholder).toBe('已达上限 8 条');
    await view!.rerender(<SellingPointEditor value={['X']} onChange={() => {}} />);
    expect(view!.container.textContent).toContain('1 / 8');
  });
});

describe('BrandDnaSelect', () => {
  it('offers the fitting presets first with "推荐", stores a copy and clears to null', async () => {
    const chosen: (BrandDnaPreset | null)[] = [];
    view = await render(
      <BrandDnaSelect value={null} categoryHint="运动鞋" onChange={(p) => chosen.push(p)} />,
    );
    const select = view.container.querySelector('.ant-select')!;
    const options = await openOptions(select);
    expect(options.slice(0, 3).map((o) => o.text.startsWith('推荐'))).toEqual([true, true, false]);
    expect(options[0].text).toContain('潮酷街头');
    await chooseOption(select, options[0].text);
    expect(chosen[0]).toMatchObject({ key: 'fashion_street', requiredColors: ['#1A1A2E', '#00D4FF'] });
    await view.rerender(<BrandDnaSelect value={chosen[0]} onChange={(p) => chosen.push(p)} />);
    const chips = [...view.container.querySelectorAll('[data-testid="brand-dna-chips"] .ant-tag')].map(
      (t) => t.textContent,
    );
    expect(chips).toEqual(['霓虹紫', '电光蓝', '炭黑', '热血、突破、速度感', '#1A1A2E', '#00D4FF']);
    await click(view.container.querySelector('.ant-select-clear'));
    expect(chosen[chosen.length - 1]).toBeNull();
  });
});
