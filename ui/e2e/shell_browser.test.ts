// The application shell in real Chromium against the stand-in service, which also serves the built
// interface (so "/api/v1" is the page's own origin): sign-in, lockout, registration through the slider
// captcha, password reset by link, the shop guard and shop creation, sign-out and an expired login, and
// the sign-in page loading only its own page chunk.
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { type Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { setPassword } from './standIn';
import {
  QUIET_CHROMIUM_ARGS,
  chromiumSuite,
  setCurrentShop,
  submitSignInForm,
  toast,
} from './support/browserPage';

const REPO = resolve(__dirname, '../..');
const ARTIFACTS = join(REPO, 'test-artifacts');

const suite = chromiumSuite('shell', { args: QUIET_CHROMIUM_ARGS });

async function freshPage(): Promise<Page> {
  const context = await suite.newContext({ viewport: { width: 1440, height: 900 }, locale: 'zh-CN' });
  return context.newPage();
}

const path = (page: Page) => new URL(page.url()).pathname;

describe('sign-in, shop guard, shops and sign-out', () => {
  it('signs the seeded seller in, returns through the shop guard, creates a shop and signs out', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/home`);
    await page.waitForURL(`${suite.service.url}/login`);
    expect(await page.evaluate(() => sessionStorage.getItem('amq_login_redirect'))).toBe('/home');

    await submitSignInForm(page, 'seller', 'wrong-password');
    await expect.poll(() => toast(page, '用户名或密码错误').count()).toBe(1);

    await submitSignInForm(page, 'seller', 'seller123');
    await expect.poll(() => toast(page, '登录成功').count()).toBe(1);
    // Back to "/home", which the shop guard answers with the shop list.
    await page.waitForURL(`${suite.service.url}/projects`);
    expect(await page.evaluate(() => sessionStorage.getItem('amq_login_redirect'))).toBeNull();
    await expect.poll(() => page.getByTestId('shop-tag').textContent()).toBe('⚠️ 请先选择一个店铺');
    await expect.poll(() => page.getByText('电商快捷（请先选择店铺）').count()).toBe(1);
    await expect.poll(() => page.getByTestId('user-block').textContent()).toContain('演示卖家');

    // A name that would leave the storage folder is refused before anything is made.
    await page.getByRole('button', { name: '新建店铺' }).click();
    const dialog = page.getByRole('dialog', { name: '新建店铺' });
    await dialog.getByPlaceholder('例如：苹果 iPhone 15 主图').fill('../escape');
    await dialog.getByPlaceholder('点击「选择」或手工输入店铺存放目录的完整路径').fill('/tmp/amq-shops/');
    await expect
      .poll(() => dialog.getByTestId('shop-root-preview').textContent())
      .toBe('📁 实际店铺路径：/tmp/amq-shops/../escape');
    await dialog.getByRole('button', { name: '创建' }).click();
    await expect
      .poll(() =>
        toast(page, '店铺名称或商品分类不能用作文件夹名：目录名不能包含路径分隔符: ../escape').count(),
      )
      .toBe(1);
    expect(await page.evaluate(() => localStorage.getItem('amq_projects'))).toBeNull();

    // In a plain browser without a granted folder the folders cannot be made: the shop is listed and
    // current, and the page says what failed instead of claiming success.
    await dialog.getByPlaceholder('例如：苹果 iPhone 15 主图').fill('旗舰店');
    await dialog.getByRole('button', { name: '创建' }).click();
    await expect.poll(() => toast(page, '店铺已加入列表，但店铺目录创建失败').count()).toBe(1);
    expect(await toast(page, '店铺创建成功！').count()).toBe(0);
    await expect.poll(() => page.getByTestId('shop-card').count()).toBe(1);
    await expect.poll(() => page.getByTestId('shop-tag').textContent()).toBe('旗舰店');
    const current = await page.evaluate(() =>
      JSON.parse(localStorage.getItem('amq_current_project') ?? 'null'),
    );
    expect(current).toMatchObject({ name: '旗舰店', rootPath: '/tmp/amq-shops/旗舰店' });

    await page.getByRole('button', { name: '进入店铺' }).click();
    await page.waitForURL(`${suite.service.url}/home`);
    await expect.poll(() => page.getByTestId('home-page').count()).toBe(1);
    // The seeded switches open main_image, and the video page under the registry's key "image_to_video"
    // (the menu's own key is "video"); neither "expand" nor "outpaint" is switched on.
    await expect.poll(() => page.getByRole('menuitem', { name: '超能主图' }).count()).toBe(1);
    expect(await page.getByRole('menuitem', { name: '主图海报' }).count()).toBe(1);
    expect(await page.getByRole('menuitem', { name: '商品视频' }).count()).toBe(1);
    expect(await page.getByRole('menuitem', { name: '智能拓图' }).count()).toBe(0);
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'shell-browser-signed-in.png') });

    await page.getByTestId('user-block').click();
    await page.getByText('退出登录').click();
    await page.waitForURL(`${suite.service.url}/login`);
    expect(await page.evaluate(() => localStorage.getItem('amq_token'))).toBeNull();
    await page.goto(`${suite.service.url}/home`);
    await page.waitForURL(`${suite.service.url}/login`);
  });

  it('locks sign-in after repeated failures and counts the lockout down', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/login`);
    for (let i = 1; i <= 5; i++) {
      await submitSignInForm(page, 'ghost-user', 'nope');
      await expect.poll(() => page.getByTestId('login-submit').isEnabled()).toBe(true);
    }
    await submitSignInForm(page, 'ghost-user', 'nope');
    await expect.poll(() => toast(page, '登录失败次数过多,请 ').count()).toBe(1);
    const button = page.getByTestId('login-submit');
    await expect.poll(() => button.textContent()).toMatch(/^已锁定 \((60|59)s\)$/);
    expect(await button.isDisabled()).toBe(true);
    expect(await page.getByPlaceholder('请输入密码').isDisabled()).toBe(true);
    expect(await page.getByText('账号已临时锁定').count()).toBe(1);
    const first = Number(await page.getByTestId('lockout-seconds').textContent());
    await expect
      .poll(() => page.getByTestId('lockout-seconds').textContent().then(Number))
      .toBeLessThan(first);
  });
});

