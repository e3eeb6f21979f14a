// The inspiration page's controls, rendered without a shop: its defaults, the structure switch, stored
// directions that are not directions, and the reset.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { MemoryRouter } from 'react-router-dom';
import { click, render, settle, type Rendered } from '@test/render';
import { useStore } from '@core/session/store';
import { recordedToasts } from '@test/fixturesToasts';
import EcommerceDetailInspiration from './EcommerceDetailInspiration';
import { KEYS, inspirationEngine } from './inspirationEngine';

let view: Rendered | undefined;
const toasts = recordedToasts();

beforeEach(() => {
  sessionStorage.clear();
  useStore.setState({ currentProject: null });
  inspirationEngine.board.set({ tasks: [], groupId: null, generating: false });
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

const page = async () => {
  view = await render(
    <MemoryRouter initialEntries={['/ecommerce/detail-inspiration']}>
      <EcommerceDetailInspiration />
    </MemoryRouter>,
  );
  await settle();
  return view.container;
};
const text = (root: Element, id: string) => root.querySelector(`[data-testid="${id}"]`)?.textContent ?? '';
const label = (root: Element, key: string) =>
  root.querySelector(`[data-testid="direction-${key}"]`)?.getAttribute('data-label');
const button = (root: Element, label: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '') === label);
const selectValue = (root: Element, value: string) =>
  [...root.querySelectorAll('.ant-select-content, .ant-select-selection-item')].some(
    (s) => s.textContent === value,
  );

describe('the inspiration page', () => {
  it('starts with the eight default directions of 经典版 at 3:4', async () => {
    const root = await page();
    expect(text(root, 'enabled-count')).toBe('已选 8');
    expect(selectValue(root, '3:4')).toBe(true);
    expect(button(root, '经典版')?.className).toContain('ant-btn-primary');
    expect(label(root, 'value')).toBe('性价比');
  });

  it('keeps the enabled directions when switching to 专业版, whose labels differ', async () => {
    const root = await page();
    await click(button(root, '专业版'));
    expect(text(root, 'enabled-count')).toBe('已选 8');
    expect(label(root, 'value')).toBe('功能价值');
    expect(toasts).toContain('已切换为专业版详情结构，建议重新分析以获得更准确的20方向消费信息');
  });

  it('falls back to the default eight when the stored directions are none of its own', async () => {
    sessionStorage.setItem(KEYS.PARAMS_KEY, JSON.stringify({ enabledStructures: ['hero_scene'] }));
    const root = await page();
    expect(text(root, 'enabled-count')).toBe('已选 8');
    expect((root.querySelector('[data-testid="direction-hero"]') as HTMLInputElement).checked).toBe(true);
  });

  it('leaves the page on 专业版 with the platform 淘宝 after a reset', async () => {
    const root = await page();
    await click(root.querySelector('[aria-label="刷新页面（F5）"]'));
    await settle();
    expect(button(root, '专业版')?.className).toContain('ant-btn-primary');
    expect(selectValue(root, '淘宝')).toBe(true);
    expect(text(root, 'enabled-count')).toBe('已选 8');
  });
});
