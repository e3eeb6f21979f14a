// The simple image tools in real Chromium against the stand-in (which serves the built interface); the shop
// folder is an origin-private folder handed to the browser back-end as its granted folder.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { decodePng } from '../../tests/service/lib/png.mjs';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { INPAINT_COLOUR } from '../../tests/service/lib/pictures.mjs';
import {
  afterPollerTicks,
  browserSuite,
  openSideMenuEntry,
  shopFileBytes,
  shopPage as signedInShopPage,
  toast,
} from './support/browserPage';
import { boxTopLeftCorner, putInpaintSource } from './support/ledgerPages';
import { solidPng } from './support/png';
import { pollerOf } from './support/poll';

const SHOP = { id: 7, name: '浏览器店', rootPath: 'amq-shop' };
const suite = browserSuite('tools', { taskSocket: true });
const shopPage = () => signedInShopPage(suite, SHOP);
const shopFiles = (page: Page, folder: string) => shopFileBytes(page, SHOP.rootPath, folder);

const poll = pollerOf(30000, 100);
const state = () => suite.service.state as any;

describe('outpainting', () => {
  it('extends an 800×800 picture to 16:9, saves one copy in its folder and brings the picture back after a reload', async () => {
    state().functionEntries = { ...state().functionEntries, expand: { is_open_to_users: true } };
    const page = await shopPage();
    await page.goto(`${suite.service.url}/home`);
    // The entry is gated by the registry's key "expand" while the menu's own key "outpaint" is closed.
    await openSideMenuEntry(page, '智能拓图');
    await page.waitForURL(`${suite.service.url}/ecommerce/expand`);
    await page.getByTestId('expand-file').setInputFiles({
      name: 'cup.png',
      mimeType: 'image/png',
      buffer: solidPng(800, 800, [200, 120, 40]),
    });
    await poll(() => page.getByTestId('expand-size-line').textContent()).toContain('原图 800×800');
    await page.getByTestId('expand-mode').getByText('预设').click();
    await page.getByTestId('expand-preset').click();
    await page.getByText('横版 Banner 16:9').click();
    await poll(() => page.getByTestId('expand-size-line').textContent()).toContain('→ 1422×800');
    const before = state().outpaints.length;
    await page.getByTestId('expand-generate').click();
    await poll(() => state().outpaints.length).toBe(before + 1);
    expect(state().outpaints.at(-1)).toMatchObject({
      width: 1424,
      height: 800,
      left: 311,
      right: 311,
      top: 0,
      bottom: 0,
    });
    await poll(() => toast(page, '已保存: outpaint_').count()).toBe(1);
    await poll(async () => Object.keys(await shopFiles(page, '功能图/智能拓图'))).toHaveLength(1);
    const [name, bytes] = Object.entries(await shopFiles(page, '功能图/智能拓图'))[0];
    expect(name).toMatch(/^outpaint_\d+\.png$/);
    const png = decodePng(Buffer.from(bytes, 'base64'));
    expect([png.width, png.height]).toEqual([1424, 800]);
    // The page's gallery panel lists the finished outpainting.
    await poll(() => page.locator(`[data-testid="gallery-card"][data-name="${name}"]`).count()).toBe(1);
    // Past a poller tick, nothing was copied into the all-purpose folder.
    await afterPollerTicks(page);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
    expect(Object.keys(await shopFiles(page, '功能图/智能拓图'))).toHaveLength(1);

    await page.reload();
    await poll(() =>
      page.getByTestId('expand-source').evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth),
    ).toBe(800);
  });
});

