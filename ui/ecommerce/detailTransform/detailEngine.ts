// The set engines of the two detail-set routes: one per configuration, living for the application's run so
// that a run started on a page still fills its list when the seller comes back. Also the set-file helpers
// of these pages: a slot registered through the set's queue, a registered slot's file, and a saved set read
// back into positions (files also looked for in the older "gallery/" + gallery path layout).
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { readFile } from '@core/shop/projectFs';
import { readManifestFile, setManifestFileName, type SetManifest, type SetSlot } from '@media/galleryNaming';
import { writeTaskRecord } from '../sets/kit/setPageState';
import {
  baseName,
  createSetEngine,
  isSafeGroupId,
  type SetEngine,
  type SetPositionTask,
} from '../sets/setEngine';
import type { DetailSetConfig } from './config';
import { compareByPageDigits } from './generation';

const POLL = { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false };

/** The page's own window events (they stay inside the page). */
export const pointsEvent = (config: DetailSetConfig) => `${config.sessionTaskKey.split(':')[0]}:points`;
export const pagePrefix = (config: DetailSetConfig) => `${config.sessionTaskKey.split(':')[0]}:`;

const engines = new Map<string, SetEngine>();

export function detailEngine(config: DetailSetConfig): SetEngine {
  const known = engines.get(config.mode);
  if (known) return known;
  const engine = createSetEngine({
    pageKey: `detail-${config.mode}`,
    route: config.route,
    galleryDir: config.galleryDir,
    taskType: config.saveTaskType,
    finalizedEvent: `${pagePrefix(config)}set-finalized`,
    fallbackRoot: '~/AmbermoorTower/assets/works',
    groupPrefix: config.groupPrefix,
    logTag: `[${config.title}]`,
    announce: 'every-write',
    downloadFallback: 'base64-or-fail',
    downloadFailedText: '图片下载失败，且无 base64 兜底',
    inpaintPolicy: 'check-folder',
    saveAgainPolicy: 'resave-all',
    // A page regenerated where no set file names it (a set file lost, a page of no run) starts its set.
    regenerateWithoutSet: 'new-set',
    compareSlots: compareByPageDigits,
    pollOptions: POLL,
    regeneratePollOptions: POLL,
    submitErrorMessage: true,
    submittedText: (n) => `已提交 ${n} 张，绘图完成后自动显示`,
    persist: (state) =>
      writeTaskRecord(config.sessionTaskKey, {
        tasks: state.tasks,
        taskGroupId: state.groupId,
        currentSetTitle: state.title ?? '',
      }),
    onServiceError: (message) =>
      window.dispatchEvent(new CustomEvent(pointsEvent(config), { detail: message })),
  });
  engines.set(config.mode, engine);
  return engine;
}

/** Writes a slot (or only the header) into the set file through the set's queue, merged over the file. */
export function registerSetSlot(
  engine: SetEngine,
  rootPath: string,
  groupId: string,
  header: Partial<SetManifest>,
  slot?: SetSlot,
): Promise<SetManifest | null> {
  if (!rootPath || !groupId) return Promise.resolve(null);
  return engine.updateManifest(rootPath, groupId, header, slot);
}

/** The file of a position as the set file names it, when that file can be read. */
export async function findRegisteredSlotFile(
  rootPath: string,
  galleryPath: string,
  groupId: string,
  positionId: string,
): Promise<{ fileName: string; localPath: string } | null> {
  if (!isSafeGroupId(groupId)) return null;
  const m = await readManifestFile(rootPath, galleryPath, setManifestFileName(groupId)).catch(() => null);
  const slot = Array.isArray(m?.images) ? m!.images.find((s) => String(s?.positionId) === positionId) : null;
  const name = baseName(slot?.fileName);
  if (!name) return null;
  try {
    await readFile(rootPath, galleryPath, name);
  } catch {
    return null;
  }
  return { fileName: name, localPath: `${rootPath}/${toPhysicalPath(galleryPath)}/${name}` };
}

const blobOf = (bytes: Uint8Array) =>
  URL.createObjectURL(
    new Blob([bytes as BlobPart], {
      type: bytes[0] === 0xff && bytes[1] === 0xd8 ? 'image/jpeg' : 'image/png',
    }),
  );

export interface LoadedDetailSet {
  groupId: string;
  title: string;
  tasks: SetPositionTask[];
  displayUrls: Record<string, string>;
}

/** A saved set of the page's folder as positions; each file by its base name, in either layout. */
export async function loadDetailSet(
  rootPath: string,
  config: DetailSetConfig,
  id: string,
  listedTitle?: string,
): Promise<LoadedDetailSet> {
  if (!isSafeGroupId(id)) throw new Error('套图编号无效');
  const m = await readManifestFile(rootPath, config.galleryPath, setManifestFileName(id));
  if (!m) throw new Error('套图文件不存在');
  const slots: SetSlot[] = Array.isArray(m.images) ? m.images : [];
  const groupId = isSafeGroupId(m.groupId) ? m.groupId : id;
  const title = String(m.title || listedTitle || config.setTitle);
  const now = new Date().toISOString();
  const tasks: SetPositionTask[] = [];
  const displayUrls: Record<string, string> = {};
  for (let i = 0; i < slots.length; i++) {
    // Let the page breathe between files of a long set.
    if (i > 0 && i % 3 === 0) await new Promise((r) => setTimeout(r, 0));
    const slot = slots[i] ?? ({} as SetSlot);
    const n = i + 1;
    const positionId = typeof slot.positionId === 'string' && slot.positionId ? slot.positionId : `page-${n}`;
    const label =
      typeof slot.positionLabel === 'string' && slot.positionLabel ? slot.positionLabel : `第${n}页`;
    const prompt = typeof slot.prompt === 'string' ? slot.prompt : '';
    const file = baseName(slot.fileName);
    let found: { url: string; folder: string } | null = null;
    for (const folder of file ? [config.galleryPath, `gallery/${config.galleryPath}`] : []) {
      try {
        found = { url: blobOf(await readFile(rootPath, folder, file)), folder };
        break;
      } catch {
        // try the next layout
      }
    }
    const taskId = slot.taskId === undefined || slot.taskId === null ? '' : String(slot.taskId);
    if (found) {
      displayUrls[`${positionId}-0`] = found.url;
      tasks.push({
        positionId,
        positionLabel: label,
        taskId,
        status: 'success',
        versions: [
          {
            url: found.url,
            localPath: `${rootPath}/${toPhysicalPath(found.folder)}/${file}`,
            createdAt: now,
            prompt,
            fileName: file,
          },
        ],
        currentVersion: 0,
        prompt,
      });
    } else if (taskId && !file && (slot.status === 'queued' || slot.status === 'running')) {
      // Still waiting for its task (a run cut short by a reload): the engine's resume finishes it here.
      tasks.push({
        positionId,
        positionLabel: label,
        taskId,
        status: 'queued',
        versions: [],
        currentVersion: 0,
        prompt,
      });
    } else {
      tasks.push({
        positionId,
        positionLabel: label,
        taskId,
        status: 'failed',
        versions: [],
        currentVersion: 0,
        prompt,
        error: '图片缺失',
      });
    }
  }
  return { groupId, title, tasks, displayUrls };
}
