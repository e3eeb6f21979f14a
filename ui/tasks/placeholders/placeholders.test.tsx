// The pages without service work: their stored images never keep a "blob:" address, the results they show
// after their three seconds, the reference limit, "保存到作品库" writing a real file into works/其它, and the
// wardrobe's search being its only filter.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act } from 'react';
import { App as AntApp, ConfigProvider } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useStore } from '@core/session/store';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { nextTurn, untilPasses, watchToasts } from '@test/finders';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import {
  PRETEND_MS,
  IMAGE_IMAGES_KEY,
  TEXT_IMAGES_KEY,
  WARDROBE_ITEMS,
  searchWardrobe,
  storedImageImages,
  storedTextImages,
} from './placeholderModel';
import ImageToImage from './ImageToImage';
import TextToImage, { SAMPLE_IMAGE } from './TextToImage';
import WardrobeLibrary, { NOT_UPLOADED_TEXT } from './WardrobeLibrary';

const PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

describe('stored images', () => {
  it.each([
    [
      'text: blob references dropped, a blob result stored empty',
      storedTextImages({
        referenceImages: [
          { id: 'a', url: 'blob:x/1', name: 'a', type: 'style', weight: 0.7 },
          { id: 'b', url: PIXEL, name: 'b', type: 'product', weight: 0.7 },
        ],
        resultImage: 'blob:x/2',
      }),
      { referenceImages: [expect.objectContaining({ id: 'b' })], resultImage: null },
    ],
    [
      'image: a blob source empty, blob addresses blanked, references left with nothing dropped',
      storedImageImages({
        originalImage: 'blob:x/3',
        referenceImages: [
          { id: 'a', name: 'a', url: 'blob:x/4', thumbnail: 'blob:x/5', type: 'reference' },
          { id: 'b', name: 'b', url: 'blob:x/6', thumbnail: PIXEL, type: 'reference' },
        ],
      }),
      {
        originalImage: null,
        referenceImages: [{ id: 'b', name: 'b', url: '', thumbnail: PIXEL, type: 'reference' }],
      },
    ],
  ])('%s', (_name, got, want) => expect(got).toEqual(want));

  it('the wardrobe search compares names without case and keeps the rest out', () => {
    expect(searchWardrobe(WARDROBE_ITEMS, '包').map((i) => i.name)).toEqual(['手提包-01', '背包-01']);
    expect(searchWardrobe(WARDROBE_ITEMS, 't恤')).toHaveLength(1);
    expect(searchWardrobe(WARDROBE_ITEMS, '  ')).toHaveLength(8);
  });
});

