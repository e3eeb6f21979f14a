// Runs the real desktop host under WebKitWebDriver, with its own home, runtime and data folders and its
// own session bus, so a run touches nothing of the user's and single-instance tests stay within it.
// The host opts in to automation only with AMBERMOOR_AUTOMATION=1.

import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { WebDriverSession, waitForDriver } from './webdriver';

export const REPO_ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
/** The host binary; AMBERMOOR_CLIENT overrides the default build location. */
export const CLIENT_BINARY = process.env.AMBERMOOR_CLIENT ?? join(REPO_ROOT, 'build/native/ambermoor-client');
/** A tray host for the private bus (test equipment built beside the host). */
export const TRAY_HOST_STUB =
  process.env.AMBERMOOR_TRAY_HOST_STUB ?? join(REPO_ROOT, 'build/native/ambermoor-tray-host-stub');
export const ARTIFACTS_DIR = join(REPO_ROOT, 'test-artifacts');
export const PAGE_ORIGIN = 'ambermoor://localhost';

/** Keeps a screenshot of the window as `<prefix>-<name>.png` in the artifacts folder. */
export function screenshotKeeper(prefix: string): (s: WebDriverSession, name: string) => Promise<void> {
  return async (s, name) => {
    mkdirSync(ARTIFACTS_DIR, { recursive: true });
    writeFileSync(join(ARTIFACTS_DIR, `${prefix}-${name}.png`), await s.screenshot());
  };
}
/** GStreamer's sound outputs, each ranked out of automatic choice. */
const SOUNDLESS = [
  'pulsesink',
  'alsasink',
  'jackaudiosink',
  'oss4sink',
  'osssink',
  'openalsink',
  'pipewiresink',
]
  .map((sink) => `${sink}:NONE`)
  .join(',');

export async function freePort(): Promise<number> {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.once('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address();
      srv.close(() => (typeof addr === 'object' && addr ? res(addr.port) : rej(new Error('no port'))));
    });
  });
}

/** An isolated user for the host: home, runtime folder (PID file), data folder (web-view profile), bus. */
export class HostUser {
  readonly root = mkdtempSync(join(tmpdir(), 'ambermoor-e2e-'));
  readonly home = join(this.root, 'home');
  readonly runtimeDir = join(this.root, 'run');
  readonly dataHome = join(this.root, 'data');
  busAddress = '';
  private bus?: ChildProcess;
  private trayHost?: ChildProcess;

  constructor() {
    mkdirSync(this.home, { recursive: true });
    mkdirSync(this.runtimeDir, { recursive: true, mode: 0o700 });
    mkdirSync(this.dataHome, { recursive: true });
  }

  get pidFile(): string {
    return join(this.runtimeDir, 'ambermoor-tower.pid');
  }

  /** Starts a private session bus (the single-instance hand-over runs over it). */
  async startBus(): Promise<void> {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    this.bus = bus;
    const lines = createInterface({ input: bus.stdout! });
    this.busAddress = await new Promise<string>((res, rej) => {
      lines.once('line', (l) => res(l.trim()));
      bus.once('exit', (code) => rej(new Error(`dbus-daemon ended with ${code}`)));
    });
  }

  /**
   * Starts a tray host on the bus (before the host starts, so that its icon registers): without one the
   * host counts as having no tray.
   */
  async startTrayHost(): Promise<void> {
    const tray = spawn(TRAY_HOST_STUB, [], { env: this.env(), stdio: ['ignore', 'pipe', 'inherit'] });
    this.trayHost = tray;
    const lines = createInterface({ input: tray.stdout! });
    await new Promise<void>((res, rej) => {
      lines.once('line', () => res());
      tray.once('exit', (code) => rej(new Error(`the tray host ended with ${code}`)));
    });
  }

  /** The environment of a host run as this user. */
  env(extra: Record<string, string> = {}): NodeJS.ProcessEnv {
    return {
      ...process.env,
      HOME: this.home,
      XDG_RUNTIME_DIR: this.runtimeDir,
      XDG_DATA_HOME: this.dataHome,
      XDG_CONFIG_HOME: join(this.home, '.config'),
      XDG_CACHE_HOME: join(this.home, '.cache'),
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      NO_AT_BRIDGE: '1',
      // The test machines have no sound device: the web view's media play into GStreamer's fake sink. Without
      // this, each new sound probed the PulseAudio, JACK, OSS and OpenAL sinks in the page process in turn
      // (some seconds each time).
      GST_PLUGIN_FEATURE_RANK: SOUNDLESS,
      ...extra,
    };
  }

