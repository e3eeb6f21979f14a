// One desktop host per suite: the stand-in, the host's user with its own bus, the WebDriver and the session,
// started before the suite's cases and ended after them; signed in with a shop open where the suite asks.
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { HostDriver, HostUser, signInSeller } from './host';
import type { WebDriverSession } from './webdriver';
import { startService, type StandInService } from '../standIn';

/** The desktop build talks to the stand-in on this port (STAND_IN_PORT at build time, else 18600). */
export const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);

const PICK_FOLDER_ENV = 'AMBERMOOR_TEST_PICK_FOLDER';

export interface DesktopHostOptions {
  /** Runs before the stand-in and the host start (folders, fixtures). */
  before?: () => void;
  /** Adjusts the stand-in's state before the host starts. */
  configure?: (state: any) => void;
  /** Runs after the host and the stand-in have ended. */
  after?: () => void;
  /** The stand-in logs nothing. */
  quiet?: boolean;
  /** A tray host runs on the user's bus before the host starts (without one the host has no tray). */
  trayHost?: boolean;
  /** The folder the host's folder picker answers (its test switch) instead of opening its dialog. */
  pickFolder?: () => string;
  /** The program the session launches (a wrapper that runs the host); the host itself by default. */
  binary?: () => string;
  /** Runs once the session is open, before the suite's cases. */
  opened?: (session: WebDriverSession) => Promise<void>;
}

export interface DesktopHost {
  user: HostUser;
  readonly service: StandInService;
  readonly session: WebDriverSession;
  state: () => any;
  /** Ends the session before the suite's end (its host has gone), so the tear-down has none to end. */
  endSession: () => Promise<void>;
}

/** Registers the set-up and tear-down of a host that nobody is signed in to yet. */
export function desktopHost(options: DesktopHostOptions = {}): DesktopHost {
  const user = new HostUser();
  const driver = new HostDriver(user);
  let service: StandInService | undefined;
  let session: WebDriverSession | undefined;
  let pickFolderBefore: string | undefined;

  beforeAll(async () => {
    options.before?.();
    service = await startService({ port: STAND_IN_PORT, quiet: options.quiet });
    options.configure?.(service.state);
    // The host inherits the driver's environment, which is read when the driver starts.
    if (options.pickFolder !== undefined) {
      pickFolderBefore = process.env[PICK_FOLDER_ENV];
      process.env[PICK_FOLDER_ENV] = options.pickFolder();
    }
    await user.startBus();
    if (options.trayHost) await user.startTrayHost();
    await driver.start();
    session = await driver.openSession(options.binary?.());
    await options.opened?.(session);
  });

  afterAll(async () => {
    // A session that never opened or ended early means the host did not start or went away: what it and
    // the driver printed names why.
    const ended = session
      ? await session.currentUrl().then(
          () => false,
          () => true,
        )
      : true;
    if (ended)
      console.error(
        `[desktop] the host's session had ended or never opened; driver and host output:\n${driver.log}`,
      );
    await session?.delete().catch(() => undefined);
    driver.stop();
    user.dispose();
    await service?.close();
    if (options.pickFolder !== undefined) {
      if (pickFolderBefore === undefined) delete process.env[PICK_FOLDER_ENV];
      else process.env[PICK_FOLDER_ENV] = pickFolderBefore;
    }
    options.after?.();
  });

  return {
    user,
    get service() {
      if (!service) throw new Error('the stand-in is not started');
      return service;
    },
    get session() {
      if (!session) throw new Error('the host session is not open');
      return session;
    },
    state: () => service!.state as any,
    endSession: async () => {
      await session?.delete().catch(() => undefined);
      session = undefined;
    },
  };
}

export interface SignedInHostOptions extends Omit<DesktopHostOptions, 'opened'> {
  /** The shop opened as the current project; its folder is shops/<name> in the user's home. */
  shop: { id: number; name: string };
  /** Runs once the shop folder exists, before the stand-in and the host start (fixtures, environment). */
  before?: () => void;
  /** Runs once the seller is signed in with the shop open, before the suite's cases. */
  signedIn?: (session: WebDriverSession) => Promise<void>;
}

export interface SignedInHost extends DesktopHost {
  shopRoot: string;
  /** The names in a folder of the shop (relative to its root) but hidden ones, none while it does not exist. */
  filesIn: (folder: string) => string[];
}

/** Registers the suite's set-up and tear-down; the values are there once the suite's cases run. */
export function signedInHost(options: SignedInHostOptions): SignedInHost {
  const { shop, before, signedIn, ...rest } = options;
  let shopRoot = '';
  const host = desktopHost({
    ...rest,
    before: () => {
      mkdirSync(shopRoot, { recursive: true });
      before?.();
    },
    opened: async (session) => {
      await signInSeller(session, STAND_IN_PORT, { ...shop, rootPath: shopRoot });
      await signedIn?.(session);
    },
  });
  shopRoot = join(host.user.home, 'shops', shop.name);
  return {
    user: host.user,
    state: host.state,
    endSession: host.endSession,
    get service() {
      return host.service;
    },
    get session() {
      return host.session;
    },
    shopRoot,
    filesIn: (folder) => {
      const dir = join(shopRoot, folder);
      return existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : [];
    },
  };
}
