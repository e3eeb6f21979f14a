// Where a listed record lies on disk, and opening that place in the file manager.
import { isDesktopShell, openPath } from '@core/host';
import {
  getFeatureLabelByGalleryPath,
  PROJECT_FOLDER_NAMES,
  toPhysicalPath,
} from '@core/shop/featureRegistry';

export interface FileLocationRecord {
  path?: string;
  originalFilePath?: string;
}

const slashes = (p: string) => p.replace(/\\/g, '/');
const LOGICAL_TOPS = new Set(['gallery', 'works', 'materials']);
const isAbsolute = (p: string) => p.startsWith('/') || /^[A-Za-z]:\//.test(p) || p.startsWith('//');

/** The absolute path of a record, with the shop's folder names on disk. */
export function resolveProjectFileLocation(rootPath: string, record: FileLocationRecord): string {
  const root = slashes(rootPath ?? '').replace(/\/+$/, '');
  const path = slashes(record.path ?? '').replace(/^\/+/, '');
  const segments = path.split('/').filter((s) => s !== '');
  if (segments.length >= 2 && LOGICAL_TOPS.has(segments[0])) {
    const [top, second, ...rest] = segments;
    const folder = top === 'gallery' ? getFeatureLabelByGalleryPath(second, second) : second;
    return [root, PROJECT_FOLDER_NAMES[top], folder, ...rest].join('/');
  }
  const original = slashes(record.originalFilePath ?? '');
  if (original && isAbsolute(original)) {
    const prefix = root.toLowerCase() + '/';
    if (root && original.toLowerCase().startsWith(prefix)) {
      const relative = original.slice(prefix.length);
      if (/^(gallery|materials|works)\//.test(relative)) return `${root}/${toPhysicalPath(relative)}`;
    }
    return original;
  }
  if (!root && !path) return '';
  return `${root}/${toPhysicalPath(path)}`;
}

/** Opens a record's place (a file is shown selected in its folder); in a browser its path goes to the clipboard. */
export async function openProjectFileLocation(rootPath: string, record: FileLocationRecord): Promise<string> {
  const path = resolveProjectFileLocation(rootPath, record);
  if (!path) throw new Error('无法确定文件的绝对路径');
  console.log('[Gallery.openFileLocation] resolved input', { rootPath, ...record, path });
  if (isDesktopShell()) {
    try {
      await openPath({ path });
    } catch (e) {
      console.warn('[Gallery.openFileLocation]', e);
      throw e instanceof Error ? e : new Error(String(e));
    }
  } else {
    await navigator.clipboard.writeText(path);
  }
  return path;
}

export const openGalleryFileLocation = openProjectFileLocation;