  dispose(): void {
    this.trayHost?.kill();
    this.bus?.kill();
    // A host or web process that is still ending can write into the home (its shader cache) while it goes.
    rmSync(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/** A WebKitWebDriver process whose sessions launch the host as `user`. */
export class HostDriver {
  private proc?: ChildProcess;
  url = '';
  log = '';

  constructor(readonly user: HostUser) {}

  async start(): Promise<void> {
    const port = await freePort();
    this.url = `http://127.0.0.1:${port}`;
    this.proc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env: this.user.env({ AMBERMOOR_AUTOMATION: '1' }),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const keep = (d: Buffer) => {
      this.log = (this.log + d.toString()).slice(-20000);
    };
    this.proc.stdout!.on('data', keep);
    this.proc.stderr!.on('data', keep);
    await waitForDriver(this.url);
  }

  /** Launches the host (or a wrapper that runs it) and opens a session on its window. */
  async openSession(binary: string = CLIENT_BINARY, timeoutMs = 180000): Promise<WebDriverSession> {
    // The driver waits for a launched host without limit: one that never comes up fails here, with the
    // driver's output, instead of leaving the suite's set-up to run out.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const session = await Promise.race([
      WebDriverSession.create(this.url, { 'webkitgtk:browserOptions': { binary, args: [] } }),
      new Promise<never>((_, reject) => {
        timer = setTimeout(
          () =>
            reject(
              new Error(
                `the host's session did not open in ${timeoutMs} ms; driver and host output:\n${this.log}`,
              ),
            ),
          timeoutMs,
        );
      }),
    ]).finally(() => clearTimeout(timer));
    await session.setTimeouts({ script: 30000, pageLoad: 30000 });
    return session;
  }

  stop(): void {
    this.proc?.kill();
  }
}

/** Runs the host once more as `user` (without automation) and waits for it to end. */
export async function launchAgain(
  user: HostUser,
  timeoutMs = 30000,
): Promise<{ code: number | null; stderr: string }> {
  return new Promise((res, rej) => {
    const child = spawn(CLIENT_BINARY, [], { env: user.env(), stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr!.on('data', (d: Buffer) => (stderr += d.toString()));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      rej(new Error(`the second launch did not end within ${timeoutMs} ms; stderr: ${stderr}`));
    }, timeoutMs);
    child.once('exit', (code) => {
      clearTimeout(timer);
      res({ code, stderr });
    });
  });
}

/** Calls a host command from the page; {ok} with the value or {err} with the rejection. */
export async function invokeInPage(
  session: WebDriverSession,
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<{ ok?: unknown; err?: unknown }> {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__AMBERMOOR_IPC__.invoke(arguments[0], arguments[1]).then(
       (v) => done({ ok: v === undefined ? null : v }),
       (e) => done({ err: e }));`,
    [cmd, args],
  );
}

export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined>,
  timeoutMs = 20000,
): Promise<T> {
  const until = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const v = await probe();
      if (v !== undefined) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > until)
      throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
    await new Promise((r) => setTimeout(r, 150));
  }
}

/** Waits until the interface has drawn its first page into the window. */
export async function waitForEntryPage(session: WebDriverSession): Promise<void> {
  await waitFor('the entry page', async () =>
    (await session.execute<boolean>("return !!document.querySelector('#root > *')")) ? true : undefined,
  );
}

/** Opens the sign-in page and waits for its form. */
export async function openSignInForm(session: WebDriverSession): Promise<void> {
  await session.navigate(`${PAGE_ORIGIN}/login`);
  await waitFor('the sign-in form', async () =>
    (await session.execute<boolean>(
      `return !!document.querySelector('input[placeholder="请输入密码"]') &&
         !!document.querySelector('input[placeholder="手机号或邮箱"]')`,
    ))
      ? true
      : undefined,
  );
}

/** Fills the sign-in form on screen the way typing does and presses its button. */
export async function submitSignInForm(
  session: WebDriverSession,
  username = 'seller',
  password = 'seller123',
): Promise<void> {
  await session.execute(
    `const type = (placeholder, value) => {
       const input = document.querySelector('input[placeholder="' + placeholder + '"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
       input.dispatchEvent(new Event('input', { bubbles: true }));
     };
     type('手机号或邮箱', arguments[0]);
     type('请输入密码', arguments[1]);
     document.querySelector('[data-testid="login-submit"]').click();`,
    [username, password],
  );
}

/** A shop folder opened as the current project. */
export interface SignedInShop {
  id: number;
  name: string;
  rootPath: string;
}

/**
 * Signs the seller in at the stand-in on `port` and stores the token, the user and `shop` as the current
 * project in the host's entry page, as a signed-in session that opened a shop leaves them.
 */
export async function signInSeller(
  session: WebDriverSession,
  port: number,
  shop: SignedInShop,
): Promise<void> {
  const login = await fetch(`http://127.0.0.1:${port}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'seller', password: 'seller123' }),
  });
  const { access_token: token, user: who } = await login.json();
  await session.navigate(`${PAGE_ORIGIN}/login`);
  await waitForEntryPage(session);
  await session.execute(
    `localStorage.setItem('amq_token', arguments[0]);
     localStorage.setItem('amq_user_info', JSON.stringify(arguments[1] || {}));
     localStorage.setItem('amq_current_project', JSON.stringify(arguments[2]));`,
    [token, who, shop],
  );
}
