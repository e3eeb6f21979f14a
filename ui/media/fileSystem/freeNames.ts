// Names of saved pictures: the feature label and group names of a save, the page's "store name" counter,
// and free names in a shop folder, reserved while their write runs so saves at the same time never pick
// the same one.
import { getFeatureLabelByGalleryPath, ROUTE_TO_LABEL_MAP, toPhysicalPath } from '@core/shop/featureRegistry';
import {
  groupImageName,
  numberedName,
  safeGalleryName,
  splitFileName,
  stampedName,
  storeImageName,
} from '@core/shop/fileNames';
import { fileExists } from '@core/shop/projectFs';

/** The feature label of a save: the route's, else that of the gallery folder in `subDir`, else the default. */
export function featureLabelOf(
  route: string | undefined,
  subDir: string | undefined,
  fallback = '其他',
): string {
  if (route && Object.prototype.hasOwnProperty.call(ROUTE_TO_LABEL_MAP, route))
    return ROUTE_TO_LABEL_MAP[route];
  if (subDir) return getFeatureLabelByGalleryPath(subDir, fallback);
  return fallback;
}

/** The "store and group" name of a set picture: feature label, group token, page part, store name. */
export function groupImageNameOf(
  o: Omit<Parameters<typeof groupImageName>[0], 'label'> & { route?: string; subDir?: string },
): string {
  return groupImageName({ ...o, label: featureLabelOf(o.route, o.subDir) });
}

/** The page's name counter of the "store name" rule: it starts at 1 when the page loads. */
let pageNameCounter = 0;
export function resetPageNameCounter(): void {
  pageNameCounter = 0;
}

/**
 * Names being written, per shop folder. Until its write ends a chosen name counts as taken, so saves that
 * run at the same time never pick the same free name (the write itself would replace the other file).
 */
const reserved = new Map<string, Set<string>>();
const folderKey = (root: string, category: string) => root + '\u0000' + toPhysicalPath(category);

function reserve(key: string, name: string): () => void {
  let names = reserved.get(key);
  if (!names) reserved.set(key, (names = new Set()));
  names.add(name);
  return () => {
    names.delete(name);
    if (names.size === 0 && reserved.get(key) === names) reserved.delete(key);
  };
}

async function isTaken(root: string, category: string, name: string): Promise<boolean> {
  return !!reserved.get(folderKey(root, category))?.has(name) || (await fileExists(root, category, name));
}

/** The "store name" rule: feature label, the next free page counter, store name. */
export async function freeStoreImageName(
  root: string,
  category: string,
  label: string,
  store: string,
  ext: string,
): Promise<string> {
  for (let tries = 0; tries < 10000; tries++) {
    const candidate = storeImageName(label, ++pageNameCounter, store, ext);
    try {
      if (!(await isTaken(root, category, candidate))) return candidate;
    } catch {
      return candidate;
    }
  }
  return storeImageName(label, String(Date.now()), store, ext);
}

/** The name with the collision rule applied: itself, else stem-001 … stem-9999, else stem-milliseconds. */
async function freeName(root: string, category: string, name: string): Promise<string> {
  const cleaned = safeGalleryName(name);
  const { stem, ext } = splitFileName(cleaned);
  const candidates = function* () {
    yield cleaned;
    for (let n = 1; n <= 9999; n++) yield numberedName(stem, n, ext);
  };
  try {
    for (const candidate of candidates()) {
      if (!(await isTaken(root, category, candidate))) return candidate;
    }
    return stampedName(stem, ext);
  } catch (e) {
    console.warn('[saveImage] 检查同名文件失败，继续使用原文件名:', e);
    // Without the disk's answer, names this page is writing still count as taken.
    const held = reserved.get(folderKey(root, category));
    for (const candidate of candidates()) if (!held?.has(candidate)) return candidate;
    return stampedName(stem, ext);
  }
}

/**
 * Writes bytes under a free name of a shop folder: the name is chosen and reserved in one step (no await
 * between the last check and the reservation), held until the write ends, and the write's path answered.
 */
export async function writeUnderFreeName(
  root: string,
  category: string,
  name: string,
  write: (name: string) => Promise<string>,
): Promise<string> {
  const key = folderKey(root, category);
  for (;;) {
    const chosen = await freeName(root, category, name);
    // Another save may have reserved the same name while this one checked the disk: choose again.
    if (reserved.get(key)?.has(chosen)) continue;
    const release = reserve(key, chosen);
    try {
      return await write(chosen);
    } finally {
      release();
    }
  }
}
