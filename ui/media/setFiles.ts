// The set manifest that lists a set's positions in its gallery folder: "_set_" + group id + ".json",
// compact UTF-8 JSON.
//
// Every write of a set file goes through the one writer here (`updateSetFile`, `withSetFile`): one queue
// per file for the whole document, so read-merge-write cycles of one file never overlap whoever asks; a
// rewrite is merged onto the header the file already has (a field is never dropped, `createdAt` never
// changes); and a file that exists but cannot be read is never rewritten from nothing. The bytes reach the
// disk whole: the host's save_file writes a temporary file and renames it, and the browser's writable file
// streams keep the old content until the stream is closed.
import { deleteFile, fileExists, readFile, saveFile } from '@core/shop/projectFs';
import { setManifestFileName } from '@core/shop/fileNames';
import { emitGalleryUpdated } from './fileSystem/saveImage';
import { createKeyedSerialQueue } from './serialQueue';

export type SlotStatus = 'queued' | 'saving' | 'success' | 'failed' | string;

export interface SetSlot {
  positionId: string;
  positionLabel?: string;
  fileName?: string;
  imageSeq?: number;
  status?: SlotStatus;
  error?: string;
  prompt?: string;
  taskId?: string | number;
  setTitle?: string;
  updatedAt?: string;
  [field: string]: unknown;
}

export interface SetManifest {
  groupId: string;
  createdAt?: string;
  title?: string;
  productTitle?: string;
  taskType?: string;
  images: SetSlot[];
  [field: string]: unknown;
}

/** A manifest file parsed; null when it is missing, unreadable or not a JSON object. */
export async function readManifestFile(
  rootPath: string,
  categoryPath: string,
  fileName: string,
): Promise<Record<string, any> | null> {
  try {
    const parsed: unknown = JSON.parse(
      new TextDecoder().decode(await readFile(rootPath, categoryPath, fileName)),
    );
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed)
      ? (parsed as Record<string, any>)
      : null;
  } catch {
    return null;
  }
}

const numericSeq = (slot: SetSlot) => {
  const n = Number(slot.imageSeq);
  return Number.isFinite(n) ? n : 0;
};
const hasSeq = (slot: SetSlot) =>
  slot.imageSeq !== undefined && slot.imageSeq !== null && String(slot.imageSeq) !== '';
const natural = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** Slot order: by `imageSeq` when either slot has one, else by `positionId` in natural order. */
export function compareSlots(a: SetSlot, b: SetSlot): number {
  if (hasSeq(a) || hasSeq(b)) return numericSeq(a) - numericSeq(b);
  return natural.compare(String(a.positionId ?? ''), String(b.positionId ?? ''));
}

/** The given slot fields over an existing slot; fields not given (undefined) stay. */
function mergeSlot(existing: SetSlot, given: SetSlot): SetSlot {
  const out: SetSlot = { ...existing };
  for (const [k, v] of Object.entries(given)) if (v !== undefined) out[k] = v;
  return out;
}

/** Where a set file lives and how its writes are stamped. */
export interface SetFileTarget {
  rootPath: string;
  /** The gallery folder id of the set. */
  galleryDir: string;
  groupId: string;
  /** The page's task-type stamp. */
  taskType?: string;
  /** Fire the gallery-updated event after each write (the set pages that announce their sets). */
  announce?: boolean;
}

/** A set file that exists but cannot be read or parsed: it is never rewritten from nothing. */
export class SetFileUnreadableError extends Error {
  constructor(fileName: string) {
    super(`套图登记文件无法读取，未改写: ${fileName}`);
    this.name = 'SetFileUnreadableError';
  }
}

const READ_TRIES = 3;

/**
 * The set file as it is now: null when it does not exist. A file that exists but does not read as a JSON
 * object is read again a few times (a write of another program may be under way); then it is an error.
 */
async function readCurrentSetFile(rootPath: string, category: string, fileName: string) {
  for (let attempt = 1; ; attempt++) {
    const m = await readManifestFile(rootPath, category, fileName);
    if (m) return { ...m, images: Array.isArray(m.images) ? (m.images as SetSlot[]) : [] } as SetManifest;
    let exists = true;
    try {
      exists = await fileExists(rootPath, category, fileName);
    } catch {
      // unknown: treated as existing, so nothing is overwritten on a guess
    }
    if (!exists) return null;
    if (attempt >= READ_TRIES) throw new SetFileUnreadableError(fileName);
    await new Promise((r) => setTimeout(r, 40 * attempt));
  }
}

