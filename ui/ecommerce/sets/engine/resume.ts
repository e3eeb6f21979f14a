// Resuming after a remount or a reload: the queued positions of the shown list waited for again (finished
// into their set when the set still waits for them), and the unfinished sets of earlier documents finished
// in the background.
import { pollTask } from '@core/tasks/pollTask';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { readFile } from '@core/shop/projectFs';
import type { PngMetadata } from '@media/fileSystem';
import type { SetManifest, SetSlot } from '@media/galleryNaming';
import type { LayoutAssignment } from '../setLayoutPlan';
import type { EngineCore } from './core';
import { finishPosition } from './finish';
import { baseName, idText } from './helpers';
import { reconcileRestored } from './reconcile';
import type { OpenPosition, OpenSet, SetPositionTask } from './types';

const defaultSlotMetadata = (core: EngineCore, m: SetManifest, slot: SetSlot): PngMetadata =>
  ({
    prompt: typeof slot.prompt === 'string' ? slot.prompt : '',
    position_id: slot.positionId,
    position_label: slot.positionLabel ?? '',
    group_id: m.groupId,
    set_title: typeof m.title === 'string' ? m.title : '',
    image_seq: String(Number(slot.imageSeq) || ''),
    taskType: core.profile.taskType,
  }) as PngMetadata;

/**
 * The waiting position of a loaded set for one of its tasks: the unfinished set's own entry when this
 * browser started the run, else one made from the set file's slot when that slot still waits for exactly
 * this task (no file yet).
 */
async function waitingPosition(
  core: EngineCore,
  rootPath: string,
  groupId: string,
  positionId: string,
  taskId: string,
): Promise<{ set: OpenSet; pos: OpenPosition; known: boolean } | null> {
  const known = core.openSets.read().find((s) => s.groupId === groupId);
  const pos = known?.positions.find((p) => idText(p.taskId) === taskId && p.positionId === positionId);
  if (known && pos) return { set: known, pos, known: true };
  const m = await core.readManifest(rootPath, groupId).catch(() => null);
  const at = m ? m.images.findIndex((s) => s?.positionId === positionId) : -1;
  const slot = m && at >= 0 ? m.images[at] : undefined;
  if (!m || !slot || idText(slot.taskId) !== taskId || baseName(slot.fileName)) return null;
  if (slot.status !== 'queued' && slot.status !== 'running') return null;
  const set: OpenSet = {
    groupId,
    rootPath,
    storeName: typeof m.storeName === 'string' ? m.storeName : '',
    title: typeof m.title === 'string' ? m.title : '',
    header: {},
    startedAt: typeof m.createdAt === 'string' ? m.createdAt : new Date().toISOString(),
    positions: [],
  };
  return {
    set,
    known: false,
    pos: {
      positionId,
      positionLabel: slot.positionLabel || positionId,
      taskId,
      seq: Number(slot.imageSeq) || at + 1,
      prompt: typeof slot.prompt === 'string' ? slot.prompt : '',
      ...(slot.layout ? { layout: slot.layout as LayoutAssignment } : {}),
      metadata: core.profile.slotMetadata
        ? core.profile.slotMetadata(m, slot)
        : defaultSlotMetadata(core, m, slot),
    },
  };
}

/**
 * Waits once for each queued or running task of the list. A task that the shown set still waits for
 * (a set loaded after a reload) is finished into that set as its run would have: saved, registered,
 * shown. Any other is looked up in the set after its wait.
 */
