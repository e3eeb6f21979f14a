// The shop folder in a plain browser: a folder the user granted through the folder-access interface. The
// granted root is regained once per page life (stored grants first, then the picker); category paths are
// walked to sub-folders here, since there is no native mapper.
import { GALLERY_DIRS, PROJECT_FOLDER_NAMES, normalizeCategory, toPhysicalPath } from '../featureRegistry';
import { localStore } from '@core/session/storage';
import type { FileEntry, ShopFolderBackend } from './backend';
import { loadHandle, removeHandle, saveHandle } from './handleStore';
import {
  directoryPicker,
  errorName,
  obtainPermission,
  type DirHandle,
  type FileHandleLike,
  type PermissionMode,
} from './fsHandles';

const BLOB_CACHE_LIMIT = 500;
export const NO_HANDLE_FOR_SAVE = '无法获取目录句柄，请重新选择店铺目录';
export const NO_HANDLE = '无法获取目录句柄';
export const NO_PROJECT_ACCESS = '无法访问项目目录，请先在浏览器中选择店铺目录';

const MATERIAL_DIRS = ['模特', '白底图', '背景素材', '主体素材'];
const WORKS_DIRS = [
  '服装',
  '家居',
  '家电',
  '3C',
  '母婴',
  '其它',
  '详情页套图',
  '节日图',
  '海报图',
  '应用场景图',
  '主图',
];

let root: DirHandle | null = null;
let pending: Promise<boolean> | null = null;
const dirMap = new Map<string, DirHandle>();
/** Blob addresses of shown files, with the size and time of the file version each one holds. */
const blobCache = new Map<string, { url: string; size: number; modified: number }>();

function setRoot(handle: DirHandle): void {
  if (root !== handle) dirMap.clear();
  root = handle;
}

export function getRootHandle(): DirHandle | null {
  return root;
}

const segmentsOf = (path: string): string[] => path.split('/').filter((s) => s !== '');

async function walk(from: DirHandle, path: string, create: boolean): Promise<DirHandle> {
  let dir = from;
  for (const segment of segmentsOf(path)) dir = await dir.getDirectoryHandle(segment, { create });
  return dir;
}

function candidatesOf(category: string): string[] {
  const normalized = normalizeCategory(category);
  const physical = toPhysicalPath(normalized);
  return physical !== normalized ? [physical, normalized] : [normalized];
}

async function haveRoot(): Promise<DirHandle | null> {
  if (!root) {
    if (pending) await pending;
    else await ensureBrowserHandle();
  }
  return root;
}

/** The folder of a category path, created when neither its folder-name form nor its logical form exists. */
export async function resolveBrowserDir(category: string): Promise<DirHandle | null> {
  const base = await haveRoot();
  if (!base) return null;
  const candidates = candidatesOf(category);
  const found = await findExisting(base, candidates);
  if (found) return found;
  const created = await walk(base, candidates[0], true);
  dirMap.set(candidates[0], created);
  return created;
}

async function findExisting(base: DirHandle, candidates: string[]): Promise<DirHandle | null> {
  for (const candidate of candidates) {
    const known = dirMap.get(candidate);
    if (known) return known;
    try {
      const dir = await walk(base, candidate, false);
      dirMap.set(candidate, dir);
      return dir;
    } catch {
      // try the next form
    }
  }
  return null;
}

function forgetDirs(category: string): void {
  for (const prefix of candidatesOf(category)) {
    for (const key of [...dirMap.keys()]) {
      if (key === prefix || key.startsWith(prefix + '/')) dirMap.delete(key);
    }
  }
}

export async function selectFolder(): Promise<string | null> {
  const picker = directoryPicker();
  if (!picker) {
    console.warn('[selectProjectFolder] 浏览器不支持 showDirectoryPicker');
    return null;
  }
  try {
    const handle = await picker({ mode: 'readwrite' });
    setRoot(handle);
    await saveHandle('default', handle).catch(() => undefined);
    return handle.name;
  } catch (e) {
    const name = errorName(e);
    if (name === 'AbortError') return null;
    if (name === 'SecurityError' || /user (gesture|activation)/i.test(String((e as Error)?.message ?? ''))) {
      console.warn('[selectProjectFolder] 需要用户点击才能选择目录');
      return null;
    }
    console.error('[selectProjectFolder] 选择目录失败:', e);
    return null;
  }
}

async function adoptGrant(id: string, mode: PermissionMode): Promise<boolean> {
  try {
    const stored = await loadHandle(id);
    if (stored && (await obtainPermission(stored, mode))) {
      setRoot(stored);
      return true;
    }
  } catch {
    // fall through to the next way of regaining the root
  }
  return false;
}

function currentShopId(): string | null {
  const shop = localStore.getJson('amq_current_project') as { id?: unknown } | null | undefined;
  return shop && shop.id !== undefined && shop.id !== null && shop.id !== '' ? String(shop.id) : null;
}

async function restoreBrowserHandle(): Promise<boolean> {
  if (await adoptGrant('default', 'readwrite')) return true;
  const shopId = currentShopId();
  if (shopId && (await adoptGrant(shopId, 'readwrite'))) return true;
  try {
    return (await selectFolder()) !== null;
  } catch {
    return false;
  }
}

