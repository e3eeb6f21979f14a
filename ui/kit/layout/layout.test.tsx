import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '@test/render';
import { act } from 'react';

// The frame's own gallery panel is the media library's; here it only has to show what it was given.
vi.mock('./frameGallery', () => ({
  FrameGalleryPanel: ({ rootPath }: { rootPath: string }) => (
    <div className="stub-gallery" data-root={rootPath} />
  ),
}));

const { EcommerceLayout, ParameterSection } = await import('./index');
type LayoutWorkItem = import('./index').LayoutWorkItem;

let view: Rendered | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

const $ = (sel: string) => view!.container.querySelector(sel);
const $$ = (sel: string) => [...view!.container.querySelectorAll(sel)];

async function rightClick(el: Element | null) {
  if (!el) throw new Error('nothing to right-click');
  let event!: MouseEvent;
  await act(async () => {
    event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 60 });
    el.dispatchEvent(event);
  });
  return event;
}

const overlay = () => document.body.querySelector('.ecommerce-layout-context-overlay');
const menuItem = (text: string) =>
  [...document.body.querySelectorAll('.ecommerce-layout-context-item')].find((i) => i.textContent === text);

const WORKS: LayoutWorkItem[] = [
  { id: 'a', title: '主图一', thumbnail: 'http://x/a.png', status: 'success', tag: 'main' },
  { id: 'b', title: '主图二', images: ['http://x/b1.png', 'http://x/b2.png'], status: 'failed', tag: 'main' },
  { id: 'c', title: '白底', status: 'running', tag: 'whitebg' },
  { id: 'd', title: '扩图', thumbnail: 'http://x/d.png', tag: 'outpaint' },
  { id: 'e', title: '裁剪', thumbnail: 'http://x/e.png' },
];

describe('EcommerceLayout regions', () => {
  it('builds the heading, description, operation and preview cards, with the empty preview by default', async () => {
    view = await render(
      <EcommerceLayout
        title="白底图"
        titleExtra={<span className="extra">?</span>}
        description="一键生成白底"
        operationPanel={<div className="ops" />}
        tutorialPanel={<div className="tutorial" />}
        statusBar={<div className="status" />}
      />,
    );
    expect($('h4')!.textContent).toBe('白底图?');
    expect($('h4 .extra')).not.toBeNull();
    expect($('.ecommerce-layout-description')!.textContent).toBe('一键生成白底');
    expect($('.ecommerce-layout-operation .ops')).not.toBeNull();
    const previewBody = $('.ecommerce-layout-preview .ant-card-body')!;
    expect([...previewBody.children].map((c) => c.className)).toEqual([
      'tutorial',
      'status',
      'ecommerce-layout-preview-area',
    ]);
    expect($('.ecommerce-layout-preview-area .ant-empty-description')!.textContent).toBe('预览区域');
  });

  it('shows no heading without a title, and the preview panel in place of the empty state', async () => {
    view = await render(<EcommerceLayout previewPanel={<img className="shown" alt="" />} />);
    expect($('h4')).toBeNull();
    expect($('.ecommerce-layout-preview-area .shown')).not.toBeNull();
    expect($('.ecommerce-layout-preview-area')!.textContent).not.toContain('预览区域');
  });

  it('with custom content builds neither card, whatever else is passed', async () => {
    view = await render(
      <EcommerceLayout
        customContent={<div className="custom" />}
        title="标题"
        description="说明"
        operationPanel={<div className="ops" />}
        previewPanel={<div className="preview" />}
        tutorialPanel={<div className="tutorial" />}
        statusBar={<div className="status" />}
      />,
    );
    expect($('.custom')).not.toBeNull();
    for (const sel of [
      '.ecommerce-layout-operation',
      '.ecommerce-layout-preview',
      'h4',
      '.ops',
      '.preview',
      '.tutorial',
      '.status',
    ])
      expect($(sel), sel).toBeNull();
    expect(view.container.textContent).not.toContain('说明');
  });

  it('puts a gallery panel in place of the works card', async () => {
    view = await render(<EcommerceLayout galleryPanel={<div className="gallery" />} works={WORKS} />);
    expect($('.ecommerce-layout-gallery .gallery')).not.toBeNull();
    expect($('.ecommerce-layout-works')).toBeNull();
  });

  it('renders children after every region, and a help dialog there opens and closes as the page says', async () => {
    function Page() {
      const [open, setOpen] = useState(false);
      return (
        <EcommerceLayout title={<a className="help" onClick={() => setOpen(true)} />}>
          {open && (
            <div className="help-dialog">
              <button onClick={() => setOpen(false)}>关闭</button>
            </div>
          )}
        </EcommerceLayout>
      );
    }
    view = await render(<Page />);
    expect($('.help-dialog')).toBeNull();
    await click($('.help'));
    const root = $('.ecommerce-layout')!;
    expect(root.lastElementChild!.className).toBe('help-dialog');
    await click($('.help-dialog button'));
    expect($('.help-dialog')).toBeNull();
  });
});

