// The account side inside the real desktop host under Xvfb: a window manager's close request (sent by a
// small X client) opens the close dialog and sweeps the shop's expired staged files; hiding to the tray
// keeps a running task going; the single-instance hand-over shows the window again; F10 writes the dump
// to the desktop folder; a top-up is paid through the payment socket; "退出程序" ends the host with 0.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  screenshotKeeper,
  CLIENT_BINARY,
  PAGE_ORIGIN,
  REPO_ROOT,
  invokeInPage,
  launchAgain,
  openSignInForm,
  submitSignInForm,
  waitFor,
} from './support/host';
import { IN_PAGE, pageScript } from './support/pageScript';
import { desktopHost } from './support/signedInHost';
import type { WebDriverSession } from './support/webdriver';

const DAY_MS = 86400000;

const host = desktopHost({
  before: () => {
    mkdirSync(stagingDir, { recursive: true });
    // The host runs under a wrapper that keeps its exit code, since WebKitWebDriver is the host's parent.
    writeFileSync(wrapper, `#!/bin/sh\n"${CLIENT_BINARY}" "$@"\necho $? > "${exitFile}"\n`);
    chmodSync(wrapper, 0o755);
    execFileSync('cc', ['-O1', '-o', xClient, join(REPO_ROOT, 'ui/e2e/support/wmDelete.c'), '-lX11']);
  },
  // The desktop has a tray, so the close dialog offers hiding to it.
  trayHost: true,
  binary: () => wrapper,
});
const { user } = host;
const shopRoot = join(user.home, 'shops', '桌面店');
const stagingDir = join(shopRoot, '用户数据', 'staging', 'main-poster');
const exitFile = join(user.root, 'host-exit-code');
const wrapper = join(user.root, 'host-wrapper.sh');
const xClient = join(user.root, 'wm_delete');

const { run, until } = pageScript(
  [IN_PAGE.setValue, IN_PAGE.flat, IN_PAGE.buttonByText, IN_PAGE.dialogNamed],
  20000,
);

/** The first host's process id, from its PID file (a later launch writes its own before handing over). */
let firstPid = 0;
const hostPid = () => (firstPid ||= Number(readFileSync(user.pidFile, 'utf8').trim()));

/** A title-bar close: the X client sends WM_DELETE_WINDOW to the host's window. */
function requestClose(): void {
  execFileSync(xClient, [String(hostPid())], { env: process.env });
}

const visible = async (s: WebDriverSession) => (await invokeInPage(s, 'plugin:window|is_visible')).ok;

const keepScreenshot = screenshotKeeper('account-desktop');

