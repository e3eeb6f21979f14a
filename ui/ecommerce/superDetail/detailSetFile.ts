// The super detail page's work on saved sets: reopening a set file of the gallery folder, the service's
// saved sets and their tasks, a position's video, and the picture of a version as an address the service
// can fetch.
import { apiClient } from '@core/service/apiClient';
import { readFile } from '@core/shop/projectFs';
import { prepareSubmitImage } from '@core/tasks/unifiedSubmit';
import { saveImageMetadata } from '@core/image/metadataStore';
import { readPngMetadata } from '@media/fileSystem';
import { baseName, isSafeGroupId, type ResultVersion, type SetPositionTask } from '../sets/setEngine';
import { loadSetFromManifest } from '../sets/kit/setPageState';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { CATEGORY, GALLERY_DIR } from './params';

export interface ReopenedSet {
  groupId: string;
  tasks: SetPositionTask[];
  displayUrls: Record<string, string>;
}

/**
 * A set file of the gallery folder as positions: entries whose picture reads, and entries still waiting for
 * their task (they finish into the set); null when the id is not a plain group id or nothing is kept.
 */
export async function reopenSet(rootPath: string, id: string): Promise<ReopenedSet | null> {
  if (!rootPath || !isSafeGroupId(id)) return null;
  let loaded;
  try {
    loaded = await loadSetFromManifest(rootPath, GALLERY_DIR, id, () => undefined);
  } catch {
    return null;
  }
  const tasks = loaded.tasks.filter((t) => t.status === 'success' || (t.status === 'queued' && t.taskId));
  if (tasks.length === 0) return null;
  for (const t of tasks) {
    const name = baseName(t.versions[0]?.localPath);
    if (!name || t.status !== 'success') continue;
    try {
      const bytes = await readFile(rootPath, CATEGORY, name);
      if (bytes[0] !== 0x89 || bytes[1] !== 0x50) continue;
      const meta = readPngMetadata(bytes);
      if (meta && Object.keys(meta).length > 0)
        saveImageMetadata(`${rootPath}/${toPhysicalPath(CATEGORY)}/${name}`, meta);
    } catch (e) {
      console.warn('[DetailPage] 读取套图图片失败:', name, e);
    }
  }
  return { groupId: loaded.groupId, tasks, displayUrls: loaded.displayUrls };
}

export interface SavedSet {
  taskNo: string;
  productName: string;
  createdAt: string;
  params: Record<string, unknown>;
}

export async function fetchSavedSets(): Promise<SavedSet[]> {
  const r: any = await apiClient.get('/detail-page/saved-sets?limit=30&offset=0');
  if (!r?.success || !Array.isArray(r.sets)) return [];
  return r.sets;
}

const statusOf = (s: unknown): SetPositionTask['status'] =>
  s === 'completed' || s === 'success' ? 'success' : s === 'failed' ? 'failed' : (String(s ?? '') as any);

/** The tasks of a saved set as positions; null when the service gives none. */
export async function fetchSetTasks(taskNo: string): Promise<SetPositionTask[] | null> {
  const r: any = await apiClient.get('/detail-page/tasks/' + encodeURIComponent(taskNo));
  if (!Array.isArray(r?.tasks)) return null;
  const now = new Date().toISOString();
  return r.tasks.map((t: any, i: number) => ({
    positionId: String(t.position_id ?? `pos-${i}`),
    positionLabel: String(t.position_label ?? `位置 ${i + 1}`),
    taskId: t.task_id === undefined || t.task_id === null ? '' : String(t.task_id),
    status: statusOf(t.status),
    versions: t.result_url ? [{ url: String(t.result_url), createdAt: now, prompt: '' }] : [],
    currentVersion: 0,
    prompt: '',
    ...(t.error ? { error: String(t.error) } : {}),
  }));
}

const hosted = (u: string | undefined) =>
  !!u && /^https?:\/\//i.test(u) && !/^https?:\/\/(127\.0\.0\.1|localhost)[:/]/i.test(u);

const dataUrlOf = (bytes: Uint8Array) => {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  const type = bytes[0] === 0xff && bytes[1] === 0xd8 ? 'image/jpeg' : 'image/png';
  return `data:${type};base64,${btoa(bin)}`;
};

/**
 * An address of a version's picture that the service can fetch: its hosted result, else the saved file
 * (or the in-page picture) uploaded first.
 */
export async function fetchableAddress(v: ResultVersion, rootPath: string, display: string): Promise<string> {
  if (hosted(v.originUrl)) return v.originUrl!;
  if (hosted(v.url)) return v.url;
  const name = baseName(v.localPath);
  if (name && rootPath) return prepareSubmitImage(dataUrlOf(await readFile(rootPath, CATEGORY, name)));
  const local = v.url || display;
  if (!local) throw new Error('请先生成图片');
  return prepareSubmitImage(local);
}

export async function requestVideo(body: {
  image_url: string;
  position_id: string;
  position_label: string;
  model: string;
}): Promise<{ success: boolean; video_url?: string; message?: string }> {
  return apiClient.post('/detail-page/generate-video', { ...body, prompt: '' });
}
