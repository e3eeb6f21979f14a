// The admin console inside the real desktop host under Xvfb (WebKitWebDriver), against the stand-in on the
// address compiled into the desktop build: the administrator signs in, creates a model in the editor and
// raises the default drawing model's base price on the billing page, then signs out; the seller signs in,
// enters a shop and sees the new model in the catalogue and the new estimate on the outpainting page. Then
// the administrator switches the white-background page off for users, and the seller's menu lacks it.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_ORIGIN, openSignInForm, submitSignInForm, waitFor, screenshotKeeper } from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { desktopHost } from './support/signedInHost';
import type { WebDriverSession } from './support/webdriver';

const SHOP_NAME = '桌面管理店';

const host = desktopHost({ quiet: true, before: () => mkdirSync(shopRoot, { recursive: true }) });
const shopRoot = join(host.user.home, 'shops', SHOP_NAME);

// Page helpers run inside the web view: set a field the way typing does, press a select open, find by text.
const { run, until } = pageScript(
  [
    IN_PAGE.setValue,
    IN_PAGE.byPlaceholder,
    IN_PAGE.flat,
    IN_PAGE.buttonByText,
    IN_PAGE.dialogNamed,
    `const press = (el) => el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));`,
  ],
  30000,
);

const pathname = (s: WebDriverSession) => s.execute<string>('return location.pathname');

async function signIn(s: WebDriverSession, username: string, password: string): Promise<void> {
  await openSignInForm(s);
  // A click that lands before the page is ready is sent again.
  for (let attempt = 0; attempt < 3; attempt++) {
    await submitSignInForm(s, username, password);
    // Signed in: the token is kept and the page has left the sign-in form (for the shop list, or the page
    // a sign-out left behind).
    const done = await waitFor(
      'the signed-in page',
      async () =>
        (await s.execute<boolean>(
          "return !!localStorage.getItem('amq_token') && location.pathname !== '/login'",
        ))
          ? true
          : undefined,
      8000,
    ).catch(() => false);
    if (done) return;
  }
  throw new Error(`${username} did not sign in`);
}

/** Picks the shop from the local shop list, as the user does on the shop page. */
async function enterShop(s: WebDriverSession): Promise<void> {
  await s.execute(
    `localStorage.setItem('amq_projects', JSON.stringify([{ id: 1, userId: 0, name: arguments[0],
       platform: 'taobao', category: '', rootPath: arguments[1], createdAt: '', updatedAt: '' }]));`,
    [SHOP_NAME, shopRoot],
  );
  await s.navigate(`${PAGE_ORIGIN}/projects`);
  await until(s, 'the shop card', "return buttonByText(document, '进入店铺')");
  await run(s, "buttonByText(document, '进入店铺').click()");
  await waitFor('the home page', async () => ((await pathname(s)) === '/home' ? true : undefined));
}

async function signOut(s: WebDriverSession): Promise<void> {
  await run(s, 'document.querySelector(\'[data-testid="user-block"]\').click()');
  await until(
    s,
    'the user menu',
    "return [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent.includes('退出登录'))",
  );
  await run(
    s,
    "[...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent.includes('退出登录')).click()",
  );
  await waitFor('the sign-in page', async () => ((await pathname(s)) === '/login' ? true : undefined));
  expect(await s.execute("return localStorage.getItem('amq_token')")).toBeNull();
}

const menuHas = (s: WebDriverSession, label: string) =>
  run<boolean>(
    s,
    "return [...document.querySelectorAll('.ant-menu-item')].some((i) => i.textContent.includes(arguments[0]))",
    [label],
  );

const keepScreenshot = screenshotKeeper('admin-desktop');

const models = () => host.service.state.models as Array<Record<string, any>>;

