// "保存到作品库": the shown set's successful pictures saved into the page's folder and registered in its set
// file (image by image, or saved anew as a whole by the page's policy); and the removal of a slot.
import { showToast } from '@core/tasks/taskToast';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { downloadFile } from '@media/fileSystem';
import { detectImageExt, updateSetFile, type SetManifest, type SetSlot } from '@media/galleryNaming';
import type { EngineCore } from './core';
import { baseName, isHttp, makeGroupId } from './helpers';
import { newSetTitle, saveResult } from './results';
import type { SaveAgainRequest, SetPositionTask } from './types';

/** The registered slot of a picture saved for a task of the shown set. */
const savedSlot = (
  t: SetPositionTask,
  fileName: string,
  prompt: string,
  seq: number,
  title: string,
): SetSlot => ({
  positionId: t.positionId,
  positionLabel: t.positionLabel,
  fileName,
  prompt,
  imageSeq: seq,
  setTitle: title,
  status: 'success',
  error: '',
});

/** A picture of the shown set saved again from its source address (or the bytes downloaded from it). */
function saveAgainOne(
  core: EngineCore,
  req: SaveAgainRequest,
  at: { rootPath: string; groupId: string; title: string; seq: number },
  t: SetPositionTask,
  prompt: string,
  source: string,
  bytes: Uint8Array | undefined,
): Promise<string> {
  const { rootPath, groupId, title, seq } = at;
  return saveResult(
    core,
    rootPath,
    req.storeName ?? '',
    { bytes, url: source, display: source },
    core.fileNameOf(title, t.positionLabel, seq, detectImageExt(source, bytes)),
    { groupId, seq, title, label: t.positionLabel },
    req.metadata(t, { groupId, seq, title, prompt, layout: t.layout, regenerated: false }),
  );
}

/** Every successful image saved anew, then all slots written in one cycle. */
async function resaveAll(
  core: EngineCore,
  req: SaveAgainRequest,
  rootPath: string,
  groupId: string,
  title: string,
  header: Record<string, unknown>,
  successful: SetPositionTask[],
): Promise<void> {
  const savedSlots: SetSlot[] = [];
  const ownFolder = `/${toPhysicalPath(core.categoryPath)}/`;
  for (let i = 0; i < successful.length; i++) {
    const t = successful[i];
    const v = t.versions[t.currentVersion] ?? t.versions[0];
    // A picture already saved in this page's folder is registered as it is, never saved again.
    if (v?.localPath && v.localPath.replace(/\\/g, '/').includes(ownFolder)) {
      savedSlots.push(savedSlot(t, baseName(v.localPath), v.prompt || t.prompt, i + 1, title));
      continue;
    }
    const source = v?.url || v?.originUrl || '';
    if (!source) continue;
    let bytes: Uint8Array | undefined;
    if (isHttp(source) || source.startsWith('blob:') || source.startsWith('data:')) {
      try {
        bytes = await downloadFile(source);
      } catch (e) {
        console.warn(`${core.tag} 保存到作品库下载失败:`, e);
      }
    }
    const prompt = v?.prompt || t.prompt;
    try {
      const savedPath = await saveAgainOne(
        core,
        req,
        { rootPath, groupId, title, seq: i + 1 },
        t,
        prompt,
        source,
        bytes,
      );
      savedSlots.push(savedSlot(t, baseName(savedPath), prompt, i + 1, title));
    } catch (e) {
      console.warn(`${core.saveTag} 保存失败:`, e);
    }
  }
  if (savedSlots.length === 0) {
    showToast('error', '保存失败');
    return;
  }
  const tasks = core.board.get().tasks;
  try {
    await updateSetFile(core.target(rootPath, groupId, false), (m) => {
      let slots: SetSlot[] =
        m && m.images.length > 0
          ? [...m.images]
          : tasks.map((t, i) => ({
              positionId: t.positionId,
              positionLabel: t.positionLabel,
              fileName: '',
              prompt: t.prompt,
              imageSeq: i + 1,
              setTitle: title,
              status: t.status,
              ...(t.error ? { error: t.error } : {}),
            }));
      for (const given of savedSlots) {
        const at = slots.findIndex((x) => x.positionId === given.positionId);
        if (at >= 0) slots[at] = { ...slots[at], ...given };
        else slots.push(given);
      }
      slots = slots.sort((a, b) => (Number(a.imageSeq) || 0) - (Number(b.imageSeq) || 0));
      return { ...header, groupId, images: slots } as SetManifest;
    });
    showToast('success', `已保存 ${savedSlots.length} 张到作品库`);
  } catch (e) {
    console.warn(`${core.tag} 保存到作品库 _set_ 套图登记文件写盘失败（图片文件已保存但未登记进套图）:`, e);
    showToast(
      'warning',
      `图片文件已保存 ${savedSlots.length} 张，但 _set_ 套图登记文件写盘失败，未登记到作品库（标记失败，不误报成功）`,
    );
  }
}

