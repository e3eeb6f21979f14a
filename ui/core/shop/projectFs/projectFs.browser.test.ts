import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeDirHandle } from '@test/fakeDirHandle';

// Folder grants live in IndexedDB, which jsdom lacks: keep them in a map.
const idb = vi.hoisted(() => new Map<string, unknown>());
vi.mock('idb-keyval', () => ({
  get: async (k: string) => idb.get(k),
  set: async (k: string, v: unknown) => void idb.set(k, v),
  del: async (k: string) => void idb.delete(k),
}));

import * as fs from './index';
import { useStore } from '@core/session/store';
import { attachBrowserFs, clearStoredHandle, getProjectFs, installShopFolderAccess } from './shopFsRegistry';

let root: FakeDirHandle;
let picker: ReturnType<typeof vi.fn>;

function installPicker(answer: () => Promise<unknown>) {
  picker = vi.fn(answer);
  (window as any).showDirectoryPicker = picker;
}

let blobCount = 0;
beforeEach(async () => {
  // jsdom has no object URLs.
  URL.createObjectURL = vi.fn(() => `blob:test/${++blobCount}`);
  URL.revokeObjectURL = vi.fn();
  idb.clear();
  await fs.clearBrowserHandle();
  root = new FakeDirHandle('我的店');
  installPicker(async () => root);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  delete (window as any).showDirectoryPicker;
  vi.restoreAllMocks();
});

