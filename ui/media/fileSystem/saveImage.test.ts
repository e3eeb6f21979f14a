import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { readImageMetadata } from '@core/image/metadataStore';
import { installFakeHost, type FakeHost } from '@test/fakeHost';
import { chunksOf, greyPng } from '@test/pngFixtures';
import { startStandIn, type StandIn } from '@test/standIn';
import { downloadFile, downloadLimiter } from './download';
import { readPngMetadata } from './pngText';
import {
  batchSaveImages,
  GALLERY_UPDATED_EVENT,
  saveImage,
  saveLimiter,
  type GalleryUpdatedDetail,
} from './saveImage';
import { resetPageNameCounter } from './freeNames';
import { saveToMaterial, saveToWork } from './worksAndMaterials';

// The web view's decoder: JPEG bytes decode (to a fixed PNG), anything else does not.
const CONVERTED = greyPng([[9, 8, 7]]);
vi.mock('./toPng', () => ({
  convertToPng: vi.fn(async (bytes: Uint8Array) => {
    if (bytes[0] === 0xff && bytes[1] === 0xd8) return new Uint8Array(CONVERTED);
    throw new Error('图片解码失败');
  }),
  redrawShownImage: vi.fn(async () => null),
}));

const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70]);
const WEBP_UNDECODABLE = new Uint8Array([0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50]);
const UNKNOWN = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);

let host: FakeHost;
let root: string;
let events: GalleryUpdatedDetail[];
const onEvent = (e: Event) => events.push((e as CustomEvent<GalleryUpdatedDetail>).detail);

beforeAll(() => {
  host = installFakeHost();
  window.addEventListener(GALLERY_UPDATED_EVENT, onEvent);
});
afterAll(() => {
  window.removeEventListener(GALLERY_UPDATED_EVENT, onEvent);
  host.dispose();
});

let shopCount = 0;
beforeEach(() => {
  root = join(host.dir, `店铺${++shopCount}`);
  events = [];
  host.calls.length = 0;
  host.answer = () => undefined;
  host.before = () => undefined;
  resetPageNameCounter();
});

const folderFiles = (galleryFolder: string) => {
  const dir = join(root, '功能图', galleryFolder);
  return existsSync(dir) ? readdirSync(dir).sort() : [];
};
const png = () => greyPng([[1, 2, 3]]);

describe('names', () => {
  it.each<[string, Array<Partial<Parameters<typeof saveImage>[0]>>, string, string[]]>([
    [
      'the same name twice',
      [{ fileName: 'a.png' }, { fileName: 'a.png' }],
      '全能绘图',
      ['a-001.png', 'a.png'],
    ],
    [
      'the store name rule, counting on across folders',
      [
        { storeName: 'my shop', route: '/ecommerce/change-bg' },
        { storeName: 'my shop', route: '/ecommerce/change-bg' },
        { storeName: 'my shop', route: '/ecommerce/white-background' },
      ],
      '智能融图',
      ['智能融图-001-myshop.png', '智能融图-002-myshop.png'],
    ],
    [
      'store name and group token with a page label',
      [
        {
          storeName: 'my shop',
          route: '/ecommerce/change-bg',
          uniqueGroupPrefix: 'set:2024/abc',
          pageIndex: 3,
          pageLabel: '第3页 细节｜材质',
        },
      ],
      '智能融图',
      ['智能融图-set2024abc-p03-细节-myshop.png'],
    ],
    [
      'a route outside the registry',
      [{ storeName: '小店', route: '/nowhere' }],
      '全能绘图',
      ['其他-001-小店.png'],
    ],
  ])('%s', async (_name, saves, folder, expected) => {
    for (const s of saves) await saveImage({ imageData: png(), ...s, rootPath: root });
    expect(folderFiles(folder)).toEqual(expected);
  });

  it('names by the subDir folder label when no route is given', async () => {
    const path = await saveImage({
      rootPath: root,
      imageData: png(),
      storeName: 's',
      uniqueGroupPrefix: 'g1',
      subDir: 'zhutu-haibao/细节',
      pageIndex: 12,
    });
    expect(path).toBe(join(root, '功能图', '主图海报', '细节', '主图海报-g1-p12-page12-s.png'));
    expect(events).toEqual([{ rootPath: root, tab: 'gallery', category: 'zhutu-haibao/细节', path }]);
  });

  it('gives an unnamed save an img_ name', async () => {
    const path = await saveImage({ rootPath: root, imageData: png(), route: '/ecommerce/white-background' });
    expect(path).toMatch(/功能图\/白底图生成\/img_\d+_[a-z0-9]{6}\.png$/);
  });

  it('keeps four saves of one name at the same time apart', async () => {
    // Every check answers "free" until the first write lands, as when the saves race each other.
    host.before = (cmd) => new Promise((r) => setTimeout(r, cmd === 'save_file' ? 30 : 1));
    const paths = await Promise.all(
      [1, 2, 3, 4].map((n) => saveImage({ rootPath: root, imageData: greyPng([[n]]), fileName: 'same.png' })),
    );
    expect(new Set(paths).size).toBe(4);
    expect(folderFiles('全能绘图')).toEqual(['same-001.png', 'same-002.png', 'same-003.png', 'same.png']);
    const pixels = folderFiles('全能绘图').map((f) => readFileSync(join(root, '功能图', '全能绘图', f)));
    expect(new Set(pixels.map((b) => b.toString('hex'))).size).toBe(4);
  });

  it('keeps a given file name even when its extension differs from the bytes', async () => {
    const path = await saveImage({
      rootPath: root,
      imageData: JPEG,
      fileName: 'x.jpg',
      metadata: { prompt: 'p' },
    });
    expect(path.endsWith('x.jpg')).toBe(true);
    expect(readPngMetadata(readFileSync(path))).toEqual({ prompt: 'p' });
  });
});

