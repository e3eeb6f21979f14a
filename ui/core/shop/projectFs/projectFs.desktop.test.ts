import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GALLERY_DIRS, toPhysicalPath } from '../featureRegistry';
import * as fs from './index';

// A stand-in for the host's page-side interface: records each call and answers from a handler.
type Handler = (cmd: string, args: Record<string, any>) => unknown;
let calls: { cmd: string; args: Record<string, any> }[] = [];
function installHost(handler: Handler = () => null) {
  calls = [];
  window.__AMBERMOOR_IPC__ = {
    invoke: vi.fn(async (cmd: string, args?: unknown) => {
      calls.push({ cmd, args: args as Record<string, any> });
      return handler(cmd, args as Record<string, any>);
    }),
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
    convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}`,
  };
}

afterEach(() => {
  delete window.__AMBERMOOR_IPC__;
});

describe('desktop mapping to native commands', () => {
  beforeEach(() =>
    installHost((cmd) => (cmd === 'file_exists' ? false : cmd === 'read_file' ? [1, 2] : null)),
  );

  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    [
      'createProjectStructure',
      () => fs.createProjectStructure('/s'),
      'create_project_structure',
      { root_path: '/s' },
    ],
    [
      'readFile',
      () => fs.readFile('/s', 'gallery/baidi-tu', 'a.png'),
      'read_file',
      { root_path: '/s', category: 'gallery/baidi-tu', file_name: 'a.png' },
    ],
    [
      'deleteFile',
      () => fs.deleteFile('/s', '\\works\\服装\\', 'a.png'),
      'delete_file',
      { root_path: '/s', category: 'works/服装', file_name: 'a.png' },
    ],
    [
      'listProjectFiles',
      () => fs.listProjectFiles('/s', 'userData'),
      'list_files',
      { root_path: '/s', category: 'userData' },
    ],
    [
      'listGalleryFiles()',
      () => fs.listGalleryFiles('/s'),
      'list_files',
      { root_path: '/s', category: 'gallery' },
    ],
    [
      'listGalleryFiles(id)',
      () => fs.listGalleryFiles('/s', 'baidi-tu'),
      'list_files',
      { root_path: '/s', category: 'gallery/baidi-tu' },
    ],
    [
      'listWorks',
      () => fs.listWorks('/s', '服装'),
      'list_files',
      { root_path: '/s', category: 'works/服装' },
    ],
    ['listMaterials', () => fs.listMaterials('/s'), 'list_files', { root_path: '/s', category: 'materials' }],
    ['listVideoFiles', () => fs.listVideoFiles('/s'), 'list_files', { root_path: '/s', category: 'videos' }],
    [
      'listProjectFilesRecursive',
      () => fs.listProjectFilesRecursive('/s'),
      'list_files',
      { root_path: '/s', category: '' },
    ],
    [
      'listFilesFromExternalPath',
      () => fs.listFilesFromExternalPath('/ext', 'sub'),
      'list_files',
      { root_path: '/ext', category: 'sub' },
    ],
    [
      'listSubdirs',
      () => fs.listSubdirs('/s', 'works'),
      'list_subdirs',
      { root_path: '/s', category: 'works' },
    ],
    [
      'createDirectory',
      () => fs.createDirectory('/s', '用户数据/staging', 'crop'),
      'create_directory',
      { root_path: '/s', category: '用户数据/staging', dir_name: 'crop' },
    ],
    [
      'renameDirectory',
      () => fs.renameDirectory('/s', 'works', 'a', 'b'),
      'rename_directory',
      { root_path: '/s', category: 'works', old_dir_name: 'a', new_dir_name: 'b' },
    ],
    [
      'deleteDirectoryRecursive',
      () => fs.deleteDirectoryRecursive('/s', 'works/a'),
      'delete_directory_recursive',
      { root_path: '/s', category: 'works/a' },
    ],
    ['selectProjectFolder', () => fs.selectProjectFolder(), 'pick_folder', {}],
  ])('%s sends its command with the native keys', async (_name, run, cmd, args) => {
    await run();
    expect(calls[0]).toEqual({ cmd, args });
  });

  it('saves through save_file under req, with the bytes as bytes (sent raw), after checking the name with file_exists', async () => {
    await fs.saveGalleryFile('/s', 'zhutu-haibao', 'a.png', new Uint8Array([0, 127, 255]));
    expect(calls).toEqual([
      { cmd: 'file_exists', args: { root_path: '/s', category: '功能图/主图海报', file_name: 'a.png' } },
      {
        cmd: 'save_file',
        args: {
          req: {
            root_path: '/s',
            category: 'gallery/zhutu-haibao',
            file_name: 'a.png',
            data: new Uint8Array([0, 127, 255]),
          },
        },
      },
    ]);
    expect(calls[1].args.req.data).toBeInstanceOf(Uint8Array);
  });

  it('ensures the 17 gallery folders in registry order', async () => {
    await fs.ensureProjectGalleryDirs('/s');
    expect(calls).toEqual([
      {
        cmd: 'ensure_project_dirs',
        args: { root_path: '/s', dirs: GALLERY_DIRS.map((id) => toPhysicalPath(`gallery/${id}`)) },
      },
    ]);
    expect(calls[0].args.dirs[0]).toBe('功能图/全能绘图');
    expect(calls[0].args.dirs).toHaveLength(17);
  });

  it('makes no call without a root', async () => {
    expect(await fs.listProjectFiles('', 'gallery')).toEqual([]);
    expect(await fs.listSubdirs('', 'gallery')).toEqual([]);
    await fs.ensureProjectGalleryDirs('');
    await expect(fs.createDirectory('', 'works', 'x')).rejects.toThrow();
    expect(calls).toEqual([]);
  });

  it('builds the local address in the separator style of the root', () => {
    expect(fs.buildLocalImageUrl('/s', 'gallery/baidi-tu', 'a.png')).toBe(
      `asset://localhost/${encodeURIComponent('/s/gallery/baidi-tu/a.png')}`,
    );
    expect(fs.buildLocalImageUrl('D:\\\\shop', 'gallery/baidi-tu', 'a.png')).toBe(
      `asset://localhost/${encodeURIComponent('D:\\\\shop\\\\gallery\\\\baidi-tu\\\\a.png')}`,
    );
  });
});