describe('the pages', { timeout: 180000 }, () => {
  let host: FakeHost;
  let view: Rendered | null = null;
  beforeAll(() => {
    host = installFakeHost();
  });
  afterAll(() => host.dispose());
  afterEach(async () => {
    toasts?.stop();
    toasts = null;
    await view?.unmount();
    view = null;
    vi.useRealTimers();
    useStore.setState({ currentProject: null } as any);
    await settle(50);
  });

  const show = async (node: React.ReactNode) => {
    // Time moves only when a test moves it: the pretended wait is run out on purpose. The toasts, which
    // close on the real clock, are collected as they appear.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    toasts = watchToasts();
    // Inside a router, as in the application: the gallery panel under the page navigates.
    view = await render(
      <MemoryRouter>
        <ConfigProvider>
          <AntApp>{node}</AntApp>
        </ConfigProvider>
      </MemoryRouter>,
    );
  };
  const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`) as HTMLElement | null;
  // The page's text with every toast shown since the page was mounted.
  let toasts: ReturnType<typeof watchToasts> | null = null;
  const text = () => (document.body.textContent ?? '') + '\n' + (toasts?.shown() ?? '');
  // Waits end on their condition, trying again at each turn of the event loop (the fake clock stands
  // still); the limit is generous for a loaded machine.
  const until = (check: () => void) => untilPasses(check, 60000, nextTurn);
  // The pretended wait runs on fake time; what follows it is waited for, not assumed done.
  const afterPretendWait = async (check: () => void) => {
    await act(async () => void vi.advanceTimersByTime(PRETEND_MS));
    await until(check);
  };

  it('text to image: a reference without prompt is the result; it is saved into works/其它 for real', async () => {
    const root = join(host.dir, '文生图店');
    useStore.setState({ currentProject: { id: 1, name: '文生图店', rootPath: root } } as any);
    sessionStorage.setItem(
      TEXT_IMAGES_KEY,
      JSON.stringify({
        referenceImages: [{ id: 'r1', url: PIXEL, name: '一', type: 'product', weight: 0.7 }],
        resultImage: null,
      }),
    );
    await show(<TextToImage />);
    await click(byId('t2i-generate'));
    expect(byId('t2i-result')).toBeNull();
    // No picture was made: the toast names the reference shown, never "图片生成成功！".
    await afterPretendWait(() => {
      expect(byId('t2i-result')!.querySelector('img')!.getAttribute('src')).toBe(PIXEL);
      expect(text()).toContain('结果处显示的是第 1 张参考图，并非新生成的图片');
    });
    expect(text()).not.toContain('成功！');
    expect(byId('example-note')).not.toBeNull();
    await click(byId('save-to-works'));
    const folder = join(root, '作品库', '其它');
    await until(() => expect(readdirSync(folder)).toHaveLength(1));
    const bytes = readFileSync(join(folder, readdirSync(folder)[0]));
    expect([...bytes.subarray(1, 4)]).toEqual([0x50, 0x4e, 0x47]);
    await until(() => expect(text()).toContain('已保存到作品库'));
  });

  it('text to image: a prompt alone shows the example picture; an eleventh reference is refused', async () => {
    sessionStorage.setItem(
      TEXT_IMAGES_KEY,
      JSON.stringify({
        referenceImages: Array.from({ length: 10 }, (_, i) => ({
          id: 'r' + i,
          url: PIXEL + '#' + i,
          name: String(i),
          type: 'style',
          weight: 0.7,
        })),
        resultImage: null,
      }),
    );
    await show(<TextToImage />);
    expect(byId('t2i-add')).toBeNull();
    const input = byId('t2i-file') as HTMLInputElement;
    const dt = { files: [new File([new Uint8Array([1])], 'x.png', { type: 'image/png' })] };
    Object.defineProperty(input, 'files', { value: dt.files, configurable: true });
    await act(async () => void input.dispatchEvent(new Event('change', { bubbles: true })));
    await until(() => expect(text()).toContain('最多支持10张参考图'));
    expect(document.querySelectorAll('[data-testid="t2i-reference"]')).toHaveLength(10);

    await view!.unmount();
    sessionStorage.clear();
    await show(<TextToImage />);
    await click(byId('t2i-generate'));
    await until(() => expect(text()).toContain('请输入提示词或添加参考图'));
    await typeInto(byId('t2i-prompt'), '红色连衣裙');
    await click(byId('t2i-generate'));
    await afterPretendWait(() =>
      expect(byId('t2i-result')!.querySelector('img')!.getAttribute('src')).toBe(SAMPLE_IMAGE),
    );
    await until(() => expect(text()).toContain('结果处显示的是示例图片'));
    expect(JSON.parse(sessionStorage.getItem(TEXT_IMAGES_KEY)!).resultImage).toBe(SAMPLE_IMAGE);
  });

  it('image to image: the selected reference is the result; once it is deleted, the source is', async () => {
    sessionStorage.setItem(
      IMAGE_IMAGES_KEY,
      JSON.stringify({
        originalImage: PIXEL + '#source',
        referenceImages: ['a', 'b'].map((id) => ({
          id,
          name: id,
          url: PIXEL + '#' + id,
          thumbnail: PIXEL + '#' + id,
          type: 'reference',
        })),
      }),
    );
    await show(<ImageToImage />);
    const refs = () => [...document.querySelectorAll('[data-testid="i2i-reference"]')] as HTMLElement[];
    await click(refs()[1]);
    expect(text()).toContain('已选择1张');
    await click(byId('i2i-generate'));
    const result = () => byId('i2i-result')!.querySelectorAll('img')[1]?.getAttribute('src');
    await afterPretendWait(() => expect(result()).toBe(PIXEL + '#b'));
    await until(() => expect(text()).toContain('结果处显示的是所选参考图，并非强化后的图片'));

    await click(refs()[1].querySelector('button'));
    const confirm = () =>
      [...document.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '') === '删除');
    await until(() => expect(confirm()).toBeDefined());
    await click(confirm());
    await until(() => expect(refs()).toHaveLength(1));
    expect(text()).toContain('点击选择');
    await click(byId('i2i-generate'));
    await afterPretendWait(() => expect(result()).toBe(PIXEL + '#source'));
    await until(() => expect(text()).toContain('结果处显示的是原图'));
    expect(text()).not.toContain('图片强化成功！');
  });

  it('wardrobe: only the search filters; an image upload says nothing was uploaded', async () => {
    await show(<WardrobeLibrary />);
    const names = () =>
      [...document.querySelectorAll('.ecommerce-layout-material-name')].map((n) => n.textContent);
    expect(names()).toHaveLength(8);
    await typeInto(byId('wardrobe-search')!.querySelector('input'), '包');
    expect(names()).toEqual(['手提包-01', '背包-01']);
    expect(byId('wardrobe-count')!.textContent).toContain('当前筛选: 2 个商品');
    await typeInto(byId('wardrobe-search')!.querySelector('input'), '');
    await click(byId('wardrobe-colour-red'));
    expect(names()).toHaveLength(8);
    expect(byId('wardrobe-chosen')!.textContent).toContain('红色');

    const input = byId('wardrobe-upload')!.closest('.ant-upload')!.querySelector('input') as HTMLInputElement;
    const files = [new File([new Uint8Array([1])], 'a.png', { type: 'image/png' })];
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    await act(async () => void input.dispatchEvent(new Event('change', { bubbles: true })));
    await until(() => expect(text()).toContain(NOT_UPLOADED_TEXT));
    expect(text()).not.toContain('上传成功');
  });
});
