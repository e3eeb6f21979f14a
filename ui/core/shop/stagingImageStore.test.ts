import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// jsdom cannot draw: the conversion is checked in a real browser; here it yields fixed PNG bytes.
vi.mock('@core/image/imageExif', async (original) => ({
  ...(await original<typeof import('@core/image/imageExif')>()),
  fileToPngDataUrl: vi.fn(async () => 'data:image/png;base64,iVBORw0KGgo='),
}));

import { fileToPngDataUrl } from '@core/image/imageExif';
import {
  normalizeToPersistableUrl,
  rebuildStagedUrls,
  stageImage,
  stagedTimeOf,
  sweepStaging,
  unstageImage,
} from './stagingImageStore';

// The host's side of the shop folder: folder-name paths to files, and created folders.
let files: Map<string, Uint8Array | number[]>;
let folders: Set<string>;
let calls: { cmd: string; args: any }[];
const physical = (category: string) => category.replace(/^userData/, '用户数据');

beforeEach(() => {
  files = new Map();
  folders = new Set();
  calls = [];
  window.__AMBERMOOR_IPC__ = {
    invoke: async (cmd: string, raw?: unknown) => {
      const args = raw as any;
      calls.push({ cmd, args });
      switch (cmd) {
        case 'get_file_server_port':
          return 47531;
        case 'create_directory': {
          const path = `${physical(args.category)}/${args.dir_name}`;
          if (folders.has(path)) throw `目录已存在: /shop/${path}`;
          folders.add(path);
          return `/shop/${path}`;
        }
        case 'file_exists':
          return files.has(`${physical(args.category)}/${args.file_name}`);
        case 'save_file':
          files.set(`${physical(args.req.category)}/${args.req.file_name}`, args.req.data);
          return `/shop/${physical(args.req.category)}/${args.req.file_name}`;
        case 'list_files': {
          const prefix = `${physical(args.category)}/`;
          return [...files.keys()]
            .filter((k) => k.startsWith(prefix))
            .map((k) => ({ name: k.slice(prefix.length), size: 1, is_dir: false }));
        }
        case 'delete_file':
          files.delete(`${physical(args.category)}/${args.file_name}`);
          return null;
        default:
          throw `Command ${cmd} not found`;
      }
    },
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
    convertFileSrc: (p: string) => p,
  };
});

