// The part of the browser's folder-access interface that the shop-folder layer uses. Declared here because
// the DOM typings do not carry the permission calls, the picker or the asynchronous iteration.

export type PermissionMode = 'read' | 'readwrite';
export type PermissionAnswer = 'granted' | 'denied' | 'prompt';

export interface WritableFile {
  write(data: BufferSource | Blob | string): Promise<void>;
  close(): Promise<void>;
}

export interface FileHandleLike {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<File>;
  createWritable(): Promise<WritableFile>;
}

export interface DirHandle {
  readonly kind: 'directory';
  readonly name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandleLike>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
  values(): AsyncIterable<DirHandle | FileHandleLike>;
  queryPermission?(descriptor: { mode: PermissionMode }): Promise<PermissionAnswer>;
  requestPermission?(descriptor: { mode: PermissionMode }): Promise<PermissionAnswer>;
}

export interface DirectoryPickerOptions {
  id?: string;
  mode?: PermissionMode;
  startIn?: string;
}

type PickerWindow = { showDirectoryPicker?: (options?: DirectoryPickerOptions) => Promise<DirHandle> };

export function directoryPicker(): ((options?: DirectoryPickerOptions) => Promise<DirHandle>) | undefined {
  if (typeof window === 'undefined') return undefined;
  const picker = (window as unknown as PickerWindow).showDirectoryPicker;
  return typeof picker === 'function' ? picker.bind(window) : undefined;
}

/** Asks for the permission of a stored grant: "granted" at once, or after the user agreed. */
export async function obtainPermission(handle: DirHandle, mode: PermissionMode): Promise<boolean> {
  if (!handle.queryPermission) return true;
  const state = await handle.queryPermission({ mode });
  if (state === 'granted') return true;
  if (state === 'prompt' && handle.requestPermission)
    return (await handle.requestPermission({ mode })) === 'granted';
  return false;
}

export function errorName(e: unknown): string {
  return e && typeof e === 'object' && 'name' in e ? String((e as { name: unknown }).name) : '';
}
