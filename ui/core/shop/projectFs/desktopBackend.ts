// The shop folder inside the desktop host: every operation is one native command; the host maps category
// paths to folders and enforces the folder rules.
import * as host from '@core/host';
import { normalizeCategory } from '../featureRegistry';
import { asError, type FileEntry, type ShopFolderBackend } from './backend';
import { NO_PROJECT_ACCESS } from './browserBackend';

/** Host errors arrive as texts; callers see them as errors with that message. */
async function call<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (e) {
    throw asError(e);
  }
}

function toUint8(bytes: unknown): Uint8Array {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (Array.isArray(bytes)) return Uint8Array.from(bytes as number[]);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new Error('unexpected file content');
}

async function listing(tag: string, run: () => Promise<FileEntry[]>): Promise<FileEntry[]> {
  try {
    const entries = await call(run);
    return Array.isArray(entries) ? entries : [];
  } catch (e) {
    console.warn(`[${tag}] 读取失败:`, e);
    return [];
  }
}

let ensureWarned = false;

export const desktopBackend: ShopFolderBackend = {
  async ensureGalleryDirs(root, dirs) {
    try {
      await call(() => host.ensureProjectDirs({ root_path: root, dirs }));
    } catch (e) {
      if (!asError(e).message.includes('Command ensure_project_dirs not found')) throw e;
      if (!ensureWarned) {
        ensureWarned = true;
        console.warn('[projectFs] 桌面端缺少 ensure_project_dirs 命令，请重新构建或重新安装客户端');
      }
    }
  },
  async createStructure(root) {
    await call(() => host.createProjectStructure({ root_path: root }));
  },
  onStructureCreated() {},
  async selectFolder() {
    try {
      const chosen = await call(() => host.pickFolder());
      return typeof chosen === 'string' && chosen !== '' ? chosen : null;
    } catch (e) {
      console.error('[selectProjectFolder] 选择目录失败:', e);
      return null;
    }
  },
  async fileExists(root, folder, name) {
    return (
      (await call(() => host.fileExists({ root_path: root, category: folder, file_name: name }))) === true
    );
  },
  writeFile(root, folder, name, data) {
    return call(() => host.saveFile({ req: { root_path: root, category: folder, file_name: name, data } }));
  },
  async readFile(root, folder, name) {
    return toUint8(await call(() => host.readFile({ root_path: root, category: folder, file_name: name })));
  },
  async readPngTextChunks(root, folder, name) {
    return toUint8(
      await call(() => host.readPngTextChunks({ root_path: root, category: folder, file_name: name })),
    );
  },
  async deleteFile(root, folder, name) {
    await call(() => host.deleteFile({ root_path: root, category: folder, file_name: name }));
  },
  async listEntries(root, folder) {
    if (!root) return [];
    return listing('listProjectFiles', () => host.listFiles({ root_path: root, category: folder }));
  },
  listAll(root) {
    return listing('listProjectFilesRecursive', () => host.listFiles({ root_path: root, category: '' }));
  },
  listExternal(folder, subPath) {
    return listing('listFilesFromExternalPath', () =>
      host.listFiles({ root_path: folder, category: subPath }),
    );
  },
  async listSubdirs(root, folder) {
    if (!root) return [];
    const result: unknown = await call(() => host.listSubdirs({ root_path: root, category: folder }));
    return Array.isArray(result) ? result.map(String) : [];
  },
  createDirectory(root, folder, name) {
    if (!root) return Promise.reject(new Error(NO_PROJECT_ACCESS));
    return call(() => host.createDirectory({ root_path: root, category: folder, dir_name: name }));
  },
  renameDirectory(root, folder, oldName, newName) {
    if (!root) return Promise.reject(new Error(NO_PROJECT_ACCESS));
    return call(() =>
      host.renameDirectory({
        root_path: root,
        category: folder,
        old_dir_name: oldName,
        new_dir_name: newName,
      }),
    );
  },
  async deleteDirectoryRecursive(root, folder) {
    if (!root) throw new Error(NO_PROJECT_ACCESS);
    await call(() => host.deleteDirectoryRecursive({ root_path: root, category: folder }));
  },
  async imageUrl() {
    return '';
  },
  localImageUrl(root, category, name) {
    try {
      const sep = root.includes('\\\\') ? '\\\\' : '/';
      const folder = normalizeCategory(category).split('/').join(sep);
      return host.convertFileSrc([root, folder, name].filter((p) => p !== '').join(sep));
    } catch {
      return '';
    }
  },
  rootHandle: () => null,
  ensureHandle: async () => true,
  waitHandle: async () => true,
  ensureAccess: async () => true,
  clearHandle: async () => undefined,
};
