// The task ledger's "set-slot" saver: a set page's finished drawing that no page saves (the window was
// reloaded, or the engine that submitted it is gone) is saved into its set as the engine would have: the
// picture under the set's name in the set's gallery folder with its metadata, and its slot marked
// "success" with that file name in the same step of the set file's queue. The plan carries what is needed:
// `rootPath`, `folder`, `setId`, `slot` (the position id) and `naming` {title, label, seq, storeName,
// naming}, `metadata`, and `data` {taskType, prompt, layout}.
import type { TaskSaveContext, TaskSaver } from '@core/tasks/taskLedger';
import { fileExists } from '@core/shop/projectFs';
import type { PngMetadata } from '@core/image/metadataStore';
import { downloadFile, saveImage } from '@media/fileSystem';
import {
  buildSetImageFileName,
  detectImageExt,
  readManifestFile,
  setManifestFileName,
  updateSetFile,
  upsertInStep,
  withSetFile,
  type SetFileTarget,
  type SetSlot,
} from '@media/galleryNaming';

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
const baseName = (p: string) => p.split(/[\\/]/).pop() ?? '';

function bytesOf(input: string): Uint8Array | undefined {
  if (!input.startsWith('data:') && /^https?:|^blob:|^\//i.test(input)) return undefined;
  const b64 = input.startsWith('data:') ? input.slice(input.indexOf(',') + 1) : input;
  try {
    const bin = atob(b64);
    return Uint8Array.from(bin, (c) => c.charCodeAt(0));
  } catch {
    return undefined;
  }
}

function planParts(ctx: TaskSaveContext) {
  const { plan } = ctx;
  const naming = plan.naming ?? {};
  const data = plan.data ?? {};
  const target: SetFileTarget = {
    rootPath: ctx.rootPath,
    galleryDir: text(plan.folder),
    groupId: text(plan.setId),
    ...(data.taskType ? { taskType: text(data.taskType) } : {}),
    announce: true,
  };
  const seq = Number(naming.seq) || 1;
  const slot = (fileName: string): SetSlot => ({
    positionId: text(plan.slot),
    positionLabel: text(naming.label),
    fileName,
    prompt: text(data.prompt),
    taskId: String(ctx.task.id),
    imageSeq: seq,
    setTitle: text(naming.title),
    status: 'success',
    error: undefined,
    ...(data.layout ? { layout: data.layout } : {}),
  });
  return { naming, target, seq, slot };
}

async function save(ctx: TaskSaveContext): Promise<string[]> {
  const { naming, target, seq, slot } = planParts(ctx);
  const input = ctx.inputs.find((i) => typeof i === 'string' && i !== '');
  if (!input || !target.galleryDir || !target.groupId || !text(ctx.plan.slot)) return [];
  let bytes = bytesOf(input);
  if (!bytes && /^https?:/i.test(input)) bytes = await downloadFile(input).catch(() => undefined);
  const setNamed = text(naming.naming) !== 'store-name';
  const fileName = buildSetImageFileName(
    text(naming.title),
    text(naming.label),
    seq,
    detectImageExt(input, bytes),
  );
  const metadata = ctx.plan.metadata
    ? (Object.fromEntries(
        Object.entries(ctx.plan.metadata).filter(([, v]) => v !== undefined && v !== null && v !== ''),
      ) as PngMetadata)
    : undefined;
  const category = `gallery/${target.galleryDir}`;
  return withSetFile(target, async (step) => {
    // Saved already by the page before a reload whose record of it was lost: the slot names this task's
    // file, or the set's own name for this position is on disk (no other set uses it).
    const m = await readManifestFile(ctx.rootPath, category, setManifestFileName(target.groupId));
    const own = (Array.isArray(m?.images) ? (m!.images as SetSlot[]) : []).find(
      (x) => x?.positionId === text(ctx.plan.slot),
    );
    const ownName = own && String(own.taskId) === String(ctx.task.id) ? baseName(text(own.fileName)) : '';
    // A set file the page had not written yet (reloaded right after submitting) starts with the set's title.
    const header = {
      groupId: target.groupId,
      ...(!m?.title && naming.title ? { title: text(naming.title) } : {}),
    };
    const onDisk = async (name: string) =>
      !!name && (await fileExists(ctx.rootPath, category, name).catch(() => false));
    const existing = (await onDisk(ownName))
      ? ownName
      : setNamed && !ctx.plan.data?.regenerated && (await onDisk(fileName))
        ? fileName
        : '';
    if (existing) {
      await upsertInStep(step, { ...target, header, slot: slot(existing) });
      return [`${category}/${existing}`];
    }
    const path = await saveImage({
      rootPath: ctx.rootPath,
      ...(bytes ? { imageData: bytes } : { imageUrl: input }),
      subDir: target.galleryDir,
      storeName: text(naming.storeName),
      ...(setNamed
        ? { uniqueGroupPrefix: target.groupId, pageIndex: seq, pageLabel: text(naming.label), fileName }
        : {}),
      metadata,
      onTarget: ctx.noteTarget,
    });
    await upsertInStep(step, { ...target, header, slot: slot(baseName(path)) });
    return [path];
  });
}

/** A save cut by a reload: the picture is whole on disk; its slot is registered now if it was not. */
async function verify(ctx: TaskSaveContext, targets: string[]): Promise<string[] | null> {
  const { target, slot } = planParts(ctx);
  for (const t of targets) {
    const at = t.lastIndexOf('/');
    if (at <= 0 || !(await fileExists(ctx.rootPath, t.slice(0, at), t.slice(at + 1)).catch(() => false)))
      return null;
  }
  if (targets.length === 0) return null;
  const name = baseName(targets[0]);
  await updateSetFile(target, (m) => {
    const images = [...(m?.images ?? [])];
    const at = images.findIndex((s) => s.positionId === slot(name).positionId);
    if (at >= 0) images[at] = { ...images[at], ...slot(name) };
    else images.push(slot(name));
    const title = m?.title || text(ctx.plan.naming?.title);
    return { ...(m ?? { groupId: target.groupId }), ...(title ? { title } : {}), images };
  });
  return targets;
}

export const setSlotSaver: TaskSaver = { save, verify };
