// The admin console in real Chromium against the stand-in, which serves the built interface, with two
// browser contexts: the administrator changes a model's base price on the billing page, a task type's
// multiplier, and makes one model private and disables another on the catalogue page; the seller's window,
// reloaded, carries the new prices and no longer lists those two models. A seller opening the catalogue
// page sees the refusal and sends nothing beyond the shared reads.
import { type Locator, type Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the stand-in is a plain ES module without type declarations
import { ACCESS_TABLE, isAdministrativePath } from '../../tests/service/lib/access.mjs';
import { chromiumSuite, setCurrentShop, signInWithForm, toast } from './support/browserPage';

const suite = chromiumSuite('admin', { closeContexts: 'all', resetSwitches: false });

async function signedIn(username: string, password: string): Promise<Page> {
  const context = await suite.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'zh-CN' });
  const page = await context.newPage();
  await signInWithForm(page, suite.service, username, password);
  await setCurrentShop(page, { id: 1, name: '旗舰店', rootPath: '/tmp/amq-shop' });
  return page;
}

const stored = (page: Page, key: string) =>
  page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? '[]'), key) as Promise<any[]>;

/** Presses the confirm button of the table row that holds `field`. */
const confirmRow = (field: Locator) =>
  field
    .locator('xpath=ancestor::tr')
    .getByRole('button', { name: /确\s*认/ })
    .click();

const SHARED = new Set(
  (ACCESS_TABLE as [string, string, string][])
    .filter(([, , role]) => role === 'shared')
    .map(([m, p]) => `${m} ${p}`),
);

describe('admin console', { timeout: 300000 }, () => {
  it('prices and visibility set by the administrator reach the seller after a reload', async () => {
    const seller = await signedIn('seller', 'seller123');
    await seller.goto(`${suite.service.url}/home`);
    await seller.getByTestId('home-page').waitFor();
    await expect.poll(async () => (await stored(seller, 'modelConfigs')).length).toBeGreaterThan(0);

    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/billing-rules`);
    await admin.getByTestId('billing-base-1001').waitFor();
    const base = admin.getByTestId('billing-base-1001');
    await base.fill('77');
    await confirmRow(base);
    await toast(admin, '已保存').first().waitFor();
    await expect
      .poll(() => (suite.service.state.models as any[]).find((m) => m.id === 1001).base_cost)
      .toBe(77);

    const multiplier = admin.getByTestId('billing-multiplier-main_image');
    /** Confirms the main image's multiplier row and waits until the service holds `value`. */
    const confirmMultiplier = async (value: number) => {
      await confirmRow(multiplier);
      await expect
        .poll(
          () =>
            (suite.service.state.taskTypes as any[]).find((t) => t.task_id === 'main_image').level_multiplier,
        )
        .toBe(value);
    };
    await multiplier.fill('0');
    await confirmRow(multiplier);
    await toast(admin, '系数需大于 0').first().waitFor();
    // Typed key by key: a cleared box stays empty while typing (it read "1" at once, so "0.5" became
    // "10.5"), and becomes 1 only once it is left.
    const box = multiplier;
    await box.click();
    await box.press('Control+a');
    await box.press('Backspace');
    expect(await box.inputValue()).toBe('');
    await box.pressSequentially('0.5');
    expect(await box.inputValue()).toBe('0.5');
    await confirmMultiplier(0.5);
    await box.click();
    await box.press('Control+a');
    await box.press('Backspace');
    await admin.getByText('任务类型系数配置').click();
    await expect.poll(() => box.inputValue()).toBe('1.000');
    await multiplier.fill('2.5');
    await confirmMultiplier(2.5);

    // On the catalogue page: model 1002 made private, model 1009 disabled, saved together.
    await admin.goto(`${suite.service.url}/model-config`);
    await admin.getByTestId('alias-1002').waitFor();
    const row = (id: number) => admin.getByTestId(`alias-${id}`).locator('xpath=ancestor::tr');
    // The fixed action column sits beside the brand-name column, not over it.
    const brandBox = (await row(1002).getByPlaceholder('品牌别名').boundingBox())!;
    const opsBox = (await admin
      .locator('th')
      .filter({ hasText: /^操作$/ })
      .first()
      .boundingBox())!;
    expect(brandBox.x + brandBox.width).toBeLessThanOrEqual(opsBox.x);
    await row(1002).locator('.ant-select').filter({ hasText: 'public' }).click();
    await admin
      .locator('.ant-select-dropdown:visible .ant-select-item-option')
      .filter({ hasText: /^private$/ })
      .click();
    await row(1009).getByRole('switch').filter({ hasText: '启用' }).click();
    await admin.getByRole('button', { name: /保存全部修改\s*\(2\)/ }).click();
    await toast(admin, '已保存 2 个模型的修改').waitFor();
    const models = suite.service.state.models as any[];
    expect(models.find((m) => m.id === 1002).visibility_mode).toBe('private');
    expect(models.find((m) => m.id === 1009).is_active).toBe(false);

    await seller.reload();
    await seller.getByTestId('home-page').waitFor();
    await expect
      .poll(async () => (await stored(seller, 'modelConfigs')).find((m) => m.id === 1001)?.base_cost)
      .toBe(77);
    const tasks = await stored(seller, 'taskTypeConfigs');
    expect(tasks.find((t) => t.task_id === 'main_image').level_multiplier).toBe(2.5);
    const sellerModels = await stored(seller, 'modelConfigs');
    expect(sellerModels.some((m) => m.id === 1009)).toBe(false);
    expect(sellerModels.find((m) => m.id === 1002)?.visibility_mode ?? 'private').toBe('private');
    for (const m of sellerModels) {
      expect(m).not.toHaveProperty('api_key');
      expect(m).not.toHaveProperty('api_headers');
    }
  });

  it('refuses a seller on the catalogue page, which sends nothing beyond the shared reads', async () => {
    const seller = await signedIn('seller', 'seller123');
    (suite.service.state.requests as unknown[]).length = 0;
    await seller.goto(`${suite.service.url}/model-config`);
    await seller.getByText('无权访问：该功能仅限管理员使用').first().waitFor();
    await seller.waitForLoadState('networkidle');
    // The administrator's window of the first case is still open and polling: its requests are left out.
    const adminId = (suite.service.state.users as any[]).find((u) => u.username === 'admin').id;
    const administrative = (suite.service.state.requests as any[])
      .filter((r) => r.userId !== adminId && isAdministrativePath(r.path))
      .map((r) => `${r.method} ${r.path}`)
      .filter((k) => !SHARED.has(k));
    expect(administrative).toEqual([]);
    expect(suite.service.state.requests.some((r) => r.path.startsWith('/admin/models/meta'))).toBe(false);
  });
});
