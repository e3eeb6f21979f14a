// A regeneration of one position: submitted with the save plan of the slot it fills, waited for, saved and
// registered in place (or, by the page's policy, where its runs save when the set file is missing).
import { submitTask } from '@core/tasks/unifiedSubmit';
import { pollTask } from '@core/tasks/pollTask';
import { findLedgerTask, markTaskSaved, type SavePlan } from '@core/tasks/taskLedger';
import { showToast } from '@core/tasks/taskToast';
import { detectImageExt, type SetSlot } from '@media/galleryNaming';
import type { EngineCore } from './core';
import { baseName, firstResult, idText, makeGroupId } from './helpers';
import { fetchResult, newSetTitle, saveResult, slotSavePlan } from './results';
import type { RegenerateRequest, ResultVersion, SetPositionTask } from './types';
import { errorMessageText } from '@core/service/errors';

export async function regenerate(core: EngineCore, req: RegenerateRequest): Promise<void> {
  const { positionId } = req;
  const start = new Date().toISOString();
  const { inPlace, startsSet } = core.policies.regenerate;
  const groupOfBoard = core.board.get().groupId;
  const setBoardTask = (fn: (t: SetPositionTask) => SetPositionTask) =>
    core.board.update((tasks) => tasks.map((t) => (t.positionId === positionId ? fn(t) : t)));
  setBoardTask((t) => ({ ...t, regenerating: true, status: 'running' }));
  try {
    // A page that keeps no set of its own for the position saves where its runs save (the fallback
    // root without a shop), and a position of no set at all starts one.
    const rootPath = inPlace ? (req.rootPath ?? '') : core.rootOf(req.rootPath);
    let groupId = req.runGroupId || groupOfBoard || '';
    if (!groupId && startsSet) {
      groupId = makeGroupId(core.profile.groupPrefix);
      core.board.set({ groupId });
    }
    const place = core.board.get().tasks.findIndex((t) => t.positionId === positionId) + 1 || 1;
    const provisional = { groupId, seq: place, title: '' };
    const input = await req.submission(req.position, provisional);
    const prompt = input.prompt ?? '';
    // The slot it fills, when the set file names it: the runtime saves it there should the window reload.
    const known = rootPath && groupId ? await core.readManifest(rootPath, groupId).catch(() => null) : null;
    const knownSlot = known?.images.find((x) => x && x.positionId === positionId);
    const knownTitle = typeof known?.title === 'string' ? known.title : '';
    const knownSeq = Number(knownSlot?.imageSeq) || 1;
    const savePlan: SavePlan | undefined =
      rootPath && knownSlot && knownTitle
        ? slotSavePlan(core, {
            rootPath,
            setId: groupId,
            slot: positionId,
            naming: {
              title: knownTitle,
              label: req.position.positionLabel,
              seq: knownSeq,
              storeName: req.storeName ?? '',
            },
            metadata: req.metadata(req.position, {
              groupId,
              seq: knownSeq,
              title: knownTitle,
              prompt,
              layout: req.position.layout,
              regenerated: true,
            }),
            // A new picture of a filled slot: the slot's old file is no sign of it being saved.
            data: { taskType: core.profile.taskType, prompt, regenerated: true },
          })
        : undefined;
    const reply = await submitTask({ ...input, claims: core.claims, ...(savePlan ? { savePlan } : {}) });
    const taskId = idText(reply.taskId);
    if (taskId) core.claim(taskId);
    const result = await pollTask(taskId, core.regenPoll);
    if (!result.success) throw new Error(result.error || '生成失败');
    const first = firstResult(result);
    if (!first.url && !first.base64) throw new Error('空结果');
    const fetched = await fetchResult(
      core,
      first,
      `${core.tag} 重绘结果图预下载失败，不把 provider 成功任务判为生成失败:`,
    );
    if (inPlace && !rootPath) throw new Error('项目目录不存在，无法原位重试');
    const manifest =
      rootPath && groupId ? await core.readManifest(rootPath, groupId).catch(() => null) : null;
    const hasSet = !!manifest && Array.isArray(manifest.images) && manifest.images.length > 0;
    if (inPlace && !hasSet) throw new Error('套图元数据不存在，无法原位重试');
    const slot = hasSet ? manifest!.images.find((s) => s && s.positionId === positionId) : undefined;
    if (inPlace && !slot) throw new Error('套图槽位不存在：' + positionId);
    const seq = Number(slot?.imageSeq) || place;
    let title =
      typeof manifest?.title === 'string' && manifest.title ? manifest.title : (core.board.get().title ?? '');
    if (!title) {
      title = await newSetTitle(core, rootPath, req.titleParts, 1);
    }
    const label = req.position.positionLabel;
    const ext = detectImageExt(first.url ?? first.base64, fetched.bytes);
    const metadata = req.metadata(req.position, {
      groupId,
      seq,
      title,
      prompt,
      layout: req.position.layout,
      regenerated: true,
    });
    let savedPath = '';
    try {
      savedPath = await saveResult(
        core,
        rootPath,
        req.storeName ?? '',
        fetched,
        core.fileNameOf(title, label, seq, ext),
        { groupId, seq, title, label },
        metadata,
      );
    } catch (e) {
      // A page without a set of its own keeps the result shown when it cannot be saved.
      if (inPlace) throw e;
      console.warn(`${core.saveTag} saveImage failed:`, e);
    }
    const savedName = baseName(savedPath);
    if (inPlace && !savedName) throw new Error('重试结果未得到实际文件名');
    // Saved: neither the runtime nor a later page life saves it again.
    if (savedName && findLedgerTask(taskId)) markTaskSaved(taskId, [savedPath]);
    const slotFields: SetSlot = {
      positionId,
      positionLabel: label,
      fileName: savedName,
      prompt,
      imageSeq: seq,
      ...(req.position.layout ? { layout: req.position.layout } : {}),
      setTitle: title,
      taskId,
      status: 'success',
      error: '',
    };
    if (savedName && hasSet) {
      const write = core.updateManifest(rootPath, groupId, { groupId }, slotFields);
      if (inPlace) await write;
      else await write.catch((e) => console.warn(`${core.tag} 更新套图槽位失败:`, positionId, groupId, e));
    } else if (savedName && startsSet) {
      // The set this page shows has no set file yet (none was written, or it was lost): it starts here.
      await core
        .updateManifest(
          rootPath,
          groupId,
          { ...(req.header ?? {}), groupId, createdAt: new Date().toISOString(), title },
          slotFields,
        )
        .catch((e) => console.warn(`${core.tag} 初始化套图槽位失败:`, positionId, groupId, e));
      if (core.board.get().groupId === groupId && !core.board.get().title) core.board.set({ title });
    }
    core.resumed.add(taskId);
    core.handled.delete(taskId);
    setBoardTask((t) => {
      const version: ResultVersion = savedName
        ? { url: '', localPath: savedPath, createdAt: start, prompt, fileName: savedName }
        : { url: fetched.display, originUrl: fetched.remote, createdAt: start, prompt };
      const versions = [...t.versions, version];
      return {
        ...t,
        taskId,
        status: 'success',
        regenerating: false,
        error: undefined,
        versions,
        currentVersion: versions.length - 1,
        prompt,
      };
    });
    showToast('success', '重新生成完成');
  } catch (e) {
    const message = errorMessageText(e, inPlace ? '生成失败' : '重新生成失败', { detail: 'text' });
    core.reportServiceError(message);
    setBoardTask((t) => ({ ...t, status: 'failed', regenerating: false, error: message }));
    showToast('error', message);
  }
}