describe('EcommerceLayout materials card', () => {
  it('shows "暂无素材" and a badge of 0 for an empty list, under the upload node', async () => {
    view = await render(<EcommerceLayout materialsUpload={<button className="upload" />} />);
    expect($('.ecommerce-layout-materials-header')!.textContent).toContain('素材区');
    expect($('.ecommerce-layout-materials-count')!.textContent).toBe('0');
    expect($('.ecommerce-layout-materials-body .upload')).not.toBeNull();
    expect($('.ecommerce-layout-materials-body')!.textContent).toContain('暂无素材');
  });

  it('lists entries with their thumbnail, address or placeholder, and reports a clicked one', async () => {
    const onMaterialClick = vi.fn();
    const materials = [
      { id: '1', name: '正面.png', thumbnail: 'http://x/t1.png', url: 'http://x/1.png' },
      { id: '2', name: '侧面.png', url: 'http://x/2.png' },
      { id: '3', name: '一个很长很长的素材名称.png' },
    ];
    view = await render(
      <EcommerceLayout
        materialsTitle="参考素材"
        materials={materials}
        onMaterialClick={onMaterialClick}
        materialsExtra={<div className="extra" />}
      />,
    );
    expect($('.ecommerce-layout-materials-header')!.textContent).toContain('参考素材');
    expect($('.ecommerce-layout-materials-count')!.textContent).toBe('3');
    const rows = $$('.ecommerce-layout-material');
    expect(rows.map((r) => r.getAttribute('title'))).toEqual(materials.map((m) => m.name));
    expect(rows[0].querySelector('img')!.getAttribute('src')).toBe('http://x/t1.png');
    expect(rows[1].querySelector('img')!.getAttribute('src')).toBe('http://x/2.png');
    expect(rows[2].querySelector('img')).toBeNull();
    expect(rows[2].querySelector('.ecommerce-layout-placeholder')).not.toBeNull();
    await click(rows[1]);
    expect(onMaterialClick).toHaveBeenCalledWith(materials[1]);
    expect($('.ecommerce-layout-materials-body .extra')).not.toBeNull();
  });

  it('starts collapsed when asked and opens from its header', async () => {
    view = await render(<EcommerceLayout materialsCollapsed materials={[{ id: '1', name: 'a' }]} />);
    expect($('.ecommerce-layout-materials-body')).toBeNull();
    expect($('.ecommerce-layout-materials-count')!.textContent).toBe('1');
    await click($('.ecommerce-layout-materials-header'));
    expect($('.ecommerce-layout-material')).not.toBeNull();
  });

  it('with the shop root shows the gallery panel in place of the list', async () => {
    view = await render(<EcommerceLayout rootPath="/shops/a" materials={[{ id: '1', name: 'a' }]} />);
    const panel = $('.ecommerce-layout-materials .stub-gallery')!;
    expect(panel.getAttribute('data-root')).toBe('/shops/a');
    expect($('.ecommerce-layout-material')).toBeNull();
  });

  it.each([
    ['with the shop root', { rootPath: '/shops/a' }],
    ['without it', {}],
  ])('leaves the materials card out when hidden, %s', async (_, extra) => {
    view = await render(<EcommerceLayout hideMaterialsSection {...extra} />);
    expect($('.ecommerce-layout-materials')).toBeNull();
    expect($('.stub-gallery')).toBeNull();
  });
});