describe('inpainting', () => {
  it('sends a black-and-white mask over the boxed corner and saves the composed result, numbered per repaint', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/inpaint`);
    const box = await putInpaintSource(page);
    const layer = (await page.getByTestId('inpaint-layer').boundingBox())!;
    expect(layer.height).toBe(512);
    // A box over the top-left corner: 10 to 110 display pixels, about 20 to 215 image pixels.
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + 60, { steps: 5 });
    await page.mouse.move(box.x + 110, box.y + 110, { steps: 5 });
    await page.mouse.up();
    await page.getByTestId('inpaint-prompt').fill('replace the corner');

    for (const n of [1, 2]) {
      const before = state().inpaints.length;
      await page.getByTestId('inpaint-submit').click();
      await poll(() => state().inpaints.length).toBe(before + 1);
      const mask = state().inpaints.at(-1);
      expect(mask).toMatchObject({ width: 1008, height: 1008, grey: 0 });
      expect(mask.white).toBeGreaterThan(150 * 150);
      expect(mask.box.x0).toBeGreaterThan(5);
      expect(mask.box.x1).toBeLessThan(260);
      expect(mask.box.y1).toBeLessThan(260);
      await poll(async () => Object.keys(await shopFiles(page, '功能图/局部修复'))).toContain(
        `two_inpaint_${n}.png`,
      );
      if (n === 1) {
        // The second repaint paints the same corner of the repainted picture, once the editor takes
        // strokes again (it is busy until the first repaint's staged inputs are removed).
        await poll(() => page.getByTestId('inpaint-submit').isEnabled()).toBe(true);
        await boxTopLeftCorner(page, box);
      }
    }
    const files = await shopFiles(page, '功能图/局部修复');
    const png = decodePng(Buffer.from(files['two_inpaint_1.png'], 'base64'));
    expect([png.width, png.height]).toEqual([1000, 1000]);
    const at = (x: number, y: number) => [...png.data.subarray((y * 1000 + x) * 4, (y * 1000 + x) * 4 + 3)];
    expect(at(100, 100)).toEqual(INPAINT_COLOUR);
    for (const [x, y, want] of [
      [400, 100, [220, 30, 30]],
      [100, 600, [220, 30, 30]],
      [900, 900, [30, 30, 220]],
      [600, 50, [30, 30, 220]],
    ] as const)
      expect(at(x, y)).toEqual(want);
    // Nothing from the poller in the all-purpose folder.
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  });
});

describe('image analysis', () => {
  it('reports on a picture in collapsible sections without running its script, logs it, then chats without a picture', async () => {
    const report =
      '总体评价：清爽\n\n## 外观与材质\n不锈钢杯身\n<script>window.__ran = "script"</script>\n<img src="x" onerror="window.__ran = \'onerror\'">\n\n## 配色\n[官网](javascript:window.__ran=1) 暖色';
    state().answerQueues.set('image_analysis', [report]);
    state().answerQueues.set('text_generation', ['你好，我是助手']);
    const page = await shopPage();
    await page.goto(`${suite.service.url}/analysis/image`);
    await page.getByTestId('analysis-file').setInputFiles({
      name: 'cup.png',
      mimeType: 'image/png',
      buffer: solidPng(64, 64, [20, 160, 90]),
    });
    await poll(() => page.getByTestId('analysis-preview').count()).toBe(1);
    const before = state().requests.length;
    await page.getByTestId('analysis-submit').click();
    const reportCard = page.getByTestId('analysis-report');
    await poll(() => reportCard.locator('.ant-collapse-item').count()).toBe(2);
    await poll(() => reportCard.textContent()).toContain('不锈钢杯身');
    expect(await reportCard.locator('.ant-collapse-header').allTextContents()).toEqual([
      '外观与材质',
      '配色',
    ]);
    expect(await page.evaluate(() => (window as any).__ran)).toBeUndefined();
    expect(await reportCard.locator('script, [onerror], a[href^="javascript"]').count()).toBe(0);
    const sent = state()
      .requests.slice(before)
      .find((r: any) => r.path === '/prompts/image-analysis');
    expect(sent.body).toMatchObject({ taskType: 'image_analysis', prompt: '请分析这张电商图片' });
    expect(String(sent.body.image_base64)).toMatch(/^data:image\/png;base64,/);
    await poll(async () => Object.keys(await shopFiles(page, '功能图/image-analysis'))).toHaveLength(1);

    // Without a picture the page chats; the same log file is rewritten with both conversations.
    await page.getByRole('button', { name: '移除' }).click();
    await page.getByTestId('analysis-prompt').fill('你好');
    await page.getByTestId('analysis-submit').click();
    await poll(() => reportCard.textContent()).toContain('你好，我是助手');
    const chat = state()
      .requests.filter((r: any) => r.path === '/prompts/text-generation')
      .at(-1);
    expect(chat.body).toMatchObject({
      taskType: 'text_generation',
      prompt: '你好',
      temperature: 0.7,
      max_tokens: 2000,
    });
    await poll(async () =>
      Object.values(await shopFiles(page, '功能图/image-analysis')).map((b) =>
        Buffer.from(b, 'base64').toString('utf8'),
      ),
    ).toEqual([expect.stringContaining('--- 对话 2 ---\n[用户] 你好\n[AI] 你好，我是助手')]);
    // Nobody else wrote a report: the page's task was marked saved.
    await afterPollerTicks(page);
    expect(state().savedTextFiles).toEqual([]);
  });

  it('prices the analysis as the service charges it and takes a picture pasted with the focus on the body', async () => {
    state().answerQueues.set('image_analysis', ['总体评价：贴图']);
    const page = await shopPage();
    await page.goto(`${suite.service.url}/analysis/image`);
    const submit = page.getByTestId('analysis-submit');
    await poll(() => submit.textContent()).toMatch(/^分析对话（\d+ 翎币）$/);
    const shown = Number((await submit.textContent())!.match(/（(\d+) 翎币）/)![1]);

    // A picture on the clipboard pasted while the page body has the focus.
    await page.evaluate(
      async (b64) => {
        (document.activeElement as HTMLElement | null)?.blur();
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const data = new DataTransfer();
        data.items.add(new File([bytes], 'pasted.png', { type: 'image/png' }));
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      },
      solidPng(40, 30, [200, 40, 40]).toString('base64'),
    );
    await poll(() => page.getByTestId('analysis-preview').count()).toBe(1);

    const records = () => state().billingRecords.filter((r: any) => r.taskType === 'image_analysis');
    const before = records().length;
    await submit.click();
    await poll(() => page.getByTestId('analysis-report').textContent()).toContain('贴图');
    expect(records()).toHaveLength(before + 1);
    expect(records().at(-1).pointsCost).toBe(shown);
    await poll(() => submit.textContent()).toBe('分析对话（' + shown + ' 翎币）');
  });
});

describe('detail text', () => {
  it('sends the picked picture and a gallery picture as the form picture, and saves the text as UTF-8', async () => {
    state().answerQueues.set('detail_text', ['【详情文案】保温杯，304 不锈钢', '【详情文案】第二稿']);
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/detail-text`);
    await page
      .locator('.ant-upload input[type=file]')
      .setInputFiles({ name: 'cup.png', mimeType: 'image/png', buffer: solidPng(120, 90, [20, 160, 90]) });
    await poll(() => toast(page, '商品图片上传成功').count()).toBe(1);
    await page.getByPlaceholder('输入商品描述').fill('保温杯');
    await page.getByTestId('detail-run').click();
    await poll(() => page.getByTestId('detail-result').textContent()).toContain('304 不锈钢');
    expect(state().detailTexts.at(-1)).toMatchObject({
      fields: { text_content: '保温杯', supplementary_mode: 'true', output_language: 'zh' },
      image: { type: 'image/png', size: { width: 120, height: 90 } },
    });

    // A picture taken from the page's gallery panel is sent as its bytes too.
    await page.evaluate(
      async ({ root, b64 }) => {
        let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
        for (const part of ['功能图', 'xiangqing-wenan'])
          dir = await dir.getDirectoryHandle(part, { create: true });
        const out = await (await dir.getFileHandle('shelf.png', { create: true })).createWritable();
        await out.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
        await out.close();
      },
      { root: SHOP.rootPath, b64: solidPng(50, 40, [90, 90, 200]).toString('base64') },
    );
    await page.reload();
    const card = page.locator('[data-testid="gallery-card"][data-name="shelf.png"]');
    await poll(() => card.count()).toBe(1);
    // The panel may list the folder again just then: open the menu until it shows.
    const addItem = page.getByRole('menuitem', { name: '添加商品图' });
    await poll(async () => {
      if ((await addItem.count()) === 0) await card.click({ button: 'right' });
      return addItem.count();
    }).toBe(1);
    await addItem.click();
    await poll(() => toast(page, '已从图库添加商品图片').count()).toBe(1);
    const before = state().detailTexts.length;
    await page.getByTestId('detail-run').click();
    await poll(() => state().detailTexts.length).toBe(before + 1);
    expect(state().detailTexts.at(-1).image).toMatchObject({ size: { width: 50, height: 40 } });
    await poll(() => page.getByTestId('detail-result').textContent()).toContain('第二稿');

    // "保存到作品库" writes where its button and message say, and 作品库 lists and shows the text.
    await page.getByTestId('save-to-works').click();
    const texts = async () =>
      Object.entries(await shopFiles(page, '作品库/其它')).filter(([n]) => n.endsWith('.txt'));
    await poll(async () => (await texts()).length).toBe(1);
    const [[file, text]] = await texts();
    expect(file).toMatch(/^detail_text_\d+\.txt$/);
    expect(Buffer.from(text, 'base64').toString('utf8')).toBe('【详情文案】第二稿');
    await poll(() => toast(page, '已保存到作品库/其它：' + file).count()).toBe(1);

    // A missing endpoint is an error, never invented copy.
    suite.service.switches.set({ path: '/submit/generate-detail-text', status: 404, detail: 'Not Found' });
    await page.getByTestId('detail-run').click();
    await poll(() => toast(page, '详情页文字服务不可用').count()).toBe(1);
    expect(await toast(page, '模拟数据').count()).toBe(0);

    // 作品库 lists the saved text and shows it as it is.
    await page.goto(`${suite.service.url}/library`);
    const textCard = page.locator(`[data-testid="gallery-card"][data-name="${file}"]`);
    await poll(() => textCard.count()).toBe(1);
    await textCard.click();
    await poll(() => page.getByTestId('text-preview').textContent()).toBe('【详情文案】第二稿');
  });
});

