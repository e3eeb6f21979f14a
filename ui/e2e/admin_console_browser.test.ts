// The second half of the admin console in real Chromium against the stand-in, administrator and seller in
// two browser contexts: function switches shape the seller's menu at the next sign-in; points granted on
// the points page reach the seller's header at the next refresh (page clock); a disabled seller lands on
// sign-in and is refused until enabled; a withdrawn plan leaves the recharge dialog; an announcement's
// markup shows as text in the seller's bell after one poll and an admin alert never; a release reaches the
// seller's update page; and no page text, console line or stored value holds a provider key in clear.
import { type Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import {
  chromiumSuite,
  setCurrentShop,
  signInWithForm,
  submitSignInForm,
  toast,
} from './support/browserPage';

const suite = chromiumSuite('admin2', { closeContexts: 'all', resetSwitches: false });

async function newPage(withClock = false): Promise<Page> {
  const context = await suite.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'zh-CN' });
  const page = await context.newPage();
  if (withClock) await page.clock.install();
  return page;
}

async function signIn(page: Page, username: string, password: string): Promise<void> {
  await signInWithForm(page, suite.service, username, password);
  await setCurrentShop(page, { id: 1, name: '旗舰店', rootPath: '/tmp/amq-shop' });
}

async function signedIn(username: string, password: string, withClock = false): Promise<Page> {
  const page = await newPage(withClock);
  await signIn(page, username, password);
  return page;
}

const menuItem = (page: Page, name: string) => page.getByRole('menuitem', { name });

/** Presses an operation of the first account's row and confirms it. */
async function confirmAccountOp(admin: Page, op: RegExp): Promise<void> {
  await admin.getByTestId('account-ops-1').getByRole('button', { name: op }).click();
  await admin
    .locator('.ant-modal-confirm')
    .getByRole('button', { name: /确\s*定/ })
    .click();
}

