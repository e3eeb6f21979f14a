import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { saveImageMetadata } from '@core/image/metadataStore';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { greyPng } from '@test/pngFixtures';
import { listImages } from '../fileSystem/listImages';
import { addImageMetadata } from '../fileSystem/pngText';
import { loadRecordMetadata } from './MetadataModal';

let host: FakeHost;
beforeAll(() => {
  host = installFakeHost();
});
afterAll(() => host.dispose());

it('reads the chunks of a PNG, the local record of a .jpg saved without them, and asks no service in the host', async () => {
  const root = join(host.dir, 'shop');
  host.write(
    root,
    'gallery/quanneng-huitu',
    'a.png',
    addImageMetadata(greyPng([[1]]), { prompt: '白色杯子', seed: 3 }),
  );
  const jpg = host.write(root, 'gallery/quanneng-huitu', 'b.jpg', new Uint8Array([0xff, 0xd8, 0xff]));
  host.write(root, 'gallery/quanneng-huitu', 'c.png', greyPng([[2]]));
  // The record of the fallback save is kept under the path the save answered.
  saveImageMetadata(jpg, { prompt: '蓝色瓶子', model: 'm1', taskType: 'drawing' });
  const items = await listImages({ rootPath: root, tab: 'gallery', selectedCategory: 'quanneng-huitu' });
  const [a, b, c] = ['a.png', 'b.jpg', 'c.png'].map((n) => items.find((i) => i.name === n)!);
  expect(await loadRecordMetadata(a, root)).toEqual({ prompt: '白色杯子', seed: '3' });
  expect(await loadRecordMetadata(b, root)).toEqual({ prompt: '蓝色瓶子', model: 'm1' });
  expect(await loadRecordMetadata({ ...c, localPath: jpg }, root)).toEqual({
    prompt: '蓝色瓶子',
    model: 'm1',
  });
  expect(await loadRecordMetadata(c, root)).toBeNull();
});
