// One desktop host per suite, signed in with a shop open: the stand-in, the host's user with its own bus, the
// WebDriver and the session, started before the suite's cases and ended after them.
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { HostDriver, HostUser, signInSeller } from './host';
import type { WebDriverSession } from './webdriver';
import { startService, type StandInService } from '../standIn';

/** The desktop build talks to the stand-in on this port (STAND_IN_PORT at build time, else 18600). */
export const STAND_IN_PORT = Number(process.env.STAND_IN_PORT || 18600);

export interface SignedInHostOptions {
  /** The shop opened as the current project; its folder is shops/<name> in the user's home. */
  shop: { id: number; name: string };
  /** Runs once the shop folder exists, before the stand-in and the host start (fixtures, environment). */
  before?: () => void;
  /** Adjusts the stand-in's state before the host starts. */
  configure?: (state: any) => void;
  /** Runs after the host and the stand-in have ended. */
  after?: () => void;
}

export interface SignedInHost {
  user: HostUser;
  shopRoot: string;
  readonly service: StandInService;
  readonly session: WebDriverSession;
  state: () => any;
  /** The names in a folder of the shop (relative to its root) but hidden ones, none while it does not exist. */
  filesIn: (folder: string) => string[];
}

/** Registers the suite's set-up and tear-down; the values are there once the suite's cases run. */
export function signedInHost(options: SignedInHostOptions): SignedInHost {
  const user = new HostUser();
  const driver = new HostDriver(user);
  const shopRoot = join(user.home, 'shops', options.shop.name);
  let service: StandInService | undefined;
  let session: WebDriverSession | undefined;

  beforeAll(async () => {
    mkdirSync(shopRoot, { recursive: true });
    options.before?.();
    service = await startService({ port: STAND_IN_PORT });
    options.configure?.(service.state);
    await user.startBus();
    await driver.start();
    session = await driver.openSession();
    await signInSeller(session, STAND_IN_PORT, { ...options.shop, rootPath: shopRoot });
  });

  afterAll(async () => {
    await session?.delete().catch(() => undefined);
    driver.stop();
    user.dispose();
    await service?.close();
    options.after?.();
  });

  return {
    user,
    shopRoot,
    get service() {
      if (!service) throw new Error('the stand-in is not started');
      return service;
    },
    get session() {
      if (!session) throw new Error('the host session is not open');
      return session;
    },
    state: () => service!.state as any,
    filesIn: (folder) => {
      const dir = join(shopRoot, folder);
      return existsSync(dir) ? readdirSync(dir).filter((n) => !n.startsWith('.')) : [];
    },
  };
}
