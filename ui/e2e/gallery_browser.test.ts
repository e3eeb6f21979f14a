// The gallery pages in real Chromium against the stand-in (which serves the built interface): the shop
// folder is an origin-private folder handed to the browser back-end as its granted folder. Import, preview,
// an inert Markdown report, the hand-over of "添加商品图" from "作品库", a folder of 5,000 records that
// the virtualised grid shows with a bounded number of cards down to the last one, and the tools of higher
// rooms the panel opens: inpainting beside the source, a resolution copy, white backgrounds of a selection.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng, encodePng } from '../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { INPAINT_COLOUR } from '../../tests/service/lib/pictures.mjs';
import {
  browserSuite,
  grantShopFolder,
  openPointerMenuEntry,
  shopFileBytes,
  signInWithToken,
  toast,
} from './support/browserPage';
import { solidPng, twoColourPng } from './support/png';
import { pollerOf } from './support/poll';

const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };
const MANY = 5000;

const suite = browserSuite('gallery');

interface Seed {
  /** Folder path inside the shop ("作品库/主图") to file name and content (Base64 or text). */
  files: Array<{ folder: string; name: string; base64?: string; text?: string }>;
  /** A folder filled with `count` copies of one small picture. */
  many?: { folder: string; count: number; base64: string };
}

/** A signed-in page whose granted shop folder is an origin-private folder holding the seed. */
async function shopPage(seed: Seed): Promise<Page> {
  const page = await suite.newPage({ width: 1440, height: 900 });
  await signInWithToken(page, suite.service, SHOP);
  await page.evaluate(
    async ({ rootPath, seed }) => {
      const origin = await navigator.storage.getDirectory();
      const root = await origin.getDirectoryHandle(rootPath, { create: true });
      const dirOf = async (path: string) => {
        let dir = root;
        for (const part of path.split('/').filter(Boolean))
          dir = await dir.getDirectoryHandle(part, { create: true });
        return dir;
      };
      const bytes = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const write = async (dir: FileSystemDirectoryHandle, name: string, data: Uint8Array | string) => {
        const file = await (await dir.getFileHandle(name, { create: true })).createWritable();
        await file.write(data as FileSystemWriteChunkType);
        await file.close();
      };
      for (const f of seed.files)
        await write(await dirOf(f.folder), f.name, f.base64 ? bytes(f.base64) : (f.text ?? ''));
      if (seed.many) {
        const dir = await dirOf(seed.many.folder);
        const data = bytes(seed.many.base64);
        const names = Array.from({ length: seed.many.count }, (_, i) => `p${String(i).padStart(5, '0')}.png`);
        for (let i = 0; i < names.length; i += 200)
          await Promise.all(names.slice(i, i + 200).map((n) => write(dir, n, data)));
      }
    },
    { rootPath: SHOP.rootPath, seed },
  );
  await grantShopFolder(page, SHOP.rootPath);
  return page;
}

const b64 = (buf: Buffer) => buf.toString('base64');
/** The first visit of a page loads its chunk and the catalogue: a generous wait. */
const poll = pollerOf(30000, 100);
const cards = (page: Page) => page.getByTestId('gallery-card');

/** Opens `route`, waits for its one picture card and opens that card's menu. */
async function openOnlyCardMenu(page: Page, route: string) {
  await page.goto(`${suite.service.url}${route}`);
  await poll(() => cards(page).count()).toBe(1);
  await cards(page).first().click({ button: 'right' });
}
const state = () => suite.service.state as any;

/** The files of a shop folder ("功能图/全能绘图") with their bytes as Base64; empty when it does not exist. */
const shopFiles = (page: Page, folder: string) => shopFileBytes(page, SHOP.rootPath, folder);

