// Access to the seller's shop folder. Inside the desktop host every operation is one native command (the host
// maps category paths and enforces the folder rules); in a plain browser the same operations work on a folder
// that the user granted (browserBackend).
import { isDesktopShell } from '@core/service/apiClient';
import { hostIpc, invoke } from '@core/host/ipc';
import {
  GALLERY_DIRS,
  ROUTE_TO_GALLERY_MAP,
  getGalleryDirByRoute,
  normalizeCategory,
  toPhysicalPath,
} from '../featureRegistry';
import * as browser from './browserBackend';
import type { DirHandle } from './fsHandles';

export { GALLERY_DIRS, ROUTE_TO_GALLERY_MAP, getGalleryDirByRoute };

/** An entry of a folder listing. */
export interface FileEntry {
  name: string;
  size: number;
  is_dir: boolean;
}

export type ShopPlatform = 'taobao' | 'jd' | 'pdd' | 'douyin';

/** The interface's record of a shop, written as "projectMeta.json" in the shop's user-data folder. */
export interface ProjectMeta {
  projectId: number;
  name: string;
  rootPath: string;
  platform: ShopPlatform | string;
  category: string;
  createdAt: string;
  version: string;
}

/** An entry of the local shop list (`amq_projects`). */
export interface Project {
  id: number;
  userId: number;
  name: string;
  description?: string;
  platform: ShopPlatform | string;
  category: string;
  rootPath: string;
  createdAt: string;
  updatedAt: string;
}

/** The current shop (`amq_current_project`): {id, name, rootPath}. */
export type { CurrentShop } from '@core/session/store';

export type FileBytes = Uint8Array | ArrayBuffer | number[];

export const MEDIA_EXTENSIONS: readonly string[] = [
  '.png',
  '.jpg',
  '.jpeg',
  '.webp',
  '.gif',
  '.bmp',
  '.avif',
  '.svg',
  '.mp4',
  '.mov',
  '.webm',
  '.avi',
  '.mkv',
  '.m4v',
  '.mp3',
  '.wav',
  '.m4a',
  '.aac',
  '.flac',
  '.ogg',
  '.pdf',
  '.psd',
  '.ai',
  '.zip',
];

export { isDesktopShell };

const asError = (e: unknown): Error =>
  e instanceof Error ? e : new Error(typeof e === 'string' ? e : String(e));

async function host<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
  try {
    return await invoke<T>(cmd, args);
  } catch (e) {
    throw asError(e);
  }
}

function toUint8(bytes: FileBytes | unknown): Uint8Array {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (Array.isArray(bytes)) return Uint8Array.from(bytes as number[]);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new Error('unexpected file content');
}

// ---------------------------------------------------------------------------------------------------------
// Shop structure

export function createProjectMeta(
  shop: { projectId: number; name: string; rootPath: string; platform?: string; category?: string },
  now: Date = new Date(),
): ProjectMeta {
  return {
    projectId: shop.projectId,
    name: shop.name,
    rootPath: shop.rootPath,
    platform: shop.platform ?? 'taobao',
    category: shop.category ?? '',
    createdAt: now.toISOString(),
    version: '1.0',
  };
}

/** The file form of a `ProjectMeta`: JSON indented by two spaces, UTF-8. */
export function projectMetaBytes(meta: ProjectMeta): Uint8Array {
  return new TextEncoder().encode(JSON.stringify(meta, null, 2));
}

/** Reads a stored record leniently: the name under `projectName` or `name`, defaults for the rest. */
export function normalizeProjectMeta(
  raw: unknown,
):
  | (Omit<ProjectMeta, 'projectId' | 'createdAt'> & Partial<Pick<ProjectMeta, 'projectId' | 'createdAt'>>)
  | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const text = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);
  return {
    projectId: typeof r.projectId === 'number' ? r.projectId : undefined,
    name: text(r.projectName, text(r.name, '')),
    rootPath: text(r.rootPath, ''),
    platform: text(r.platform, 'taobao'),
    category: text(r.category, ''),
    createdAt: typeof r.createdAt === 'string' ? r.createdAt : undefined,
    version: text(r.version, '1.0'),
  };
}

let ensureWarned = false;

export async function ensureProjectGalleryDirs(root: string): Promise<void> {
  if (!root) return;
  if (!isDesktopShell()) return browser.ensureGalleryDirs();
  const dirs = GALLERY_DIRS.map((id) => toPhysicalPath(`gallery/${id}`));
  try {
    await host('ensure_project_dirs', { root_path: root, dirs });
  } catch (e) {
    if (!asError(e).message.includes('Command ensure_project_dirs not found')) throw e;
    if (!ensureWarned) {
      ensureWarned = true;
      console.warn('[projectFs] 桌面端缺少 ensure_project_dirs 命令，请重新构建或重新安装客户端');
    }
  }
}

