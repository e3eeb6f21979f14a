import { message } from 'antd';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { join } from 'node:path';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useReferenceImageStore, useStore } from '@core/session/store';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import GalleryFeature from './GalleryFeature';
import Materials from './Materials';
import WorksLibrary from './WorksLibrary';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

let host: FakeHost;
let el: HTMLDivElement;
let root: Root;
beforeAll(() => {
  host = installFakeHost();
  // The test page lays nothing out: the grid's scroller gets a size, so its first rows are rendered.
  for (const [side, size] of [
    ['clientWidth', 1000],
    ['clientHeight', 600],
  ] as const) {
    Object.defineProperty(HTMLElement.prototype, side, {
      configurable: true,
      get(this: HTMLElement) {
        return this.dataset.testid === 'gallery-grid' ? size : 0;
      },
    });
  }
});
afterAll(async () => {
  // The hand-over's toast is the UI kit's static message, closed by its own timer: close it while the test
  // page still exists, or that timer would render after the page is gone.
  await act(async () => message.destroy());
  host.dispose();
});
afterEach(async () => {
  act(() => root?.unmount());
  el?.remove();
  useStore.setState({ currentProject: null } as any);
  // Let the panel's pending listings and React's scheduled work finish before the test page goes away.
  await act(async () => new Promise((r) => setTimeout(r, 100)));
});

function Where() {
  return <span data-testid="where">{useLocation().pathname}</span>;
}

async function show(path: string) {
  el = document.createElement('div');
  document.body.appendChild(el);
  root = createRoot(el);
  await act(async () =>
    root.render(
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="/gallery" element={<GalleryFeature />} />
          <Route path="/library" element={<WorksLibrary />} />
          <Route path="/materials" element={<Materials />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>,
    ),
  );
  for (let i = 0; i < 20; i++) await act(async () => new Promise((r) => setTimeout(r, 10)));
}
const where = () => document.querySelector('[data-testid="where"]')!.textContent;
const text = () => el.textContent ?? '';

describe('the pages', () => {
  it.each(['/gallery', '/materials'])(
    '%s without a current shop shows the way to the shop list',
    async (path) => {
      await show(path);
      expect(text()).toContain('请先选择店铺');
      await act(async () => (el.querySelector('button') as HTMLButtonElement).click());
      expect(where()).toBe('/projects');
    },
  );

  it('opens the gallery on the all-purpose drawing folder without a tab bar, and hands a picture over', async () => {
    const shopRoot = join(host.dir, '店');
    host.write(shopRoot, 'gallery/quanneng-huitu', 'cup.png', 'x');
    host.write(shopRoot, 'gallery/baidi-tu', 'other.png', 'x');
    useStore.setState({ currentProject: { id: 1, name: '店', rootPath: shopRoot } } as any);
    useReferenceImageStore.getState().clearReferences();
    await show('/gallery');
    expect(text()).toContain('功能库');
    expect(text()).toContain('浏览各功能生成的图片（gallery/ 目录）');
    expect(el.querySelector('.ant-tabs')).toBeNull();
    const cards = () =>
      [...el.querySelectorAll('[data-testid="gallery-card"]')].map((c) => c.getAttribute('data-name'));
    // The folder's listing comes in from the host after the page shows.
    await vi.waitFor(
      async () => {
        await act(async () => new Promise((r) => setTimeout(r, 10)));
        expect(cards()).toEqual(['cup.png']);
      },
      { timeout: 20000, interval: 10 },
    );

    const card = el.querySelector('[data-testid="gallery-card"]')!;
    await act(async () => {
      card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 10, clientY: 10 }));
    });
    const item = [...document.querySelectorAll('.ant-menu-item')].find((m) => m.textContent === '添加商品图');
    expect(item).toBeTruthy();
    await act(async () => (item as HTMLElement).click());
    await vi.waitFor(
      async () => {
        await act(async () => new Promise((r) => setTimeout(r, 5)));
        expect(where()).toBe('/all-power-drawing');
      },
      { timeout: 20000, interval: 5 },
    );
    const refs = useReferenceImageStore.getState().currentReferences;
    expect(refs).toHaveLength(1);
    expect(refs[0]).toMatchObject({ type: 'product', weight: 1, rawMatch: '' });
    expect(refs[0].url).toBe(
      `http://127.0.0.1:47531/${encodeURIComponent(join(shopRoot, '功能图', '全能绘图', 'cup.png'))}`,
    );
    // The whole panel renders in the test page: slow on a loaded machine.
  }, 60000);

  it('shows the works page with its title even without a shop', async () => {
    await show('/library');
    expect(text()).toContain('作品库');
    expect(text()).toContain('浏览和管理店铺本地作品目录（请先选择店铺）');
  });
});
