// The parts of a set page that are plain rules: its persisted working state under a page prefix, the
// refusal of brief edits that would lose most of a brief, the history of saved sets in gallery folders and
// the loading of one set from its manifest, the aspect ratio of the result cards, and cost texts.
import { sessionStore } from '@core/session/storage';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { listGalleryFiles, readFile } from '@core/shop/projectFs';
import { isSetManifestName, readManifestFile, setManifestFileName, type SetSlot } from '@media/galleryNaming';
import { baseName, isSafeGroupId, type ResultVersion, type SetPositionTask } from '../setEngine';
import type { LayoutAssignment } from '../setLayoutPlan';

// ---------- persisted state ----------

/** The storable form of a version: no display address of a saved file, no blob or data address. */
export function storableVersion(v: ResultVersion): ResultVersion {
  const transient = !v.url || v.url.startsWith('blob:') || v.url.startsWith('data:');
  return { ...v, url: v.localPath || transient ? '' : v.url };
}

export function storableTasks(tasks: readonly SetPositionTask[]): SetPositionTask[] {
  return tasks.map((t) => ({ ...t, regenerating: false, versions: t.versions.map(storableVersion) }));
}

/** Stored tasks as a page takes them: later duplicates of a position dropped, blob URLs cleared. */
export function restoredTasks(value: unknown): SetPositionTask[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: SetPositionTask[] = [];
  for (const raw of value) {
    if (!raw || typeof raw !== 'object') continue;
    const t = raw as SetPositionTask;
    if (typeof t.positionId !== 'string' || seen.has(t.positionId)) continue;
    seen.add(t.positionId);
    const versions = Array.isArray(t.versions) ? t.versions.map(storableVersion) : [];
    out.push({
      ...t,
      taskId: t.taskId === undefined || t.taskId === null ? '' : String(t.taskId),
      versions,
      currentVersion: Math.min(Math.max(0, Number(t.currentVersion) || 0), Math.max(0, versions.length - 1)),
      regenerating: false,
    });
  }
  return out;
}

export const readJsonKey = (key: string): Record<string, unknown> => {
  const v = sessionStore.getJson(key);
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
};

/** Writes the task key's record, merged over what is stored (storage errors are ignored). */
export function writeTaskRecord(key: string, record: Record<string, unknown>): void {
  try {
    const merged = { ...readJsonKey(key), ...record };
    if (Array.isArray(merged.tasks)) merged.tasks = storableTasks(merged.tasks as SetPositionTask[]);
    sessionStore.setJson(key, merged);
  } catch {
    // storage full or unavailable
  }
}

// ---------- brief edits ----------

export type BriefRefusalRule = 'half-of-well-filled' | 'no-fewer';
export type BriefRefusal = 'missing' | 'label' | null;

/**
 * Whether an edited brief is refused: it loses fields (main poster: an old brief of at least 3 filled
 * fields keeping fewer than half of them, rounded up; detail sets: any fewer), or a field is only a label.
 */
export function briefEditRefusal(
  oldCount: number,
  newCount: number,
  labelOnly: boolean,
  rule: BriefRefusalRule,
): BriefRefusal {
  const missing =
    rule === 'no-fewer' ? newCount < oldCount : oldCount >= 3 && newCount < Math.ceil(oldCount / 2);
  if (missing) return 'missing';
  if (labelOnly) return 'label';
  return null;
}

// ---------- cards and costs ----------

/** The aspect ratio of result cards: "w / h" for a ratio with exactly one colon, else "1 / 1". */
export function cardAspect(ratio: string): string {
  const parts = String(ratio ?? '').split(':');
  if (parts.length !== 2) return '1 / 1';
  const [w, h] = parts.map((p) => Number(p));
  return w > 0 && h > 0 ? `${w} / ${h}` : '1 / 1';
}

export const costText = (total: number) => (total > 0 ? `${total} 翎币` : '? 翎币');

// ---------- history ----------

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
