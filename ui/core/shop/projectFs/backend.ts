// The shop folder's one interface. Two back-ends implement it: the desktop host's native commands
// (desktopBackend) and the browser's folder access (browserBackend). The choice is made once, at the
// first operation, from whether the page runs inside the host; the host never appears or goes away later.
import type { DirHandle } from './fsHandles';

/** An entry of a folder listing. */
export interface FileEntry {
  name: string;
  size: number;
  is_dir: boolean;
}

/** The operations on a shop folder. Categories arrive normalised; the browser back-end ignores the root. */
export interface ShopFolderBackend {
  /** Creates the gallery folders (their folder names on disk) that are missing. */
  ensureGalleryDirs(root: string, dirs: string[]): Promise<void>;
  createStructure(root: string): Promise<void>;
  /** Runs after the structure and its gallery folders exist. */
  onStructureCreated(): void;
  selectFolder(): Promise<string | null>;
  fileExists(root: string, folder: string, name: string): Promise<boolean>;
  writeFile(root: string, folder: string, name: string, data: Uint8Array): Promise<string>;
  readFile(root: string, folder: string, name: string): Promise<Uint8Array>;
  /** A PNG's signature, header, text chunks and end, without the picture data (what a metadata reader needs). */
  readPngTextChunks(root: string, folder: string, name: string): Promise<Uint8Array>;
  deleteFile(root: string, folder: string, name: string): Promise<void>;
  listEntries(root: string, folder: string): Promise<FileEntry[]>;
  /** Every entry below the root (the desktop host only). */
  listAll(root: string): Promise<FileEntry[]>;
  /** Entries of a folder outside any shop (the desktop host only). */
  listExternal(folder: string, subPath: string): Promise<FileEntry[]>;
  listSubdirs(root: string, folder: string): Promise<string[]>;
  createDirectory(root: string, folder: string, name: string): Promise<string>;
  renameDirectory(root: string, folder: string, oldName: string, newName: string): Promise<string>;
  deleteDirectoryRecursive(root: string, folder: string): Promise<void>;
  /** A display address of a granted file (the browser only; empty text in the host). */
  imageUrl(category: string, name: string): Promise<string>;
  /** The host's asset address of a shop file (empty text in a browser). */
  localImageUrl(root: string, category: string, name: string): string;
  rootHandle(): DirHandle | null;
  ensureHandle(): Promise<boolean>;
  waitHandle(): Promise<boolean>;
  ensureAccess(): Promise<boolean>;
  clearHandle(): Promise<void>;
}

export const asError = (e: unknown): Error =>
  e instanceof Error ? e : new Error(typeof e === 'string' ? e : String(e));