describe('commercial analysis', () => {
  it('asks for a link and labels its fixed result as an example', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/analysis`);
    await page.getByRole('button', { name: '分析' }).click();
    await poll(() => page.getByText('请输入链接').count()).toBe(1);
    await page.getByLabel('URL / 图片链接').fill('https://shop.example/item/1');
    await page.getByRole('button', { name: '分析' }).click();
    await poll(() => page.getByTestId('commercial-example').count()).toBe(1);
    expect(await page.getByTestId('commercial-example').textContent()).toContain('示例结果');
    expect(await page.getByTestId('commercial-page').textContent()).toContain('https://shop.example/item/1');
    expect(await toast(page, '分析完成').count()).toBe(0);
  });
});

/** Uploads `input` to a canvas tool page (test ids `<tool>-…`), picks `choice` in its `select` and runs it. */
async function runCanvasTool(
  page: Page,
  input: Buffer,
  tool: string,
  select: string,
  choice: string,
  done: string,
) {
  await page
    .getByTestId(`${tool}-file`)
    .setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: input });
  await poll(() => toast(page, '图片上传成功').count()).toBe(1);
  await page.getByTestId(select).click();
  await page.getByText(choice).click();
  await page.getByTestId(`${tool}-run`).click();
  await poll(() => toast(page, done).count()).toBe(1);
}

describe('crop, colour and comparison', () => {
  it('crops to the 1080×1920 cover, recolours and compares into new pictures saved in their folders', async () => {
    const page = await shopPage();
    const input = solidPng(600, 400, [200, 120, 40]);
    await page.goto(`${suite.service.url}/ecommerce/crop`);
    await runCanvasTool(page, input, 'crop', 'crop-platform', '抖音视频封面 (1080×1920)', '裁剪完成！');
    const [cropName, cropBytes] = Object.entries(await shopFiles(page, '功能图/tupian-caijian'))[0];
    expect(cropName).toMatch(/^crop_\d+\.png$/);
    const cropped = decodePng(Buffer.from(cropBytes, 'base64'));
    expect([cropped.width, cropped.height]).toEqual([1080, 1920]);
    await page.getByTestId('save-to-works').click();
    await poll(async () => Object.keys(await shopFiles(page, '作品库/其它'))).toHaveLength(1);

    await page.goto(`${suite.service.url}/ecommerce/color-adjust`);
    await runCanvasTool(page, input, 'color', 'color-preset', '暖色调', '调色完成！');
    const [, colourBytes] = Object.entries(await shopFiles(page, '功能图/secai-tiaozheng'))[0];
    const coloured = decodePng(Buffer.from(colourBytes, 'base64'));
    expect([coloured.width, coloured.height]).toEqual([600, 400]);
    expect([...coloured.data.subarray(0, 3)]).not.toEqual([200, 120, 40]);

    await page.goto(`${suite.service.url}/ecommerce/compare`);
    await page.getByTestId('compare-slot-before').click();
    await page
      .getByTestId('compare-file')
      .setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: input });
    await poll(() => toast(page, '图片上传成功').count()).toBe(1);
    await page.getByTestId('compare-run').click();
    await poll(() => toast(page, '对比图生成成功！').count()).toBe(1);
    const [, compareBytes] = Object.entries(await shopFiles(page, '功能图/duibitu-shengcheng'))[0];
    const compared = decodePng(Buffer.from(compareBytes, 'base64'));
    expect(compared.width).toBeGreaterThan(1000);

    // 功能库 lists the tools' results in "全部功能图", and its category selector names their folders.
    await page.goto(`${suite.service.url}/gallery`);
    const category = page.getByTestId('gallery-category');
    const option = (title: string) => page.locator(`.ant-select-item-option[title="${title}"]`);
    await poll(() => category.count()).toBe(1);
    await category.click();
    const labels = await page.locator('.ant-select-item-option').allTextContents();
    for (const label of ['画面裁剪', '智能调色', '对比图', '图片分析', '详情页文字'])
      expect(labels).toContain(label);
    for (const slug of [
      'tupian-caijian',
      'secai-tiaozheng',
      'duibitu-shengcheng',
      'xiangqing-wenan',
      'image-analysis',
    ])
      expect(labels.join(' ')).not.toContain(slug);
    await option('全部功能图').click();
    const names = async () =>
      page
        .locator('[data-testid="gallery-card"]')
        .evaluateAll((cards) => cards.map((c) => c.getAttribute('data-name')));
    const saved = [
      ...Object.keys(await shopFiles(page, '功能图/tupian-caijian')),
      ...Object.keys(await shopFiles(page, '功能图/secai-tiaozheng')),
      ...Object.keys(await shopFiles(page, '功能图/duibitu-shengcheng')),
    ];
    expect(saved).toHaveLength(3);
    await poll(names).toEqual(expect.arrayContaining(saved));
    await category.click();
    await option('画面裁剪').click();
    await poll(async () => (await names()).length).toBe(1);
    expect((await names())[0]).toMatch(/^crop_\d+\.png$/);
  });
});
