import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, settle, typeInto, type Rendered } from '@test/render';
import { CustomResolutionDialog } from './CustomResolutionDialog';
import {
  RESOLUTION_PRESETS,
  centredBox,
  clampBox,
  clampCrop,
  dragBox,
  fitPlacement,
  loadBitmap,
  resolutionFileName,
} from './resolution';

describe('conversion geometry', () => {
  it('covers the target with the short edge kept, or fits inside it on bands', () => {
    // 1000×500 into 800×800.
    expect(fitPlacement(1000, 500, 800, 800, true)).toEqual({
      scale: 1.6,
      dx: -400,
      dy: 0,
      dw: 1600,
      dh: 800,
    });
    expect(fitPlacement(1000, 500, 800, 800, false)).toEqual({
      scale: 0.8,
      dx: 0,
      dy: 200,
      dw: 800,
      dh: 400,
    });
    // The crop page's 1080×1920 cover of a square picture: scaled by 1.92, cut at both sides.
    expect(fitPlacement(1000, 1000, 1080, 1920, true)).toEqual({
      scale: 1.92,
      dx: -420,
      dy: 0,
      dw: 1920,
      dh: 1920,
    });
  });

  it('holds a crop box partly outside the picture inside it', () => {
    expect(clampCrop({ x: 900, y: -20, w: 400, h: 300.4 }, 1000, 500)).toEqual({
      x: 900,
      y: 0,
      w: 100,
      h: 300,
    });
    expect(clampCrop({ x: 2000, y: 600, w: 0, h: 0 }, 1000, 500)).toEqual({ x: 999, y: 499, w: 1, h: 1 });
  });

  it.each([
    ['photo.jpg', 'photo_800x800.png'],
    ['.hidden', '.hidden_800x800.png'],
    ['a.b.png', 'a.b_800x800.png'],
    ['noext', 'noext_800x800.png'],
  ])('names the PNG copy of %s %s', (name, copy) => {
    expect(resolutionFileName(name, 800, 800.2)).toBe(copy);
  });

  it('centres the widest box of a ratio and keeps a locked box in proportion and inside', () => {
    expect(centredBox(4000, 3000, 1920 / 1080)).toEqual({ x: 0, y: 375, w: 4000, h: 2250 });
    expect(centredBox(1000, 2000, 1)).toEqual({ x: 0, y: 500, w: 1000, h: 1000 });
    expect(clampBox({ x: 3500, y: 0, w: 1000, h: 10 }, 4000, 3000, true, 2)).toEqual({
      x: 3000,
      y: 0,
      w: 1000,
      h: 500,
    });
    expect(clampBox({ x: 0, y: 0, w: 4000, h: 10 }, 4000, 1000, true, 2)).toEqual({
      x: 0,
      y: 0,
      w: 2000,
      h: 1000,
    });
    expect(clampBox({ x: -5, y: -5, w: 0, h: 9999 }, 100, 100, false, 1)).toEqual({
      x: 0,
      y: 0,
      w: 1,
      h: 100,
    });
  });

  it('moves the box and resizes it from each handle', () => {
    const box = { x: 10, y: 10, w: 100, h: 100 };
    expect(dragBox(box, 'move', 5, -3)).toEqual({ x: 15, y: 7, w: 100, h: 100 });
    expect(dragBox(box, 'se', 5, 7)).toEqual({ x: 10, y: 10, w: 105, h: 107 });
    expect(dragBox(box, 'nw', 5, 7)).toEqual({ x: 15, y: 17, w: 95, h: 93 });
  });

  it('lists the presets in menu order', () => {
    expect(RESOLUTION_PRESETS.map((p) => p.ratio)).toEqual(['1:1', '3:4', '4:3', '9:16', '16:9']);
    expect(RESOLUTION_PRESETS[1].sizes).toContainEqual({ w: 1200, h: 1600 });
  });
});

describe('CustomResolutionDialog', () => {
  let view: Rendered | undefined;
  afterEach(async () => {
    await view?.unmount();
    view = undefined;
    vi.unstubAllGlobals();
    document.body.innerHTML = '';
  });

  const source = (w: number, h: number) => {
    vi.stubGlobal('fetch', async () => new Response(new Blob(['x']), { status: 200 }));
    vi.stubGlobal('createImageBitmap', async () => ({ width: w, height: h, close() {} }));
  };
  const q = (sel: string) => document.body.querySelector(sel);
  const status = () => q('[data-part="status"]')?.textContent;
  const okButton = () =>
    [...document.querySelectorAll('.ant-modal-footer .ant-btn')].pop() as HTMLButtonElement;

  it('starts at 800×800 locked with the centred square, and hands crop and target over', async () => {
    source(4000, 3000);
    const confirm = vi.fn();
    view = await render(
      <CustomResolutionDialog
        open
        imageUrl="https://x/p.png"
        imageName="p.png"
        onCancel={() => {}}
        onConfirm={confirm}
      />,
    );
    await settle(10);
    expect(q('.ant-modal-title')?.textContent).toBe('转换分辨率 · 自定义 — p.png');
    expect(status()).toBe('原图 4000×3000 · 切割框 3000×3000 @ (500,0) · 输出 800×800 · 已锁定同比');
    const preview = q('[data-part="preview"]') as HTMLElement;
    expect(parseFloat(preview.style.width)).toBeCloseTo((4000 * 380) / 3000);
    expect(parseFloat(preview.style.height)).toBeCloseTo(380);

    // A new output ratio re-centres the locked box: the widest 16:9 box of the picture.
    await typeInto(q('input[data-field="targetW"]'), '1920');
    await typeInto(q('input[data-field="targetH"]'), '1080');
    expect(status()).toBe('原图 4000×3000 · 切割框 4000×2250 @ (0,375) · 输出 1920×1080 · 已锁定同比');
    await click(okButton());
    expect(confirm).toHaveBeenCalledWith({
      crop: { x: 0, y: 375, w: 4000, h: 2250 },
      target: { w: 1920, h: 1080 },
    });
  });

  it('shows a load failure in place of the preview and keeps "确定转换" disabled', async () => {
    vi.stubGlobal('fetch', async () => new Response('', { status: 404 }));
    view = await render(
      <CustomResolutionDialog open imageUrl="https://x/gone.png" onCancel={() => {}} onConfirm={() => {}} />,
    );
    await settle(10);
    expect(q('[data-part="failure"]')?.textContent).toBe('读取原图失败（HTTP 404）');
    expect(okButton().disabled).toBe(true);
    await expect(loadBitmap('https://x/gone.png')).rejects.toThrow('读取原图失败（HTTP 404）');
  });
});
