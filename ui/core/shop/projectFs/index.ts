// Access to the seller's shop folder: one interface with two back-ends, chosen once (backend.ts). Inside the
// desktop host every operation is one native command (desktopBackend); in a plain browser the same operations
// work on a folder that the user granted (browserBackend). This module adds what both share: category
// normalisation, free file names, the shop record and the named folders.
import { isDesktopShell } from '@core/host';
import {
  GALLERY_DIRS,
  ROUTE_TO_GALLERY_MAP,
  getGalleryDirByRoute,
  normalizeCategory,
  toPhysicalPath,
} from '../featureRegistry';
import type { FileEntry, ShopFolderBackend } from './backend';
import { browserBackend } from './browserBackend';
import { desktopBackend } from './desktopBackend';
import type { DirHandle } from './fsHandles';
import { numberedName, safeShopFileName, splitFileName, stampedName } from '../fileNames';

export { GALLERY_DIRS, ROUTE_TO_GALLERY_MAP, getGalleryDirByRoute };

export type { FileEntry, ShopFolderBackend };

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

let chosen: ShopFolderBackend | null = null;

/** The back-end of this page: the host's commands inside the desktop host, else the browser's folder access. */
function backend(): ShopFolderBackend {
  chosen ??= isDesktopShell() ? desktopBackend : browserBackend;
  return chosen;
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

export async function ensureProjectGalleryDirs(root: string): Promise<void> {
  if (!root) return;
  await backend().ensureGalleryDirs(
    root,
    GALLERY_DIRS.map((id) => toPhysicalPath(`gallery/${id}`)),
  );
}

export async function createProjectStructure(root: string): Promise<void> {
  await backend().createStructure(root);
  await ensureProjectGalleryDirs(root);
  backend().onStructureCreated();
}

export function selectProjectFolder(): Promise<string | null> {
  return backend().selectFolder();
}

// ---------------------------------------------------------------------------------------------------------
// Files

/** Whether an entry of that name exists in the folder of the category path; rejects when it cannot tell. */
export function fileExists(root: string, category: string, name: string): Promise<boolean> {
  return backend().fileExists(root, toPhysicalPath(category), name);
}

/**
 * The name a save should use: forbidden characters removed; a media file gets "-001" … "-9999" (then "-" and
 * milliseconds) before its extension when the name is taken; any other file keeps its name and is replaced.
 * Taken means that an entry of that name exists, or that a save still writing holds it; a failed check fails
 * the save rather than risk an overwrite.
 */
export function chooseFreeFileName(root: string, category: string, name: string): Promise<string> {
  return freeFileName(root, category, name, false);
}

/** Names of media files that saves of this page are writing ("root|folder|name"), released once written. */
const writing = new Set<string>();
const writingKey = (root: string, category: string, name: string) => `${root}|${category}|${name}`;

async function freeFileName(root: string, category: string, name: string, hold: boolean): Promise<string> {
  const cleaned = safeShopFileName(name);
  const { stem: base, ext } = splitFileName(cleaned);
  if (!MEDIA_EXTENSIONS.includes(ext.toLowerCase())) return base + ext;
  // Two saves of one name at once (results of one poll named by the same millisecond) both find it free
  // on disk: the first to finish its check holds the name until its file is written.
  const free = async (candidate: string) => {
    const key = writingKey(root, category, candidate);
    if (writing.has(key) || (await fileExists(root, category, candidate)) || writing.has(key)) return false;
    if (hold) writing.add(key);
    return true;
  };
  if (await free(base + ext)) return base + ext;
  for (let n = 1; n <= 9999; n++) {
    const candidate = numberedName(base, n, ext);
    if (await free(candidate)) return candidate;
  }
  return stampedName(base, ext);
}

export async function saveFile(
  root: string,
  category: string,
  name: string,
  bytes: FileBytes,
): Promise<string> {
  const folder = normalizeCategory(category);
  const fileName = await freeFileName(root, folder, name, true);
  try {
    return await backend().writeFile(root, folder, fileName, toUint8(bytes));
  } finally {
    writing.delete(writingKey(root, folder, fileName));
  }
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

export function readFile(root: string, category: string, name: string): Promise<Uint8Array> {
  return backend().readFile(root, normalizeCategory(category), name);
}

/** A PNG's text chunks with its header and end, read without the picture data where the backend can. */
export function readPngTextChunks(root: string, category: string, name: string): Promise<Uint8Array> {
  return backend().readPngTextChunks(root, normalizeCategory(category), name);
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
export function deleteFile(root: string, category: string, name: string): Promise<void> {
  return backend().deleteFile(root, normalizeCategory(category), name);
}

// ---------------------------------------------------------------------------------------------------------
// Listings

export function listProjectFiles(root: string, category: string): Promise<FileEntry[]> {
  return backend().listEntries(root, normalizeCategory(category));
}

export const listGalleryFiles = (root: string, galleryDir?: string) =>
  listProjectFiles(root, galleryDir ? `gallery/${galleryDir}` : 'gallery');
export const listWorks = (root: string, subDir?: string) =>
  listProjectFiles(root, subDir ? `works/${subDir}` : 'works');
export const listMaterials = (root: string, subDir?: string) =>
  listProjectFiles(root, subDir ? `materials/${subDir}` : 'materials');
export const listVideoFiles = (root: string) => listProjectFiles(root, 'videos');

export function listProjectFilesRecursive(root: string): Promise<FileEntry[]> {
  return backend().listAll(root);
}

export function listFilesFromExternalPath(folder: string, subPath?: string): Promise<FileEntry[]> {
  return backend().listExternal(folder, subPath ?? '');
}

export async function listSubdirs(root: string, category: string): Promise<string[]> {
  try {
    return await backend().listSubdirs(root, normalizeCategory(category));
  } catch (e) {
    console.warn('[listSubdirs] 读取失败:', e);
    return [];
  }
}

// ---------------------------------------------------------------------------------------------------------
// Folders

export function createDirectory(root: string, category: string, name: string): Promise<string> {
  return backend().createDirectory(root, normalizeCategory(category), name);
}

export function renameDirectory(
  root: string,
  category: string,
  oldName: string,
  newName: string,
): Promise<string> {
  return backend().renameDirectory(root, normalizeCategory(category), oldName, newName);
}

export function deleteDirectoryRecursive(root: string, category: string): Promise<void> {
  return backend().deleteDirectoryRecursive(root, normalizeCategory(category));
}

// ---------------------------------------------------------------------------------------------------------
// Display addresses and the browser grant

export function getBrowserImageUrl(category: string, name: string): Promise<string> {
  return backend().imageUrl(category, name);
}

/** The host's local-file address of a shop file, joined in the root's own separator style. */
export function buildLocalImageUrl(root: string, category: string, name: string): string {
  return backend().localImageUrl(root, category, name);
}

export function getBrowserRootHandle(): DirHandle | null {
  return backend().rootHandle();
}

export function ensureBrowserHandle(): Promise<boolean> {
  return backend().ensureHandle();
}

export function waitBrowserHandle(): Promise<boolean> {
  return backend().waitHandle();
}

export function ensureProjectAccess(): Promise<boolean> {
  return backend().ensureAccess();
}

export function clearBrowserHandle(): Promise<void> {
  return backend().clearHandle();
}

export const projectFs = {
  GALLERY_DIRS,
  ROUTE_TO_GALLERY_MAP,
  getGalleryDirByRoute,
  selectProjectFolder,
  createProjectStructure,
  ensureProjectGalleryDirs,
  fileExists,
  saveFile,
  saveGalleryFile,
  saveMaterial,
  saveWork,
  saveUserData,
  saveVideoFile,
  readFile,
  readPngTextChunks,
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
  buildLocalImageUrl,
  getBrowserRootHandle,
  ensureBrowserHandle,
  waitBrowserHandle,
  clearBrowserHandle,
  ensureProjectAccess,
};

export default projectFs;