/** "保存到作品库" of the shown set. */
export async function saveToWorks(core: EngineCore, req: SaveAgainRequest): Promise<void> {
  const state = core.board.get();
  if (!req.rootPath) {
    showToast('warning', '请先选择项目目录');
    return;
  }
  const rootPath = req.rootPath;
  const successful = state.tasks.filter((t) => t.status === 'success' && t.versions.length > 0);
  if (successful.length === 0) {
    showToast('warning', '没有可保存的生成结果');
    return;
  }
  core.board.set({ saving: true });
  try {
    const groupId = state.groupId || makeGroupId(core.profile.groupPrefix);
    if (!state.groupId) core.board.set({ groupId });
    const existing = await core.readManifest(rootPath, groupId);
    let title = typeof existing?.title === 'string' && existing.title ? existing.title : '';
    if (!title) title = await newSetTitle(core, rootPath, req.titleParts);
    const createdAt = typeof existing?.createdAt === 'string' ? existing.createdAt : new Date().toISOString();
    const { images: _old, ...existingHeader } = existing ?? { groupId, images: [] };
    const header = { ...existingHeader, ...req.header, groupId, createdAt, title };
    const slots = existing?.images ?? [];
    const slotOf = (id: string) => slots.find((s) => s.positionId === id);
    const isSavedSlot = (s: SetSlot | undefined) => !!s && s.status === 'success' && !!baseName(s.fileName);
    if (core.policies.saveAgain.resavesAll(!!state.groupId, slots.length)) {
      await resaveAll(core, req, rootPath, groupId, title, header, successful);
      return;
    }

    // The set's slots, written first: a run's set keeps its slots; a set without slots gets one per
    // successful position, in order.
    try {
      await core.updateManifest(rootPath, groupId, {
        ...header,
        images:
          slots.length > 0
            ? slots
            : successful.map((t, i) => {
                const v = t.versions[t.currentVersion];
                const name = baseName(v?.localPath);
                return {
                  positionId: t.positionId,
                  positionLabel: t.positionLabel,
                  fileName: name,
                  prompt: v?.prompt || t.prompt,
                  imageSeq: i + 1,
                  setTitle: title,
                  status: name ? 'success' : 'saving',
                };
              }),
      });
    } catch (e) {
      console.warn(`${core.saveTag} 初始化 manifest 失败:`, e);
    }

    let count = 0;
    for (let i = 0; i < successful.length; i++) {
      const t = successful[i];
      const v = t.versions[t.currentVersion] ?? t.versions[0];
      const slot = slotOf(t.positionId);
      if (v?.localPath && (slots.length === 0 || isSavedSlot(slot))) {
        count++;
        continue;
      }
      const source = v?.originUrl || v?.url || '';
      if (!source) continue;
      let bytes: Uint8Array | undefined;
      try {
        bytes = await downloadFile(source);
      } catch {
        bytes = undefined;
      }
      const seq = Number(slot?.imageSeq) || i + 1;
      const prompt = v?.prompt || t.prompt;
      try {
        const savedPath = await saveAgainOne(
          core,
          req,
          { rootPath, groupId, title, seq },
          t,
          prompt,
          source,
          bytes,
        );
        const name = baseName(savedPath);
        try {
          await core.updateManifest(rootPath, groupId, header, savedSlot(t, name, prompt, seq, title));
          count++;
          core.board.update((tasks) =>
            tasks.map((x) =>
              x.positionId === t.positionId
                ? {
                    ...x,
                    error: undefined,
                    versions: x.versions.map((y, j) =>
                      j === x.currentVersion ? { ...y, url: '', localPath: savedPath, fileName: name } : y,
                    ),
                  }
                : x,
            ),
          );
        } catch (e) {
          console.warn(`${core.saveTag} 登记槽位失败（图片已落盘但未登记，可能成散图，请重试保存）:`, e);
        }
      } catch (e) {
        console.warn(`${core.saveTag} 保存失败:`, e);
      }
    }
    if (count === 0) showToast('error', '保存失败');
    else showToast('success', `已保存 ${count} 张到作品库`);
  } finally {
    core.board.set({ saving: false });
  }
}

/** The removal of a slot of a set. */
export async function removeSlot(
  core: EngineCore,
  rootPath: string,
  groupId: string,
  positionId: string,
): Promise<void> {
  // The last slot removed deletes the set file.
  await updateSetFile(core.target(rootPath, groupId, false), (m) => {
    const images = m ? m.images.filter((s) => s.positionId !== positionId) : [];
    return m && images.length > 0 ? { ...m, images } : null;
  });
}