/** What a change of a set file gives: the new content (merged onto the current header), or null to delete it. */
export type SetFileChange = (current: SetManifest | null) => SetManifest | null | Promise<SetManifest | null>;

export interface SetFileStep {
  /** One read-merge-write of the file, inside the step (no other write of the file comes between). */
  update(change: SetFileChange): Promise<SetManifest | null>;
}

// The one queue of every set file of this document, by shop root, folder and file.
const setFileQueue = createKeyedSerialQueue();
const setFileKey = (t: SetFileTarget) => `${t.rootPath}|${t.galleryDir}|${t.groupId}`;

async function applySetFileChange(t: SetFileTarget, change: SetFileChange): Promise<SetManifest | null> {
  const category = `gallery/${t.galleryDir}`;
  const fileName = setManifestFileName(t.groupId);
  const current = await readCurrentSetFile(t.rootPath, category, fileName);
  const next = await change(current);
  if (next === null) {
    if (current) await deleteFile(t.rootPath, category, fileName);
    return null;
  }
  const { images: _old, ...kept }: Partial<SetManifest> = current ?? {};
  const { images, ...given } = next;
  const createdAt =
    (typeof kept.createdAt === 'string' && kept.createdAt) ||
    (typeof given.createdAt === 'string' && given.createdAt) ||
    new Date().toISOString();
  const manifest: SetManifest = {
    ...kept,
    ...given,
    groupId: t.groupId,
    createdAt,
    ...(t.taskType ? { taskType: t.taskType } : {}),
    images: Array.isArray(images) ? images : [],
  };
  const path = await saveFile(
    t.rootPath,
    category,
    fileName,
    new TextEncoder().encode(JSON.stringify(manifest)),
  );
  if (t.announce) emitGalleryUpdated({ rootPath: t.rootPath, tab: 'gallery', category: t.galleryDir, path });
  return manifest;
}

/** One read-merge-write of a set file through its queue; answers what was written (null: deleted). */
export function updateSetFile(t: SetFileTarget, change: SetFileChange): Promise<SetManifest | null> {
  return setFileQueue(setFileKey(t), () => applySetFileChange(t, change));
}

/**
 * A step of work on a set file that no other write of the file may interleave, such as saving a slot's
 * picture and registering it: the step runs in the file's queue and writes through `update`.
 */
export function withSetFile<T>(t: SetFileTarget, step: (file: SetFileStep) => Promise<T>): Promise<T> {
  return setFileQueue(setFileKey(t), () => step({ update: (change) => applySetFileChange(t, change) }));
}

export interface SetManifestUpdate extends SetFileTarget {
  /** The caller's header (its `images` are the starting slots when no manifest exists yet). */
  header?: Partial<SetManifest>;
  /** The slot to insert or merge, by `positionId`. */
  slot?: SetSlot;
  /** Another slot order (the detail-set workbench sorts by the digits of `positionId`). */
  compare?: (a: SetSlot, b: SetSlot) => number;
}

/** The slot merge of an upsert over the current file (or the caller's starting slots). */
const upsertChange =
  (update: SetManifestUpdate): SetFileChange =>
  (current) => {
    // The file's slots, unless it has none and the caller gives starting slots (a file left without them).
    const given = update.header?.images;
    let slots: SetSlot[] = Array.isArray(given) ? [...given] : [];
    if (current && (current.images.length > 0 || !Array.isArray(given))) slots = [...current.images];
    const slot = update.slot;
    if (slot && slot.positionId) {
      const at = slots.findIndex((s) => s && s.positionId === slot.positionId);
      if (at >= 0) slots[at] = mergeSlot(slots[at], slot);
      else slots.push(mergeSlot({ positionId: slot.positionId }, slot));
    }
    slots.sort(update.compare ?? compareSlots);
    // A file without a title (one a slot write creates, say after a reload cut the run's own header write)
    // takes the set title its slot carries, so the set never lists untitled.
    const untitled = !current?.title && !update.header?.title;
    return {
      ...(update.header ?? {}),
      ...(untitled && slot?.setTitle ? { title: slot.setTitle } : {}),
      groupId: update.groupId,
      images: slots,
    } as SetManifest;
  };

/**
 * One update cycle of a set manifest through the file's queue: read, merge the slot, sort, write over the
 * file's header; answers what was written.
 */
export async function upsertSetManifest(update: SetManifestUpdate): Promise<SetManifest> {
  return (await updateSetFile(update, upsertChange(update)))!;
}

/** The same cycle inside a step of `withSetFile`. */
export async function upsertInStep(file: SetFileStep, update: SetManifestUpdate): Promise<SetManifest> {
  return (await file.update(upsertChange(update)))!;
}
