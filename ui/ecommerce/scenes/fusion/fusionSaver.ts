// The task ledger's "fusion-set" saver: a finished fusion position the page is not there for (left, or the
// window reloaded) is saved as the page saves it, with its metadata, into "rongru-beijing", and put into
// its set's manifest slot; its run forgets the position.
import type { TaskSaveContext, TaskSaver } from '@core/tasks/taskLedger';
import { saveImage } from '@media/fileSystem';
import { verifyOnDisk } from '@media/fileSystem/taskGallerySaver';
import { FUSION_ROUTE, endRunPosition, fileNameOf, findRun, registerSlot } from './fusionState';

const text = (v: unknown) => (typeof v === 'string' && v ? v : undefined);

/** Puts a saved position into its set (its run's header, label and place); failures are only logged. */
async function registerSaved(ctx: TaskSaveContext, path: string): Promise<void> {
  const groupId = ctx.plan.setId;
  const positionId = ctx.plan.slot === undefined ? undefined : String(ctx.plan.slot);
  if (!groupId || !positionId) return;
  const run = findRun(groupId);
  const position = run?.positions.find((p) => p.positionId === positionId);
  await registerSlot(ctx.rootPath, groupId, run?.header, {
    positionId,
    positionLabel: position?.positionLabel ?? positionId,
    imageSeq: position?.imageSeq,
    setTitle: run?.setTitle,
    taskId: ctx.task.id,
    status: 'success',
    fileName: fileNameOf(path),
    localPath: path,
  }).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
  endRunPosition(groupId, positionId);
}

export const fusionSetSaver: TaskSaver = {
  async save(ctx) {
    const input = ctx.inputs[0];
    if (!input) return [];
    const path = await saveImage({
      rootPath: ctx.rootPath,
      route: FUSION_ROUTE,
      imageUrl: input,
      storeName: text(ctx.plan.naming?.storeName),
      metadata: Object.fromEntries(
        Object.entries(ctx.plan.metadata ?? {}).filter(([, v]) => v !== undefined && v !== null && v !== ''),
      ) as Record<string, string>,
      onTarget: ctx.noteTarget,
    });
    await registerSaved(ctx, path);
    return [path];
  },
  async verify(ctx, targets) {
    const whole = await verifyOnDisk(ctx, targets);
    if (whole?.[0]) await registerSaved(ctx, whole[0]);
    return whole;
  },
};
