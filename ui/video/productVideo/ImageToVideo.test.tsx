// The product-video page in the page's own document: the mode switch, the composition button, page memory
// across a route change and a reload.
import { App as AntApp } from 'antd';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { click, render, settle } from '@test/render';
import { useStore } from '@core/session/store';
import { sessionStore } from '@core/session/storage';
import { runReloadCheck } from '@core/app/bootstrap';
import { isReloadFlag, registerKeptOnReload } from '@core/shop/usePageMemory';
import { makeShot } from '../storyboard/testShot';
import ImageToVideo from './ImageToVideo';
import { KEPT_ON_RELOAD, PRODUCT_IMAGES_KEY } from './pageKeys';
import { handleReset } from './productVideoActions';
import { initialProductVideoState, pv, setPv, useProductVideoStore } from './productVideoStore';

const page = () => (
  <AntApp>
    <ImageToVideo />
  </AntApp>
);
const button = (root: HTMLElement, text: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '').startsWith(text));

beforeEach(() => {
  useStore.setState({ currentProject: null });
  useProductVideoStore.setState(initialProductVideoState());
});
afterEach(() => sessionStore.remove('pm_image-to-video'));

describe('product-video page', () => {
  it('clone mode hides the directions, the total duration and the director settings', async () => {
    const r = await render(page());
    await settle();
    expect(r.container.querySelector('[data-testid="directions-card"]')).not.toBeNull();
    expect(r.container.querySelector('[data-testid="total-duration"]')).not.toBeNull();
    await click([...r.container.querySelectorAll('label')].find((l) => l.textContent === '视频复刻'));
    await settle();
    expect(r.container.querySelector('[data-testid="directions-card"]')).toBeNull();
    expect(r.container.querySelector('[data-testid="total-duration"]')).toBeNull();
    expect(r.container.textContent).not.toContain('高级导演参数');
    expect(r.container.querySelector('[data-testid="reference-videos"]')).not.toBeNull();
    expect(button(r.container, '分解成分镜')).toBeDefined();
    await r.unmount();
  });

  it('"合成完整视频" stays disabled while only another set has clips', async () => {
    setPv({
      cloneShots: [
        makeShot({ id: 'product_demo-A-1', index: 1 }),
        { ...makeShot({ id: 'ugc_seed-B-1', index: 2 }), videoLocalPath: '/shop/v.mp4' },
      ],
    });
    const r = await render(page());
    await settle();
    expect(button(r.container, '合成完整视频')?.disabled).toBe(true);
    setPv({ activeSetId: 'ugc_seed-B' });
    await settle();
    expect(button(r.container, '合成完整视频')?.disabled).toBe(false);
    await r.unmount();
  });

  it('a fresh slice takes its models from page memory, not the first options', async () => {
    const models = [
      { id: 1101, model_name: 'seed-video-1', model_type: 'video', is_active: true, sort_order: 1 },
      {
        id: 1102,
        model_name: 'runninghub-sora2-image-to-video',
        model_type: 'video',
        is_active: true,
        sort_order: 2,
      },
    ];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    useStore.setState({ modelConfigs: models as any });
    sessionStore.set(
      'pm_image-to-video',
      JSON.stringify({ selectedVideoModel: '1102', submitting: { x: true } }),
    );
    const r = await render(page());
    await settle();
    expect(pv().selectedVideoModel).toBe('1102');
    expect(pv().submitting).toEqual({});
    await r.unmount();
    localStorage.removeItem('modelConfigs');
    useStore.setState({ modelConfigs: [] });
  });

  it('keeps the storyboard and models across a route change, without busy flags', async () => {
    const r = await render(page());
    await settle();
    setPv({
      cloneShots: [makeShot({ id: 'product_demo-A-1' })],
      selectedVideoModel: '1103',
      analyzingProduct: true,
    });
    await settle();
    await r.unmount();
    // A run that ends while the seller is elsewhere lands in the slice.
    setPv({ analyzingProduct: false, storyboardWarnings: ['w'] });
    const again = await render(page());
    await settle();
    expect(pv().cloneShots.map((s) => s.id)).toEqual(['product_demo-A-1']);
    expect(pv().selectedVideoModel).toBe('1103');
    expect(pv().storyboardWarnings).toEqual(['w']);
    const stored = JSON.parse(sessionStore.get('pm_image-to-video') ?? '{}');
    expect(stored.cloneShots).toHaveLength(1);
    expect(stored.submitting).toBeUndefined();
    await again.unmount();
  });

  it('a reload restores the storyboard, models and photos, not warnings or the active set; the reset empties it', async () => {
    registerKeptOnReload(KEPT_ON_RELOAD);
    const shots = [makeShot({ id: 'product_demo-A-1' }), makeShot({ id: 'ugc_seed-B-1', index: 2 })];
    sessionStore.set(
      'pm_image-to-video',
      JSON.stringify({ cloneShots: shots, selectedVideoModel: '1103', mode: 'reference_image_video' }),
    );
    // A browser's in-memory picture address dies with its document; the loopback one stays.
    sessionStore.set(PRODUCT_IMAGES_KEY, JSON.stringify(['http://127.0.0.1:9/a.png', 'blob:gone']));
    const reload = () => {
      runReloadCheck(() => true);
      useProductVideoStore.setState(initialProductVideoState());
    };
    reload();
    expect(sessionStore.get('pm_image-to-video')).toBeNull();
    const r = await render(page());
    await settle();
    expect(pv().cloneShots.map((x) => x.id)).toEqual(['product_demo-A-1', 'ugc_seed-B-1']);
    expect(pv().selectedVideoModel).toBe('1103');
    expect(pv().productImages).toEqual(['http://127.0.0.1:9/a.png']);
    expect(isReloadFlag()).toBe(false);
    setPv({ activeSetId: 'ugc_seed-B', storyboardWarnings: ['w'] });
    await settle();
    await r.unmount();

    // A second reload: the warnings and the chosen set are not kept, the storyboard is.
    reload();
    const again = await render(page());
    await settle();
    expect(pv().cloneShots).toHaveLength(2);
    expect([pv().activeSetId, pv().storyboardWarnings]).toEqual(['', []]);
    await again.unmount();

    // The page's own reset starts it empty, also when the old page still writes its memory meanwhile.
    handleReset(() => {
      sessionStore.set('pm_image-to-video', JSON.stringify({ cloneShots: shots }));
      reload();
    });
    const empty = await render(page());
    await settle();
    expect([pv().cloneShots, pv().productImages, pv().selectedVideoModel]).toEqual([[], [], '']);
    await empty.unmount();
    sessionStore.remove(PRODUCT_IMAGES_KEY);
  });
});
