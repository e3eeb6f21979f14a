// The super detail page's work on saved set files: reopening a set file of the gallery folder, and the
// picture of a version as an address the service can fetch.
import { readFile } from '@core/shop/projectFs';
import { prepareSubmitImage } from '@core/tasks/unifiedSubmit';
import { saveImageMetadata } from '@core/image/metadataStore';
import { readPngMetadata } from '@media/fileSystem';
import { baseName, isSafeGroupId, type ResultVersion, type SetPositionTask } from '../sets/setEngine';
import { loadSetFromManifest } from '../sets/kit/setHistory';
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