describe('browser shop folder', () => {
  it('creates the shop structure under the picked folder and remembers the grant', async () => {
    expect(await fs.selectProjectFolder()).toBe('我的店');
    expect(idb.get('projectFs:dirHandle:default')).toBe(root);
    await fs.createProjectStructure('我的店');
    const paths = root.paths();
    for (const p of [
      '用户数据/',
      '素材库/模特/',
      '作品库/主图/',
      '作品库/3C/',
      '视频/',
      '草稿/',
      '功能图/全能绘图/',
      '功能图/MASS-半成品/',
    ]) {
      expect(paths).toContain(p);
    }
    expect(paths.filter((p) => /^功能图\/[^/]+\/$/.test(p))).toHaveLength(17);
  });

  it('saves into label folders, picks free names and reads back', async () => {
    await fs.selectProjectFolder();
    await root.put('功能图/白底图生成/a.png', 'old');
    await root.put('功能图/白底图生成/a-001.png', 'old');
    expect(await fs.saveGalleryFile('s', 'baidi-tu', 'a.png', new TextEncoder().encode('new'))).toBe(
      'gallery/baidi-tu/a-002.png',
    );
    expect(await root.text('功能图/白底图生成/a-002.png')).toBe('new');
    expect(new TextDecoder().decode(await fs.readFile('s', 'gallery/baidi-tu', 'a-002.png'))).toBe('new');
    // Non-media files are replaced in place.
    await fs.saveUserData('s', 'notes.json', new TextEncoder().encode('1'));
    await fs.saveUserData('s', 'notes.json', new TextEncoder().encode('2'));
    expect(await root.text('用户数据/notes.json')).toBe('2');
    // A folder of the same name counts as taken.
    await root
      .getDirectoryHandle('视频', { create: true })
      .then((d) => d.getDirectoryHandle('clip.mp4', { create: true }));
    expect(await fs.saveVideoFile('s', 'clip.mp4', [1])).toBe('videos/clip-001.mp4');
  });

  it('gives saves of one name at once names of their own', async () => {
    await fs.selectProjectFolder();
    const paths = await Promise.all(
      ['1', '2', '3'].map((text) =>
        fs.saveMaterial('s', '白底图', 'material_1.png', new TextEncoder().encode(text)),
      ),
    );
    expect(paths).toEqual([
      'materials/白底图/material_1.png',
      'materials/白底图/material_1-001.png',
      'materials/白底图/material_1-002.png',
    ]);
    const texts = await Promise.all(paths.map((p) => root.text(p.replace('materials/', '素材库/'))));
    expect(texts).toEqual(['1', '2', '3']);
    // Once written, the name counts as taken on disk.
    expect(await fs.saveMaterial('s', '白底图', 'material_1.png', [4])).toBe(
      'materials/白底图/material_1-003.png',
    );
  });

  it('lists folders, walks sub-folders and keeps a logical folder that already exists', async () => {
    await fs.selectProjectFolder();
    await root.put('作品库/服装/新品/a.png', 'x');
    await root.put('作品库/服装/b.png', 'x');
    await root.put('gallery/tupian-caijian/c.png', 'x');
    const listed = await fs.listWorks('s', '服装');
    expect(listed.sort((a, b) => a.name.localeCompare(b.name))).toEqual([
      { name: 'b.png', size: 0, is_dir: false },
      { name: '新品', size: 0, is_dir: true },
    ]);
    expect(await fs.listSubdirs('s', 'works')).toEqual(['服装', '服装/新品']);
    expect(await fs.listProjectFiles('s', 'userData/staging/crop')).toEqual([]);
    expect(root.paths()).toContain('用户数据/staging/crop/');
    expect(await fs.listProjectFilesRecursive('s')).toEqual([]);
  });

  it('creates, renames and deletes folders', async () => {
    await fs.selectProjectFolder();
    expect(await fs.createDirectory('s', 'materials/模特', '春季')).toBe('春季');
    await expect(fs.createDirectory('s', 'materials/模特', '春季')).rejects.toThrow('目录已存在: 春季');
    await root.put('素材库/模特/春季/x/a.png', 'a');
    expect(await fs.renameDirectory('s', 'materials/模特', '春季', '夏季')).toBe('夏季');
    expect(root.paths().filter((p) => p.includes('季'))).toEqual([
      '素材库/模特/夏季/',
      '素材库/模特/夏季/x/',
      '素材库/模特/夏季/x/a.png',
    ]);
    await expect(fs.renameDirectory('s', 'materials/模特', '夏季', '夏季')).rejects.toThrow('目标已存在');
    expect(root.paths()).toContain('素材库/模特/夏季/x/a.png');
    await fs.deleteDirectoryRecursive('s', 'materials/模特/夏季');
    expect(root.paths().some((p) => p.includes('季'))).toBe(false);
    await fs.ensureProjectGalleryDirs('s');
    await fs.deleteDirectoryRecursive('s', 'gallery/baidi-tu');
    expect(root.paths()).not.toContain('功能图/白底图生成/');
    await expect(fs.deleteDirectoryRecursive('s', '/')).rejects.toThrow('无效的目录路径');
  });

  it('deletes through the handle only and reports a refused removal without asking the service', async () => {
    await fs.selectProjectFolder();
    await root.put('功能图/白底图生成/a.png', 'x');
    await root.put('功能图/白底图生成/b.png', 'x');
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    await fs.deleteFile('s', 'gallery/baidi-tu', 'a.png');
    expect(root.paths()).not.toContain('功能图/白底图生成/a.png');
    (
      await root.getDirectoryHandle('功能图').then((g) => g.getDirectoryHandle('白底图生成'))
    ).refuseRemoval.add('b.png');
    await expect(fs.deleteFile('s', 'gallery/baidi-tu', 'b.png')).rejects.toMatchObject({
      name: 'NoModificationAllowedError',
    });
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('keeps a display address while its file is unchanged, and makes a new one when it changes', async () => {
    await fs.selectProjectFolder();
    await root.put('功能图/白底图生成/a.png', 'x');
    const url = await fs.getBrowserImageUrl('gallery/baidi-tu', 'a.png');
    expect(url).toMatch(/^blob:/);
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'a.png')).toBe(url);
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'missing.png')).toBe('');
    // A file still being written (empty) gets no address, and the written picture one of its own.
    await root.put('功能图/白底图生成/c.png', '');
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'c.png')).toBe('');
    await root.put('功能图/白底图生成/c.png', 'x');
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'c.png')).toMatch(/^blob:/);
    // Deleting another file of the folder leaves the address of a shown picture valid.
    await root.put('功能图/白底图生成/b.png', 'x');
    const other = await fs.getBrowserImageUrl('gallery/baidi-tu', 'b.png');
    const revoked = vi.spyOn(URL, 'revokeObjectURL');
    await fs.deleteFile('s', 'gallery/baidi-tu', 'b.png');
    expect(revoked.mock.calls).toEqual([[other]]);
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'b.png')).toBe('');
    expect(await fs.getBrowserImageUrl('gallery/baidi-tu', 'a.png')).toBe(url);
    // A rewritten file is shown from a new address; the old one is released.
    await root.put('功能图/白底图生成/a.png', 'xyz');
    const rewritten = await fs.getBrowserImageUrl('gallery/baidi-tu', 'a.png');
    expect(rewritten).toMatch(/^blob:/);
    expect(rewritten).not.toBe(url);
    expect(revoked).toHaveBeenLastCalledWith(url);
    revoked.mockRestore();
  });

  it('fails without a folder with the texts of each operation', async () => {
    installPicker(async () => {
      throw new DOMException('cancelled', 'AbortError');
    });
    await expect(fs.saveFile('s', 'userData', 'a.json', [1])).rejects.toThrow(
      '无法获取目录句柄，请重新选择店铺目录',
    );
    await expect(fs.readFile('s', 'userData', 'a.json')).rejects.toThrow('无法获取目录句柄');
    await expect(fs.createDirectory('s', 'works', 'x')).rejects.toThrow(
      '无法访问项目目录，请先在浏览器中选择店铺目录',
    );
    await expect(fs.createProjectStructure('s')).rejects.toThrow('未选择目录');
    expect(await fs.listGalleryFiles('s')).toEqual([]);
  });
});

