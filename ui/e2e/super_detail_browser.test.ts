// The super detail page in real Chromium against the stand-in (which serves the built interface); the shop
// folder is an origin-private folder handed to the browser back-end. Its saved-once rows are in
// super_detail_rows_browser and super_detail_rerun_browser.
import { describe, expect, it } from 'vitest';
import { solidPng } from './support/png';
import { afterPollerTicks } from './support/browserPage';
import { poll } from './support/browserShop';
import { finishDrawings, heldDrawings } from './support/setRows';
import { FOLDER, dropPictures, superDetailSuite } from './support/superDetailPage';

const { suite, state, toast, analysisPrompts, shopPage, shopFiles } = superDetailSuite();

describe('the super detail page', () => {
  it('drops photos, analyses, generates twenty, regenerates one, reopens the set and takes a drawer template', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/detail-page`);
    await page.getByTestId('detail-page').waitFor();
    await dropPictures(page, 'product-card', [
      [200, 60, 60],
      [60, 60, 200],
    ]);
    await page.getByTestId('product-slot-1').locator('img').waitFor();
    await page
      .getByTestId('brand-slot')
      .locator('input[type=file]')
      .setInputFiles({
        name: 'brand.png',
        mimeType: 'image/png',
        buffer: solidPng(48, 48, [20, 160, 90]),
      });
    await page.getByTestId('brand-slot').locator('img').waitFor();
    expect(await page.locator('[data-testid^="product-slot-"] img').count()).toBe(2);

    // The analysis fills the title and the selling points.
    await page.getByTestId('analyze').click();
    await toast(page, 'AI 分析完成，已应用：');
    await poll(() => page.getByTestId('product-title').inputValue()).toBe('保温杯');
    await poll(() => page.getByTestId('selling-points').textContent()).toContain('长效保温');
    expect(await page.getByTestId('selling-points').textContent()).toContain('轻量杯身');
    // Three pictures went out: the two photos, then the brand picture.
    const analysis = state()
      .requests.filter((r: any) => r.path === '/prompts/image-analysis')
      .at(-1).body;
    expect(analysisPrompts().at(-1)).toContain('3-3=品牌图/品牌参考图');
    expect(JSON.stringify(analysis)).toContain('方向key必须全覆盖');

    await page.getByTestId('select-all').click();
    await poll(() => page.getByTestId('structure-count').textContent()).toBe('（勾选决定生成数量: 20张）');
    state().requests.length = 0;
    await page.getByTestId('generate').click();
    await poll(() => page.getByTestId('grid-success').textContent(), 300000).toBe('✓20');
    await poll(() => page.getByTestId('progress-badge').textContent(), 60000).toBe('20/20');
    const drawings = state().requests.filter((r: any) => r.path === '/tasks/drawing');
    expect(drawings).toHaveLength(20);
    const files = await shopFiles(page, FOLDER);
    const set = Object.entries(files).find(([n]) => n.startsWith('_set_dt-'))!;
    const manifest = JSON.parse(set[1]);
    expect(manifest.images.filter((s: any) => s.status === 'success' && s.fileName)).toHaveLength(20);
    expect(Object.keys(files).filter((n) => /^超能详情-\d{3}-详情店\.png$/.test(n))).toHaveLength(20);

    // Regenerate one picture: a second version, the set file names the new file.
    await page.getByTestId('grid-card-kv').click({ button: 'right' });
    await page.locator('.ant-dropdown-menu-item').filter({ hasText: '重新生成' }).click();
    await toast(page, '重新生成完成');
    await page.getByTestId('grid-card-kv').getByRole('button', { name: '版本 2' }).waitFor();
    const after = JSON.parse((await shopFiles(page, FOLDER))[set[0]]);
    const kv = after.images.find((s: any) => s.positionId === 'kv');
    expect(kv.fileName).not.toBe(manifest.images.find((s: any) => s.positionId === 'kv').fileName);
    expect(after.images).toHaveLength(20);

    // After a reload the page is empty; the gallery's address reopens the set.
    await page.reload();
    await page.getByTestId('detail-page').waitFor();
    await page.getByText('设置参数并生成后，套图将在此显示').waitFor();
    await page.goto(`${suite.service.url}/ecommerce/detail-page?loadSet=${manifest.groupId}`);
    await poll(() => page.getByTestId('grid-success').textContent(), 90000).toBe('✓20');
    await poll(() => page.url(), 60000).not.toContain('loadSet');

    // A drawer template becomes the analysis supplement (the composite of the reported functions).
    await page.getByRole('button', { name: '管理提示词模板' }).click();
    await page.getByTestId('template-drawer').waitFor();
    await page.getByTestId('template-row-detail_product_通用_101').waitFor();
    await page.locator('.ant-drawer .ant-select').first().click();
    await page.locator('.ant-select-item-option').filter({ hasText: '品牌' }).click();
    await page.getByTestId('template-mark-detail_brand_通用_202').click();
    await toast(page, '已设为当前使用');
    const stored = await page.evaluate(() => [
      localStorage.getItem('detail_page_template_id'),
      localStorage.getItem('detail_page_drawer_prompt'),
    ]);
    expect(stored).toEqual(['drawer_active', '提取商品的材质、结构与卖点。\n\n---\n\n品牌只取色彩与留白。']);
    await page.locator('.ant-drawer-close').click();
    // The reload emptied the photos.
    await dropPictures(page, 'product-card', [[90, 90, 90]]);
    await page.getByTestId('product-slot-0').locator('img').waitFor();
    await page.getByTestId('analyze').click();
    await toast(page, 'AI 分析完成，已应用：');
    expect(analysisPrompts().at(-1)).toContain(
      '用户/模板补充：提取商品的材质、结构与卖点。\n\n---\n\n品牌只取色彩与留白。',
    );
  }, 600000);
  it('loses no finished page to a reload: the address reopens the set and the other twelve arrive into it', async () => {
    const page = await shopPage();
    await page.goto(`${suite.service.url}/ecommerce/detail-page`);
    await page.getByTestId('detail-page').waitFor();
    await dropPictures(page, 'product-card', [[200, 120, 40]]);
    await page.getByTestId('product-slot-0').locator('img').waitFor();
    await page.getByTestId('analyze').click();
    await toast(page, 'AI 分析完成，已应用：');
    await page.getByTestId('select-all').click();
    await poll(() => page.getByTestId('structure-count').textContent()).toBe('（勾选决定生成数量: 20张）');
    // Eight finish before the reload, the twelve others only after it.
    const late = [
      'feature',
      'feature2',
      'feature3',
      'feature4',
      'material',
      'craft',
      'function',
      'compare',
      'color_options',
      'packaging',
      'params',
      'brand',
    ];
    const since = state().nextTaskId as number;
    state().taskBehaviour.hold = true;
    let groupId: string;
    try {
      await page.getByTestId('generate').click();
      await poll(() => heldDrawings(state(), since).length, 60000).toBe(20);
      const early = heldDrawings(state(), since)
        .map((t) => String(t.params?.position_id))
        .filter((id) => !late.includes(id));
      expect(early).toHaveLength(8);
      finishDrawings(state(), since, early);
      await poll(() => page.getByTestId('grid-success').textContent(), 150000).toBe('✓8');
      groupId = JSON.parse(
        Object.entries(await shopFiles(page, FOLDER)).find(([n]) => n.startsWith('_set_dt-'))![1],
      ).groupId;
      await page.reload();
      await page.getByTestId('detail-page').waitFor();
      await page.getByText('设置参数并生成后，套图将在此显示').waitFor();
      await page.goto(`${suite.service.url}/ecommerce/detail-page?loadSet=${groupId}`);
      finishDrawings(state(), since);
    } finally {
      state().taskBehaviour.hold = false;
    }
    await poll(() => page.getByTestId('grid-success').textContent(), 200000).toBe('✓20');
    const files = await shopFiles(page, FOLDER);
    const manifest = JSON.parse(files[`_set_${groupId}.json`]);
    const names = manifest.images.map((s: any) => s.fileName);
    expect(names.filter(Boolean)).toHaveLength(20);
    expect(new Set(names).size).toBe(20);
    expect(Object.keys(files).filter((n) => n.endsWith('.png'))).toHaveLength(20);
    // The global poller saved nothing of the set elsewhere.
    await afterPollerTicks(page);
    expect(Object.keys(await shopFiles(page, '功能图/全能绘图'))).toEqual([]);
  }, 480000);
});
