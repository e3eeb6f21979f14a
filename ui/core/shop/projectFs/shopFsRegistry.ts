// Per-shop access objects. Its lasting effect in a browser is the per-shop folder grant, which the shop-folder
// layer falls back to when it regains its root after a reload.
import { convertFileSrc } from '@core/host';
import { registerProjectFolderAccess, useStore } from '@core/session/store';
import { ensureProjectGalleryDirs, isDesktopShell, type CurrentShop } from './index';
import { loadHandle, removeHandle, saveHandle } from './handleStore';
import {
  directoryPicker,
  errorName,
  obtainPermission,
  type DirHandle,
  type FileHandleLike,
} from './fsHandles';

export { isDesktopShell };

export interface DirEntry {
  name: string;
  isDir: boolean;
  size: number;
  modifiedAt: number;
}

export interface ProjectFsAccess {
  listDir(relativePath: string): Promise<DirEntry[]>;
  readFileAsUrl(relativePath: string): Promise<string>;
  exists(relativePath: string): Promise<boolean>;
  getRootLabel(): string;
}

export class BrowserFsUnsupportedError extends Error {
  constructor() {
    super('当前浏览器不支持本地文件访问 API。请使用 Chrome / Edge 浏览器，或安装桌面客户端。');
    this.name = 'BROWSER_FS_UNSUPPORTED';
  }
}

const parts = (path: string) =>
  path
    .replace(/\\/g, '/')
    .split('/')
    .filter((s) => s !== '');

export class BrowserProjectFs implements ProjectFsAccess {
  constructor(private readonly root: DirHandle) {}

  private async dir(path: string): Promise<DirHandle> {
    let dir = this.root;
    for (const segment of parts(path)) dir = await dir.getDirectoryHandle(segment);
    return dir;
  }

  private async file(path: string): Promise<File> {
    const segments = parts(path);
    const name = segments.pop();
    if (!name) throw new Error(`File not found: ${path}`);
    try {
      return await (await (await this.dir(segments.join('/'))).getFileHandle(name)).getFile();
    } catch {
      throw new Error(`File not found: ${path}`);
    }
  }

  async listDir(relativePath: string): Promise<DirEntry[]> {
    const entries: DirEntry[] = [];
    for await (const entry of (await this.dir(relativePath)).values()) {
      if (entry.kind === 'directory') entries.push({ name: entry.name, isDir: true, size: 0, modifiedAt: 0 });
      else {
        const file = await (entry as FileHandleLike).getFile();
        entries.push({ name: entry.name, isDir: false, size: file.size, modifiedAt: file.lastModified || 0 });
      }
    }
    return entries;
  }

  async readFileAsUrl(relativePath: string): Promise<string> {
    return URL.createObjectURL(await this.file(relativePath));
  }

  async exists(relativePath: string): Promise<boolean> {
    if (parts(relativePath).length === 0) return true;
    try {
      await this.dir(relativePath);
      return true;
    } catch {
      try {
        await this.file(relativePath);
        return true;
      } catch {
        return false;
      }
    }
  }

  getRootLabel(): string {
    return this.root.name;
  }
}

/** Inside the desktop host files are reached through the native commands; this object only names the root. */
export class ShellProjectFs implements ProjectFsAccess {
  constructor(private readonly root: string) {}
  async listDir(): Promise<DirEntry[]> {
    return [];
  }
  async readFileAsUrl(relativePath: string): Promise<string> {
    return convertFileSrc(`${this.root.replace(/[\\/]+$/, '')}/${relativePath}`);
  }
  async exists(): Promise<boolean> {
    return false;
  }
  getRootLabel(): string {
    return this.root;
  }
}

const registry = new Map<string, ProjectFsAccess>();

export function isBrowserFsSupported(): boolean {
  return directoryPicker() !== undefined;
}

export function attachShellFs(shopId: string | number, root: string): ProjectFsAccess {
  if (!root) throw new Error('rootPath 为空');
  const fs = new ShellProjectFs(root);
  registry.set(String(shopId), fs);
  return fs;
}

export async function attachBrowserFs(shopId: string | number): Promise<ProjectFsAccess> {
  const picker = directoryPicker();
  if (!picker) throw new BrowserFsUnsupportedError();
  const id = String(shopId);
  let handle: DirHandle | null = null;
  try {
    const stored = await loadHandle(id);
    if (stored && (await obtainPermission(stored, 'read'))) handle = stored;
  } catch {
    handle = null;
  }
  if (!handle) {
    handle = await picker({ id: `ambermoor-store-${id}`, mode: 'read', startIn: 'documents' });
    await saveHandle(id, handle);
  }
  const fs = new BrowserProjectFs(handle);
  registry.set(id, fs);
  return fs;
}

export function getProjectFs(shopId: string | number): ProjectFsAccess | null {
  return registry.get(String(shopId)) ?? null;
}

export async function ensureProjectFs(
  shopId: string | number,
  root: string,
): Promise<ProjectFsAccess | null> {
  const known = getProjectFs(shopId);
  if (known) return known;
  if (isDesktopShell()) return attachShellFs(shopId, root);
  if (!isBrowserFsSupported()) return null;
  try {
    return await attachBrowserFs(shopId);
  } catch (e) {
    if (errorName(e) === 'AbortError') return null;
    throw e;
  }
}

export function detachProjectFs(shopId: string | number): void {
  registry.delete(String(shopId));
}

export async function clearStoredHandle(shopId: string | number): Promise<void> {
  detachProjectFs(shopId);
  await removeHandle(String(shopId));
}

/**
 * What happens when a shop becomes current: its gallery folders are ensured, and its folder access is
 * prepared. In a browser that may ask for a folder grant, after which `reselect` sets the current shop again
 * so that open views refresh. Never throws; failures are logged.
 */
export async function prepareCurrentShop(shop: CurrentShop, reselect?: () => void): Promise<void> {
  ensureProjectGalleryDirs(shop.rootPath).catch((e) =>
    console.warn('[projectFs] 自动补齐功能图库目录失败:', e),
  );
  try {
    if (isDesktopShell()) {
      attachShellFs(shop.id, shop.rootPath);
      return;
    }
    if (!isBrowserFsSupported()) {
      console.warn('[projectFs] 当前浏览器不支持本地文件访问 API，图库功能不可用。');
      return;
    }
    // Setting the shop again brings us back here: the grant is registered by then.
    if (getProjectFs(shop.id)) return;
    await attachBrowserFs(shop.id);
    reselect?.();
  } catch (e) {
    if (errorName(e) === 'AbortError') console.info('[projectFs] 用户取消了目录授权');
    else if (e instanceof BrowserFsUnsupportedError) console.warn('[projectFs]', e.message);
    else console.warn('[projectFs] 授权失败:', e);
  }
}

/** Makes the store run `prepareCurrentShop` whenever a shop with a root path becomes current. */
export function installShopFolderAccess(): void {
  registerProjectFolderAccess((shop) =>
    prepareCurrentShop(shop, () => useStore.getState().setCurrentProject({ ...shop })),
  );
}
