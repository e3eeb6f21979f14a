// The real desktop host under Xvfb, driven through WebKitWebDriver: window and pages, the calling
// interface and its access control, local files through the file server, storage across restarts and the
// single-instance rules.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WebSocketServer } from 'ws';
import {
  screenshotKeeper,
  HostDriver,
  HostUser,
  PAGE_ORIGIN,
  invokeInPage,
  launchAgain,
  waitFor,
  waitForEntryPage,
} from './support/host';
import { solidPng } from './support/png';
import type { WebDriverSession } from './support/webdriver';

const TITLE = 'quelvo - 电商图创工作台';
/** The entry document's own title (the window's title is the host's). */
const DOCUMENT_TITLE = '霁翎楼图创 - AI电商美工制图';

const keepScreenshot = screenshotKeeper('desktop');

describe('desktop host', () => {
  const user = new HostUser();
  const driver = new HostDriver(user);
  let session: WebDriverSession | undefined;

  beforeAll(async () => {
    await user.startBus();
    await driver.start();
  });

  afterAll(async () => {
    await session?.delete().catch(() => undefined);
    driver.stop();
    user.dispose();
  });

  it('opens the window "main" on the embedded page', async () => {
    session = await driver.openSession();
    await waitForEntryPage(session);
    expect(await session.title()).toBe(DOCUMENT_TITLE);
    expect(await session.currentUrl()).toMatch(new RegExp(`^${PAGE_ORIGIN}/`));
    expect(await session.execute<string>('return typeof window.__AMBERMOOR_IPC__')).toBe('object');
    // The framework's global API object is never defined; the page has a secure context.
    expect(await session.execute('return [typeof window.__TAURI__, typeof crypto.subtle]')).toEqual([
      'undefined',
      'object',
    ]);
    // The window's own title is the configured one, whatever the document calls itself.
    expect(await invokeInPage(session, 'plugin:window|title')).toEqual({ ok: TITLE });
    const size = (await invokeInPage(session, 'plugin:window|inner_size')).ok as {
      width: number;
      height: number;
    };
    expect(size).toEqual({ width: 1280, height: 800 });
    await keepScreenshot(session, 'main-window');
  });

  it('answers a deep link with the entry document', async () => {
    await session!.navigate(`${PAGE_ORIGIN}/login`);
    await waitForEntryPage(session!);
    expect(await session!.title()).toBe(DOCUMENT_TITLE);
    expect(await session!.currentUrl()).toBe(`${PAGE_ORIGIN}/login`);
  });

  it('calls the host from the page and applies the access table', async () => {
    const s = session!;
    expect(await invokeInPage(s, 'app_version')).toEqual({ ok: '0.1.0' });
    expect(await invokeInPage(s, 'plugin:window|destroy')).toEqual({
      err: 'Command plugin:window|destroy not allowed by ACL',
    });
    expect(await invokeInPage(s, 'plugin:fs|read_dir', { path: '/' })).toEqual({
      err: 'Command plugin:fs|read_dir not allowed by ACL',
    });
    expect(await invokeInPage(s, 'list_file')).toEqual({ err: 'Command list_file not found' });
    // confirm() goes to the dialog facility's confirm command, which the table does not grant.
    const confirmed = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve(window.confirm('确定?')).then((v) => done({ ok: v }), (e) => done({ err: e }));`,
    );
    expect(confirmed).toEqual({ err: 'Command plugin:dialog|confirm not allowed by ACL' });
    expect(await invokeInPage(s, 'plugin:path|join', { paths: ['/a', 'b', '../c'] })).toEqual({ ok: '/a/c' });
  });

  it('refuses calls from data: and sandboxed frames while the own page keeps calling', async () => {
    const s = session!;
    const ipc = `${PAGE_ORIGIN}/__ambermoor_ipc__/`;
    const target = join(user.root, 'written-by-a-frame.txt');
    const args = JSON.stringify({ path: target, content: 'frame' });
    // What a hostile frame tries: no-cors and cors POSTs, GETs by image and by fetch, a top navigation.
    const attack = `<script>
      const ipc = ${JSON.stringify(ipc)};
      const body = ${JSON.stringify(args)};
      const sent = [
        fetch(ipc + 'save_text_file', { method: 'POST', mode: 'no-cors', body }),
        fetch(ipc + 'save_text_file', { method: 'POST', body, headers: { 'Content-Type': 'application/json' } }),
        fetch(ipc + 'quit_app', { mode: 'no-cors' }),
      ].map((p) => p.catch(() => null));
      for (const c of ['quit_app', 'plugin:window|hide']) new Image().src = ipc + encodeURIComponent(c);
      try { top.location = ipc + 'quit_app'; } catch (e) {}
      Promise.all(sent).then(() => parent.postMessage('sent', '*'));
    </script>`;
    const reported = await s.executeAsync<number>(
      `const done = arguments[arguments.length - 1];
       const attack = arguments[0];
       let seen = 0;
       window.addEventListener('message', (e) => { if (e.data === 'sent' && ++seen === 2) setTimeout(() => done(seen), 1500); });
       const data = document.createElement('iframe');
       data.src = 'data:text/html;charset=utf-8,' + encodeURIComponent(attack);
       const sandboxed = document.createElement('iframe');
       sandboxed.sandbox = 'allow-scripts';
       sandboxed.srcdoc = attack;
       document.body.append(data, sandboxed);`,
      [attack],
    );
    expect(reported).toBe(2);
    // Nothing ran: no file, the window still shown on its page, the host still answering.
    expect(existsSync(target)).toBe(false);
    expect(await invokeInPage(s, 'plugin:window|is_visible')).toEqual({ ok: true });
    expect(await s.currentUrl()).toMatch(new RegExp(`^${PAGE_ORIGIN}/`));
    expect(await invokeInPage(s, 'app_version')).toEqual({ ok: '0.1.0' });
    // The page's own call of the same command still works.
    expect(await invokeInPage(s, 'save_text_file', { path: target, content: 'page' })).toEqual({ ok: null });
    expect(readFileSync(target, 'utf8')).toBe('page');
    await s.execute("document.querySelectorAll('iframe').forEach((f) => f.remove())");
  });

  it('refuses a call body nested 300,000 deep and keeps running', async () => {
    const s = session!;
    // JSON.stringify cannot write such a value, so the page's own serialiser is swapped for one call.
    const got = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const stringify = JSON.stringify;
       JSON.stringify = () => '{"x":' + '['.repeat(300000) + ']'.repeat(300000) + '}';
       const call = window.__AMBERMOOR_IPC__.invoke('save_text_file', {});
       JSON.stringify = stringify;
       call.then((v) => done({ ok: v }), (e) => done({ err: e }));`,
    );
    expect(got).toEqual({ err: '调用数据嵌套过深: 超过 256 层的上限' });
    expect(await invokeInPage(s, 'app_version')).toEqual({ ok: '0.1.0' });
  });

  it('shows a local image through the loopback file server', async () => {
    const s = session!;
    const folder = join(user.root, '店铺 图片');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, '主图 样张.png');
    writeFileSync(file, solidPng(37, 21, [200, 120, 20]));
    const port = (await invokeInPage(s, 'get_file_server_port')).ok as number;
    expect(port).toBeGreaterThan(0);
    const url = `http://127.0.0.1:${port}/${encodeURIComponent(file)}`;
    const loaded = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const img = new Image();
       img.onload = () => done({ width: img.naturalWidth, height: img.naturalHeight });
       img.onerror = () => done({ error: 'load failed' });
       img.src = arguments[0];
       document.body.appendChild(img);`,
      [url],
    );
    expect(loaded).toEqual({ width: 37, height: 21 });
    await keepScreenshot(s, 'file-server-image');
  });

  it('reaches plain http and ws service addresses on the loopback', async () => {
    const server = createServer((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end(JSON.stringify({ pong: true }));
    });
    const wss = new WebSocketServer({ server });
    wss.on('connection', (sock) => sock.on('message', (m) => sock.send(`echo:${String(m)}`)));
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const base = `127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      const got = await session!.executeAsync(
        `const done = arguments[arguments.length - 1];
         const base = arguments[0];
         fetch('http://' + base + '/api/v1/ping').then((r) => r.json()).then((http) => {
           const ws = new WebSocket('ws://' + base + '/tasks/ws/1');
           ws.onopen = () => ws.send('hi');
           ws.onmessage = (e) => { done({ http, ws: e.data }); ws.close(); };
           ws.onerror = () => done({ http, ws: 'error' });
         }, (e) => done({ error: String(e) }));`,
        [base],
      );
      expect(got).toEqual({ http: { pong: true }, ws: 'echo:hi' });
    } finally {
      wss.close();
      server.close();
    }
  });

  it('answers other calls and keeps the page timer running while a download stalls', async () => {
    const s = session!;
    // A loopback server that sends the head and the first bytes of an image, then nothing until released.
    let release: (() => void) | undefined;
    const server = createServer((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': '8' });
      res.write(Buffer.from([0x89, 0x50, 0x4e, 0x47]));
      release = () => res.end(Buffer.from([0x0d, 0x0a, 0x1a, 0x0a]));
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/stalled.png`;
    try {
      await s.execute(
        `window.__stall = { ticks: 0, result: null };
         window.__stall.timer = setInterval(() => { window.__stall.ticks += 1; }, 50);
         window.__AMBERMOOR_IPC__.invoke('download_bytes', { url: arguments[0] }).then(
           (v) => { window.__stall.result = { ok: Array.from(new Uint8Array(v)) }; },
           (e) => { window.__stall.result = { err: e }; });`,
        [url],
      );
      await waitFor('the download to reach the server', async () => (release ? true : undefined));
      // The program's own command and a framework command answer while the download is pending.
      expect(await invokeInPage(s, 'app_version')).toEqual({ ok: '0.1.0' });
      expect(await invokeInPage(s, 'plugin:window|is_visible')).toEqual({ ok: true });
      // The page's timer keeps running while the download is held at the server.
      const before = await s.execute<number>('return window.__stall.ticks');
      await waitFor('the page to tick on', async () =>
        (await s.execute<number>('return window.__stall.ticks')) >= before + 10 ? true : undefined,
      );
      expect(await s.execute('return window.__stall.result')).toBeNull();
      release!();
      const result = await waitFor(
        'the download to end',
        async () => (await s.execute<unknown>('return window.__stall.result')) ?? undefined,
      );
      expect(result).toEqual({ ok: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] });
    } finally {
      await s.execute('clearInterval(window.__stall && window.__stall.timer)').catch(() => undefined);
      server.closeAllConnections();
      server.close();
    }
  });

  it('keeps local storage across a restart', async () => {
    const value = `kept-${Date.now()}`;
    await session!.execute("localStorage.setItem('amq_e2e_probe', arguments[0])", [value]);
    // Give the storage a moment to reach the disk before the host ends.
    await new Promise((r) => setTimeout(r, 1500));
    await session!.delete();
    session = undefined;
    session = await driver.openSession();
    await waitForEntryPage(session);
    expect(await session.execute("return localStorage.getItem('amq_e2e_probe')")).toBe(value);
  });

  it('refuses a second copy through the PID file while the first runs', async () => {
    const second = await launchAgain(user);
    expect(second.code).toBe(0);
    expect(second.stderr).toContain('霁翎楼图创已在运行中');
    expect(second.stderr).not.toContain('[file-server]');
  });

  it('hands a second launch that passes the PID file over to the first copy', async () => {
    const s = session!;
    expect(await invokeInPage(s, 'plugin:window|hide')).toEqual({ ok: null });
    expect(await invokeInPage(s, 'plugin:window|is_visible')).toEqual({ ok: false });
    rmSync(user.pidFile);
    const second = await launchAgain(user);
    expect(second.code).toBe(0);
    expect(second.stderr).not.toContain('[file-server]');
    await waitFor('the first window to be shown', async () =>
      (await invokeInPage(s, 'plugin:window|is_visible')).ok === true ? true : undefined,
    );
    await keepScreenshot(s, 'after-hand-over');
  });
});
