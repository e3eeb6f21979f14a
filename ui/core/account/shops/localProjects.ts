// The local list of known shops (`amq_projects`), the shop root of a new shop and the check that its
// folder name stays inside the chosen storage folder.
import { localStore } from '@core/session/storage';
import type { Project } from '@core/shop/projectFs';

export type { Project } from '@core/shop/projectFs';

export const PROJECTS_KEY = 'amq_projects';
export const UNNAMED_SHOP = '未命名店铺';
export const SHOP_NOT_FOUND = '店铺不存在';

export const PLATFORM_OPTIONS: ReadonlyArray<{ label: string; value: string }> = [
  { label: '淘宝', value: 'taobao' },
  { label: '京东', value: 'jd' },
  { label: '拼多多', value: 'pdd' },
  { label: '抖音电商', value: 'douyin' },
];

export function platformLabel(value: string | undefined): string {
  return PLATFORM_OPTIONS.find((o) => o.value === value)?.label ?? value ?? '';
}

// Identifiers grow from the load time in milliseconds, so they do not repeat within a document and a
// later document starts above the earlier ones.
let idCounter = Date.now();
function nextId(): number {
  idCounter += 1;
  return idCounter;
}

function readList(): Project[] {
  const v = localStore.getJson(PROJECTS_KEY);
  return Array.isArray(v) ? (v as Project[]) : [];
}

/** Writes the list; a failed write is logged and thrown, so no caller reports it as saved. */
function writeList(list: Project[]): void {
  if (!localStore.setJson(PROJECTS_KEY, list, (e) => console.error('[localProjects] 保存失败:', e))) {
    throw new Error('店铺列表保存失败');
  }
}

export interface NewProject {
  name: string;
  description?: string;
  platform?: string;
  category?: string;
  rootPath: string;
}

export type ProjectChanges = Partial<Omit<Project, 'id' | 'userId' | 'createdAt'>>;

export const localProjects = {
  async list(): Promise<Project[]> {
    return readList();
  },

  async create(input: NewProject): Promise<Project> {
    const now = new Date().toISOString();
    const entry: Project = {
      id: nextId(),
      userId: 0,
      name: input.name,
      description: input.description,
      platform: input.platform || 'taobao',
      category: input.category ?? '',
      rootPath: input.rootPath,
      createdAt: now,
      updatedAt: now,
    };
    writeList([...readList(), entry]);
    return entry;
  },

  async addByPath(rootPath: string): Promise<Project> {
    const list = readList();
    const existing = list.find((p) => p.rootPath === rootPath);
    if (existing) return existing;
    const last = rootPath.split(/[\\/]/).pop() ?? '';
    const now = new Date().toISOString();
    const entry: Project = {
      id: nextId(),
      userId: 0,
      name: last || UNNAMED_SHOP,
      platform: 'taobao',
      category: '',
      rootPath,
      createdAt: now,
      updatedAt: now,
    };
    writeList([...list, entry]);
    return entry;
  },

  /** Merges the changes; a change whose value is absent removes that field. */
  async update(id: number, changes: ProjectChanges): Promise<Project> {
    const list = readList();
    const index = list.findIndex((p) => p.id === id);
    if (index < 0) throw new Error(SHOP_NOT_FOUND);
    const next: Record<string, unknown> = { ...list[index] };
    for (const [k, v] of Object.entries(changes)) {
      if (v === undefined) delete next[k];
      else next[k] = v;
    }
    next.updatedAt = new Date().toISOString();
    list[index] = next as unknown as Project;
    writeList(list);
    return list[index];
  },

  async remove(id: number): Promise<void> {
    writeList(readList().filter((p) => p.id !== id));
  },
};

/**
 * The root of a new shop: the storage folder without trailing separators, its separator ("\" when the
 * folder text has one, else "/"), the name and, with a category, "_" and the category.
 */
export function buildShopRoot(parent: string, name: string, category?: string | null): string {
  const sep = parent.includes('\\') ? '\\' : '/';
  const base = parent.replace(/[\\/]+$/, '');
  return `${base}${sep}${name}${category ? `_${category}` : ''}`;
}

/** The native folder-name rule: the reason a name is no single folder inside its parent, or null. */
export function validateDirName(name: string): string | null {
  if (name === '') return '目录名不能为空';
  if (name === '.' || name === '..') return '非法目录名';
  if (name.includes('/') || name.includes('\\')) return `目录名不能包含路径分隔符: ${name}`;
  if (name.includes(':')) return `目录名不能包含冒号: ${name}`;
  return null;
}

/**
 * Why the new shop's folder (name, or name "_" category) would not be one folder inside the storage
 * folder; null when it is fine. Checked before any folder is made.
 */
export function shopFolderNameError(name: string, category?: string | null): string | null {
  const reason = validateDirName(`${name}${category ? `_${category}` : ''}`);
  return reason ? `店铺名称或商品分类不能用作文件夹名：${reason}` : null;
}
