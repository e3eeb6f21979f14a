import { join } from 'node:path';
import { createElement } from 'react';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { saveImageMetadata } from '@core/image/metadataStore';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { greyPng } from '@test/pngFixtures';
import { render } from '@test/render';
import { until } from '@test/finders';
import { listImages, type GalleryItem } from '../fileSystem/listImages';
import { addImageMetadata } from '../fileSystem/pngText';
import { MetadataModal, loadRecordMetadata } from './MetadataModal';

let host: FakeHost;
beforeAll(() => {
  host = installFakeHost();
});
afterAll(() => host.dispose());

const FOLDER = 'quanneng-huitu';

/** A shop folder named `name` whose gallery holds a.png carrying `settings` and c.png carrying none. */
function shopWith(name: string, settings: Parameters<typeof addImageMetadata>[1]) {
  const root = join(host.dir, name);
  host.write(root, 'gallery/' + FOLDER, 'a.png', addImageMetadata(greyPng([[1]]), settings));
  host.write(root, 'gallery/' + FOLDER, 'c.png', greyPng([[2]]));
  /** The gallery records of the named files, as the panel lists them. */
  const records = async (...names: string[]) => {
    const items = await listImages({ rootPath: root, tab: 'gallery', selectedCategory: FOLDER });
    return names.map((n) => items.find((i) => i.name === n)!);
  };
  return { root, records };
}

it('reads the chunks of a PNG, the local record of a .jpg saved without them, and asks no service in the host', async () => {
  const { root, records } = shopWith('shop', { prompt: '白色杯子', seed: 3 });
  const jpg = host.write(root, 'gallery/' + FOLDER, 'b.jpg', new Uint8Array([0xff, 0xd8, 0xff]));
  // The record of the fallback save is kept under the path the save answered.
  saveImageMetadata(jpg, { prompt: '蓝色瓶子', model: 'm1', taskType: 'drawing' });
  const [a, b, c] = await records('a.png', 'b.jpg', 'c.png');
  expect(await loadRecordMetadata(a, root)).toEqual({ prompt: '白色杯子', seed: '3' });
  expect(await loadRecordMetadata(b, root)).toEqual({ prompt: '蓝色瓶子', model: 'm1' });
  expect(await loadRecordMetadata({ ...c, localPath: jpg }, root)).toEqual({
    prompt: '蓝色瓶子',
    model: 'm1',
  });
  expect(await loadRecordMetadata(c, root)).toBeNull();
});

it('shows the settings the dialog read, or that the picture has none', async () => {
  const { root, records } = shopWith('shop2', { prompt: '红色围巾', seed: 9 });
  const [a, c] = await records('a.png', 'c.png');
  const dialog = (image: GalleryItem) =>
    createElement(MetadataModal, { visible: true, image, rootPath: root, onCancel: () => undefined });
  const view = await render(dialog(a));
  try {
    await until(() => !!document.querySelector('[data-testid="metadata-prompt"]'), 'the settings');
    expect(document.querySelector('[data-testid="metadata-prompt"]')!.textContent).toBe('红色围巾');
    expect(document.querySelector('[data-testid="metadata-modal"]')!.textContent).toContain('种子：9');
    await view.rerender(dialog(c));
    await until(() => document.body.textContent!.includes('该图片不包含元数据'), 'the empty state');
    expect(document.querySelector('[data-testid="metadata-prompt"]')).toBeNull();
  } finally {
    await view.unmount();
  }
});