describe('EcommerceLayout works card', () => {
  it('lists every work with its picture or placeholder and status badge, and no filter without a feature tag', async () => {
    view = await render(<EcommerceLayout works={WORKS} />);
    expect($('.ecommerce-layout-works-count')!.textContent).toBe('作品库（5 / 5）');
    expect(view.container.textContent).not.toContain('仅显示当前功能');
    const cards = $$('.ecommerce-layout-work');
    expect(cards.map((c) => c.querySelector('img')?.getAttribute('src') ?? 'placeholder')).toEqual([
      'http://x/a.png',
      'http://x/b1.png',
      'placeholder',
      'http://x/d.png',
      'http://x/e.png',
    ]);
    expect(cards[2].querySelector('.ecommerce-layout-placeholder')).not.toBeNull();
    expect(cards.map((c) => c.querySelector('[data-status]')?.getAttribute('data-status') ?? '')).toEqual([
      'success',
      'failed',
      'running',
      '',
      '',
    ]);
    expect(cards[0].querySelector('.ecommerce-layout-work-tag')!.textContent).toBe('main');
    expect(cards[4].querySelector('.ecommerce-layout-work-tag')).toBeNull();
  });

  it('filters to the feature tag and counts the shown works before the total', async () => {
    view = await render(<EcommerceLayout works={WORKS} featureTag="main" />);
    expect($('.ecommerce-layout-works-count')!.textContent).toBe('作品库（5 / 5）');
    await click($('.ecommerce-layout-works-filter'));
    expect($('.ecommerce-layout-works-count')!.textContent).toBe('作品库（2 / 5）');
    expect($$('.ecommerce-layout-work').map((c) => c.getAttribute('data-id'))).toEqual(['a', 'b']);
    await click($('.ecommerce-layout-works-filter'));
    expect($$('.ecommerce-layout-work')).toHaveLength(5);
  });

  it.each([
    ['loading', { loading: true, works: WORKS }, '加载中...'],
    ['no works', { works: [] }, '暂无作品'],
    ['a filter that keeps none', { works: WORKS, featureTag: 'video' }, '暂无作品'],
  ])('shows the right body for %s', async (name, props, text) => {
    view = await render(<EcommerceLayout {...props} />);
    if (name === 'a filter that keeps none') await click($('.ecommerce-layout-works-filter'));
    expect($('.ecommerce-layout-works')!.textContent).toContain(text);
    expect($('.ecommerce-layout-work')).toBeNull();
  });

  it('reports a clicked work', async () => {
    const onWorkClick = vi.fn();
    view = await render(<EcommerceLayout works={WORKS} onWorkClick={onWorkClick} />);
    await click($$('.ecommerce-layout-work')[3]);
    expect(onWorkClick).toHaveBeenCalledWith(WORKS[3]);
  });
});

describe('EcommerceLayout works context menu', () => {
  it('opens at the pointer in place of the browser menu, and each item calls its callback and closes', async () => {
    const onWorkClick = vi.fn();
    const onWorkSetReference = vi.fn();
    view = await render(
      <EcommerceLayout works={WORKS} onWorkClick={onWorkClick} onWorkSetReference={onWorkSetReference} />,
    );
    const event = await rightClick($$('.ecommerce-layout-work')[1]);
    expect(event.defaultPrevented).toBe(true);
    const menu = document.body.querySelector<HTMLElement>('.ecommerce-layout-context-menu')!;
    expect([menu.style.left, menu.style.top]).toEqual(['40px', '60px']);
    expect(overlay()!.parentElement).toBe(document.body);

    await click(menuItem('作为参考图'));
    expect(onWorkSetReference).toHaveBeenCalledWith(WORKS[1]);
    expect(onWorkClick).not.toHaveBeenCalled();
    expect(overlay()).toBeNull();

    await rightClick($$('.ecommerce-layout-work')[0]);
    await click(menuItem('查看大图'));
    expect(onWorkClick).toHaveBeenCalledWith(WORKS[0]);
    expect(onWorkSetReference).toHaveBeenCalledTimes(1);
    expect(overlay()).toBeNull();
  });

  it('closes on a click on the overlay without calling anything', async () => {
    const onWorkClick = vi.fn();
    const onWorkSetReference = vi.fn();
    view = await render(
      <EcommerceLayout works={WORKS} onWorkClick={onWorkClick} onWorkSetReference={onWorkSetReference} />,
    );
    await rightClick($$('.ecommerce-layout-work')[2]);
    await click(overlay());
    expect(overlay()).toBeNull();
    expect(onWorkClick).not.toHaveBeenCalled();
    expect(onWorkSetReference).not.toHaveBeenCalled();
  });
});

describe('ParameterSection', () => {
  it('shows icon, title and extra above its parameters, bordered by default', async () => {
    view = await render(
      <ParameterSection title="尺寸" icon={<i className="ico" />} extra="可选" className="mine">
        <input className="p1" />
        <input className="p2" />
      </ParameterSection>,
    );
    const block = $('.parameter-section')! as HTMLElement;
    expect(block.classList.contains('mine')).toBe(true);
    expect(block.dataset.bordered).toBe('true');
    expect(block.style.borderRadius).toBe('6px');
    expect($('.parameter-section-icon .ico')).not.toBeNull();
    expect($('.parameter-section-title')!.textContent).toBe('尺寸');
    expect($('.parameter-section-extra')!.textContent).toBe('可选');
    expect($$('.parameter-section-body > input')).toHaveLength(2);
  });

  it('can go without border, icon and extra', async () => {
    view = await render(<ParameterSection title="模型" bordered={false} />);
    const block = $('.parameter-section')! as HTMLElement;
    expect(block.className).toBe('parameter-section');
    expect(block.dataset.bordered).toBe('false');
    expect(block.style.border).toBe('');
    expect($('.parameter-section-icon')).toBeNull();
    expect($('.parameter-section-extra')).toBeNull();
  });
});
