// A file-level fake desktop host with a new shop folder below it for every case: the tests of the gallery's
// files on disk, which need no service and no page.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { installFakeHost, type FakeHost } from './fakeHost';

export interface ShopFolder {
  readonly host: FakeHost;
  /** The case's shop folder (a new one each case, not created until something is written into it). */
  readonly root: string;
}

/** Registers the hooks; `name` gives the folder of the n-th case (default "shop" and n). */
export function shopFolderPerTest(name: (n: number) => string = (n) => 'shop' + n): ShopFolder {
  let host: FakeHost;
  let root = '';
  let n = 0;
  beforeAll(() => {
    host = installFakeHost();
  });
  afterAll(() => host.dispose());
  beforeEach(() => {
    root = join(host.dir, name(++n));
  });
  return {
    get host() {
      return host;
    },
    get root() {
      return root;
    },
  };
}
