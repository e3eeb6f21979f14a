// One position of a set finished: its wait, its result saved and its slot registered in one step of the set
// file's queue (through the task ledger's gate), the board changed while it shows the set.
import { pollTask } from '@core/tasks/pollTask';
import { findLedgerTask, saveTaskOnce } from '@core/tasks/taskLedger';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { fileExists } from '@core/shop/projectFs';
import { detectImageExt, withSetFile } from '@media/galleryNaming';
import type { EngineCore } from './core';
import { baseName, firstResult, idText } from './helpers';
import { fetchResult, saveResult } from './results';
import type { OpenPosition, ResultVersion, RunSet, SetPositionTask } from './types';
import { errorMessageText } from '@core/service/errors';
/** Waits for one position of a set and saves its result; answers the page-task change. */
export async function finishPosition(
  core: EngineCore,
  set: RunSet,
  pos: OpenPosition,
  isLatest: () => boolean,
  resuming = false,
): Promise<void> {
  const { groupId, rootPath } = set;
  const taskId = idText(pos.taskId);
  const label = pos.positionLabel;
  // The position stays open until its outcome is in the manifest: a write cut short (a reload aborts the
  // page's host calls) is finished after the reload instead of leaving the slot queued for good.
  let recorded = false;
  const fail = async (message: string) => {
    core.patchBoard(groupId, pos.positionId, (t) => ({ ...t, status: 'failed', error: message }));
    recorded = await core.slotUpdate(rootPath, groupId, {
      positionId: pos.positionId,
      positionLabel: label,
      status: 'failed',
      error: message,
      taskId,
    });
  };
  try {
    const result = await pollTask(taskId, core.pollOptions);
    if (core.disposed) return;
    if (!result.success) {
      const message = result.error || '生成失败';
      core.reportServiceError(message);
      await fail(message);
      return;
    }
    const first = firstResult(result);
    if (!first.url && !first.base64) {
      await fail('无结果');
      return;
    }
    const fetched = await fetchResult(
      core,
      first,
      `${core.tag} 结果图预下载失败，不把 provider 成功任务判为生成失败:`,
    );
    if (core.disposed) return;
    const ext = detectImageExt(first.url ?? first.base64, fetched.bytes);
    const fileName = core.fileNameOf(set.title, label, pos.seq, ext);
    let savedPath = '';
    let registered = false;
    let wrote = false;
    // The picture is saved and its slot registered in one step of the set file's queue.
    const write = (onTarget?: (path: string) => void) =>
      withSetFile(core.target(rootPath, groupId), async (step) => {
        wrote = true;
        if (core.disposed) return [];
        // A resumed position whose picture reached the disk just before a reload (the set's own name, which
        // no other set uses) is registered as it is, never saved a second time.
        if (
          resuming &&
          core.policies.naming.ownsFileName &&
          (await fileExists(rootPath, core.categoryPath, fileName).catch(() => false))
        ) {
          savedPath = `${rootPath}/${toPhysicalPath(core.categoryPath)}/${fileName}`;
        } else {
          try {
            savedPath = await saveResult(
              core,
              rootPath,
              set.storeName,
              fetched,
              fileName,
              { groupId, seq: pos.seq, title: set.title, label },
              pos.metadata,
              onTarget,
            );
          } catch (e) {
            console.warn(`${core.runTag} saveImage failed:`, e);
          }
        }
        if (core.disposed) return [];
        const savedName = baseName(savedPath);
        if (savedName) core.openSets.markSaved(groupId, taskId, savedName);
        registered = await core.slotUpdate(
          rootPath,
          groupId,
          {
            positionId: pos.positionId,
            positionLabel: label,
            fileName: savedName,
            prompt: pos.prompt,
            taskId,
            imageSeq: pos.seq,
            setTitle: set.title,
            status: savedName ? 'success' : 'save_failed',
            error: savedName ? undefined : '图片生成成功，但保存到本地失败',
            ...(pos.layout ? { layout: pos.layout } : {}),
          },
          step,
        );
        return savedPath ? [savedPath] : [];
      });
    if (findLedgerTask(taskId)) {
      // Through the ledger's gate: a result the runtime saved already (after a reload) is taken as it is.
      const paths = await saveTaskOnce(taskId, (ctx) => write(ctx.noteTarget));
      // Marked saved without a file (only to keep other savers away): the set's picture is still owed.
      if (!wrote && paths && paths.length === 0 && !core.disposed) await write();
      if (!wrote && paths && paths[0] && !core.disposed) {
        savedPath = paths[0];
        registered = await core.slotUpdate(rootPath, groupId, {
          positionId: pos.positionId,
          positionLabel: label,
          fileName: baseName(savedPath),
          prompt: pos.prompt,
          taskId,
          imageSeq: pos.seq,
          setTitle: set.title,
          status: 'success',
          error: undefined,
        });
      }
    } else {
      await write();
    }
    if (core.disposed) return;
    const savedName = baseName(savedPath);
    // A manifest that could not take the slot leaves the saved image as a single file of the gallery;
    // the position itself succeeded.
    if (!registered) console.warn(`${core.tag} 图片已保存但未登记进套图:`, pos.positionId, savedPath);
    recorded = registered;
    core.resumed.add(taskId);
    const version: ResultVersion = {
      // A saved file is shown from its path; an unsaved Base64 result from its blob address only.
      url: savedPath ? '' : fetched.display,
      localPath: savedPath || undefined,
      originUrl: savedPath ? undefined : fetched.remote,
      createdAt: set.startedAt,
      prompt: pos.prompt,
      ...(savedName ? { fileName: savedName } : {}),
    };
    const apply = (t: SetPositionTask): SetPositionTask => ({
      ...t,
      status: 'success',
      taskId,
      versions: [version],
      currentVersion: 0,
      prompt: pos.prompt,
      error: savedPath ? undefined : '生成成功，但自动保存失败；远程链接可能不可达',
    });
    // A set loaded from a set file read before this registration still shows the position waiting.
    core.finished.set(taskId, { groupId, apply });
    if (!isLatest()) return;
    core.patchBoard(groupId, pos.positionId, apply);
  } catch (e) {
    if (core.disposed) return;
    const message = errorMessageText(e, '生成失败', { detail: 'text' });
    core.reportServiceError(message);
    await fail(message);
  } finally {
    if (!core.disposed && recorded) core.openSets.close(groupId, taskId);
  }
}
