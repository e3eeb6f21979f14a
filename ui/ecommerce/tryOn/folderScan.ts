// The try-on folder batch's scan: a folder of product photos through the host's picker and scan on the
// desktop, or a directory input in a browser. A scanned photo is kept as its file (desktop: its path and
// asset address; browser: the File) and read only when its turn comes.
import { convertFileSrc, isDesktopShell, pickFolder, scanFolderImages } from '@core/host';

export const FOLDER_MAX_BYTES = 10 * 1024 * 1024;
export const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp', 'bmp'];

export interface ScannedProduct {
  name: string;
  /** Desktop: the asset address of the file; browser: empty until the photo is read. */
  url: string;
  size: number;
  filePath?: string;
  /** Browser: the chosen file itself. */
  file?: File;
}

export interface SkippedFile {
  name: string;
  reason: 'not_image' | 'too_large';
}

export interface FolderScan {
  images: ScannedProduct[];
  skipped: SkippedFile[];
  folderLabel: string;
}

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
};

const collator = new Intl.Collator('zh-Hans-CN');

/** The first level of a directory input's files: images sorted by name, the others skipped with a reason. */
export function scanBrowserFiles(files: ArrayLike<File>): FolderScan | null {
  const list = Array.from(files);
  if (list.length === 0) return null;
  const images: ScannedProduct[] = [];
  const skipped: SkippedFile[] = [];
  let label = '';
  for (const file of list) {
    const parts = (file.webkitRelativePath || file.name).split('/');
    if (!label && parts.length > 1) label = parts[0];
    if (parts.length !== 2) continue;
    if (!IMAGE_EXTENSIONS.includes(extensionOf(file.name)))
      skipped.push({ name: file.name, reason: 'not_image' });
    else if (file.size > FOLDER_MAX_BYTES) skipped.push({ name: file.name, reason: 'too_large' });
    else images.push({ name: file.name, url: '', size: file.size, file });
  }
  images.sort((a, b) => collator.compare(a.name, b.name));
  return { images, skipped, folderLabel: label || '已选文件夹' };
}

function pickBrowserFolder(): Promise<FolderScan | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.setAttribute('webkitdirectory', '');
    input.style.display = 'none';
    input.dataset.testid = 'tryon-folder-input';
    let done = false;
    const finish = (result: FolderScan | null) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      input.remove();
      resolve(result);
    };
    const timer = setTimeout(() => finish(null), 5 * 60 * 1000);
    input.addEventListener('change', () => finish(scanBrowserFiles(input.files ?? [])));
    input.addEventListener('cancel', () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}

/** A scan of a desktop folder through the host (images with their asset addresses). */
export async function scanDesktopFolder(folder: string): Promise<FolderScan> {
  const result = await scanFolderImages({ folder, max_bytes: FOLDER_MAX_BYTES });
  return {
    images: (result?.images ?? []).map((i) => ({
      name: i.name,
      url: convertFileSrc(i.path),
      size: i.size,
      filePath: i.path,
    })),
    skipped: (result?.skipped ?? [])
      .filter((s) => s.reason === 'not_image' || s.reason === 'too_large')
      .map((s) => ({ name: s.name, reason: s.reason as SkippedFile['reason'] })),
    folderLabel: folder,
  };
}

/** Picks a folder and scans it; nothing when the picker was cancelled. */
export async function scanProductFolder(): Promise<FolderScan | null> {
  if (!isDesktopShell()) return pickBrowserFolder();
  const folder = await pickFolder();
  if (!folder) return null;
  return scanDesktopFolder(folder);
}

/** Scans a typed path (desktop only); a failing scan counts as an empty folder. */
export async function scanTypedFolder(path: string): Promise<FolderScan> {
  const folder = path.trim();
  try {
    return await scanDesktopFolder(folder);
  } catch (e) {
    console.warn('[换装展示] 扫描路径失败:', e);
    return { images: [], skipped: [], folderLabel: folder };
  }
}

/** The address a scanned photo is submitted with, read now: its asset address, or its file as a blob URL. */
export function productAddress(item: ScannedProduct): { url: string; release: () => void } {
  if (item.url) return { url: item.url, release: () => undefined };
  if (item.file) {
    const url = URL.createObjectURL(item.file);
    return { url, release: () => URL.revokeObjectURL(url) };
  }
  return { url: '', release: () => undefined };
}

// ---------- the run ----------
