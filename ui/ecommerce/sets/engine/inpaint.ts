// An inpainted picture of a position: shown in place of the current version and registered in its slot,
// by the page's inpaint policy.
import { showToast } from '@core/tasks/taskToast';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { deleteFile, listGalleryFiles } from '@core/shop/projectFs';
import type { EngineCore } from './core';
import { baseName } from './helpers';
import type { InpaintPolicy, InpaintSaved, ResultVersion, SetPositionTask } from './types';
import { errorMessageText } from '@core/service/errors';

const replaceCurrentVersion = (
  core: EngineCore,
  positionId: string,
  version: ResultVersion,
  prompt?: string,
) =>
  core.board.update((tasks) =>
    tasks.map((t) => {
      if (t.positionId !== positionId) return t;
      const versions = [...t.versions];
      if (versions.length === 0) versions.push(version);
      else versions[t.currentVersion] = version;
      return { ...t, versions, status: 'success', error: undefined, ...(prompt ? { prompt } : {}) };
    }),
  );

/** The folder part of a path below the shop root ("" when it is not below it). */
const folderBelowRoot = (path: string | undefined, root: string) => {
  const dir = String(path ?? '').replace(/\\/g, '/');
  const r = root.replace(/\\/g, '/').replace(/\/+$/, '');
  if (!r || !dir.startsWith(r + '/')) return '';
  const rel = dir.slice(r.length + 1);
  return rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/')) : '';
};

/** What the registration of an inpainted picture does, by the page's inpaint policy. */
type InpaintStrategy = (
  core: EngineCore,
  task: SetPositionTask,
  version: ResultVersion,
  saved: InpaintSaved,
  rootPath?: string,
) => Promise<void>;

/** The inpaint registration that refuses a file saved outside the set's folder and never deletes. */
const registerInpaintChecked: InpaintStrategy = async (core, task, version, saved, rootPath) => {
  const root = rootPath ?? '';
  const folder =
    String(saved.saveFolder ?? '')
      .replace(/\\/g, '/')
      .replace(/^\/+|\/+$/g, '') ||
    folderBelowRoot(saved.sourcePath, root) ||
    folderBelowRoot(saved.savedPath, root);
  if (folder && toPhysicalPath(folder) !== toPhysicalPath(core.categoryPath)) {
    console.warn(`${core.inpaintTag} 图片落盘目录与 _set_ 目录不一致，拒绝登记（不产生散图）`);
    showToast(
      'error',
      `局部重绘图片已保存到 ${folder}，与当前套图目录 ${core.categoryPath} 不一致，未登记到套图（避免产生散图）`,
    );
    return;
  }
  const prompt = task.prompt || version.prompt;
  replaceCurrentVersion(
    core,
    task.positionId,
    {
      ...version,
      url: saved.savedPath.startsWith('http') ? saved.savedPath : 'file://' + saved.savedPath,
      prompt,
    },
    prompt,
  );
  if (!root) {
    showToast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
    return;
  }
  let groupId = core.board.get().groupId;
  if (!groupId) {
    console.warn(`${core.inpaintTag} 缺少 rootPath/groupId，尝试恢复...`);
    groupId = core.lastRunGroupId;
    // Else the set whose slot for this position names the picture that was repainted (every set has
    // the same positions, so a slot alone names no set).
    const source =
      baseName(saved.sourcePath) || baseName(task.versions[task.currentVersion]?.localPath) || '';
    if (!groupId && source) {
      try {
        for (const e of await listGalleryFiles(root, core.profile.galleryDir)) {
          if (e.is_dir || !e.name.startsWith('_set_') || !e.name.endsWith('.json')) continue;
          const id = e.name.slice('_set_'.length, -'.json'.length);
          const m = await core.readManifest(root, id);
          if (m?.images.some((x) => x.positionId === task.positionId && baseName(x.fileName) === source)) {
            groupId = id;
            break;
          }
        }
      } catch {
        groupId = null;
      }
    }
    if (!groupId) {
      showToast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
      return;
    }
    console.warn(`${core.inpaintTag} 已恢复 groupId 并写回套图:`, groupId);
  }
  const m = await core.readManifest(root, groupId);
  const old = m?.images.find((x) => x.positionId === task.positionId);
  try {
    await core.updateManifest(root, groupId, m ? { ...m } : { groupId, taskType: core.profile.taskType }, {
      positionId: task.positionId,
      positionLabel: task.positionLabel,
      fileName: baseName(saved.fileName),
      prompt,
      imageSeq: old?.imageSeq,
      setTitle: typeof m?.title === 'string' ? m.title : undefined,
      status: 'success',
      error: '',
    });
  } catch (e) {
    console.warn(`${core.inpaintTag} 写回套图失败:`, e);
  }
};