describe('admin console, part two', { timeout: 300000 }, () => {
  it('function switches shape the seller menu at the next sign-in', async () => {
    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/function-entries`);
    await admin.getByTestId('entry-open-white_background').click();
    await toast(admin, '已关闭用户访问').first().waitFor();
    await admin.getByTestId('entry-open-image_to_video').click();
    await toast(admin, '已关闭用户访问').nth(1).waitFor();
    // An entry of the registry's key "expand" opens the outpainting page's menu entry.
    await admin.getByRole('button', { name: '添加功能入口' }).click();
    const dialog = admin.locator('.ant-modal').filter({ hasText: '添加功能入口' });
    await dialog.locator('[data-testid="feature-choice"]').click();
    await admin.locator('.ant-select-item-option').filter({ hasText: '智能拓图（expand）' }).click();
    await dialog.locator('button[role="switch"]').first().click();
    await dialog.getByRole('button', { name: /创\s*建/ }).click();
    await toast(admin, '创建成功').waitFor();

    const seller = await signedIn('seller', 'seller123');
    await seller.goto(`${suite.service.url}/home`);
    await expect.poll(() => menuItem(seller, '超能主图').count()).toBe(1);
    expect(await seller.getByRole('menuitem').filter({ hasText: '白底图' }).count()).toBe(0);
    expect(await menuItem(seller, '商品视频').count()).toBe(0);
    expect(await menuItem(seller, '智能拓图').count()).toBe(1);
  });

  it('points granted reach the seller header at the next refresh; a disabled seller is refused until enabled', async () => {
    const seller = await signedIn('seller', 'seller123', true);
    await seller.goto(`${suite.service.url}/home`);
    await seller.getByTestId('home-page').waitFor();
    const pack = () =>
      seller
        .getByText(/资源包: [\d,]+/)
        .first()
        .textContent();
    // The header shows 0 until the first account reply: wait for the stored value before granting.
    const shown = () =>
      '资源包: ' + (suite.service.state.users as any[])[0].points.resourcePack.toLocaleString('en-US');
    const before = shown();
    await expect.poll(pack, { timeout: 30000 }).toBe(before);

    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/points`);
    await admin
      .getByTestId('account-ops-1')
      .getByRole('button', { name: /充\s*值/ })
      .click();
    await admin
      .locator('[data-testid="recharge-delta"] input, input[data-testid="recharge-delta"]')
      .fill('500');
    await admin.getByRole('button', { name: /确认充值/ }).click();
    await toast(admin, '资源包充值成功: +500 翎币').waitFor();
    expect(await pack()).toBe(before);
    await seller.clock.fastForward(31000);
    await expect.poll(pack).toBe(shown());

    await confirmAccountOp(admin, /禁\s*用/);
    await toast(admin, '用户已禁用').waitFor();
    await seller.clock.fastForward(31000);
    await seller.waitForURL(`${suite.service.url}/login`);
    const again = await newPage();
    await again.goto(`${suite.service.url}/login`);
    await submitSignInForm(again);
    // A disabled account is refused like a wrong password.
    await toast(again, '用户名或密码错误').waitFor();
    expect(again.url()).toBe(`${suite.service.url}/login`);

    await confirmAccountOp(admin, /启\s*用/);
    await toast(admin, '用户已启用').waitFor();
    await signIn(again, 'seller', 'seller123');
  });

  it('a withdrawn plan leaves the seller recharge dialog', async () => {
    const plans = suite.service.state.plans as Array<{ id: number; name: string; isActive?: boolean }>;
    const target = plans.find((p) => p.isActive !== false)!;
    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/subscription-plans`);
    // The editor's save: a new description of a monthly plan reaches the service.
    const monthly = plans.find((p) => (p as { planType?: string }).planType === 'monthly')!;
    await admin
      .getByTestId(`plan-ops-${monthly.id}`)
      .getByRole('button', { name: /编\s*辑/ })
      .click();
    const editor = admin.locator('.ant-modal').filter({ hasText: '编辑套餐' });
    await editor.locator('#description').fill('管理员改过的说明');
    await editor.getByRole('button', { name: /保\s*存/ }).click();
    await toast(admin, '套餐已更新').waitFor();
    expect((plans.find((p) => p.id === monthly.id) as { description?: string }).description).toBe(
      '管理员改过的说明',
    );
    await editor.waitFor({ state: 'hidden' });
    await admin
      .getByTestId(`plan-ops-${target.id}`)
      .getByRole('button', { name: /下\s*架/ })
      .click();
    await admin
      .locator('.ant-popover')
      .getByRole('button', { name: /下\s*架/ })
      .click();
    await toast(admin, '已下架').waitFor();

    const seller = await signedIn('seller', 'seller123');
    await seller.goto(`${suite.service.url}/home`);
    await seller.getByTestId('recharge-chip').click();
    await seller.getByTestId('plan-card').first().waitFor();
    const cards = await seller.getByTestId('plan-card').allTextContents();
    expect(cards.some((t) => t.includes(target.name))).toBe(false);
  });

  it('an announcement shows as text in the seller bell after one poll, an admin alert never', async () => {
    const seller = await signedIn('seller', 'seller123', true);
    await seller.goto(`${suite.service.url}/home`);
    await seller.getByTestId('home-page').waitFor();
    const dialogs: string[] = [];
    seller.on('dialog', (d) => {
      dialogs.push(d.message());
      void d.dismiss();
    });

    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/announcements`);
    for (const [title, type] of [
      ['<img src=x onerror=alert(1)>', '全员公告（所有用户可见）'],
      ['仅管理员可见的告警', '管理员告警（仅管理员）'],
    ]) {
      await admin.getByRole('button', { name: '新建公告' }).click();
      const editor = admin.locator('.ant-modal').filter({ hasText: '新建公告' });
      await editor.locator('#title').fill(title);
      await editor.locator('#content').fill('<img src=x onerror=alert(1)>');
      if (type.startsWith('管理员')) {
        await editor.locator('.ant-select').first().click();
        await admin.locator('.ant-select-item-option').filter({ hasText: type }).click();
      }
      await editor.getByRole('button', { name: /创\s*建/ }).click();
      await toast(admin, '公告已创建').last().waitFor();
      await editor.waitFor({ state: 'hidden' });
    }

    await seller.clock.fastForward(31000);
    await seller.getByTestId('notification-bell').click();
    await expect.poll(() => seller.getByTestId('notice-row').count()).toBeGreaterThan(0);
    const rows = await seller.getByTestId('notice-row').allTextContents();
    expect(rows.some((r) => r.includes('<img src=x onerror=alert(1)>'))).toBe(true);
    expect(rows.some((r) => r.includes('仅管理员可见的告警'))).toBe(false);
    expect(await seller.locator('[data-testid="notice-row"] img[src="x"]').count()).toBe(0);
    expect(dialogs).toEqual([]);
  });

  it('a published release reaches the seller update page', async () => {
    const admin = await signedIn('admin', 'admin123');
    await admin.goto(`${suite.service.url}/admin/publish-update`);
    await admin.locator('#version').fill('0.2.0');
    await admin.locator('#body').fill('## 新功能\n- 新增：管理后台\n<img src=x onerror=alert(1)>');
    await admin.getByRole('button', { name: /发布更新/ }).click();
    await toast(admin, '版本 v0.2.0 发布完成').waitFor();
    await admin.getByTestId('publish-result').getByText('版本 v0.2.0 发布成功').waitFor();

    const seller = await signedIn('seller', 'seller123');
    await seller.goto(`${suite.service.url}/client-update`);
    await seller.getByText('新版本 v0.2.0 发布').first().waitFor();
    // The notes are Markdown, rendered and sanitised: a heading and a list, no raw "##", no live image.
    const notes = seller.getByTestId('release-notes');
    await expect.poll(() => notes.locator('h2').textContent()).toBe('新功能');
    expect(await notes.locator('li').textContent()).toBe('新增：管理后台');
    expect(await notes.textContent()).not.toContain('##');
    expect(await notes.locator('img[onerror]').count()).toBe(0);
  });

  it('no page text, console line or stored value holds a provider key in clear', async () => {
    const admin = await signedIn('admin', 'admin123');
    const lines: string[] = [];
    admin.on('console', (m) => lines.push(m.text()));
    await admin.goto(`${suite.service.url}/admin/api-keys`);
    await admin.getByTestId('key-value-1').waitFor();
    await admin.goto(`${suite.service.url}/model-config`);
    await admin.getByTestId('alias-1001').waitFor();
    await admin.goto(`${suite.service.url}/admin/api-keys`);
    await admin.getByTestId('key-value-1').waitFor();
    const keys = [
      ...(suite.service.state.apiKeys as Array<{ keyValue: string }>).map((k) => k.keyValue),
      ...(suite.service.state.models as Array<{ api_key?: string }>).map((m) => m.api_key).filter(Boolean),
    ] as string[];
    const text = await admin.evaluate(() => document.body.innerText);
    const stored = await admin.evaluate(
      () => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }),
    );
    for (const k of keys) {
      expect(text).not.toContain(k);
      expect(stored).not.toContain(k);
      for (const l of lines) expect(l).not.toContain(k);
    }
  });
});
