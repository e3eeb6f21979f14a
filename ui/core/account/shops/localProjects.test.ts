import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  PROJECTS_KEY,
  buildShopRoot,
  localProjects,
  shopFolderNameError,
  validateDirName,
} from './localProjects';

afterEach(() => vi.restoreAllMocks());

describe('shop root composition', () => {
  it.each([
    ['D:\\shops\\', 'A', '服装', 'D:\\shops\\A_服装'],
    ['D:\\shops', 'A', undefined, 'D:\\shops\\A'],
    ['/data/shops', 'A', undefined, '/data/shops/A'],
    ['/data/shops//', 'A', '', '/data/shops/A'],
    ['/data/shops/\\', 'A', '家居', '/data/shops\\A_家居'],
    ['/', 'A', undefined, '/A'],
  ])('%s + %s + %s', (parent, name, category, want) => {
    expect(buildShopRoot(parent, name, category)).toBe(want);
  });
});

describe('shop folder names', () => {
  it.each([
    ['A', '服装', null],
    ['..', undefined, '非法目录名'],
    ['.', undefined, '非法目录名'],
    ['..', '服装', null],
    ['a/b', undefined, '目录名不能包含路径分隔符: a/b'],
    ['a', '..\\x', '目录名不能包含路径分隔符: a_..\\x'],
    ['C:evil', undefined, '目录名不能包含冒号: C:evil'],
    ['a', 'b:c', '目录名不能包含冒号: a_b:c'],
  ])('name %s, category %s', (name, category, reason) => {
    const error = shopFolderNameError(name, category);
    expect(error).toBe(reason === null ? null : `店铺名称或商品分类不能用作文件夹名：${reason}`);
  });

  it('follows the host rule for an empty name', () => {
    expect(validateDirName('')).toBe('目录名不能为空');
  });
});

describe('localProjects', () => {
  it('creates entries with growing ids and defaults', async () => {
    const a = await localProjects.create({ name: 'A', rootPath: '/s/A' });
    const b = await localProjects.create({ name: 'B', rootPath: '/s/B', platform: 'jd', category: '服装' });
    expect(b.id).toBeGreaterThan(a.id);
    expect(a).toMatchObject({ userId: 0, platform: 'taobao', category: '' });
    expect((await localProjects.list()).map((p) => p.name)).toEqual(['A', 'B']);
  });

  it('adds a path once; a trailing separator makes a second, unnamed entry', async () => {
    const first = await localProjects.addByPath('D:\\shops\\A');
    expect(first.name).toBe('A');
    expect((await localProjects.addByPath('D:\\shops\\A')).id).toBe(first.id);
    const second = await localProjects.addByPath('D:\\shops\\A\\');
    expect(second.name).toBe('未命名店铺');
    expect(await localProjects.list()).toHaveLength(2);
  });

  it('update merges, drops absent fields and refuses an unknown id', async () => {
    const p = await localProjects.create({ name: 'A', description: 'd', rootPath: '/s/A', category: '服装' });
    const updated = await localProjects.update(p.id, {
      name: 'A2',
      description: undefined,
      category: undefined,
    });
    expect(updated.name).toBe('A2');
    expect('description' in updated).toBe(false);
    expect('category' in updated).toBe(false);
    expect(updated.rootPath).toBe('/s/A');
    await expect(localProjects.update(-1, { name: 'x' })).rejects.toThrow('店铺不存在');
  });

  it('reports a failed write instead of success', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    await expect(localProjects.create({ name: 'A', rootPath: '/s/A' })).rejects.toThrow('店铺列表保存失败');
    expect(console.error).toHaveBeenCalledWith('[localProjects] 保存失败:', expect.anything());
  });

  it('reads an unreadable list as empty', async () => {
    localStorage.setItem(PROJECTS_KEY, '{not json');
    expect(await localProjects.list()).toEqual([]);
  });
});
