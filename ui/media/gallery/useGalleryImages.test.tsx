import { act, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { emitGalleryUpdated } from '../fileSystem/saveImage';
import { takesGalleryEvent, useGalleryImages, type GalleryView } from './useGalleryImages';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

describe('which events a panel takes', () => {
  const view: GalleryView = { rootPath: '/s', currentTab: 'gallery', selectedCategory: 'rongru-beijing' };
  it.each<[string, object | null, Partial<GalleryView>, boolean]>([
    ['its shop and folder', { rootPath: '/s', tab: 'gallery', category: 'rongru-beijing' }, {}, true],
    [
      'a sub-folder of its folder',
      { rootPath: '/s', tab: 'gallery', category: 'rongru-beijing/批次' },
      {},
      true,
    ],
    ['an event without a shop', { tab: 'gallery', category: 'rongru-beijing' }, {}, true],
    ['another shop', { rootPath: '/t', tab: 'gallery', category: 'rongru-beijing' }, {}, false],
    ['another folder', { rootPath: '/s', tab: 'gallery', category: 'baidi-tu' }, {}, false],
    [
      'another folder while showing all',
      { rootPath: '/s', tab: 'gallery', category: 'baidi-tu' },
      { selectedCategory: '全部' },
      true,
    ],
    [
      'while showing materials',
      { rootPath: '/s', tab: 'gallery', category: 'rongru-beijing' },
      { currentTab: 'materials' },
      false,
    ],
    ['an event of another tab', { rootPath: '/s', tab: 'materials', category: 'rongru-beijing' }, {}, false],
    ['no detail', null, {}, false],
  ])('%s', (_name, detail, over, expected) => {
    expect(takesGalleryEvent(detail as any, { ...view, ...over })).toBe(expected);
  });
});

describe('reloading after saves', () => {
  let host: FakeHost;
  beforeAll(() => {
    host = installFakeHost();
  });
  afterAll(() => host.dispose());

  it('reloads once, 120 ms after the last of a burst of saves, and not for saves elsewhere', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const root = join(host.dir, 'shop');
    host.write(root, 'gallery/rongru-beijing', 'a.png', 'x');
    const seen: string[][] = [];
    function Probe() {
      const { images, loading } = useGalleryImages({
        rootPath: root,
        currentTab: 'gallery',
        selectedCategory: 'rongru-beijing',
      });
      useEffect(() => {
        if (!loading) seen.push(images.map((i) => i.name));
      }, [images, loading]);
      return null;
    }
    const el = document.createElement('div');
    const reactRoot = createRoot(el);
    const listings = () =>
      host.calls.filter((c) => c.cmd === 'list_files' && c.args.category === 'gallery/rongru-beijing').length;
    try {
      await act(async () => reactRoot.render(<Probe />));
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(seen.at(-1)).toEqual(['a.png']);
      const before = listings();

      host.write(root, 'gallery/rongru-beijing', 'b.png', 'x');
      for (let i = 0; i < 10; i++) {
        if (i > 0) await act(async () => vi.advanceTimersByTimeAsync(90));
        emitGalleryUpdated({ rootPath: root, tab: 'gallery', category: 'rongru-beijing', path: `p${i}` });
      }
      // Saves elsewhere restart nothing.
      emitGalleryUpdated({ rootPath: '/another', tab: 'gallery', category: 'rongru-beijing', path: 'x' });
      emitGalleryUpdated({ rootPath: root, tab: 'gallery', category: 'baidi-tu', path: 'x' });
      await act(async () => vi.advanceTimersByTimeAsync(119));
      expect(listings()).toBe(before);
      await act(async () => vi.advanceTimersByTimeAsync(1));
      await act(async () => vi.advanceTimersByTimeAsync(500));
      expect(listings()).toBe(before + 1);
      expect(seen.at(-1)).toEqual(['a.png', 'b.png']);
    } finally {
      act(() => reactRoot.unmount());
      vi.useRealTimers();
    }
  });
});
