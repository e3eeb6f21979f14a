// Display addresses of shop files. Inside the desktop host every file is shown through the loopback file
// server: "http://127.0.0.1:" + port + "/" + the URL-encoded absolute path; in a plain browser through
// blob addresses of the granted folder.
import { convertFileSrc, getFileServerPort, isDesktopShell, resolveFilePath } from '@core/host';
import { getBrowserImageUrl } from '@core/shop/projectFs';

export type GalleryTab = 'gallery' | 'materials' | 'works' | 'other' | string;

export interface DisplayUrlRequest {
  rootPath: string;
  tab: GalleryTab;
  category: string;
  fileName: string;
  /** The extra folder of the tab "other". */
  extraRootPath?: string;
  subPath?: string;
}

const slashes = (p: string) => p.replace(/\\/g, '/');
export const lastSegment = (name: string) => {
  const afterSlash =
    String(name ?? '')
      .split('/')
      .pop() ?? '';
  return afterSlash.split('\\').pop() ?? '';
};

/** The category path of a file of a tab: "gallery/", "materials/" or "works/" + category (+ "/" + sub-folder). */
export function categoryPathOf(tab: GalleryTab, category: string, subPath?: string): string {
  const sub = subPath ? '/' + subPath.replace(/^\/+|\/+$/g, '') : '';
  if (tab === 'gallery' || tab === 'materials' || tab === 'works') return `${tab}/${category}${sub}`;
  if (tab === 'other') return (subPath ?? '').replace(/^\/+|\/+$/g, '');
  return category + sub;
}

/** A port asked of the host once for the page's life (two separate ones are kept, as two callers ask). */
function portMemo(): () => Promise<number> {
  let port: Promise<number> | null = null;
  return () => {
    port ??= getFileServerPort().catch((e) => {
      port = null;
      throw e;
    });
    return port;
  };
}
const displayPort = portMemo();
const localPort = portMemo();

const loopbackUrl = (port: number, absolutePath: string) =>
  `http://127.0.0.1:${port}/${encodeURIComponent(slashes(absolutePath))}`;

/**
 * Remembered loopback addresses of the desktop host by root, category path and name; cleared with
 * `clearBlobUrlCache`. The browser back-end keeps its own blob addresses, checked against the file each time.
 */
const remembered = new Map<string, string>();
const memoKey = (root: string, category: string, name: string) => `${root}\u0000${category}\u0000${name}`;

/** The display address of a shop file; the empty text when it cannot be shown. Never throws. */
export async function getDisplayUrl(req: DisplayUrlRequest): Promise<string> {
  const name = lastSegment(req.fileName);
  if (!name) return '';
  const root = slashes((req.tab === 'other' ? req.extraRootPath : req.rootPath) ?? '');
  const category = categoryPathOf(req.tab, req.category, req.subPath);
  const key = memoKey(root, category, name);
  if (isDesktopShell() && root) {
    const known = remembered.get(key);
    if (known) return known;
    try {
      const path = await resolveFilePath({ root_path: root, category, file_name: name });
      const url = loopbackUrl(await displayPort(), String(path));
      remembered.set(key, url);
      return url;
    } catch (e) {
      console.warn('[getDisplayUrl] read_file 失败:', e);
    }
  }
  try {
    return (await getBrowserImageUrl(category, name)) || '';
  } catch {
    return '';
  }
}

/**
 * Forgets every remembered display address, so the next look-ups find the files as they are now. Blob
 * addresses stay valid for the views still showing them; a changed file gets a new one when looked up.
 */
export function clearBlobUrlCache(): void {
  remembered.clear();
}

/** The loopback address of an absolute path inside the desktop host; the path unchanged elsewhere. */
export async function getLocalFileUrl(absolutePath: string): Promise<string> {
  if (!isDesktopShell()) return absolutePath;
  return loopbackUrl(await localPort(), absolutePath);
}

/** The host's local-file address of an absolute path (its asset scheme); empty outside the host. */
export function getUrlFromAbsolutePath(absolutePath: string): string {
  return isDesktopShell() ? convertFileSrc(absolutePath) : '';
}