describe('the account side inside the desktop host', () => {
  it('signs in and opens the home page of a shop', async () => {
    const s = host.session;
    await openSignInForm(s);
    // A click that lands before the page is ready is sent again.
    for (let attempt = 0; attempt < 3; attempt++) {
      await submitSignInForm(s);
      const done = await waitFor(
        'the shop list',
        async () =>
          (await s.execute<string>('return location.pathname')) === '/projects' ? true : undefined,
        8000,
      ).catch(() => false);
      if (done) break;
    }
    await until(s, 'the shop list', "return location.pathname === '/projects'");
    await s.execute(
      "localStorage.setItem('amq_current_project', JSON.stringify({ id: 1, name: '桌面店', rootPath: arguments[0] }))",
      [shopRoot],
    );
    await s.navigate(`${PAGE_ORIGIN}/home`);
    await until(s, 'the home page', 'return document.querySelector(\'[data-testid="home-page"]\')');
  });

  it('answers a close request with the dialog and sweeps the expired staged file', async () => {
    const s = host.session;
    // Written after the start-up sweep: only the close request can remove it.
    const expired = join(stagingDir, (Date.now() - 8 * DAY_MS).toString(36) + '-old.png');
    const fresh = join(stagingDir, Date.now().toString(36) + '-new.png');
    writeFileSync(expired, 'x');
    writeFileSync(fresh, 'y');
    requestClose();
    await until(s, 'the close dialog', "return dialogNamed('关闭霁翎楼图创')");
    await waitFor('the expired file to go', async () => (existsSync(expired) ? undefined : true));
    expect(existsSync(fresh)).toBe(true);
    expect(await visible(s)).toBe(true);
    await keepScreenshot(s, 'close-dialog');
    await run(s, "buttonByText(dialogNamed('关闭霁翎楼图创'), '取消').click()");
    await until(s, 'the dialog to close', "return !dialogNamed('关闭霁翎楼图创')");
    expect(await visible(s)).toBe(true);
  });

  it('writes the diagnostic dump to the desktop folder on F10', async () => {
    const s = host.session;
    await run(s, "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10' }))");
    const file = join(user.home, 'Desktop', 'debug_log.txt');
    await waitFor('debug_log.txt', async () => (existsSync(file) ? true : undefined));
    const lines = readFileSync(file, 'utf8').split('\n');
    expect(lines[0]).toBe(`URL: ${PAGE_ORIGIN}/home`);
    expect(lines[1]).toMatch(/^UserAgent: .+/);
    expect(lines[2]).toBe('Desktop host API: false');
    expect(lines[3].startsWith('root: ')).toBe(true);
    await until(
      s,
      'the notice',
      "return document.body.innerText.includes('调试信息已保存到桌面 debug_log.txt')",
    );
    await run(s, "buttonByText(document, '确定')?.click() ?? buttonByText(document, 'OK')?.click()");
  });

  it('hides to the tray while a running task finishes, and the hand-over shows the window again', async () => {
    const s = host.session;
    await fetch(`${host.service.url}/__stand-in/task-behaviour`, {
      method: 'POST',
      body: JSON.stringify({ durationMs: 8000 }),
    });
    const taskId = await s.executeAsync<number>(
      `const done = arguments[arguments.length - 1];
       fetch(arguments[0] + '/api/v1/tasks/drawing', {
         method: 'POST',
         headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + localStorage.getItem('amq_token') },
         body: JSON.stringify({ task_type: 'drawing', prompt: 'tray test', width: 64, height: 64 }),
       }).then((r) => r.json()).then((b) => {
         localStorage.setItem('amq_running_tasks', JSON.stringify([
           { id: b.task_id, taskType: 'drawing', status: 'running', prompt: 'tray test', submittedAt: Date.now(),
             resultData: { saved: true } }]));
         done(b.task_id);
       });`,
      [host.service.url],
    );
    await s.navigate(`${PAGE_ORIGIN}/home`);
    await until(s, 'the home page', 'return document.querySelector(\'[data-testid="home-page"]\')');
    requestClose();
    await until(s, 'the close dialog', "return dialogNamed('关闭霁翎楼图创')");
    // With a tray host on the bus the dialog offers the tray.
    expect(await invokeInPage(s, 'tray_available')).toEqual({ ok: true });
    await run(s, "buttonByText(dialogNamed('关闭霁翎楼图创'), '隐藏到系统托盘').click()");
    await waitFor('the window to hide', async () => ((await visible(s)) === false ? true : undefined));
    // The page keeps running while hidden: the global poller sees the task finish.
    await waitFor(
      'the task to finish while hidden',
      async () => {
        // The seeded list moved into the task ledger (one key per task) when the page loaded.
        const task = JSON.parse(
          (await s.execute<string>('return localStorage.getItem(arguments[0])', ['amq_task:' + taskId])) ??
            'null',
        );
        return task?.status === 'success' ? true : undefined;
      },
      40000,
    );
    expect(await visible(s)).toBe(false);
    rmSync(user.pidFile);
    const second = await launchAgain(user);
    expect(second.code).toBe(0);
    await waitFor('the window to show again', async () => ((await visible(s)) === true ? true : undefined));
  });

  it('pays a top-up through the payment socket from the host origin', async () => {
    const s = host.session;
    await run(s, 'document.querySelector(\'[data-testid="recharge-chip"]\').click()');
    await until(
      s,
      'the plans',
      'return document.querySelectorAll(\'[data-testid="plan-card"]\').length === 5',
    );
    await run(s, 'document.querySelector(\'[data-testid="plan-card"]\').click()');
    await until(s, 'the buy button', "return buttonByText(document, '立即购买')");
    await run(s, "buttonByText(document, '立即购买').click()");
    await until(s, 'the QR code', 'return document.querySelector(\'img[alt="pay-qr"]\')?.naturalWidth > 0');
    const order = (host.service.state.orders as Array<{ orderNo: string }>).at(-1)!;
    const events = host.service.state.events as { listenerCount(e: string): number };
    await waitFor('the payment socket', async () =>
      events.listenerCount(`payment:${order.orderNo}`) === 1 ? true : undefined,
    );
    await fetch(`${host.service.url}/__stand-in/orders/${encodeURIComponent(order.orderNo)}/pay`, {
      method: 'POST',
    });
    await until(
      s,
      'the paid message',
      "return document.body.innerText.includes('付款已到账！订阅/资源包已开通 🎉')",
    );
    await keepScreenshot(s, 'paid');
  });

  it('ends the host with code 0 on "退出程序"', async () => {
    const s = host.session;
    requestClose();
    await until(s, 'the close dialog', "return dialogNamed('关闭霁翎楼图创')");
    await run(s, "setTimeout(() => buttonByText(dialogNamed('关闭霁翎楼图创'), '退出程序').click(), 100)");
    await waitFor('the host to end', async () => (existsSync(exitFile) ? true : undefined), 20000);
    expect(readFileSync(exitFile, 'utf8').trim()).toBe('0');
    await host.endSession();
  });
});