describe('free names', () => {
  // The host's files, by folder-name path; file_exists answers from them.
  function hostWith(existing: string[]) {
    installHost((cmd, args) => {
      if (cmd === 'file_exists') return existing.includes(`${args.category}/${args.file_name}`);
      if (cmd === 'read_file') throw '读取文件失败: Permission denied (os error 13)';
      return `/s/${args.req?.file_name}`;
    });
  }
  const savedName = () => calls.find((c) => c.cmd === 'save_file')!.args.req.file_name as string;

  it.each([
    ['a.png', ['a.png', 'a-001.png'], 'a-002.png'],
    ['a.png', [], 'a.png'],
    ['photo.JPG', ['photo.JPG'], 'photo-001.JPG'],
    ['notes.json', ['notes.json'], 'notes.json'],
    ['.png', ['.png'], '.png'],
    ['a:b*c?.png', [], 'abc.png'],
  ])('%s with %j taken saves as %s', async (name, taken, expected) => {
    hostWith(taken.map((n) => `功能图/白底图生成/${n}`));
    await fs.saveFile('/s', 'gallery/baidi-tu', name, [1]);
    expect(savedName()).toBe(expected);
  });

  it('counts a taken but unreadable file as taken and never reads whole files to decide', async () => {
    hostWith(['功能图/白底图生成/a.png']);
    await fs.saveFile('/s', 'gallery/baidi-tu', 'a.png', [1]);
    expect(savedName()).toBe('a-001.png');
    expect(calls.some((c) => c.cmd === 'read_file')).toBe(false);
  });

  it('names a file of forbidden characters only after the time', async () => {
    hostWith([]);
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000);
    await fs.saveFile('/s', 'userData', '<>|"', [1]);
    expect(savedName()).toBe('file_1700000000000');
    vi.restoreAllMocks();
  });

  it('fails the save when the name cannot be checked', async () => {
    installHost((cmd) => {
      if (cmd === 'file_exists') throw 'Command file_exists not found';
      return null;
    });
    await expect(fs.saveFile('/s', 'gallery/baidi-tu', 'a.png', [1])).rejects.toThrow(
      'Command file_exists not found',
    );
    expect(calls.some((c) => c.cmd === 'save_file')).toBe(false);
  });
});

describe('desktop failures', () => {
  it('passes native error texts on as error messages', async () => {
    installHost(() => {
      throw '目录已存在: /s/作品库/x';
    });
    await expect(fs.createDirectory('/s', 'works', 'x')).rejects.toThrow(
      new Error('目录已存在: /s/作品库/x'),
    );
  });

  it('degrades listings and the shop record to empty answers', async () => {
    installHost((cmd) => {
      if (cmd === 'read_file') return [...new TextEncoder().encode('{not json')];
      throw '读取目录失败: denied';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await fs.listGalleryFiles('/s', 'baidi-tu')).toEqual([]);
    expect(await fs.listSubdirs('/s', 'works')).toEqual([]);
    expect(await fs.readProjectMeta('/s')).toBeNull();
    warn.mockRestore();
  });

  it('tolerates a host without ensure_project_dirs, warning once', async () => {
    installHost(() => {
      throw 'Command ensure_project_dirs not found';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await fs.ensureProjectGalleryDirs('/s');
    await fs.ensureProjectGalleryDirs('/s');
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
    installHost(() => {
      throw '创建目录 功能图/全能绘图 失败: denied';
    });
    await expect(fs.ensureProjectGalleryDirs('/s')).rejects.toThrow('创建目录 功能图/全能绘图 失败: denied');
  });

  it('reads the shop record and gives null for a cancelled folder pick', async () => {
    const meta = fs.createProjectMeta(
      { projectId: 7, name: '店', rootPath: '/s', platform: 'jd' },
      new Date(Date.UTC(2024, 0, 2)),
    );
    expect(meta).toMatchObject({ version: '1.0', createdAt: '2024-01-02T00:00:00.000Z', category: '' });
    installHost((cmd) => (cmd === 'read_file' ? [...fs.projectMetaBytes(meta)] : null));
    expect(await fs.readProjectMeta('/s')).toEqual(meta);
    expect(new TextDecoder().decode(fs.projectMetaBytes(meta))).toContain('\n  "projectId": 7');
    expect(await fs.selectProjectFolder()).toBeNull();
  });
});