export function resume(core: EngineCore, tasks: readonly SetPositionTask[], rootPath?: string): void {
  for (const task of tasks) {
    if (task.status === 'unconfirmed') reconcileRestored(core, task, rootPath);
    if (task.status !== 'queued' && task.status !== 'running') continue;
    const id = idText(task.taskId);
    const done = id ? core.finished.get(id) : undefined;
    if (done) {
      core.patchBoard(done.groupId, task.positionId, done.apply);
      continue;
    }
    if (!id || core.resumed.has(id) || core.handled.has(id)) continue;
    core.resumed.add(id);
    const groupAtStart = core.board.get().groupId;
    void (async () => {
      if (rootPath && groupAtStart) {
        const waiting = await waitingPosition(core, rootPath, groupAtStart, task.positionId, id);
        // Taken meanwhile by a run or by the unfinished sets of this document: their owner shows it.
        if (core.disposed || core.handled.has(id)) return;
        if (waiting) {
          core.handled.add(id);
          // The page saves it: never the global poller, and a further reload still finishes it.
          core.claims.claim(id);
          if (!waiting.known) core.openSets.addPosition(waiting.set, waiting.pos);
          const finish = waiting.pos.savedFile
            ? registerSaved(core, waiting.set, waiting.pos)
            : finishPosition(core, waiting.set, waiting.pos, () => !core.disposed, true);
          await finish.finally(() => core.handled.delete(id));
          return;
        }
      }
      const result = await pollTask(id, core.pollOptions);
      if (core.disposed) return;
      if (!result.success) {
        core.board.update((list) =>
          list.map((t) =>
            t.positionId === task.positionId && t.status !== 'success'
              ? { ...t, status: 'failed', error: result.error || '生成失败' }
              : t,
          ),
        );
        return;
      }
      if (core.handled.has(id)) return; // its run saves it
      core.handled.add(id);
      const root = rootPath;
      const groupId = groupAtStart ?? core.board.get().groupId;
      if (!root || !groupId) return;
      const m = await core.readManifest(root, groupId);
      const slot = m?.images.find((s) => s.positionId === task.positionId);
      const name = baseName(slot?.fileName);
      if (!name) return;
      try {
        await readFile(root, core.categoryPath, name);
      } catch {
        return;
      }
      const localPath = `${root}/${toPhysicalPath(core.categoryPath)}/${name}`;
      core.patchBoard(groupId, task.positionId, (t) => {
        const versions = [
          ...t.versions,
          { url: '', localPath, createdAt: new Date().toISOString(), prompt: t.prompt, fileName: name },
        ];
        return { ...t, status: 'success', error: undefined, versions, currentVersion: versions.length - 1 };
      });
    })();
  }
}

/** The slot of a position whose file was saved before the reload but not registered. */
async function registerSaved(core: EngineCore, set: OpenSet, p: OpenPosition): Promise<void> {
  const name = baseName(p.savedFile);
  const registered = await core.slotUpdate(set.rootPath, set.groupId, {
    positionId: p.positionId,
    positionLabel: p.positionLabel,
    fileName: name,
    prompt: p.prompt,
    taskId: idText(p.taskId),
    imageSeq: p.seq,
    setTitle: set.title,
    status: 'success',
    error: undefined,
    ...(p.layout ? { layout: p.layout } : {}),
  });
  if (registered) core.openSets.close(set.groupId, idText(p.taskId));
  const localPath = `${set.rootPath}/${toPhysicalPath(core.categoryPath)}/${name}`;
  core.patchBoard(set.groupId, p.positionId, (t) => ({
    ...t,
    status: 'success',
    error: undefined,
    versions: [{ url: '', localPath, createdAt: set.startedAt, prompt: p.prompt, fileName: name }],
    currentVersion: 0,
  }));
}

export function resumeOpenSets(core: EngineCore): void {
  if (core.openSetsResumed) return;
  core.openSetsResumed = true;
  const sets = core.openSets.read();
  for (const set of sets) {
    const positions = set.positions.filter((p) => !core.handled.has(idText(p.taskId)));
    for (const p of positions) {
      const id = idText(p.taskId);
      core.handled.add(id);
      core.resumed.add(id);
    }
    if (positions.length === 0) continue;
    core.setBackground((list) => [
      ...list.filter((b) => b.groupId !== set.groupId),
      { groupId: set.groupId, title: set.title, total: positions.length, done: 0 },
    ]);
    const oneDone = () =>
      core.setBackground((list) =>
        list.map((b) => (b.groupId === set.groupId ? { ...b, done: b.done + 1 } : b)),
      );
    const finishOpen = (m: SetManifest | null, p: OpenPosition): Promise<void> => {
      // A position whose file is already registered was saved before the reload.
      const slot = m?.images.find((s) => s.positionId === p.positionId);
      if (
        slot &&
        slot.status === 'success' &&
        baseName(slot.fileName) &&
        idText(slot.taskId) === idText(p.taskId)
      ) {
        core.openSets.close(set.groupId, idText(p.taskId));
        return Promise.resolve();
      }
      if (p.savedFile) return registerSaved(core, set, p);
      return finishPosition(core, set, p, () => !core.disposed, true);
    };
    void (async () => {
      const m = await core.readManifest(set.rootPath, set.groupId).catch(() => null);
      await Promise.all(
        positions.map(async (p) => {
          try {
            await finishOpen(m, p);
          } finally {
            oneDone();
          }
        }),
      );
      for (const p of positions) core.handled.delete(idText(p.taskId));
    })();
  }
}
