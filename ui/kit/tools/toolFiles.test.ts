// Whether written tool files are still on disk, on real files through the host's file commands.
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { allOnDisk } from './toolFiles';

let host: FakeHost;
beforeAll(() => {
  host = installFakeHost();
});
afterAll(() => host.dispose());

it('holds only while every path is there and names a folder', async () => {
  const root = join(host.dir, 'shop');
  host.write(root, 'gallery/jubu-xiufu', 'a.png', 'a');
  host.write(root, 'gallery/jubu-xiufu', 'b.png', 'b');
  expect(await allOnDisk(root, ['gallery/jubu-xiufu/a.png', 'gallery/jubu-xiufu/b.png'])).toBe(true);
  expect(await allOnDisk(root, ['gallery/jubu-xiufu/a.png', 'gallery/jubu-xiufu/gone.png'])).toBe(false);
  expect(await allOnDisk(root, ['a.png'])).toBe(false);
  expect(await allOnDisk(root, [])).toBe(true);
});
