// The history of a set page: its saved sets found in gallery folders, and one set loaded from its manifest.
import { type SetSlot, isSetManifestName, readManifestFile, setManifestFileName } from '@media/galleryNaming';
import { listGalleryFiles, readFile } from '@core/shop/projectFs';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import type { LayoutAssignment } from '../setLayoutPlan';
import { type SetPositionTask, baseName, isSafeGroupId } from '../setEngine';

export interface HistoryEntry {
  id: string;
  title: string;
  createdAt: string;
  count: number;
  folder: string;
}

const HISTORY_LIMIT = 30;

/** The saved sets of the folders: newest 30 manifests per folder, the first of an id, newest first. */
export async function scanSetHistory(rootPath: string, folders: readonly string[]): Promise<HistoryEntry[]> {
  const seen = new Set<string>();
  const out: HistoryEntry[] = [];
  for (const folder of folders) {
    let names: string[];
    try {
      names = (await listGalleryFiles(rootPath, folder))
        .filter((e) => !e.is_dir && isSetManifestName(e.name))
        .map((e) => e.name)
        .sort()
        .reverse()
        .slice(0, HISTORY_LIMIT);
    } catch {
      continue;
    }
    for (const name of names) {
      const id = name.slice('_set_'.length, -'.json'.length);
      if (seen.has(id)) continue;
      const m = await readManifestFile(rootPath, `gallery/${folder}`, name);
      if (!m) continue;
      seen.add(id);
      out.push({
        id,
        title: String(m.title || m.productTitle || '未命名'),
        createdAt: typeof m.createdAt === 'string' ? m.createdAt : '',
        count: Array.isArray(m.images) ? m.images.length : 0,
        folder,
      });
    }
  }
  out.sort((a, b) => (b.createdAt || b.id).localeCompare(a.createdAt || a.id));
  return out.slice(0, HISTORY_LIMIT);
}

export interface LoadedSet {
  groupId: string;
  title: string;
  tasks: SetPositionTask[];
  /** Display addresses of the loaded files, by position id + "-" + version index. */
  displayUrls: Record<string, string>;
  manifest: Record<string, unknown>;
}

const blobOf = (bytes: Uint8Array) => {
  const type = bytes[0] === 255 && bytes[1] === 216 ? 'image/jpeg' : 'image/png';
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
};

/**
 * A set read back from its manifest. The id must be a plain group id (it becomes part of a file name);
 * slot files are taken by their base name only.
 */
export async function loadSetFromManifest(
  rootPath: string,
  folder: string,
  id: string,
  planLayout: (positionId: string, presetId: string, groupId: string) => LayoutAssignment | undefined,
): Promise<LoadedSet> {
  if (!isSafeGroupId(id)) throw new Error('套图编号无效');
  const category = `gallery/${folder}`;
  const m = await readManifestFile(rootPath, category, setManifestFileName(id));
  if (!m) throw new Error('套图元数据不存在');
  const slots: SetSlot[] = Array.isArray(m.images) ? m.images : [];
  if (slots.length === 0) throw new Error('该套图没有图片数据');
  const groupId = isSafeGroupId(m.groupId) ? m.groupId : id;
  const presetId = typeof m.structurePresetId === 'string' ? m.structurePresetId : 'classic';
  const displayUrls: Record<string, string> = {};
  const now = new Date().toISOString();
  const tasks: SetPositionTask[] = [];
  for (let i = 0; i < slots.length; i++) {
    const slot = slots[i] ?? ({} as SetSlot);
    const positionId = typeof slot.positionId === 'string' && slot.positionId ? slot.positionId : `pos-${i}`;
    const label =
      typeof slot.positionLabel === 'string' && slot.positionLabel ? slot.positionLabel : `位置 ${i + 1}`;
    const file = baseName(slot.fileName);
    let url = '';
    if (file) {
      try {
        url = blobOf(await readFile(rootPath, category, file));
      } catch {
        url = '';
      }
    }
    const taskId = slot.taskId === undefined || slot.taskId === null ? '' : String(slot.taskId).trim();
    // An entry still waiting for its task becomes a waiting position (the engine's resume finishes it);
    // one without a task id can never arrive.
    const open = (slot.status === 'queued' || slot.status === 'running') && taskId !== '';
    const status = url ? 'success' : open ? 'queued' : 'failed';
    const layout = (slot.layout as LayoutAssignment | undefined) ?? planLayout(positionId, presetId, groupId);
    const prompt = typeof slot.prompt === 'string' ? slot.prompt : '';
    if (url) displayUrls[`${positionId}-0`] = url;
    tasks.push({
      positionId,
      positionLabel: label,
      taskId,
      status,
      versions:
        url || file
          ? [
              {
                url: '',
                localPath: file ? `${rootPath}/${toPhysicalPath(category)}/${file}` : undefined,
                createdAt: now,
                prompt,
                fileName: file || undefined,
              },
            ]
          : [],
      currentVersion: 0,
      prompt,
      ...(layout ? { layout } : {}),
      ...(status !== 'failed'
        ? {}
        : {
            error:
              typeof slot.error === 'string' && slot.error ? slot.error : file ? '图片缺失' : '该位置为空',
          }),
    });
  }
  return { groupId, title: String(m.title || m.productTitle || '未命名'), tasks, displayUrls, manifest: m };
}