describe('formats', () => {
  const meta = { prompt: '白色杯子', taskType: 'drawing' };
  it.each<[string, Uint8Array, RegExp, boolean, boolean]>([
    // name, bytes, saved name, chunks in the file, local metadata record
    ['JPEG becomes PNG with its chunks', JPEG, /\.png$/, true, false],
    ['an undecodable picture keeps its bytes as .jpg', WEBP_UNDECODABLE, /\.jpg$/, false, true],
    ['bytes of no known format pass as PNG without chunks', UNKNOWN, /\.png$/, false, false],
  ])('%s', async (_name, bytes, ext, chunks, record) => {
    const path = await saveImage({ rootPath: root, imageData: bytes, metadata: meta });
    expect(path).toMatch(ext);
    const onDisk = readFileSync(path);
    if (!chunks && !record) expect(onDisk.equals(Buffer.from(bytes))).toBe(true);
    expect(readPngMetadata(onDisk)).toEqual(chunks ? meta : {});
    const stored = readImageMetadata(path);
    if (record) expect(stored).toMatchObject({ ...meta, imagePath: path });
    else expect(stored).toBeNull();
  });

  it.each([
    ['a catalogue id', '1001', 'nano-banana-2'],
    ['an alias', '香蕉', 'nano-banana-2'],
    ['a model the catalogue does not know', 'my-model', 'my-model'],
  ])(
    'names the model of %s by the catalogue model name, in the file and the record',
    async (_, key, name) => {
      localStorage.setItem(
        'modelConfigs',
        JSON.stringify([{ id: 1001, model_name: 'nano-banana-2', alias: '香蕉', model_type: 'image' }]),
      );
      try {
        const path = await saveImage({
          rootPath: root,
          imageData: png(),
          metadata: { prompt: 'p', model: key },
        });
        expect(readPngMetadata(readFileSync(path)).model).toBe(name);
        const kept = await saveImage({
          rootPath: root,
          imageData: WEBP_UNDECODABLE,
          metadata: { prompt: 'p', model: key },
        });
        expect(readImageMetadata(kept)?.model).toBe(name);
      } finally {
        localStorage.removeItem('modelConfigs');
      }
    },
  );

  it('fails on a missing image and on a failed write, without an event', async () => {
    await expect(saveImage({ rootPath: root })).rejects.toThrow(
      '[fs.saveImage] 必须提供 imageData 或 imageUrl',
    );
    host.answer = (cmd) => {
      if (cmd === 'save_file') throw '写入文件失败: 磁盘已满';
      return undefined;
    };
    await expect(
      saveImage({ rootPath: root, imageData: WEBP_UNDECODABLE, metadata: { prompt: 'p' } }),
    ).rejects.toThrow('写入文件失败: 磁盘已满');
    expect(events).toEqual([]);
    expect(localStorage.getItem('amq_image_metadata')).toBeNull();
  });

  it('writes chunks that pngcheck accepts and an independent reader gives back', async () => {
    const prompt = '红色保温杯，白底 ☕\n第二行 "引号"';
    const path = await saveImage({
      rootPath: root,
      imageData: greyPng([[0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44]]),
      metadata: { prompt, steps: 0, created_at: '2024-05-01T08:00:00.000Z', mode: '极简' },
    });
    const check = execFileSync('pngcheck', ['-v', path], { encoding: 'utf8' });
    expect(check).toMatch(/No errors detected/);
    expect(check.match(/chunk iTXt/g)).toHaveLength(6);
    const python = [
      'import json, struct, sys',
      'data = open(sys.argv[1], "rb").read()',
      'pos, out = 8, {}',
      'while pos < len(data):',
      '    n, kind = struct.unpack(">I4s", data[pos:pos + 8])',
      '    body = data[pos + 8:pos + 8 + n]',
      '    if kind == b"iTXt":',
      '        key, rest = body.split(b"\\0", 1)',
      '        lang, trans, text = rest[2:].split(b"\\0", 2)',
      '        out[key.decode()] = text.decode("utf-8")',
      '    pos += 12 + n',
      '    if kind == b"IEND": break',
      'print(json.dumps(out, ensure_ascii=False))',
    ].join('\n');
    const read = JSON.parse(execFileSync('python3', ['-c', python, path], { encoding: 'utf8' }));
    expect(read).toEqual({
      prompt,
      steps: '0',
      created_at: '2024-05-01T08:00:00.000Z',
      Software: 'AmbermoorTower',
      Description: 'Generated by AmbermoorTower at 2024-05-01T08:00:00.000Z',
      mode: '极简',
    });
    expect(chunksOf(readFileSync(path)).every((c) => c.crcOk)).toBe(true);
  });
});

