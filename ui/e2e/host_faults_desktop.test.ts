// The real desktop host under faults: signed download addresses keep their query out of the log and of the
// errors the page sees; the web process ending brings the page back; a desktop without a tray host gets no
// "hide to tray" offer and a second launch raises the running window; a second launch against a stopped
// first copy ends on its own with a message.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  CLIENT_BINARY,
  HostDriver,
  HostUser,
  REPO_ROOT,
  invokeInPage,
  launchAgain,
  waitFor,
  waitForEntryPage,
} from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';

const user = new HostUser();
const driver = new HostDriver(user);
const hostLog = join(user.root, 'host-stderr.log');
const wrapper = join(user.root, 'host-wrapper.sh');
const xClient = join(user.root, 'wm_delete');
const shopRoot = join(user.home, '店铺');
let session: WebDriverSession | undefined;
let images: Server;
let imagePort = 0;

beforeAll(async () => {
  // The host's standard error goes to a file the cases read; exec keeps the host's process id.
  mkdirSync(shopRoot, { recursive: true });
  writeFileSync(wrapper, `#!/bin/sh\nexec "${CLIENT_BINARY}" "$@" 2>>"${hostLog}"\n`);
  chmodSync(wrapper, 0o755);
  execFileSync('cc', ['-O1', '-o', xClient, join(REPO_ROOT, 'ui/e2e/support/wmDelete.c'), '-lX11']);
  const png = solidPng(4, 4, [10, 20, 30]);
  images = createServer((req, res) => {
    if ((req.url ?? '').startsWith('/sig.png')) {
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(png);
    } else {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not here');
    }
  });
  await new Promise<void>((r) => images.listen(0, '127.0.0.1', r));
  imagePort = (images.address() as AddressInfo).port;
  // No tray host on this bus.
  await user.startBus();
  await driver.start();
  session = await driver.openSession(wrapper);
  await waitForEntryPage(session);
});

afterAll(async () => {
  await session?.delete().catch(() => undefined);
  driver.stop();
  user.dispose();
  images?.close();
});

const hostPid = () => Number(readFileSync(user.pidFile, 'utf8').trim());
const log = () => readFileSync(hostLog, 'utf8');

/** The host's web processes: its children named WebKitWebProcess. */
function webProcesses(parent: number): number[] {
  const out: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // "pid (comm) state ppid ...": the name may hold spaces, so the fields after its ")" are counted.
      const close = stat.lastIndexOf(')');
      const comm = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      if (ppid === parent && comm.startsWith('WebKitWebProces')) out.push(Number(entry));
    } catch {
      // The process ended while the list was read.
    }
  }
  return out;
}

const dialogButtons = (s: WebDriverSession) =>
  s.execute<string[] | null>(
    `const m = [...document.querySelectorAll('.ant-modal')].find((m) => m.offsetParent !== null &&
       (m.querySelector('.ant-modal-title')?.textContent ?? '').includes('关闭霁翎楼图创'));
     return m ? [...m.querySelectorAll('button')].map((b) => b.textContent.replace(/\\s/g, '')).filter(Boolean) : null;`,
  );

