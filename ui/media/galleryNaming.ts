// Naming rules of image sets (set titles, set image names, sequence numbers) and the set manifest that
// lists a set's positions in its gallery folder: "_set_" + group id + ".json", compact UTF-8 JSON. A
// manifest is read, merged and written back as a whole, so its updates run one after another (see
// `createSerialQueue`).
import { listGalleryFiles, readFile, saveFile } from '@core/shop/projectFs';
import { emitGalleryUpdated } from './fileSystem/saveImage';

export const SET_MANIFEST_PREFIX = '_set_';
export const VIDEO_SET_MANIFEST_PREFIX = '_video_set_';

export const setManifestFileName = (groupId: string) => `${SET_MANIFEST_PREFIX}${groupId}.json`;
export const isSetManifestName = (name: string) =>
  name.startsWith(SET_MANIFEST_PREFIX) && name.toLowerCase().endsWith('.json');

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

export interface SetTitleParts {
  feature?: string;
  storeName?: string;
  platformOrMode?: string;
  setName?: string;
  structureLabel?: string;
}

// ---------- titles and names ----------

/** A title part: forbidden characters and white space removed, the default when empty, 60 at most. */
export function cleanTitlePart(text: unknown, fallback: string): string {
  const cleaned = String(text ?? '')
    .replace(/[\\/:*?"<>|\r\n]+/g, '')
    .replace(/\s+/g, '')
    .trim();
  return (cleaned || fallback).slice(0, 60);
}

export function buildSetTitleBase(parts: SetTitleParts): string {
  const out = [
    cleanTitlePart(parts.feature, '功能'),
    cleanTitlePart(parts.storeName, '店铺'),
    cleanTitlePart(parts.platformOrMode, '通用'),
    cleanTitlePart(parts.setName, '套图'),
  ];
  if (typeof parts.structureLabel === 'string' && parts.structureLabel !== '') {
    out.push(cleanTitlePart(parts.structureLabel, '结构版本'));
  }
  return out.join('-');
}

/** At least 1, padded to three digits; numbers from 1000 keep all their digits. */
export function formatSeqNo(n: number): string {
  const value = Math.max(Math.floor(Number(n) || 0), 1);
  return String(value).padStart(3, '0');
}

export function buildSetImageFileName(title: string, label: string, seq: number, ext = '.png'): string {
  const dotted = ext.startsWith('.') ? ext : '.' + ext;
  return `${cleanTitlePart(title, '未命名')}-${cleanTitlePart(label, '结构')}-${formatSeqNo(seq)}${dotted}`;
}

/** ".jpg" for JPEG bytes or a JPEG data URL, else ".png". */
export function detectImageExt(url?: string | null, bytes?: Uint8Array | null): string {
  if (bytes && bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xd8) return '.jpg';
  const u = String(url ?? '').toLowerCase();
  if (u.startsWith('data:image/jpeg') || u.startsWith('data:image/jpg')) return '.jpg';
  return '.png';
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Sequence numbers are three digits or more: past 999 the next title is base-1000, then base-1001.
const seqOf = (text: string, pattern: RegExp) => {
  const m = pattern.exec(text);
  return m ? Number(m[1]) : 0;
};

/** 1 + the highest NNN among the titles "base-NNN" of the folder's set manifests; 1 when none. */
export async function nextSetSequence(
  rootPath: string,
  galleryDir: string,
  categoryPath: string,
  base: string,
): Promise<number> {
  if (!rootPath) return 1;
  const pattern = new RegExp('^' + escapeRegExp(base) + '-(\\d{3,})$');
  let highest = 0;
  try {
    const entries = await listGalleryFiles(rootPath, galleryDir);
    for (const entry of entries) {
      if (entry.is_dir || !isSetManifestName(entry.name)) continue;
      const manifest = await readManifestFile(rootPath, categoryPath, entry.name);
      const title = manifest ? (manifest.title ?? manifest.productTitle) : undefined;
      if (typeof title === 'string') highest = Math.max(highest, seqOf(title, pattern));
    }
  } catch {
    return 1;
  }
  return highest + 1;
}

/** 1 + the highest NNN among the folder's file names that start with base + "-" + NNN + "-". */
export async function nextSetImageSequence(
  rootPath: string,
  galleryDir: string,
  base: string,
): Promise<number> {
  if (!rootPath) return 1;
  const pattern = new RegExp('^' + escapeRegExp(cleanTitlePart(base, '未命名')) + '-(\\d{3,})-');
  try {
    const entries = await listGalleryFiles(rootPath, galleryDir);
    let highest = 0;
    for (const entry of entries) if (!entry.is_dir) highest = Math.max(highest, seqOf(entry.name, pattern));
    return highest + 1;
  } catch {
    return 1;
  }
}

/**
 * The title of a set when it is started or first saved: the title its manifest already has, else the
 * base of its parts with the next free sequence number of the page's gallery folder.
 */
export async function chooseSetTitle(
  rootPath: string,
  galleryDir: string,
  parts: SetTitleParts,
  groupId?: string,
): Promise<string> {
  const category = `gallery/${galleryDir}`;
  if (groupId) {
    const existing = await readManifestFile(rootPath, category, setManifestFileName(groupId));
    const title = existing?.title ?? existing?.productTitle;
    if (typeof title === 'string' && title !== '') return title;
  }
  const base = buildSetTitleBase(parts);
  return `${base}-${formatSeqNo(await nextSetSequence(rootPath, galleryDir, category, base))}`;
}

// ---------- manifests ----------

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

export interface SetManifestUpdate {
  rootPath: string;
  /** The gallery folder id of the set. */
  galleryDir: string;
  groupId: string;
  /** The caller's header (its `images` are the starting slots when no manifest exists yet). */
  header?: Partial<SetManifest>;
  /** The slot to insert or merge, by `positionId`. */
  slot?: SetSlot;
  /** The page's task-type stamp. */
  taskType?: string;
  /** Another slot order (the detail-set workbench sorts by the digits of `positionId`). */
  compare?: (a: SetSlot, b: SetSlot) => number;
  /** Fire the gallery-updated event after the write (the set pages that announce their sets). */
  announce?: boolean;
}

/** One update cycle of a set manifest: read, merge the slot, sort, write; answers what was written. */
export async function upsertSetManifest(update: SetManifestUpdate): Promise<SetManifest> {
  const { rootPath, galleryDir, groupId } = update;
  const category = `gallery/${galleryDir}`;
  const fileName = setManifestFileName(groupId);
  let slots: SetSlot[] = Array.isArray(update.header?.images) ? [...update.header!.images] : [];
  const existing = await readManifestFile(rootPath, category, fileName);
  if (existing && Array.isArray(existing.images)) slots = existing.images as SetSlot[];
  const slot = update.slot;
  if (slot && slot.positionId) {
    const at = slots.findIndex((s) => s && s.positionId === slot.positionId);
    if (at >= 0) slots[at] = mergeSlot(slots[at], slot);
    else slots.push(mergeSlot({ positionId: slot.positionId }, slot));
  }
  slots.sort(update.compare ?? compareSlots);
  const manifest: SetManifest = {
    ...(update.header ?? {}),
    groupId,
    ...(update.taskType ? { taskType: update.taskType } : {}),
    images: slots,
  };
  const path = await saveFile(
    rootPath,
    category,
    fileName,
    new TextEncoder().encode(JSON.stringify(manifest)),
  );
  if (update.announce) emitGalleryUpdated({ rootPath, tab: 'gallery', category: galleryDir, path });
  return manifest;
}

/**
 * A queue that runs its tasks one after another in the order they were given; a task starts when the one
 * before it has ended, however it ended, and a failure rejects only its own caller.
 */
export function createSerialQueue(): <T>(task: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T>) => {
    const run = tail.then(task, task);
    tail = run.catch(() => undefined);
    return run;
  };
}

/** One serial queue per key (a set's group id, for example). */
export function createKeyedSerialQueue(): <T>(key: string, task: () => Promise<T>) => Promise<T> {
  const queues = new Map<string, { run: ReturnType<typeof createSerialQueue>; pending: number }>();
  return async <T>(key: string, task: () => Promise<T>) => {
    let entry = queues.get(key);
    if (!entry) queues.set(key, (entry = { run: createSerialQueue(), pending: 0 }));
    entry.pending++;
    try {
      return await entry.run(task);
    } finally {
      if (--entry.pending === 0) queues.delete(key);
    }
  };
}