describe('registration through the slider captcha', () => {
  it('refuses a wrong offset, passes the right one and registers the account', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/login`);
    await page.getByRole('tab', { name: '注册' }).click();
    const rail = page.getByTestId('captcha-rail');
    await rail.waitFor();
    const key = [...suite.service.state.captchas.keys()].pop() as string;
    const target = (suite.service.state.captchas.get(key) as { x: number }).x;

    const drag = async (offset: number) => {
      await rail.scrollIntoViewIfNeeded();
      const track = await page.locator('.amq-auth-captcha-track').boundingBox();
      const railBox = await rail.boundingBox();
      await page.mouse.move(track!.x + 1, railBox!.y + railBox!.height / 2);
      await page.mouse.down();
      await page.mouse.move(track!.x + offset / 2, railBox!.y + 10, { steps: 4 });
      await page.mouse.move(track!.x + offset, railBox!.y + 10, { steps: 4 });
      await page.mouse.up();
    };

    await drag(target > 150 ? target - 40 : target + 40);
    await expect.poll(() => page.getByText('验证失败，请重试').count()).toBeGreaterThan(0);
    expect(await page.getByTestId('captcha-piece').evaluate((el) => (el as HTMLElement).style.left)).toBe(
      '0px',
    );
    await drag(target);
    await expect.poll(() => page.getByText('已通过验证').count()).toBe(1);
    const verify = suite.service.state.requests.filter((r) => r.path === '/auth/captcha/verify');
    expect(verify.at(-1)?.body).toEqual({ captcha_key: key, x_offset: target });

    await page.getByPlaceholder('name@example.com(可选,与手机号至少填一个)').fill('newcomer@example.test');
    await page.getByPlaceholder('8-32位，必须包含大小写字母和数字').fill('Newcomer12');
    await expect.poll(() => page.getByTestId('password-strength').textContent()).toBe('非常强');
    await page.getByPlaceholder('请再次输入密码').fill('Newcomer12');
    await page.getByRole('checkbox').check();
    await page.getByTestId('register-submit').click();
    await expect.poll(() => toast(page, '注册成功，请登录').count()).toBe(1);
    await expect.poll(() => page.getByPlaceholder('手机号或邮箱').inputValue()).toBe('newcomer@example.test');

    await page.getByPlaceholder('请输入密码').fill('Newcomer12');
    await page.getByTestId('login-submit').click();
    await page.waitForURL(`${suite.service.url}/projects`);
  });
});

describe('password reset by link', () => {
  it('shows an expired link as invalid and resets the password through a valid one', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/#/reset-password?token=expired-token`);
    await page.waitForURL(`${suite.service.url}/login#/reset-password?token=expired-token`);
    await expect.poll(() => page.getByText('链接无效或已过期').count()).toBe(1);
    await page.getByRole('button', { name: '重新申请' }).click();
    expect(new URL(page.url()).hash).toBe('');
    await page.getByPlaceholder('name@example.com').fill('admin@example.test');
    await page.getByRole('button', { name: '发送重置链接' }).click();
    await expect.poll(() => suite.service.state.resetTokens.size).toBeGreaterThan(0);
    const token = [...suite.service.state.resetTokens.entries()].find(([, id]) => id === 2)![0] as string;

    await page.goto(`${suite.service.url}/#/reset-password?token=${encodeURIComponent(token)}`);
    await page.waitForURL(`${suite.service.url}/login#/reset-password?token=${token}`);
    await expect.poll(() => page.getByText('请设置您的新密码').count()).toBe(1);
    await page.getByPlaceholder('8-32位,大小写字母+数字').fill('Admin456x');
    await page.getByPlaceholder('请再次输入新密码').fill('Admin456x');
    await page.getByRole('button', { name: '重置密码' }).click();
    await expect.poll(() => toast(page, '密码已重置').count()).toBe(1);
    // Back in the sign-in mode after 2 s, the address without the reset hash.
    await expect.poll(() => page.getByTestId('login-submit').count()).toBe(1);
    expect(page.url()).toBe(`${suite.service.url}/login`);
    await submitSignInForm(page, 'admin', 'Admin456x');
    await page.waitForURL(`${suite.service.url}/projects`);
  });
});