describe('desktop host under faults', () => {
  it('keeps the query of signed addresses out of every log line and error text', async () => {
    const s = session!;
    const query = '?X-Amz-Signature=S3CRET&X-Amz-Credential=CRED&token=T0KEN';
    const base = `http://127.0.0.1:${imagePort}`;
    const calls: Array<[string, Record<string, string>, boolean]> = [];
    for (const [path, ok] of [
      ['/sig.png', true],
      ['/missing.png', false],
    ] as const) {
      const url = base + path + query;
      calls.push(['download_bytes', { url }, ok]);
      calls.push(['download_file', { url }, ok]);
      calls.push(['save_image_with_rename', { source_url: url, original_path: join(shopRoot, 'a.png') }, ok]);
    }
    const before = log().length;
    for (const [cmd, args, ok] of calls) {
      const got = await invokeInPage(s, cmd, args);
      expect('ok' in got, `${cmd} ${JSON.stringify(got)}`).toBe(ok);
      if (!ok) {
        expect(String(got.err)).not.toMatch(/S3CRET|CRED|T0KEN|\?/);
        expect(String(got.err)).toContain(`${base}/missing.png`);
      }
    }
    const lines = log().slice(before);
    expect(lines).not.toMatch(/S3CRET|CRED|T0KEN|X-Amz/);
    for (const path of ['/sig.png', '/missing.png']) {
      expect(lines).toContain(`[download_bytes] url=${base}${path}\n`);
      expect(lines).toContain(`[download_file] url=${base}${path}\n`);
      expect(lines).toContain(`[save_image_with_rename] source_url=${base}${path}, original_path=`);
    }
  });

  it('offers only 取消 and 退出程序 on close without a tray host, and a second launch raises the window', async () => {
    const s = session!;
    expect(await invokeInPage(s, 'tray_available')).toEqual({ ok: false });
    execFileSync(xClient, [String(hostPid())]);
    const buttons = await waitFor('the close dialog', async () => (await dialogButtons(s)) ?? undefined);
    expect(buttons).toEqual(['取消', '退出程序']);
    expect(await s.execute<string>('return document.body.innerText')).not.toContain('隐藏到系统托盘');
    await s.execute(
      `const m = [...document.querySelectorAll('.ant-modal')].find((m) => m.offsetParent !== null &&
         (m.querySelector('.ant-modal-title')?.textContent ?? '').includes('关闭霁翎楼图创'));
       [...m.querySelectorAll('button')].find((b) => b.textContent.replace(/\\s/g, '') === '取消').click();`,
    );
    await waitFor('the dialog to close', async () => ((await dialogButtons(s)) === null ? true : undefined));

    // A window hidden some other way comes back through a second launch, the PID file in place.
    expect(await invokeInPage(s, 'plugin:window|hide')).toEqual({ ok: null });
    const second = await launchAgain(user);
    expect(second.code).toBe(0);
    expect(second.stderr).toContain('霁翎楼图创已在运行中');
    await waitFor('the window to be shown', async () =>
      (await invokeInPage(s, 'plugin:window|is_visible')).ok === true ? true : undefined,
    );
  });

  it('ends a second launch against a stopped first copy by itself, with a message', async () => {
    const pid = hostPid();
    process.kill(pid, 'SIGSTOP');
    let second: { code: number | null; stderr: string };
    try {
      // The limit only catches a launch that never gives up; one that ends by itself exits 0.
      second = await launchAgain(user, 60000);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    expect(second.code).toBe(0);
    expect(second.stderr).toContain('霁翎楼图创已在运行中，但没有响应');
    // The first copy goes on once continued.
    expect(await invokeInPage(session!, 'app_version')).toEqual({ ok: '0.1.0' });
  });
  it('reloads the page once its web process is killed, and tells the seller once', async () => {
    const s = session!;
    // The reloaded page proves itself by its start-up work: it sweeps the shop's expired staged file
    // through the host. The driver's session ends with the old web process, so this case comes last.
    const staging = join(shopRoot, '用户数据', 'staging', 'main-poster');
    mkdirSync(staging, { recursive: true });
    const expired = join(staging, (Date.now() - 8 * 86400000).toString(36) + '-old.png');
    writeFileSync(expired, 'x');
    await s.execute(
      "localStorage.setItem('amq_current_project', JSON.stringify({ id: 1, name: '店铺', rootPath: arguments[0] }))",
      [shopRoot],
    );
    const victims = webProcesses(hostPid());
    expect(victims.length).toBeGreaterThan(0);
    for (const pid of victims) process.kill(pid, 'SIGKILL');
    await waitFor('the reload', async () => (log().includes('[shell] 页面进程已结束') ? true : undefined));
    await waitFor('the reloaded page to sweep', async () => (existsSync(expired) ? undefined : true), 60000);
    expect(webProcesses(hostPid()).length).toBeGreaterThan(0);
    expect(log().match(/\[shell\] 页面进程已结束/g)?.length).toBe(1);
  });
});