describe('regaining the granted folder', () => {
  it('uses the stored default grant, asking when the permission is "prompt"', async () => {
    root.permission = 'prompt';
    idb.set('projectFs:dirHandle:default', root);
    expect(await fs.ensureBrowserHandle()).toBe(true);
    expect(fs.getBrowserRootHandle()).toBe(root);
    expect(picker).not.toHaveBeenCalled();
  });

  it("falls back to the current shop's grant, then to the picker, running one regain at a time", async () => {
    const denied = new FakeDirHandle('old');
    denied.permission = 'denied';
    const shopRoot = new FakeDirHandle('shop');
    idb.set('projectFs:dirHandle:default', denied);
    idb.set('projectFs:dirHandle:42', shopRoot);
    localStorage.setItem('amq_current_project', JSON.stringify({ id: 42, name: 'x', rootPath: 'x' }));
    const [a, b] = await Promise.all([fs.ensureBrowserHandle(), fs.waitBrowserHandle()]);
    expect([a, b]).toEqual([true, true]);
    expect(fs.getBrowserRootHandle()).toBe(shopRoot);

    await fs.clearBrowserHandle();
    localStorage.removeItem('amq_current_project');
    expect(await fs.ensureBrowserHandle()).toBe(true);
    expect(picker).toHaveBeenCalledTimes(1);
    expect(fs.getBrowserRootHandle()).toBe(root);
  });

  it('attaches a per-shop grant and reports a browser without folder access', async () => {
    const access = await attachBrowserFs(9);
    expect(picker).toHaveBeenCalledWith({ id: 'ambermoor-store-9', mode: 'read', startIn: 'documents' });
    expect(idb.get('projectFs:dirHandle:9')).toBe(root);
    await root.put('a/b.png', 'xy');
    expect(await access.listDir('a')).toMatchObject([{ name: 'b.png', isDir: false, size: 2 }]);
    expect([await access.exists(''), await access.exists('a/b.png'), await access.exists('nope')]).toEqual([
      true,
      true,
      false,
    ]);
    await expect(access.readFileAsUrl('a/c.png')).rejects.toThrow('File not found: a/c.png');
    expect(getProjectFs('9')).toBe(access);
    await clearStoredHandle(9);
    expect(idb.has('projectFs:dirHandle:9')).toBe(false);

    delete (window as any).showDirectoryPicker;
    await expect(attachBrowserFs(9)).rejects.toMatchObject({ name: 'BROWSER_FS_UNSUPPORTED' });
  });
});

describe('a shop becoming current', () => {
  it('asks for its folder once and sets the shop again so views refresh', async () => {
    installShopFolderAccess();
    const seen: unknown[] = [];
    const stop = useStore.subscribe((state, old) => {
      if (state.currentProject !== old.currentProject) seen.push(state.currentProject);
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    useStore.getState().setCurrentProject({ id: 77, name: '店', rootPath: '店' });
    await vi.waitFor(() => expect(seen).toHaveLength(2), { timeout: 20000 });
    await new Promise((r) => setTimeout(r, 20));
    stop();
    expect(seen).toHaveLength(2);
    expect(picker).toHaveBeenCalledTimes(1);
    expect(getProjectFs(77)).not.toBeNull();
  });
});