/** Whether any text of the element is cut: wider than its box, or reaching past the box's right edge. */
async function isCut(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (els) =>
    els
      .filter((el) => el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1)
      .map((el) => (el.textContent ?? '').trim()),
  );
}

describe('the frame', () => {
  it('a signed-out start warns of nothing; only the content area scrolls, and no text is cut', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/projects`);
    await page.getByText('我的店铺').waitFor();
    // The category list asked for without a token failed quietly: no expiry warning, no redirect.
    await page.waitForTimeout(800);
    expect(await toast(page, '登录已过期,请重新登录').count()).toBe(0);
    expect(path(page)).toBe('/projects');
    expect(
      suite.service.state.requests.some((r) => r.path === '/presets/categories' && !r.hasAuthorization),
    ).toBe(true);

    await page.goto(`${suite.service.url}/login`);
    await page.getByTestId('login-submit').waitFor();
    const windowScrolls = () =>
      page.evaluate(() => document.scrollingElement!.scrollHeight > window.innerHeight + 1);
    expect(await windowScrolls()).toBe(false);
    // The backdrop fits the content area.
    const content = (await page.getByTestId('content-area').boundingBox())!;
    const backdrop = (await page.locator('.amq-auth-container').boundingBox())!;
    expect(backdrop.y + backdrop.height).toBeLessThanOrEqual(content.y + content.height + 1);
    // The menu's "no shop" labels and the task chips fit.
    expect(await isCut(page, '[data-testid="side-panel"] .ant-menu-title-content')).toEqual([]);
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'shell-browser-login.png') });
    const group = (await page.getByTestId('task-group').boundingBox())!;
    expect(group.y).toBeGreaterThanOrEqual(0);
    expect(group.y + group.height).toBeLessThanOrEqual(64);

    await page.getByRole('tab', { name: '注册' }).click();
    await page.getByTestId('register-submit').waitFor();
    expect(await windowScrolls()).toBe(false);
    const area = page.getByTestId('content-area');
    expect(await area.evaluate((el) => el.scrollHeight > el.clientHeight)).toBe(true);
    await area.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    expect((await page.locator('header').boundingBox())!.y).toBe(0);
    expect((await page.getByTestId('side-panel').boundingBox())!.y).toBe(64);
    // Long placeholders fit their fields.
    const overflowing = await page.$$eval('.amq-auth-card input[placeholder]', (inputs) => {
      const ctx = document.createElement('canvas').getContext('2d')!;
      return (inputs as HTMLInputElement[])
        .filter((input) => input.offsetParent !== null)
        .filter((input) => {
          const cs = getComputedStyle(input, '::placeholder');
          ctx.font = `${cs.fontSize} ${cs.fontFamily}`;
          const box = getComputedStyle(input);
          const room = input.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight);
          return ctx.measureText(input.placeholder).width > room;
        })
        .map((input) => input.placeholder);
    });
    expect(overflowing).toEqual([]);
  });

  it('an administrator opens both task monitors; the collapsed panel shows icons and keeps the submenus', async () => {
    setPassword(suite.service, 'admin', 'admin123');
    const page = await freshPage();
    await page.goto(`${suite.service.url}/login`);
    await submitSignInForm(page, 'admin', 'admin123');
    await page.waitForURL(`${suite.service.url}/projects`);
    await setCurrentShop(page, { id: 9, name: '管理店', rootPath: '/tmp/y' });
    await page.goto(`${suite.service.url}/home`);
    await page.getByTestId('home-page').waitFor();

    await page.getByTestId('server-task-chip').click();
    await expect.poll(() => page.getByText('后台任务监控').count()).toBe(1);
    await page.getByRole('button', { name: '关闭' }).first().click();
    await expect.poll(() => page.getByText('后台任务监控').count()).toBe(0);
    await page.getByTestId('local-task-chip').click();
    await expect.poll(() => page.getByRole('dialog').getByText('本地任务监控').count()).toBe(1);
    await page
      .getByRole('dialog')
      .getByRole('button', { name: '关 闭' })
      .or(page.getByRole('dialog').getByRole('button', { name: '关闭' }))
      .first()
      .click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);

    const panel = page.getByTestId('side-panel');
    expect(await isCut(page, '[data-testid="side-panel"] .ant-menu-title-content')).toEqual([]);
    await page.getByTitle('收起菜单').click();
    await expect.poll(async () => (await panel.boundingBox())!.width).toBe(72);
    // Every top entry shows its icon, and nothing sticks out of the narrow panel.
    const top = panel.locator('.ant-menu-root > li');
    await expect.poll(() => top.count()).toBe(7);
    for (let i = 0; i < 7; i++) expect(await top.nth(i).locator('.anticon').count()).toBeGreaterThan(0);
    const menuBox = panel.locator('.amq-side-scroll');
    expect(await menuBox.evaluate((el) => el.scrollWidth <= el.clientWidth + 1)).toBe(true);
    await top.nth(0).hover();
    await expect.poll(() => page.getByRole('tooltip').filter({ hasText: '首页' }).count()).toBe(1);
    await page.getByTitle('展开菜单').click();
    await expect.poll(async () => (await panel.boundingBox())!.width).toBe(224);
    // The submenus open before collapsing are open again.
    await expect.poll(() => page.getByRole('menuitem', { name: '超能主图' }).isVisible()).toBe(true);
    await expect.poll(() => page.getByRole('menuitem', { name: '作品库' }).isVisible()).toBe(true);
    await page.screenshot({ path: join(ARTIFACTS, 'shell-browser-admin.png') });
  });
});

describe('expired login', () => {
  it('sends the user to "/login" with the warning shown once', async () => {
    const page = await freshPage();
    await page.goto(`${suite.service.url}/login`);
    await submitSignInForm(page, 'seller', 'seller123');
    await page.waitForURL(`${suite.service.url}/projects`);
    await setCurrentShop(page, { id: 1, name: '店', rootPath: '/tmp/x' });
    // Leave the signed-in page first: a request of its own answered 401 would clear the token before the
    // next page starts, and that page would then sign out without any 401 of its own.
    await page.goto('about:blank');
    suite.service.switches.set({ unauthorized: true });
    await page.goto(`${suite.service.url}/home`);
    await page.waitForURL(`${suite.service.url}/login`);
    await expect.poll(() => toast(page, '登录已过期,请重新登录').count()).toBe(1);
    // Several requests failed with 401 at start-up; the warning still shows once.
    await page.waitForTimeout(1000);
    expect(await toast(page, '登录已过期,请重新登录').count()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem('amq_token'))).toBeNull();
    expect(path(page)).toBe('/login');

    // The page was left by the seller: another account signing in starts at the shop list.
    expect(await page.evaluate(() => sessionStorage.getItem('amq_login_redirect'))).toBe('/home');
    suite.service.switches.reset();
    setPassword(suite.service, 'admin', 'admin123');
    await submitSignInForm(page, 'admin', 'admin123');
    await page.waitForURL(`${suite.service.url}/projects`);
    await page.waitForTimeout(300);
    expect(path(page)).toBe('/projects');
  });
});

/** The modules that the features' manifests load on demand (pages and slot fillings), by manifest. */
function onDemandModules(): Map<string, string[]> {
  const out = new Map<string, string[]>();
  const ui = join(REPO, 'ui');
  for (const rel of readdirSync(ui, { recursive: true }) as string[]) {
    if (!rel.endsWith('manifest.ts') || rel.startsWith('e2e')) continue;
    const source = readFileSync(join(ui, rel), 'utf8').replace(/^\s*\/\/.*$/gm, '');
    const names = [...source.matchAll(/import\('([^']+)'\)/g)].map((m) => basename(m[1]));
    if (names.length > 0) out.set(rel, names);
  }
  return out;
}

describe('lazy pages', () => {
  it('loads the sign-in page without a chunk of another feature', async () => {
    const modules = onDemandModules();
    const own = modules.get(join('core', 'account', 'signIn', 'manifest.ts')) ?? [];
    const others = [...modules].filter(([rel]) => !rel.includes('signIn')).flatMap(([, names]) => names);
    expect(own).toEqual(['Login']);
    expect(others).toEqual(expect.arrayContaining(['ProjectList', 'Home', 'AccountSettings', 'UsageStats']));
    const chunks = readdirSync(join(suite.bundleDir, 'assets')).filter((f) => f.endsWith('.js'));
    const chunkOf = (name: string) => chunks.filter((f) => f.startsWith(name + '-'));
    for (const name of [...own, ...others]) expect(chunkOf(name), name).toHaveLength(1);

    const page = await freshPage();
    const scripts: string[] = [];
    page.on('request', (r) => {
      if (r.url().endsWith('.js')) scripts.push(basename(new URL(r.url()).pathname));
    });
    await page.goto(`${suite.service.url}/login`, { waitUntil: 'networkidle' });
    await page.getByTestId('login-submit').waitFor();
    expect(scripts).toEqual(expect.arrayContaining(chunkOf('Login')));
    for (const name of others) expect(scripts, name).not.toEqual(expect.arrayContaining(chunkOf(name)));
  });
});
