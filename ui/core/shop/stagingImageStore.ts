// Image staging: pictures a seller drops or pastes exist only as in-memory addresses, which die with a reload.
// They are written as PNG files into the shop ("用户数据/staging/<page key>") and the page keeps an address of
// the file instead. Staged files are temporary: a sweep removes those older than 7 days, judged by the creation
// time written into their names.
import { getFileServerPort, isDesktopShell } from '@core/host';
import { blobToDataUrl, dataUrlToBytes, fileToPngDataUrl } from '@core/image/imageExif';
import { createDirectory, deleteFile, listProjectFiles, readFile, saveFile } from './projectFs';
import { makeStagingId, stagedImageFileName } from './fileNames';

export const STAGING_FOLDER = '用户数据/staging';
export const STAGING_RETENTION_DAYS = 7;
export const STAGING_PAGE_KEYS: readonly string[] = [
  'main-poster',
  'all-power-drawing',
  'ecommerce-main-image',
  'detail-inspiration',
  'detail-page',
  'ecommerce-fusion',
  'detail-set-transform',
  'buyer-show',
  'model-system',
  'model-tryon',
  'image-analysis',
  'expand',
  'image-to-image',
  'text-to-image',
  'drawing-engine',
  'crop',
  'compare',
  'post-process',
  'color-adjust',
  'detail-text',
  'image-to-video',
];

/** The longest edge of a staged picture. */
export const STAGING_MAX_EDGE = 2048;
const DAY_MS = 86_400_000;

export interface StagedImage {
  stagingId: string;
  /** Relative to the shop root. */
  localPath: string;
  fileName: string;
  url: string;
  bytes: number;
}

export interface StagedEntry {
  localPath?: string;
  fileName?: string;
  url?: string;
}

let filePort: Promise<number> | null = null;

/** The loopback file server's address of an absolute path (the port is asked once per page life). */
async function loopbackFileUrl(path: string): Promise<string> {
  filePort ??= getFileServerPort().catch((e) => {
    filePort = null;
    throw e;
  });
  const port = await filePort;
  return `http://127.0.0.1:${port}/${encodeURIComponent(path.replace(/\\/g, '/'))}`;
}

/** The creation time (ms) written before the first "-" of a staged file's name; 0 when there is none. */
export function stagedTimeOf(name: string): number {
  const dash = name.indexOf('-');
  if (dash <= 0) return 0;
  const digits = /^[0-9a-z]+/i.exec(name.slice(0, dash));
  if (!digits) return 0;
  const value = parseInt(digits[0], 36);
  return Number.isFinite(value) ? value : 0;
}

const folderOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf('/')));

async function pngBlobUrl(bytes: Uint8Array): Promise<string> {
  try {
    return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
  } catch {
    return '';
  }
}

export async function ensureStagingDir(root: string, pageKey: string): Promise<void> {
  if (!root || !pageKey) return;
  try {
    await createDirectory(root, STAGING_FOLDER, pageKey);
  } catch (e) {
    const text = String((e as Error)?.message ?? e);
    if (/已存在|already exists|exist/i.test(text)) return;
    console.warn('[ensureStagingDir] 建 staging 目录失败:', text);
  }
}

export async function stageImage(blob: Blob, root: string, pageKey: string): Promise<StagedImage> {
  if (!root) throw new Error('[stageImage] rootPath 为空,无法暂存商品图');
  await ensureStagingDir(root, pageKey);
  const bytes = dataUrlToBytes(await fileToPngDataUrl(blob, STAGING_MAX_EDGE));
  const stagingId = makeStagingId();
  const folder = `${STAGING_FOLDER}/${pageKey}`;
  const saved = await saveFile(root, folder, stagedImageFileName(stagingId), bytes);
  // The save may have chosen another name when this one was taken.
  const fileName = saved.split(/[\\/]/).pop() || stagedImageFileName(stagingId);
  const localPath = `${folder}/${fileName}`;
  const url = isDesktopShell()
    ? await loopbackFileUrl(`${root.replace(/\\/g, '/')}/${localPath}`)
    : await pngBlobUrl(bytes);
  return { stagingId, localPath, fileName, url, bytes: bytes.length };
}

/** The address a page may persist for an image: hosted addresses as they are, in-memory pictures staged. */
export async function normalizeToPersistableUrl(
  address: string,
  blob?: Blob | null,
  root?: string | null,
  pageKey?: string,
): Promise<string> {
  if (/^(asset:|https?:\/\/)/.test(address)) return address;
  if (!blob) return address;
  if (!root) {
    try {
      return await blobToDataUrl(blob);
    } catch (e) {
      console.warn('[normalize] blob→data 失败,原样返回 url:', e);
      return address;
    }
  }
  try {
    return (await stageImage(blob, root, pageKey ?? '')).url;
  } catch (e) {
    console.warn(`[staging] stageImage failed (page=${pageKey}), 用原 url 兜底:`, e);
    return address;
  }
}

export async function rebuildStagedUrl(root: string, entry: StagedEntry): Promise<string> {
  const fallback = entry.url ?? '';
  if (!entry.localPath || !entry.fileName) return fallback;
  try {
    if (isDesktopShell()) return await loopbackFileUrl(`${root.replace(/\\/g, '/')}/${entry.localPath}`);
    return (await pngBlobUrl(await readFile(root, folderOf(entry.localPath), entry.fileName))) || fallback;
  } catch {
    return fallback;
  }
}

export async function rebuildStagedUrls<T extends StagedEntry>(
  root: string,
  entries?: T[] | null,
): Promise<T[]> {
  if (!entries || entries.length === 0) return entries ?? [];
  return Promise.all(
    entries.map(async (entry) =>
      entry.url?.startsWith('asset:') ? entry : { ...entry, url: await rebuildStagedUrl(root, entry) },
    ),
  );
}

export async function unstageImage(root: string, entry: StagedEntry): Promise<void> {
  if (!root || !entry.localPath || !entry.fileName) return;
  try {
    await deleteFile(root, folderOf(entry.localPath), entry.fileName);
  } catch (e) {
    console.warn('[unstageImage] 删除失败:', e);
  }
}

export async function clearStagingDir(root: string, pageKey: string): Promise<void> {
  if (!root || !pageKey) return;
  const folder = `${STAGING_FOLDER}/${pageKey}`;
  try {
    const entries = await listProjectFiles(root, folder);
    for (const entry of entries as { name?: string; fileName?: string }[]) {
      const name = entry.name || entry.fileName;
      if (name) await deleteFile(root, folder, name).catch(() => undefined);
    }
  } catch (e) {
    console.warn('[clearStagingDir] 清空失败:', e);
  }
}

/** Deletes the staged files older than `days` days; gives the number deleted. */
export async function sweepStaging(
  root: string,
  days = STAGING_RETENTION_DAYS,
  options: { pageKeys?: readonly string[] } = {},
): Promise<number> {
  if (!root) return 0;
  const cutoff = Date.now() - days * DAY_MS;
  let deleted = 0;
  for (const pageKey of options.pageKeys ?? STAGING_PAGE_KEYS) {
    const folder = `${STAGING_FOLDER}/${pageKey}`;
    let entries;
    try {
      entries = await listProjectFiles(root, folder);
    } catch {
      continue;
    }
    for (const entry of entries) {
      if (!entry.name) continue;
      const time = stagedTimeOf(entry.name);
      if (time > 0 && time < cutoff) {
        try {
          await deleteFile(root, folder, entry.name);
          deleted++;
        } catch (e) {
          console.warn('[sweepStaging] 删除过期文件失败:', entry.name, e);
        }
      }
    }
  }
  return deleted;
}