export function ensureBrowserHandle(): Promise<boolean> {
  if (root) return Promise.resolve(true);
  if (!pending) {
    pending = restoreBrowserHandle().finally(() => {
      pending = null;
    });
  }
  return pending;
}

export function waitBrowserHandle(): Promise<boolean> {
  if (root) return Promise.resolve(true);
  return pending ?? ensureBrowserHandle();
}

/** Read-and-write permission on the remembered or stored root, without opening the picker. */
export async function ensureProjectAccess(): Promise<boolean> {
  try {
    const handle = root ?? (await loadHandle('default'));
    if (!handle) return false;
    const granted = await obtainPermission(handle, 'readwrite');
    if (granted) setRoot(handle);
    return granted;
  } catch {
    return false;
  }
}

export function clearBlobCache(): void {
  for (const { url } of blobCache.values()) URL.revokeObjectURL(url);
  blobCache.clear();
}

function forgetBlob(key: string): void {
  const cached = blobCache.get(key);
  if (!cached) return;
  URL.revokeObjectURL(cached.url);
  blobCache.delete(key);
}

export async function clearBrowserHandle(): Promise<void> {
  root = null;
  pending = null;
  dirMap.clear();
  clearBlobCache();
  await removeHandle('default');
}

async function mkdirs(base: DirHandle, names: string[]): Promise<void> {
  for (const name of names) await base.getDirectoryHandle(name, { create: true });
}

export async function createStructure(): Promise<void> {
  await ensureBrowserHandle();
  if (!root) throw new Error('未选择目录');
  await mkdirs(root, ['用户数据', '素材库', '作品库', '功能图', '视频', '草稿']);
  await mkdirs(await root.getDirectoryHandle('素材库'), MATERIAL_DIRS);
  await mkdirs(await root.getDirectoryHandle('作品库'), WORKS_DIRS);
}

export async function ensureGalleryDirs(): Promise<void> {
  if (!root) throw new Error('未选择目录');
  const gallery = await root.getDirectoryHandle(PROJECT_FOLDER_NAMES.gallery, { create: true });
  await mkdirs(
    gallery,
    GALLERY_DIRS.map((id) => toPhysicalPath(`gallery/${id}`).split('/')[1]),
  );
}

export async function writeFile(category: string, name: string, bytes: Uint8Array): Promise<string> {
  const dir = await resolveBrowserDir(category);
  if (!dir) throw new Error(NO_HANDLE_FOR_SAVE);
  const handle = await dir.getFileHandle(name, { create: true });
  const writable = await handle.createWritable();
  await writable.write(bytes as Uint8Array<ArrayBuffer>);
  await writable.close();
  const normalized = normalizeCategory(category);
  return normalized ? `${normalized}/${name}` : name;
}

async function openFile(category: string, name: string): Promise<File> {
  const dir = await resolveBrowserDir(category);
  if (!dir) throw new Error(NO_HANDLE);
  return (await dir.getFileHandle(name)).getFile();
}

export async function readFile(category: string, name: string): Promise<Uint8Array> {
  return new Uint8Array(await (await openFile(category, name)).arrayBuffer());
}

/** Whether the folder holds an entry of that name; a missing folder holds nothing. Other failures are thrown. */
export async function fileExists(category: string, name: string): Promise<boolean> {
  const base = await haveRoot();
  if (!base) throw new Error(NO_HANDLE_FOR_SAVE);
  const dir = await findExisting(base, candidatesOf(category));
  if (!dir) return false;
  try {
    await dir.getFileHandle(name);
    return true;
  } catch (e) {
    if (errorName(e) === 'NotFoundError') return false;
    if (errorName(e) === 'TypeMismatchError') return true;
    throw e;
  }
}

export async function deleteFile(category: string, name: string): Promise<void> {
  const dir = await resolveBrowserDir(category);
  if (!dir) throw new Error(NO_HANDLE);
  await dir.removeEntry(name);
  forgetBlob(`${normalizeCategory(category)}|${name}`);
}

export async function listEntries(category: string): Promise<FileEntry[]> {
  const entries: FileEntry[] = [];
  const dir = await resolveBrowserDir(category).catch(() => null);
  if (!dir) return entries;
  try {
    for await (const entry of dir.values())
      entries.push({ name: entry.name, size: 0, is_dir: entry.kind === 'directory' });
  } catch (e) {
    console.error('[listProjectFiles] 读取失败:', e);
  }
  return entries;
}

export async function listSubdirs(category: string): Promise<string[]> {
  const dir = await resolveBrowserDir(category);
  if (!dir) return [];
  const found: string[] = [];
  const visit = async (folder: DirHandle, prefix: string): Promise<void> => {
    for await (const entry of folder.values()) {
      if (entry.kind !== 'directory') continue;
      const path = prefix ? `${prefix}/${entry.name}` : entry.name;
      found.push(path);
      await visit(entry, path);
    }
  };
  await visit(dir, '');
  return found.sort();
}

