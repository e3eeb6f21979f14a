// One listing of the gallery panel: the folders it lists, their walks and listings made once, the records'
// paths and display addresses, the set manifests it reads, and the members of set cards.
import { listProjectFiles, readFile } from '@core/shop/projectFs';
import type { FileEntry } from '@core/shop/projectFs';
import { getDisplayUrl } from './displayUrl';
import type { SetMember, ListImagesQuery } from './galleryRecords';

/** A listed folder: where it is and what it holds. */
export interface Source {
  category: string;
  subPath: string;
  entries: FileEntry[];
  /** Absolute folder of the tab "other". */
  extraRoot?: string;
}

export const trimSlashes = (p: string) =>
  String(p ?? '')
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
export const joinPath = (...parts: Array<string | undefined>) => parts.filter((p) => p).join('/');

/** The walk of a gallery folder's tree: file name to the sub-folder it lies in ('' for the folder itself). */
export type Walk = Map<string, string>;

export class Listing {
  private walks = new Map<string, Promise<Walk>>();
  /** Folder listings already made for this listing, by category path. */
  private listed = new Map<string, FileEntry[]>();
  constructor(readonly q: ListImagesQuery) {}

  get root(): string {
    return this.q.rootPath;
  }

  subOf(category: string): string {
    return trimSlashes(this.q.subPaths?.[category] ?? '');
  }

  async list(categoryPath: string): Promise<FileEntry[]> {
    const known = this.listed.get(categoryPath);
    if (known) return known;
    const entries = await listProjectFiles(this.root, categoryPath);
    this.listed.set(categoryPath, entries);
    return entries;
  }

  /** Every file below a gallery folder, walked once per listing (breadth first); for equal names the last found wins. */
  walk(galleryDir: string): Promise<Walk> {
    let known = this.walks.get(galleryDir);
    if (!known) {
      known = (async () => {
        const out: Walk = new Map();
        const queue = [''];
        while (queue.length > 0) {
          const sub = queue.shift()!;
          for (const entry of await this.list(joinPath('gallery', galleryDir, sub))) {
            if (entry.is_dir) queue.push(joinPath(sub, entry.name));
            else out.set(entry.name, sub);
          }
        }
        return out;
      })();
      this.walks.set(galleryDir, known);
    }
    return known;
  }

  logicalPath(category: string, subPath: string, name: string): string {
    return joinPath(this.q.tab, category, subPath, name);
  }

  originalPath(logical: string): string {
    return this.root ? `${this.root.replace(/[\\/]+$/, '')}/${logical}` : logical;
  }

  urlGetter(category: string, subPath: string, name: string, extraRoot?: string): () => Promise<string> {
    const { tab } = this.q;
    return () =>
      getDisplayUrl({
        rootPath: this.root,
        tab,
        category,
        fileName: name,
        subPath: subPath || undefined,
        extraRootPath: extraRoot,
      });
  }
}

export async function readJson(
  root: string,
  categoryPath: string,
  name: string,
): Promise<Record<string, any>> {
  const parsed: unknown = JSON.parse(new TextDecoder().decode(await readFile(root, categoryPath, name)));
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not an object');
  return parsed as Record<string, any>;
}

export const manifestId = (name: string, prefix: string) =>
  name.slice(prefix.length, name.length - '.json'.length);
export const isManifest = (name: string, prefix: string) =>
  name.startsWith(prefix) && name.toLowerCase().endsWith('.json');

export const memberKey = (category: string, subPath: string | undefined, name: string) =>
  `${category}\u0000${subPath ?? ''}\u0000${name}`;

export function pickCover(members: SetMember[]): SetMember | undefined {
  const existing = members.filter((m) => m.exists);
  return (
    existing.find((m) => m.mediaType === 'image' && m.positionLabel.includes('关键帧')) ??
    existing.find((m) => m.mediaType === 'image') ??
    existing.find((m) => m.mediaType === 'video') ??
    existing[0]
  );
}

export function withUrls(members: SetMember[]): () => Promise<SetMember[]> {
  return async () =>
    Promise.all(members.map(async (m) => ({ ...m, url: m.exists && m.getUrl ? await m.getUrl() : '' })));
}