/** An inpainted picture of a position, registered by the page's policy. */
export async function registerInpaint(
  core: EngineCore,
  positionId: string,
  saved: InpaintSaved,
  rootPath?: string,
): Promise<void> {
  const { savedPath, fileName } = saved;
  const state = core.board.get();
  const task = state.tasks.find((t) => t.positionId === positionId);
  if (!savedPath || !fileName || !task) return;
  const old = task.versions[task.currentVersion];
  const version: ResultVersion = {
    url: '',
    localPath: savedPath,
    originUrl: old?.originUrl || old?.url || undefined,
    createdAt: new Date().toISOString(),
    prompt: old?.prompt || task.prompt,
    fileName: baseName(fileName),
  };
  await INPAINT[core.profile.inpaintPolicy ?? 'delete-unregistered'](core, task, version, saved, rootPath);
}

/** The inpaint registration that deletes a new file it cannot register. */
const registerInpaintDeleting: InpaintStrategy = async (core, task, version, saved, rootPath) => {
  const { savedPath, fileName } = saved;
  const { positionId } = task;
  const old = task.versions[task.currentVersion];
  replaceCurrentVersion(core, positionId, version);
  const groupId = core.board.get().groupId;
  const removeNewFile = async () => {
    if (!rootPath) return;
    try {
      await deleteFile(rootPath, saved.saveFolder || core.categoryPath, baseName(fileName));
      console.warn(`${core.inpaintTag} 已回删未登记的重绘图文件:`, savedPath);
    } catch (e) {
      console.warn(`${core.inpaintTag} 回删重绘图文件失败:`, e);
    }
  };
  if (!rootPath || !groupId) {
    console.warn(`${core.inpaintTag} 缺少 rootPath/groupId，无法写回套图，回删重绘图文件`, {
      rootPath,
      groupId,
      positionId,
      fileName,
      savedPath,
    });
    await removeNewFile();
    showToast('error', '局部重绘缺少套图上下文，已删除未登记的新图，请联系管理员');
    return;
  }
  try {
    await core.updateManifest(
      rootPath,
      groupId,
      { groupId },
      {
        positionId,
        positionLabel: task.positionLabel,
        fileName: baseName(fileName),
        status: 'success',
        localPath: savedPath,
        updatedAt: new Date().toISOString(),
        inpaintFrom: old?.localPath || saved.sourcePath || '',
      },
    );
    setTimeout(
      () =>
        showToast(
          'success',
          saved.auto ? '局部重绘结果已自动保存并替换当前图位' : '局部重绘结果已替换当前图位',
        ),
      0,
    );
  } catch (e) {
    console.warn(`${core.inpaintTag} 写回套图失败，回删重绘图文件（避免散图）:`, {
      positionId,
      fileName,
      error: errorMessageText(e, '', { detail: 'text' }),
    });
    await removeNewFile();
    showToast('error', '局部重绘结果登记到套图失败，已删除未登记的新图，请重试');
  }
};

const INPAINT: Record<InpaintPolicy, InpaintStrategy> = {
  'delete-unregistered': registerInpaintDeleting,
  'check-folder': registerInpaintChecked,
};
