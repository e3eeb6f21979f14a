import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { click, render, type Rendered } from '@test/render';
import {
  DEFAULT_PRODUCT_FIDELITY,
  TEXT_PROTECTION_TEXT,
  buildProductFidelityPrompt,
  buildScaleReferencePrompt,
  buildTextFidelityNegatives,
  mergeScaleChange,
  type ProductFidelityOptions,
} from './productFidelity';
import { ProductFidelityPanel } from './ProductFidelityPanel';
import { SCALE_STRICTNESS_LEVELS, getScaleReference, getScaleStrictness } from './scaleReferences';

const LEGACY_BLOCK = [
  '【真实尺度约束】',
  '人体尺度参照：商品尺寸以身边真实人物为基准。马克杯约等于手掌张开大小（约8cm高）；300ml饮料罐约等于人手握持直径（约6.6cm）。',
  '日常物件尺度：日常生活中常见物件作为参照。500ml矿泉水瓶约28cm高；普通手机约15-16cm长；一元硬币直径约2.5cm。',
  '家具陈设尺度：室内家具作为真实体量参照。餐椅座面距地约45cm；餐桌约75cm高；沙发靠背约70-90cm；书架层高约20-30cm。',
  '建筑门高尺度：室内门框作为高度标尺。标准室内门高约200cm，门宽约80cm；普通窗台距地约90cm；踢脚线约10-15cm高。',
].join('\n');

const strict = getScaleStrictness('strict')!;
const furniture = getScaleReference('furniture')!;
const fresh = (): ProductFidelityOptions =>
  structuredClone(DEFAULT_PRODUCT_FIDELITY) as ProductFidelityOptions;

describe('buildProductFidelityPrompt', () => {
  it('gives the text line and the earlier scale block for the defaults', () => {
    expect(buildProductFidelityPrompt(fresh())).toBe(TEXT_PROTECTION_TEXT + '\n\n' + LEGACY_BLOCK);
  });

  it('gives the strictness and one reference line once a reference is chosen', () => {
    const options = mergeScaleChange(fresh(), { scaleRefs: ['furniture'] });
    expect(buildProductFidelityPrompt(options)).toBe(
      TEXT_PROTECTION_TEXT +
        '\n\n' +
        strict.promptFragment +
        '\nscale reference: ' +
        furniture.promptFragment,
    );
  });

  it('brings the earlier block back, with every flag ever switched on, once the last reference is unchecked', () => {
    const none = { ...fresh(), preserveText: false };
    none.scaleControl = {
      enabled: false,
      humanScale: false,
      dailyObjectScale: false,
      furnitureScale: false,
      doorHeightScale: false,
    };
    const chosen = mergeScaleChange(none, { scaleRefs: ['human_hand', 'furniture'] });
    const unchecked = mergeScaleChange(chosen, { scaleRefs: [] });
    expect(unchecked.scaleControl.enabled).toBe(true);
    expect(buildProductFidelityPrompt(unchecked).split('\n')).toEqual([
      '【真实尺度约束】',
      LEGACY_BLOCK.split('\n')[1],
      LEGACY_BLOCK.split('\n')[3],
    ]);
  });

  it('skips unknown references, falls back to strict and gives nothing without a known one', () => {
    expect(buildScaleReferencePrompt(['furniture', 'moon'], undefined).split('\n')).toHaveLength(2);
    expect(buildScaleReferencePrompt(['moon'], 'strict')).toBe('');
    expect(buildScaleReferencePrompt(['', ''], 'strict')).toBe('');
    expect(getScaleStrictness('artistic')?.negativeFragment).toBe('');
    expect(SCALE_STRICTNESS_LEVELS.map((l) => l.promptFragment.split(']')[0] + ']')).toEqual([
      '[PHYSICAL SCALE STRICTNESS: STRICT]',
      '[PHYSICAL SCALE STRICTNESS: MODERATE]',
      '[PHYSICAL SCALE STRICTNESS: ARTISTIC LICENSE]',
    ]);
    expect(buildTextFidelityNegatives().split(', on-product text translation')).toHaveLength(2);
  });
});

describe('ProductFidelityPanel', () => {
  let view: Rendered | undefined;
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
  });

  function Harness({ start, seen }: { start: ProductFidelityOptions; seen: ProductFidelityOptions[] }) {
    const [value, setValue] = useState(start);
    return (
      <ProductFidelityPanel
        value={value}
        onChange={(next) => {
          seen.push(next);
          setValue(next);
        }}
      />
    );
  }
  const q = (sel: string) => view!.container.querySelector(sel);
  const summary = () => q('[data-field="summary"]')?.textContent ?? null;

  it('selects all and none, keeps the earlier flags on and shows what is on', async () => {
    const seen: ProductFidelityOptions[] = [];
    view = await render(<Harness start={fresh()} seen={seen} />);
    expect(summary()).toBe(' 已启用： 文字保护');
    // Open the scale panel.
    await click(view.container.querySelectorAll('.ant-collapse-header')[1]);
    expect(q('[data-action="toggleAll"]')?.textContent).toBe('全选');
    await click(q('[data-action="toggleAll"]'));
    expect(seen[0].scaleRefs).toHaveLength(6);
    expect(summary()).toBe(' 已启用： 文字保护 尺度参照(6项)');
    expect(q('[data-action="toggleAll"]')?.textContent).toBe('全不选');
    await click(q('[data-action="toggleAll"]'));
    expect(seen[1].scaleRefs).toEqual([]);
    expect(seen[1].scaleControl.enabled).toBe(true);
    expect(summary()).toBe(' 已启用： 文字保护');

    await click(q('input[data-ref="furniture"]'));
    expect(seen[2].scaleRefs).toEqual(['furniture']);
    expect(view.container.textContent).toContain('参照物（多选，已选 1/6）');
  });

  it('shows no summary with text protection and every scale option off', async () => {
    const off = { ...fresh(), preserveText: false };
    off.scaleControl = { ...off.scaleControl, enabled: false };
    view = await render(<Harness start={off} seen={[]} />);
    expect(summary()).toBeNull();
  });
});