describe('batches, works and materials', () => {
  it('saves a batch in order, leaving out a failed input', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const paths = await batchSaveImages({
      rootPath: root,
      inputs: [png(), 'data:image/png;base64,', Array.from(greyPng([[5]]))],
      route: '/drawing',
      storeName: '店',
      uniqueGroupPrefix: 'G',
      metadata: [{ prompt: 'one' }, { prompt: 'two' }, { prompt: 'three' }],
    });
    expect(paths.map((p) => p.split('/').pop())).toEqual([
      '其他-G-p01-page1-店.png',
      '其他-G-p03-page3-店.png',
    ]);
    expect(readPngMetadata(readFileSync(paths[1]))).toEqual({ prompt: 'three' });
    expect(warn.mock.calls.some((c) => c[0] === '[fs.batchSaveImages] 第2张保存失败:')).toBe(true);
    warn.mockRestore();
  });

  it('names material_ and work_ files by the bytes they write and fires no event', async () => {
    const jpegUrl = 'data:image/jpeg;base64,' + Buffer.from(JPEG).toString('base64');
    const material = await saveToMaterial(root, jpegUrl, '模特', '春季');
    expect(material).toMatch(/素材库\/模特\/春季\/material_\d+\.jpg$/);
    expect(readFileSync(material).equals(Buffer.from(JPEG))).toBe(true);
    const work = await saveToWork(root, jpegUrl, '主图', undefined, { prompt: 'p' });
    expect(work).toMatch(/作品库\/主图\/work_\d+\.png$/);
    expect(readPngMetadata(readFileSync(work))).toEqual({ prompt: 'p' });
    const kept = await saveToWork(
      root,
      'data:image/webp;base64,' + Buffer.from(WEBP_UNDECODABLE).toString('base64'),
      '主图',
    );
    expect(kept).toMatch(/work_\d+\.webp$/);
    expect(events).toEqual([]);
  });
});