afterEach(() => {
  delete window.__AMBERMOOR_IPC__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('stageImage', () => {
  it("writes an upright PNG into the page's staging folder and answers its loopback address", async () => {
    vi.useFakeTimers({ now: new Date('2024-05-01T00:00:00Z'), toFake: ['Date'] });
    const staged = await stageImage(new Blob(['jpeg'], { type: 'image/jpeg' }), '/shop', 'crop');
    expect(fileToPngDataUrl).toHaveBeenCalledWith(expect.any(Blob), 2048);
    expect(staged.fileName).toMatch(/^[0-9a-z]+-[0-9a-z]{6}\.png$/);
    expect(stagedTimeOf(staged.fileName)).toBe(Date.parse('2024-05-01T00:00:00Z'));
    expect(staged.localPath).toBe(`用户数据/staging/crop/${staged.fileName}`);
    expect(staged.url).toBe(`http://127.0.0.1:47531/${encodeURIComponent(`/shop/${staged.localPath}`)}`);
    expect(staged.bytes).toBe(8);
    expect(Array.from(files.get(staged.localPath) ?? [])).toEqual([
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,
    ]);
    expect(calls.find((c) => c.cmd === 'create_directory')!.args).toEqual({
      root_path: '/shop',
      category: '用户数据/staging',
      dir_name: 'crop',
    });
  });

  it('stages again into an existing folder and refuses without a shop root', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await stageImage(new Blob(['a']), '/shop', 'crop');
    await stageImage(new Blob(['b']), '/shop', 'crop');
    expect(warn).not.toHaveBeenCalled();
    expect([...files.keys()]).toHaveLength(2);
    await expect(stageImage(new Blob(['c']), '', 'crop')).rejects.toThrow(
      '[stageImage] rootPath 为空,无法暂存商品图',
    );
  });

  it('removes one staged file', async () => {
    const staged = await stageImage(new Blob(['a']), '/shop', 'crop');
    await unstageImage('/shop', staged);
    expect(files.size).toBe(0);
  });
});

describe('normalizeToPersistableUrl', () => {
  const blob = new Blob(['x'], { type: 'image/png' });

  it.each([
    ['https://cdn.example/a.png', blob, '/shop', 'https://cdn.example/a.png'],
    ['http://127.0.0.1:47531/x', blob, '/shop', 'http://127.0.0.1:47531/x'],
    ['asset://localhost/a', blob, '/shop', 'asset://localhost/a'],
    ['blob:http://page/1', null, '/shop', 'blob:http://page/1'],
  ])('%s stays as it is', async (address, b, root, expected) => {
    expect(await normalizeToPersistableUrl(address, b, root, 'crop')).toBe(expected);
    expect(files.size).toBe(0);
  });

  it('reads the picture as a data URL without a shop, and stages it with one', async () => {
    expect(await normalizeToPersistableUrl('blob:http://page/1', blob, '', 'crop')).toBe(
      'data:image/png;base64,eA==',
    );
    expect(await normalizeToPersistableUrl('blob:http://page/1', blob, '/shop', 'crop')).toMatch(
      /^http:\/\/127\.0\.0\.1:47531\//,
    );
  });

  it('keeps the given address when staging fails', async () => {
    vi.mocked(fileToPngDataUrl).mockRejectedValueOnce(new Error('Failed to load image for PNG conversion'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await normalizeToPersistableUrl('blob:http://page/1', blob, '/shop', 'crop')).toBe(
      'blob:http://page/1',
    );
    expect(warn).toHaveBeenCalled();
  });
});

describe('sweepStaging', () => {
  it("deletes files older than 7 days by the time in their names, in the pages' folders only", async () => {
    vi.useFakeTimers({ now: new Date('2024-05-10T00:00:00Z'), toFake: ['Date'] });
    const daysAgo = (d: number) => (Date.now() - d * 86_400_000).toString(36);
    for (const name of [`${daysAgo(8)}-aaaaaa.png`, `${daysAgo(6)}-bbbbbb.png`, 'photo.png', '-x.png']) {
      files.set(`用户数据/staging/crop/${name}`, [1]);
    }
    files.set(`用户数据/staging/compare/${daysAgo(30)}-cccccc.png`, [1]);

    expect(await sweepStaging('/shop', undefined, { pageKeys: ['crop'] })).toBe(1);
    expect([...files.keys()].sort()).toEqual(
      [
        `用户数据/staging/compare/${daysAgo(30)}-cccccc.png`,
        `用户数据/staging/crop/${daysAgo(6)}-bbbbbb.png`,
        '用户数据/staging/crop/-x.png',
        '用户数据/staging/crop/photo.png',
      ].sort(),
    );
    expect(calls.filter((c) => c.cmd === 'list_files').map((c) => c.args.category)).toEqual([
      '用户数据/staging/crop',
    ]);

    vi.setSystemTime(new Date('2024-05-15T00:00:00Z'));
    expect(await sweepStaging('/shop')).toBe(2);
    expect(await sweepStaging('')).toBe(0);
  });
});

describe('rebuildStagedUrls', () => {
  it('gives fresh loopback addresses and leaves asset addresses alone', async () => {
    const rebuilt = await rebuildStagedUrls('/shop', [
      { localPath: '用户数据/staging/crop/a.png', fileName: 'a.png', url: 'http://127.0.0.1:1/old' },
      { localPath: '用户数据/staging/crop/b.png', fileName: 'b.png', url: 'asset://localhost/b' },
      { url: 'https://cdn.example/c.png' },
    ]);
    expect(rebuilt.map((e) => e.url)).toEqual([
      `http://127.0.0.1:47531/${encodeURIComponent('/shop/用户数据/staging/crop/a.png')}`,
      'asset://localhost/b',
      'https://cdn.example/c.png',
    ]);
    expect(await rebuildStagedUrls('/shop', [])).toEqual([]);
  });
});
