// Writing a tool's result into the shop folder and announcing it to the open gallery panels, and checking
// that written files are still there.
import { fileExists, saveFile } from '@core/shop/projectFs';
import { normalizeCategory } from '@core/shop/featureRegistry';
import { emitGalleryUpdated } from '@media/fileSystem';

const TABS: Record<string, string> = {
  gallery: 'gallery',
  功能图: 'gallery',
  works: 'works',
  作品库: 'works',
  materials: 'materials',
  素材库: 'materials',
};

/** Saves bytes under a category path ("gallery/tupian-caijian", "works/其它") and answers the saved path. */
export async function saveToolFile(
  root: string,
  category: string,
  name: string,
  bytes: Uint8Array,
): Promise<string> {
  const path = await saveFile(root, category, name, bytes);
  const [first, second = ''] = normalizeCategory(category).split('/');
  emitGalleryUpdated({ rootPath: root, tab: TABS[first] ?? first, category: second, path });
  return path;
}

/** The bytes of a data URL. */
export function dataUrlBytes(dataUrl: string): Uint8Array {
  const b64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export const fileNameOf = (path: string) => String(path).replace(/\\/g, '/').split('/').pop() || path;

/** Whether every shop path ("folder/name") is still on disk; a path without a folder or a failed look is not. */
export async function allOnDisk(root: string, paths: readonly string[]): Promise<boolean> {
  for (const t of paths) {
    const slash = t.lastIndexOf('/');
    try {
      if (slash <= 0 || !(await fileExists(root, t.slice(0, slash), t.slice(slash + 1)))) return false;
    } catch {
      return false;
    }
  }
  return true;
}
