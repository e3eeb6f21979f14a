// One task's results as a ZIP: one folder named after the product, image data and remote images as
// image_n.png, local paths as text files holding the path. Entry names come from service text, so each is
// cut to a plain name. The ZIP writer is loaded only when an archive is made; images are stored as they
// are (PNG does not deflate further).
import { isImageData, isRemote, type ResultTask } from './entryKinds';
import { pathNoteName, resultImageName } from '@core/shop/fileNames';

/** A plain file or folder name: its last "/" or "\" segment without control characters or leading dots. */
export function plainName(text: string | undefined | null, fallback: string): string {
  const segments = String(text ?? '')
    .split(/[/\\]/)
    .map((s) =>
      s
        .replace(/\p{Cc}/gu, '')
        .trim()
        .replace(/^\.+/, ''),
    )
    .filter((s) => s !== '');
  return segments[segments.length - 1] ?? fallback;
}

const PNG = [0x89, 0x50, 0x4e, 0x47];
const JPEG = [0xff, 0xd8, 0xff];
const startsWith = (b: Uint8Array, sig: number[]) => sig.every((v, i) => b[i] === v);
const isWebp = (b: Uint8Array) =>
  startsWith(b, [0x52, 0x49, 0x46, 0x46]) && String.fromCharCode(...b.slice(8, 12)) === 'WEBP';

/** Whether bytes are an image by their signature (PNG, JPEG, WebP, GIF) or an image type. */
export function isImageBytes(bytes: Uint8Array, contentType = ''): boolean {
  if (startsWith(bytes, PNG) || startsWith(bytes, JPEG) || isWebp(bytes)) return true;
  if (String.fromCharCode(...bytes.slice(0, 4)) === 'GIF8') return true;
  return /^image\//i.test(contentType) && !/svg/i.test(contentType) && bytes.length > 0;
}

export function decodeImageData(entry: string): Uint8Array {
  const data = entry.startsWith('data:') ? entry.slice(entry.indexOf(',') + 1) : entry;
  const text = atob(data.replace(/\s/g, ''));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

export interface ZipOptions {
  task: ResultTask | null;
  /** The query's task id, for the folder name without a product name. */
  taskId?: string | null;
  entries: string[];
  /** Reads a remote image (the page: through the service's image proxy). */
  fetchImage: (address: string) => Promise<Uint8Array>;
  /** Called as each entry has been read: (done, total). */
  onProgress?: (done: number, total: number) => void;
}

export interface ZipResult {
  blob: Blob;
  fileName: string;
  stored: number;
}

/** The folder's name: the plain product name, else "task_" + the task id, else "export". */
export function zipFolderName(task: ResultTask | null, taskId?: string | null): string {
  const fallback = taskId ? plainName('task_' + taskId, 'export') : 'export';
  return plainName(task?.productName, fallback);
}

/** Builds the archive; an entry that cannot be read is left out. Throws "没有可下载的文件" when none is stored. */
export async function exportResultsZip(options: ZipOptions): Promise<ZipResult> {
  const { task, entries, onProgress, fetchImage } = options;
  const { default: JSZip } = await import('jszip');
  const zip = new JSZip();
  const folderName = zipFolderName(task, options.taskId);
  const folder = zip.folder(folderName)!;
  const used = new Set<string>();
  const unique = (name: string) => {
    let candidate = name;
    for (let i = 2; used.has(candidate); i++) candidate = name.replace(/(\.[^.]*)?$/, `_${i}$1`);
    used.add(candidate);
    return candidate;
  };
  let stored = 0;
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    const n = i + 1;
    try {
      if (isRemote(entry)) {
        folder.file(unique(resultImageName(n)), await fetchImage(entry), { binary: true });
        stored++;
      } else if (isImageData(entry, task)) {
        folder.file(unique(resultImageName(n)), decodeImageData(entry), { binary: true });
        stored++;
      } else {
        folder.file(unique(pathNoteName(plainName(entry, 'file'))), entry);
        stored++;
      }
    } catch {
      // An entry that cannot be read is left out.
    }
    onProgress?.(n, entries.length);
  }
  if (stored === 0) throw new Error('没有可下载的文件');
  const blob = await zip.generateAsync({ type: 'blob', compression: 'STORE', mimeType: 'application/zip' });
  return { blob, fileName: folderName + '.zip', stored };
}

export { saveBlob } from '@core/host/browserDownload';