describe('the download chain', () => {
  let service: StandIn;
  beforeAll(async () => {
    service = await startStandIn();
    service.state.uploads.set('hosted.png', { type: 'image/png', bytes: Buffer.from(greyPng([[77]])) });
  });
  afterAll(() => service.close());
  afterEach(() => vi.unstubAllGlobals());

  const hostedUrl = () => `${service.url}/api/v1/media/uploads/hosted.png`;
  const proxied = () => service.state.requests.filter((r: any) => r.path === '/proxy/proxy-image').length;

  it('decodes data URLs and bare Base64 without a request, but only bare text that is a picture', async () => {
    const fetchSpy = vi.fn(
      async () =>
        new Response('<!doctype html><html></html>', {
          status: 200,
          headers: { 'content-type': 'text/html' },
        }),
    );
    vi.stubGlobal('fetch', fetchSpy);
    const b64 = Buffer.from(png()).toString('base64');
    expect(Buffer.from(await downloadFile('data:image/png;base64,' + b64)).equals(png())).toBe(true);
    expect(Buffer.from(await downloadFile('/' + b64.replace(/(.{16})/g, '$1\n'))).equals(png())).toBe(true);
    expect(fetchSpy).not.toHaveBeenCalled();
    // A relative address of letters, digits and slashes is an address, and an HTML reply fails its step.
    await expect(downloadFile('api/v1/media/generated/task1')).rejects.toThrow(
      '图片下载失败（所有方式均不可用）: api/v1/media/generated/task1',
    );
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });

  it('asks the host first, then the service proxy', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host.answer = (cmd) => {
      if (cmd === 'download_bytes') throw '下载失败: 连接被拒绝';
      return undefined;
    };
    const before = proxied();
    const bytes = await downloadFile(hostedUrl());
    expect(Buffer.from(bytes).equals(greyPng([[77]]))).toBe(true);
    expect(host.calls.filter((c) => c.cmd === 'download_bytes')).toHaveLength(1);
    expect(proxied()).toBe(before + 1);

    // The host's answer, in any of its forms, wins; an empty or HTML answer does not.
    for (const reply of [
      greyPng([[77]]),
      Array.from(greyPng([[77]])),
      Buffer.from(greyPng([[77]])).toString('base64'),
    ]) {
      host.answer = (cmd) => (cmd === 'download_bytes' ? reply : undefined);
      expect(Buffer.from(await downloadFile(hostedUrl())).equals(greyPng([[77]]))).toBe(true);
    }
    expect(proxied()).toBe(before + 1);
    for (const reply of [new Uint8Array(0), new TextEncoder().encode('<html>error</html>')]) {
      host.answer = (cmd) => (cmd === 'download_bytes' ? reply : undefined);
      await downloadFile(hostedUrl());
    }
    expect(proxied()).toBe(before + 3);
    // A foreign address that the proxy refuses fails every way.
    await expect(downloadFile('https://elsewhere.test/x.png')).rejects.toThrow(
      '图片下载失败（所有方式均不可用）: https://elsewhere.test/x.png',
    );
    warn.mockRestore();
  });

  it('runs at most four downloads and four saves at once', async () => {
    let downloadsSeen = 0;
    let savesSeen = 0;
    host.before = async () => {
      downloadsSeen = Math.max(downloadsSeen, downloadLimiter.active);
      savesSeen = Math.max(savesSeen, saveLimiter.active);
      await new Promise((r) => setTimeout(r, 5));
    };
    host.answer = (cmd) => (cmd === 'download_bytes' ? greyPng([[1]]) : undefined);
    await Promise.all(
      Array.from({ length: 12 }, (_, i) => saveImage({ rootPath: root, imageUrl: `${hostedUrl()}?n=${i}` })),
    );
    expect(folderFiles('全能绘图')).toHaveLength(12);
    expect([downloadsSeen, savesSeen]).toEqual([4, 4]);
    expect([
      downloadLimiter.active,
      saveLimiter.active,
      downloadLimiter.waiting,
      saveLimiter.waiting,
    ]).toEqual([0, 0, 0, 0]);
  });
});