export async function createProjectStructure(root: string): Promise<void> {
  if (isDesktopShell()) await host('create_project_structure', { root_path: root });
  else await browser.createStructure();
  await ensureProjectGalleryDirs(root);
  if (!isDesktopShell()) console.log('[createProjectStructure] 目录结构已创建');
}

export async function selectProjectFolder(): Promise<string | null> {
  if (!isDesktopShell()) return browser.selectFolder();
  try {
    const chosen = await host<string | null>('pick_folder', {});
    return typeof chosen === 'string' && chosen !== '' ? chosen : null;
  } catch (e) {
    console.error('[selectProjectFolder] 选择目录失败:', e);
    return null;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Files

async function fileExists(root: string, category: string, name: string): Promise<boolean> {
  if (!isDesktopShell()) return browser.fileExists(category, name);
  return (await host<boolean>('file_exists', { root_path: root, category, file_name: name })) === true;
}

/**
 * The name a save should use: forbidden characters removed; a media file gets "-001" … "-9999" (then "-" and
 * milliseconds) before its extension when the name is taken; any other file keeps its name and is replaced.
 * Taken means that an entry of that name exists; a failed check fails the save rather than risk an overwrite.
 */
export async function chooseFreeFileName(root: string, category: string, name: string): Promise<string> {
  const cleaned =
    String(name ?? '')
      .replace(/[\\/:*?"<>|\r\n]+/g, '')
      .trim() || `file_${Date.now()}`;
  const dot = cleaned.lastIndexOf('.');
  const base = dot > 0 ? cleaned.slice(0, dot) : cleaned;
  const ext = dot > 0 ? cleaned.slice(dot) : '';
  if (!MEDIA_EXTENSIONS.includes(ext.toLowerCase())) return base + ext;
  const folder = toPhysicalPath(category);
  if (!(await fileExists(root, folder, base + ext))) return base + ext;
  for (let n = 1; n <= 9999; n++) {
    const candidate = `${base}-${String(n).padStart(3, '0')}${ext}`;
    if (!(await fileExists(root, folder, candidate))) return candidate;
  }
  return `${base}-${Date.now()}${ext}`;
}

export async function saveFile(
  root: string,
  category: string,
  name: string,
  bytes: FileBytes,
): Promise<string> {
  const folder = normalizeCategory(category);
  const fileName = await chooseFreeFileName(root, folder, name);
  const data = toUint8(bytes);
  if (!isDesktopShell()) return browser.writeFile(folder, fileName, data);
  return host<string>('save_file', {
    req: { root_path: root, category: folder, file_name: fileName, data: Array.from(data) },
  });
}

export const saveGalleryFile = (root: string, galleryDir: string, name: string, bytes: FileBytes) =>
  saveFile(root, `gallery/${galleryDir}`, name, bytes);
export const saveMaterial = (root: string, subDir: string, name: string, bytes: FileBytes) =>
  saveFile(root, `materials/${subDir}`, name, bytes);
export const saveWork = (root: string, subDir: string, name: string, bytes: FileBytes) =>
  saveFile(root, `works/${subDir}`, name, bytes);
export const saveUserData = (root: string, name: string, bytes: FileBytes) =>
  saveFile(root, 'userData', name, bytes);
export const saveVideoFile = (root: string, name: string, bytes: FileBytes) =>
  saveFile(root, 'videos', name, bytes);

export async function readFile(root: string, category: string, name: string): Promise<Uint8Array> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.readFile(folder, name);
  return toUint8(await host('read_file', { root_path: root, category: folder, file_name: name }));
}

export async function readProjectMeta(root: string): Promise<Record<string, unknown> | null> {
  try {
    const parsed: unknown = JSON.parse(
      new TextDecoder().decode(await readFile(root, 'userData', 'projectMeta.json')),
    );
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed)
      ? (parsed as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** Deletes a file. In a browser a refused removal is reported as it is: there is no other way to delete it. */
export async function deleteFile(root: string, category: string, name: string): Promise<void> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.deleteFile(folder, name);
  await host('delete_file', { root_path: root, category: folder, file_name: name });
}

// ---------------------------------------------------------------------------------------------------------
// Listings

export async function listProjectFiles(root: string, category: string): Promise<FileEntry[]> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.listEntries(folder);
  if (!root) return [];
  try {
    const entries = await host<FileEntry[]>('list_files', { root_path: root, category: folder });
    return Array.isArray(entries) ? entries : [];
  } catch (e) {
    console.warn('[listProjectFiles] 读取失败:', e);
    return [];
  }
}

export const listGalleryFiles = (root: string, galleryDir?: string) =>
  listProjectFiles(root, galleryDir ? `gallery/${galleryDir}` : 'gallery');
export const listWorks = (root: string, subDir?: string) =>
  listProjectFiles(root, subDir ? `works/${subDir}` : 'works');
export const listMaterials = (root: string, subDir?: string) =>
  listProjectFiles(root, subDir ? `materials/${subDir}` : 'materials');
export const listVideoFiles = (root: string) => listProjectFiles(root, 'videos');

export async function listProjectFilesRecursive(root: string): Promise<FileEntry[]> {
  if (!isDesktopShell()) return [];
  try {
    const entries = await host<FileEntry[]>('list_files', { root_path: root, category: '' });
    return Array.isArray(entries) ? entries : [];
  } catch (e) {
    console.warn('[listProjectFilesRecursive] 读取失败:', e);
    return [];
  }
}

export async function listFilesFromExternalPath(folder: string, subPath?: string): Promise<FileEntry[]> {
  if (!isDesktopShell()) return [];
  try {
    const entries = await host<FileEntry[]>('list_files', { root_path: folder, category: subPath ?? '' });
    return Array.isArray(entries) ? entries : [];
  } catch (e) {
    console.warn('[listFilesFromExternalPath] 读取失败:', e);
    return [];
  }
}

export async function listSubdirs(root: string, category: string): Promise<string[]> {
  const folder = normalizeCategory(category);
  try {
    if (!isDesktopShell()) return await browser.listSubdirs(folder);
    if (!root) return [];
    const result = await host<unknown>('list_subdirs', { root_path: root, category: folder });
    return Array.isArray(result) ? result.map(String) : [];
  } catch (e) {
    console.warn('[listSubdirs] 读取失败:', e);
    return [];
  }
}

// ---------------------------------------------------------------------------------------------------------
// Folders

export async function createDirectory(root: string, category: string, name: string): Promise<string> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.createDirectory(folder, name);
  if (!root) throw new Error(browser.NO_PROJECT_ACCESS);
  return host<string>('create_directory', { root_path: root, category: folder, dir_name: name });
}

export async function renameDirectory(
  root: string,
  category: string,
  oldName: string,
  newName: string,
): Promise<string> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.renameDirectory(folder, oldName, newName);
  if (!root) throw new Error(browser.NO_PROJECT_ACCESS);
  return host<string>('rename_directory', {
    root_path: root,
    category: folder,
    old_dir_name: oldName,
    new_dir_name: newName,
  });
}

export async function deleteDirectoryRecursive(root: string, category: string): Promise<void> {
  const folder = normalizeCategory(category);
  if (!isDesktopShell()) return browser.deleteDirectoryRecursive(folder);
  if (!root) throw new Error(browser.NO_PROJECT_ACCESS);
  await host('delete_directory_recursive', { root_path: root, category: folder });
}

// ---------------------------------------------------------------------------------------------------------
// Display addresses and the browser grant

export async function getBrowserImageUrl(category: string, name: string): Promise<string> {
  return isDesktopShell() ? '' : browser.getImageUrl(category, name);
}

export function clearBrowserBlobCache(): void {
  browser.clearBlobCache();
}

/** The host's local-file address of a shop file, joined in the root's own separator style. */
export function buildLocalImageUrl(root: string, category: string, name: string): string {
  const ipc = hostIpc();
  if (!ipc) return '';
  try {
    const sep = root.includes('\\\\') ? '\\\\' : '/';
    const folder = normalizeCategory(category).split('/').join(sep);
    return ipc.convertFileSrc([root, folder, name].filter((p) => p !== '').join(sep));
  } catch {
    return '';
  }
}

export function getBrowserRootHandle(): DirHandle | null {
  return isDesktopShell() ? null : browser.getRootHandle();
}

export async function ensureBrowserHandle(): Promise<boolean> {
  return isDesktopShell() ? true : browser.ensureBrowserHandle();
}

export async function waitBrowserHandle(): Promise<boolean> {
  return isDesktopShell() ? true : browser.waitBrowserHandle();
}

export async function ensureProjectAccess(): Promise<boolean> {
  return isDesktopShell() ? true : browser.ensureProjectAccess();
}

export async function clearBrowserHandle(): Promise<void> {
  if (!isDesktopShell()) await browser.clearBrowserHandle();
}

export const projectFs = {
  GALLERY_DIRS,
  ROUTE_TO_GALLERY_MAP,
  getGalleryDirByRoute,
  selectProjectFolder,
  createProjectStructure,
  ensureProjectGalleryDirs,
  saveFile,
  saveGalleryFile,
  saveMaterial,
  saveWork,
  saveUserData,
  saveVideoFile,
  readFile,
  readProjectMeta,
  deleteFile,
  listProjectFiles,
  listGalleryFiles,
  listWorks,
  listMaterials,
  listVideoFiles,
  listProjectFilesRecursive,
  listFilesFromExternalPath,
  listSubdirs,
  createDirectory,
  renameDirectory,
  deleteDirectoryRecursive,
  getBrowserImageUrl,
  clearBrowserBlobCache,
  buildLocalImageUrl,
  getBrowserRootHandle,
  ensureBrowserHandle,
  waitBrowserHandle,
  clearBrowserHandle,
  ensureProjectAccess,
};

export default projectFs;
