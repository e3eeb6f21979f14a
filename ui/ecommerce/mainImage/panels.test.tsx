// The template drawer and the mapping dialog of the prompt preview, rendered.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { click, render, typeInto, type Rendered } from '@test/render';
import { recordedToasts } from '@test/fixturesToasts';
import { PromptPreviewPanel } from './PromptPreviewPanel';
import { PromptTemplateDrawer } from './PromptTemplateDrawer';
import { listUserSellingPointVisuals, USER_SELLING_POINTS_KEY } from './styleVocabulary';
import { customEntries } from './templates';

let view: Rendered | undefined;
const toasts = recordedToasts();

beforeEach(() => {
  localStorage.clear();
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

const byText = (text: string, selector = 'button') =>
  [...document.querySelectorAll<HTMLElement>(selector)].find((b) => b.textContent?.trim() === text);

describe('PromptTemplateDrawer', () => {
  it('creates an entry under a prefilled name, refuses a used one, and the marker applies its own row', async () => {
    view = await render(<PromptTemplateDrawer open onClose={() => undefined} />);
    expect(localStorage.getItem('main_image_active_analysis_key')).toBe('product_standard');
    await click(byText('新建'));
    const name = document.querySelector<HTMLInputElement>('[data-testid="template-name"]')!;
    expect(name.value).toBe('我的标准商品分析');
    await typeInto(document.querySelector('[data-testid="template-text"]'), 'MINE');
    await click(byText('确 定') ?? byText('确定'));
    expect(customEntries('product_standard')).toEqual([
      expect.objectContaining({ name: '我的标准商品分析', text: 'MINE' }),
    ]);
    expect(toasts).toContain('已创建自定义模板');
    await click(byText('新建'));
    await click(byText('确 定') ?? byText('确定'));
    expect(toasts).toContain('模板「我的标准商品分析」已存在');
    await click(byText('取 消') ?? byText('取消'));
    // Show the custom row, then apply the system row through its marker: the system text is in use.
    const rows = () => [...document.querySelectorAll<HTMLElement>('[data-entry]')];
    await click(rows()[1]);
    expect(document.querySelector<HTMLTextAreaElement>('[data-testid="template-text"]')!.value).toBe('MINE');
    await click(rows()[0].querySelector('[role="button"]'));
    expect(localStorage.getItem('main_image_active_product_standard')).toBe('sys_product_standard');
    expect(localStorage.getItem('main_image_tpl_product_standard')).not.toBe('MINE');
    expect(document.querySelector<HTMLTextAreaElement>('[data-testid="template-text"]')!.value).toBe('MINE');
  });
});

describe('the mapping dialog', () => {
  it('warns and stays open for an incomplete form and for a label that exists', async () => {
    localStorage.setItem(
      USER_SELLING_POINTS_KEY,
      JSON.stringify([{ label: '超长续航', keywords: ['续航'], visual: 'own motif' }]),
    );
    view = await render(
      <PromptPreviewPanel
        prompt="P"
        negative="N"
        customNegative=""
        onCustomNegativeChange={() => undefined}
        sellingPoints={['40H续航', '航空铝机身']}
        activeVisualKeys={[]}
        onActiveVisualKeysChange={() => undefined}
      />,
    );
    const title = view.container.querySelector('[data-testid="mapping-title"]')!;
    expect(title.textContent).toBe('🔗 卖点视觉化映射表（19 条规则 · 2 条匹配 · 0 条激活 · 1 条未匹配直出）');
    await act(async () => (title as HTMLElement).click());
    await click(byText('增加'));
    await click(byText('添 加') ?? byText('添加'));
    expect(toasts).toContain('请完整填写 标签名、触发词、视觉描述');
    await typeInto(document.querySelector('[data-testid="mapping-label"]'), '超长续航');
    await typeInto(document.querySelector('[data-testid="mapping-keywords"]'), '续航，电量、 ');
    await typeInto(document.querySelector('[data-testid="mapping-visual"]'), 'other motif');
    await click(byText('添 加') ?? byText('添加'));
    expect(toasts).toContain('映射「超长续航」已存在');
    expect(document.querySelector('[data-testid="mapping-label"]')).not.toBeNull();
    expect(listUserSellingPointVisuals()).toEqual([
      { label: '超长续航', keywords: ['续航'], visual: 'own motif' },
    ]);
    await typeInto(document.querySelector('[data-testid="mapping-label"]'), '电量');
    await click(byText('添 加') ?? byText('添加'));
    expect(toasts).toContain('映射已添加');
    expect(listUserSellingPointVisuals()[1]).toEqual({
      label: '电量',
      keywords: ['续航', '电量'],
      visual: 'other motif',
    });
  });
});