describe('the admin console inside the desktop host', () => {
  it('the administrator creates a model and raises a price, then signs out', async () => {
    const s = host.session;
    await signIn(s, 'admin', 'admin123');
    await enterShop(s);

    await s.navigate(`${PAGE_ORIGIN}/model-config`);
    await until(s, 'the catalogue', 'return document.querySelector(\'[data-testid="alias-1001"]\')');
    await run(s, "buttonByText(document, '新增模型').click()");
    await until(s, 'the editor', "return dialogNamed('新增模型')?.querySelector('#model_name')");
    await run(
      s,
      `const d = dialogNamed('新增模型');
       setValue(d.querySelector('#model_name'), 'desktop-draw-1');
       setValue(d.querySelector('#display_name'), '桌面绘图');
       setValue(d.querySelector('#provider'), 'gsrai');`,
    );
    // Open the type selector and pick "绘图" (drawing), again until the selector shows it (a click during the
    // opening animation can be lost on a loaded machine).
    await until(
      s,
      'the type 绘图',
      `const select = dialogNamed('新增模型').querySelector('#model_type').closest('.ant-select');
       if (select.textContent.includes('绘图')) return true;
       const option = [...document.querySelectorAll('.ant-select-item-option')].find(
         (o) => o.textContent === '绘图' && o.offsetParent !== null);
       if (option) option.click();
       else press(select.querySelector('.ant-select-content, .ant-select-selector') ?? select);
       return false;`,
    );
    await run(s, "dialogNamed('新增模型').querySelector('.ant-modal-footer .ant-btn-primary').click()");
    await waitFor('the created model', async () =>
      models().some((m) => m.model_name === 'desktop-draw-1') ? true : undefined,
    );
    const created = models().find((m) => m.model_name === 'desktop-draw-1')!;
    expect(created).toMatchObject({ display_name: '桌面绘图', provider: 'gsrai', model_type: 'drawing' });
    await until(
      s,
      'the new row',
      "return document.querySelector('[data-testid=\"alias-' + arguments[0] + '\"]')",
      [created.id],
    );

    await s.navigate(`${PAGE_ORIGIN}/admin/billing-rules`);
    await until(s, 'the price box', 'return document.querySelector(\'[data-testid="billing-base-1001"]\')');
    await run(
      s,
      `const box = document.querySelector('[data-testid="billing-base-1001"]');
       setValue(box, '77');
       buttonByText(box.closest('tr'), '确认').click();`,
    );
    await waitFor('the saved price', async () =>
      models().find((m) => m.id === 1001)?.base_cost === 77 ? true : undefined,
    );
    expect(models().find((m) => m.id === 1001)!.billing.base_cost).toBe(77);
    await keepScreenshot(s, 'billing');

    await signOut(s);
  }, 300000);

  it('the seller signs in, enters the shop and sees the new model and the new estimate', async () => {
    const s = host.session;
    await signIn(s, 'seller', 'seller123');
    await enterShop(s);
    await waitFor('the reloaded catalogue', async () => {
      const stored = JSON.parse(
        (await s.execute<string | null>("return localStorage.getItem('modelConfigs')")) ?? '[]',
      ) as Array<Record<string, unknown>>;
      return stored.some((m) => m.model_name === 'desktop-draw-1') ? stored : undefined;
    }).then((stored) => {
      for (const m of stored) {
        expect(m).not.toHaveProperty('api_key');
        expect(m).not.toHaveProperty('api_headers');
      }
      expect(stored.find((m) => m.id === 1001)?.base_cost).toBe(77);
    });

    // The white-background page is open to users before the third case switches it off.
    await until(
      s,
      'the menu',
      "return [...document.querySelectorAll('.ant-menu-item')].some((i) => i.textContent.includes('超能主图'))",
    );
    expect(await menuHas(s, '白底图')).toBe(true);

    await s.navigate(`${PAGE_ORIGIN}/ecommerce/expand`);
    // Outpainting bills the default drawing model at 1K: its base price times the multiplier 1.
    await until(s, 'the new estimate', "return buttonByText(document, '智能拓图（77翎币）')");
    await keepScreenshot(s, 'estimate');
  }, 300000);

  it('the administrator switches the white-background page off, and the seller menu lacks it', async () => {
    const s = host.session;
    await signOut(s);
    await signIn(s, 'admin', 'admin123');
    await enterShop(s);
    await s.navigate(`${PAGE_ORIGIN}/admin/function-entries`);
    await until(
      s,
      'the switch',
      'return document.querySelector(\'[data-testid="entry-open-white_background"][aria-checked="true"]\')',
    );
    await run(s, 'document.querySelector(\'[data-testid="entry-open-white_background"]\').click()');
    await until(s, 'the closed switch', "return document.body.innerText.includes('已关闭用户访问')");
    expect(
      (host.service.state.functionEntries as Record<string, { is_open_to_users: boolean }>).white_background
        .is_open_to_users,
    ).toBe(false);
    await signOut(s);

    await signIn(s, 'seller', 'seller123');
    await enterShop(s);
    await until(
      s,
      'the menu',
      "return [...document.querySelectorAll('.ant-menu-item')].some((i) => i.textContent.includes('超能主图'))",
    );
    expect(await menuHas(s, '白底图')).toBe(false);
    await keepScreenshot(s, 'menu-without-white-background');
  }, 300000);
});