async function hasEntry(dir: DirHandle, name: string): Promise<boolean> {
  for await (const entry of dir.values()) if (entry.name === name) return true;
  return false;
}

export async function createDirectory(category: string, name: string): Promise<string> {
  const dir = await resolveBrowserDir(category);
  if (!dir) throw new Error(NO_PROJECT_ACCESS);
  if (await hasEntry(dir, name)) throw new Error(`目录已存在: ${name}`);
  await dir.getDirectoryHandle(name, { create: true });
  forgetDirs(`${normalizeCategory(category)}/${name}`);
  return name;
}

async function copyTree(from: DirHandle, to: DirHandle): Promise<void> {
  for await (const entry of from.values()) {
    if (entry.kind === 'directory') {
      await copyTree(entry, await to.getDirectoryHandle(entry.name, { create: true }));
    } else {
      const file = await (entry as FileHandleLike).getFile();
      const writable = await (await to.getFileHandle(entry.name, { create: true })).createWritable();
      await writable.write(file);
      await writable.close();
    }
  }
}

export async function renameDirectory(category: string, oldName: string, newName: string): Promise<string> {
  const dir = await resolveBrowserDir(category);
  if (!dir) throw new Error(NO_PROJECT_ACCESS);
  // Copying a folder onto itself and then removing "the old one" would delete it.
  if (oldName === newName) throw new Error(`目标已存在: ${newName}`);
  const source = await dir.getDirectoryHandle(oldName);
  const target = await dir.getDirectoryHandle(newName, { create: true });
  await copyTree(source, target);
  await dir.removeEntry(oldName, { recursive: true });
  const parent = normalizeCategory(category);
  forgetDirs(parent ? `${parent}/${oldName}` : oldName);
  forgetDirs(parent ? `${parent}/${newName}` : newName);
  return newName;
}

export async function deleteDirectoryRecursive(category: string): Promise<void> {
  const normalized = normalizeCategory(category);
  if (!normalized) throw new Error('无效的目录路径');
  const base = await haveRoot();
  if (!base) throw new Error(NO_PROJECT_ACCESS);
  // The folder-name form first (a gallery id names its label folder), then the logical form.
  let lastError: unknown = null;
  for (const candidate of candidatesOf(normalized)) {
    const segments = segmentsOf(candidate);
    const last = segments.pop() as string;
    try {
      const parent = await walk(base, segments.join('/'), false);
      await parent.removeEntry(last, { recursive: true });
      forgetDirs(normalized);
      return;
    } catch (e) {
      lastError = e;
    }
  }
  throw lastError;
}

export async function getImageUrl(category: string, name: string): Promise<string> {
  const key = `${normalizeCategory(category)}|${name}`;
  try {
    const file = await openFile(category, name);
    // An address is kept while its file is unchanged and released only when the file changes or goes:
    // any view of the page may still be loading it.
    const cached = blobCache.get(key);
    if (cached && cached.size === file.size && cached.modified === file.lastModified) return cached.url;
    forgetBlob(key);
    // A file being written is empty until its writer closes: no address is made (or kept) for it, so
    // the next look-up shows the whole picture.
    if (file.size === 0) return '';
    const blob = new Blob([await file.arrayBuffer()], { type: file.type || 'image/png' });
    if (blobCache.size >= BLOB_CACHE_LIMIT) forgetBlob(blobCache.keys().next().value as string);
    const url = URL.createObjectURL(blob);
    blobCache.set(key, { url, size: file.size, modified: file.lastModified });
    return url;
  } catch {
    forgetBlob(key);
    return '';
  }
}

/** This module as the shop folder's browser back-end; the root argument is the granted folder here. */
export const browserBackend: ShopFolderBackend = {
  ensureGalleryDirs: () => ensureGalleryDirs(),
  createStructure: () => createStructure(),
  onStructureCreated: () => console.log('[createProjectStructure] 目录结构已创建'),
  selectFolder,
  fileExists: (_root, folder, name) => fileExists(folder, name),
  writeFile: (_root, folder, name, data) => writeFile(folder, name, data),
  readFile: (_root, folder, name) => readFile(folder, name),
  // A granted file is read whole in the browser; the reader skips the picture data itself.
  readPngTextChunks: (_root, folder, name) => readFile(folder, name),
  deleteFile: (_root, folder, name) => deleteFile(folder, name),
  listEntries: (_root, folder) => listEntries(folder),
  listAll: async () => [],
  listExternal: async () => [],
  listSubdirs: (_root, folder) => listSubdirs(folder),
  createDirectory: (_root, folder, name) => createDirectory(folder, name),
  renameDirectory: (_root, folder, oldName, newName) => renameDirectory(folder, oldName, newName),
  deleteDirectoryRecursive: (_root, folder) => deleteDirectoryRecursive(folder),
  imageUrl: getImageUrl,
  localImageUrl: () => '',
  rootHandle: getRootHandle,
  ensureHandle: ensureBrowserHandle,
  waitHandle: waitBrowserHandle,
  ensureAccess: ensureProjectAccess,
  clearHandle: clearBrowserHandle,
};
