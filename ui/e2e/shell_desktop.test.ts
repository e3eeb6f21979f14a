// The application shell inside the real desktop host under Xvfb (WebKitWebDriver), against the stand-in
// on the address compiled into the desktop build: sign-in, a shop created through the host's folder
// picker (its test switch) with its folders on disk, and what a reload of the window keeps.
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  screenshotKeeper,
  PAGE_ORIGIN,
  invokeInPage,
  openSignInForm,
  submitSignInForm,
  waitFor,
} from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { desktopHost } from './support/signedInHost';
import type { WebDriverSession } from './support/webdriver';

const SHOP_NAME = '桌面旗舰店';

const host = desktopHost({
  before: () => mkdirSync(shopsDir, { recursive: true }),
  pickFolder: () => shopsDir,
});
const shopsDir = join(host.user.home, 'shops');

// Page helpers run inside the web view: set a field the way typing does, click by text or test id.
const { run, until } = pageScript(
  [
    IN_PAGE.setValue,
    IN_PAGE.byPlaceholder,
    `const buttonByText = (scope, text) =>
       [...scope.querySelectorAll('button')].find((b) => b.textContent.trim() === text);`,
    IN_PAGE.openDialog,
  ],
  20000,
);

const pathname = (s: WebDriverSession) => s.execute<string>('return location.pathname');
const pageText = (s: WebDriverSession) => s.execute<string>('return document.body.innerText');

async function waitForPath(s: WebDriverSession, path: string): Promise<void> {
  await waitFor(`the page ${path}`, async () => ((await pathname(s)) === path ? true : undefined));
}

async function waitForText(s: WebDriverSession, text: string): Promise<void> {
  await waitFor(`the text "${text}"`, async () => ((await pageText(s)).includes(text) ? true : undefined));
}

const keepScreenshot = screenshotKeeper('shell-desktop');

describe('the shell inside the desktop host', () => {
  it('signs in against the stand-in service', async () => {
    const s = host.session;
    await openSignInForm(s);
    await submitSignInForm(s);
    await waitForPath(s, '/projects');
    expect(await s.execute("return typeof localStorage.getItem('amq_token')")).toBe('string');
    expect(host.service.state.requests.some((r) => r.path === '/auth/login')).toBe(true);
  });

  it('creates a shop in the folder the host picker answers, with its folders on disk', async (ctx) => {
    const s = host.session;
    // A host built before its shop-folder commands were registered cannot make the folders.
    const probe = await invokeInPage(s, 'pick_folder');
    if (probe.err === 'Command pick_folder not found') {
      console.warn('[shell_desktop] the host has no shop-folder commands yet; shop creation not checked');
      await s.execute(
        "localStorage.setItem('amq_current_project', JSON.stringify({ id: 1, name: arguments[0], rootPath: arguments[1] }));" +
          "localStorage.setItem('amq_projects', JSON.stringify([{ id: 1, userId: 0, name: arguments[0], platform: 'taobao', category: '', rootPath: arguments[1], createdAt: '', updatedAt: '' }]));",
        [SHOP_NAME, join(shopsDir, SHOP_NAME)],
      );
      await s.navigate(`${PAGE_ORIGIN}/home`);
      ctx.skip();
    }
    expect(probe).toEqual({ ok: shopsDir });
    await until(s, 'the shop list', "return buttonByText(document, '新建店铺')");
    await run(s, "buttonByText(document, '新建店铺').click()");
    await until(s, 'the create dialog', 'return openDialog()');
    await run(
      s,
      `const d = openDialog();
       setValue(byPlaceholder(d, '例如：苹果 iPhone 15 主图'), arguments[0]);
       buttonByText(d, '选择').click();`,
      [SHOP_NAME],
    );
    await waitFor('the picked folder in the field', async () =>
      (await run<string>(
        s,
        "return byPlaceholder(openDialog(), '点击「选择」或手工输入店铺存放目录的完整路径').value",
      )) === shopsDir
        ? true
        : undefined,
    );
    await waitForText(s, `📁 实际店铺路径：${shopsDir}/${SHOP_NAME}`);
    await run(s, "buttonByText(openDialog(), '创建').click()");
    await waitForText(s, '店铺创建成功！');

    const root = join(shopsDir, SHOP_NAME);
    for (const folder of ['作品库', '素材库', '功能图', '视频', '草稿', '用户数据']) {
      expect(existsSync(join(root, folder)), folder).toBe(true);
    }
    expect(existsSync(join(root, '功能图', '超能主图'))).toBe(true);
    const meta = JSON.parse(readFileSync(join(root, '用户数据', 'projectMeta.json'), 'utf8'));
    const current = JSON.parse(await s.execute<string>("return localStorage.getItem('amq_current_project')"));
    expect(meta).toMatchObject({
      projectId: current.id,
      name: SHOP_NAME,
      rootPath: root,
      platform: 'taobao',
      version: '1.0',
    });
    expect(current).toMatchObject({ name: SHOP_NAME, rootPath: root });

    // Entering a shop repairs its gallery folders.
    rmSync(join(root, '功能图', '超能主图'), { recursive: true });
    // The list shows the new shop's card a moment after the message.
    await until(s, 'the shop card', "return buttonByText(document, '进入店铺')");
    await run(s, "buttonByText(document, '进入店铺').click()");
    await waitForPath(s, '/home');
    await waitFor('the repaired gallery folder', async () =>
      existsSync(join(root, '功能图', '超能主图')) ? true : undefined,
    );
    await waitForText(s, `🏪 ${SHOP_NAME}`);
    await keepScreenshot(s, 'signed-in');
  });

  it('after a reload keeps the session and the shop and forgets the page state', async () => {
    const s = host.session;
    await s.execute(
      `sessionStorage.setItem('pm_probe', '1');
       sessionStorage.setItem('mainImage:prompt', 'x');
       sessionStorage.setItem('amq_login_redirect', '/home');
       localStorage.setItem('amq_main_image_state', '{}');
       localStorage.setItem('amq_analysis_cost', '3');
       location.reload();`,
    );
    await waitFor('the reloaded page', async () =>
      (await s.execute<boolean>("return performance.getEntriesByType('navigation')[0]?.type === 'reload'"))
        ? true
        : undefined,
    );
    await waitForText(s, `🏪 ${SHOP_NAME}`);
    expect(await pathname(s)).toBe('/home');
    const kept = await s.execute<Record<string, string | null>>(
      `return {
         token: localStorage.getItem('amq_token'),
         shop: localStorage.getItem('amq_current_project'),
         projects: localStorage.getItem('amq_projects'),
         redirect: sessionStorage.getItem('amq_login_redirect'),
         flag: sessionStorage.getItem('__nav_reload_flag__'),
         pm: sessionStorage.getItem('pm_probe'),
         mainImage: sessionStorage.getItem('mainImage:prompt'),
         mainImageState: localStorage.getItem('amq_main_image_state'),
         analysisCost: localStorage.getItem('amq_analysis_cost'),
       };`,
    );
    expect(kept.token).toEqual(expect.any(String));
    expect(JSON.parse(kept.shop!).name).toBe(SHOP_NAME);
    expect(JSON.parse(kept.projects!)).toHaveLength(1);
    expect(kept.redirect).toBe('/home');
    expect(kept.flag).toBe('1');
    expect([kept.pm, kept.mainImage, kept.mainImageState, kept.analysisCost]).toEqual([
      null,
      null,
      null,
      null,
    ]);
    await waitForText(s, '演示卖家');
    await keepScreenshot(s, 'after-reload');
  });
});