describe('the gallery pages in a browser', () => {
  it('imports a picture, previews it, and renders a Markdown report without running its script', async () => {
    const report =
      '# 图片分析报告\n\n**卖点**: 保温\n\n<script>window.__ran = "script"</script>\n<img src="x" onerror="window.__ran = \'onerror\'">\n';
    const page = await shopPage({ files: [{ folder: '作品库/主图', name: 'report.md', text: report }] });
    await page.goto(`${suite.service.url}/materials`);
    await poll(() => page.getByText('暂无图片').count()).toBe(1);

    // The background menu's "导入图片" fills the hidden file chooser.
    await page.getByText('暂无图片').click({ button: 'right' });
    await page.getByRole('menuitem', { name: '导入图片' }).click();
    await page.locator('input[type=file]').setInputFiles({
      name: '杯子.png',
      mimeType: 'image/png',
      buffer: solidPng(30, 20, [10, 120, 200]),
    });
    await poll(() => toast(page, '已导入').count()).toBe(1);
    await poll(() => cards(page).count()).toBe(1);
    const name = await cards(page).first().getAttribute('data-name');
    expect(name).toMatch(/^\d+_杯子\.png$/);
    const onDisk = await page.evaluate(async (n) => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('amq-shop');
      const dir = await (await root.getDirectoryHandle('素材库')).getDirectoryHandle('主体素材');
      return (await (await dir.getFileHandle(n!)).getFile()).size;
    }, name);
    expect(onDisk).toBe(solidPng(30, 20, [10, 120, 200]).length);

    await cards(page).first().click();
    const preview = page.getByTestId('preview-image');
    await poll(() => preview.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(30);
    await page.keyboard.press('Escape');

    await page.goto(`${suite.service.url}/library`);
    await poll(() => cards(page).count()).toBe(1);
    await cards(page).first().click();
    const rendered = page.getByTestId('markdown-preview');
    await poll(() => rendered.locator('strong').textContent()).toBe('卖点');
    expect(await rendered.locator('script').count()).toBe(0);
    expect(await rendered.locator('img').getAttribute('onerror')).toBeNull();
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as unknown as { __ran?: string }).__ran ?? null)).toBeNull();
  });

  it('hands a picture of "作品库" to the all-purpose drawing page as a product reference', async () => {
    const page = await shopPage({
      files: [{ folder: '作品库/服装', name: 'shirt.png', base64: b64(solidPng(8, 8, [200, 0, 0])) }],
    });
    await openOnlyCardMenu(page, '/library');
    await page.getByRole('menuitem', { name: '添加商品图' }).click();
    await page.waitForURL(`${suite.service.url}/all-power-drawing`);
    await poll(() => toast(page, '已发送到参考图，跳转到全能绘图').count()).toBe(1);
    const refs = await page.evaluate(() => JSON.parse(localStorage.getItem('amq_reference_images') ?? '[]'));
    expect(refs).toHaveLength(1);
    expect(refs[0]).toMatchObject({ type: 'product', weight: 1, rawMatch: '' });
    expect(refs[0].url).toMatch(/^blob:/);
    // The page shows the picture under 参考图 as @1, loaded.
    const asset = page.locator('[data-testid="ap-assets"] [data-asset="1"] img');
    await poll(() => asset.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(8);
    expect(await page.locator('[data-testid="ap-assets"] [data-asset]').count()).toBe(1);
    // Coming back to the page later does not add it again.
    await page.goto(`${suite.service.url}/library`);
    await poll(() => cards(page).count()).toBe(1);
    await page.goto(`${suite.service.url}/all-power-drawing`);
    await poll(() => page.getByTestId('ap-assets').count()).toBe(1);
    await poll(() => page.locator('[data-testid="ap-assets"] [data-asset]').count()).toBe(1);
  });

  it('hands "编辑图片" and an edited prompt of "功能库" to the all-purpose drawing page', async () => {
    const withPrompt = encodePng(
      { width: 6, height: 6, channels: 3, data: Buffer.alloc(6 * 6 * 3, 90) },
      { prompt: 'a red cup on a table', model: 'none' },
    );
    const page = await shopPage({
      files: [{ folder: '功能图/全能绘图', name: 'cup.png', base64: b64(withPrompt) }],
    });
    await openOnlyCardMenu(page, '/gallery');
    await page.getByRole('menuitem', { name: '编辑图片' }).click();
    await page.waitForURL(`${suite.service.url}/all-power-drawing`);
    await poll(() => toast(page, '已跳转到全能绘图').count()).toBe(1);
    const asset = page.locator('[data-testid="ap-assets"] [data-asset="1"] img');
    await poll(() => asset.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(6);
    await poll(() => page.getByText('修改图片预览').count()).toBe(1);

    await openOnlyCardMenu(page, '/gallery');
    await page.getByRole('menuitem', { name: '编辑提示词' }).click();
    const box = page.getByPlaceholder('输入新的提示词...');
    await poll(() => box.inputValue()).toBe('a red cup on a table');
    await box.fill('a blue cup on a table');
    await page.getByRole('button', { name: '重新生成' }).click();
    await page.waitForURL(/\/all-power-drawing/);
    await poll(() => page.getByTestId('ap-prompt').inputValue()).toBe('a blue cup on a table');
    expect(await page.evaluate(() => localStorage.getItem('gallery_edit_prompt'))).toBeNull();
  });

  it('shows 5,000 records with a bounded number of cards and reaches the last by scrolling', async () => {
    const page = await shopPage({
      files: [],
      many: { folder: '作品库/服装', count: MANY, base64: b64(solidPng(4, 4, [0, 160, 0])) },
    });
    await page.goto(`${suite.service.url}/library`);
    await poll(() => cards(page).count()).toBeGreaterThan(10);
    const shown = await cards(page).count();
    expect(shown).toBeLessThan(200);
    const grid = page.getByTestId('gallery-grid');
    const last = `p${String(MANY - 1).padStart(5, '0')}.png`;
    for (let i = 0; i < 40 && (await page.locator(`[data-name="${last}"]`).count()) === 0; i++) {
      await grid.evaluate((el) => el.scrollBy(0, el.clientHeight * 20));
      await page.waitForTimeout(50);
    }
    await poll(() => page.locator(`[data-name="${last}"]`).count()).toBe(1);
    expect(await cards(page).count()).toBeLessThan(200);
    // The last card's picture is read from the granted folder once it is in view.
    await poll(() =>
      page
        .locator(`[data-name="${last}"] img`)
        .evaluate((img: HTMLImageElement) => img.src.startsWith('blob:') && img.complete),
    ).toBe(true);
  });

  it('repaints a gallery picture in the inpainting dialog and saves the result beside its source', async () => {
    const page = await shopPage({
      files: [{ folder: '功能图/全能绘图/春季', name: 'two.png', base64: b64(twoColourPng()) }],
    });
    await page.goto(`${suite.service.url}/gallery`);
    await poll(() => page.getByTestId('gallery-folder').count()).toBe(1);
    await page.getByTestId('gallery-folder').click();
    await poll(() => cards(page).count()).toBe(1);
    await cards(page).first().click({ button: 'right' });
    const entry = page.getByRole('menuitem', { name: /^局部重绘/ });
    await poll(() => entry.getAttribute('aria-disabled')).not.toBe('true');
    await entry.click();
    const image = page.getByTestId('inpaint-image');
    await poll(() => image.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(1000);
    // The dialog's opening animation has ended before the box is drawn.
    await poll(() => page.locator('.ant-zoom-appear, .ant-zoom-enter').count()).toBe(0);
    const box = (await image.boundingBox())!;
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 110, box.y + 110, { steps: 5 });
    await page.mouse.up();
    // Undo takes the box away and redo brings it back.
    const painted = () =>
      page.getByTestId('inpaint-mask').evaluate((c: HTMLCanvasElement) => {
        const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
        return false;
      });
    await poll(painted).toBe(true);
    await page.getByRole('button', { name: '撤销' }).click();
    await poll(painted).toBe(false);
    await page.getByTestId('inpaint-redo').click();
    await poll(painted).toBe(true);
    await page.getByTestId('inpaint-prompt').fill('replace the corner');
    const before = state().inpaints.length;
    await page.getByTestId('inpaint-submit').click();
    await poll(() => state().inpaints.length).toBe(before + 1);
    expect(state().inpaints.at(-1)).toMatchObject({ width: 1008, height: 1008, grey: 0 });
    // Saved into the source's own folder under its name, and listed by the panel.
    await poll(async () => Object.keys(await shopFiles(page, '功能图/全能绘图/春季')).sort()).toEqual([
      'two.png',
      'two_inpaint_1.png',
    ]);
    const png = decodePng(
      Buffer.from((await shopFiles(page, '功能图/全能绘图/春季'))['two_inpaint_1.png'], 'base64'),
    );
    expect([png.width, png.height]).toEqual([1000, 1000]);
    const at = (x: number, y: number) => [...png.data.subarray((y * 1000 + x) * 4, (y * 1000 + x) * 4 + 3)];
    expect(at(100, 100)).toEqual(INPAINT_COLOUR);
    expect(at(900, 900)).toEqual([30, 30, 220]);
    expect(Object.keys(await shopFiles(page, '功能图/局部修复'))).toEqual([]);
    await page.locator('.ant-modal-close').click();
    await poll(() => page.locator('[data-name="two_inpaint_1.png"]').count()).toBe(1);
  });

  it('converts a picture to a preset size as a PNG copy beside it', async () => {
    const page = await shopPage({
      files: [
        { folder: '功能图/全能绘图', name: 'photo.png', base64: b64(solidPng(600, 400, [0, 90, 200])) },
      ],
    });
    await openOnlyCardMenu(page, '/gallery');
    await openPointerMenuEntry(page, ['转换分辨率', /^1:1/, '800×800']);
    await poll(() => toast(page, '已生成 photo_800x800.png').count()).toBe(1);
    const copy = (await shopFiles(page, '功能图/全能绘图'))['photo_800x800.png'];
    const png = decodePng(Buffer.from(copy, 'base64'));
    expect([png.width, png.height]).toEqual([800, 800]);
    await poll(() => cards(page).count()).toBe(2);
  });

  it('turns three selected pictures into white-background pictures in 素材库/白底图, with progress', async () => {
    const colours: Array<[number, number, number]> = [
      [200, 0, 0],
      [0, 160, 0],
      [0, 0, 200],
    ];
    const page = await shopPage({
      files: colours.map((c, i) => ({
        folder: '功能图/全能绘图',
        name: `item${i + 1}.png`,
        base64: b64(solidPng(64, 64, c)),
      })),
    });
    await page.goto(`${suite.service.url}/gallery`);
    await poll(() => cards(page).count()).toBe(3);
    await page.getByRole('button', { name: '全选' }).click();
    const batch = page.getByRole('button', { name: '批量白底图 (3)' });
    await poll(() => batch.isEnabled()).toBe(true);
    const before = state().requests.length;
    await batch.click();
    await page.getByTestId('whitebg-start').click();
    await poll(() => page.getByTestId('whitebg-progress').count()).toBe(1);
    await poll(() => page.locator('.ant-modal-title').textContent()).toContain('已完成');
    expect(await page.getByTestId('whitebg-progress').textContent()).toContain('3 / 3');
    const submitted = state()
      .requests.slice(before)
      .filter((r: any) => r.path === '/tasks/drawing' && r.body?.taskType === 'white_background');
    expect(submitted).toHaveLength(3);
    expect(submitted[0].body).toMatchObject({ quality: 'high' });
    await page.getByTestId('whitebg-close').click();
    await poll(async () => Object.keys(await shopFiles(page, '素材库/白底图'))).toHaveLength(3);
    for (const bytes of Object.values(await shopFiles(page, '素材库/白底图'))) {
      const png = decodePng(Buffer.from(bytes, 'base64'));
      expect([png.width, png.height]).toEqual([64, 64]);
    }
  });
});
