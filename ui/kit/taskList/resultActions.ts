// What a result-list page does with its cards and its gallery panel: taking a picture in, copying a card's
// prompt, taking a gallery picture into one of its picture lists, taking a gallery picture in as a finished
// card, and the arrival of a finished result (fetched, saved once through the task ledger, and written into
// its card).
import { sessionStore } from '@core/session/storage';
import { normalizeToPersistableUrl } from '@core/shop/stagingImageStore';
import type { RunningTask } from '@core/tasks/runningTask';
import { saveTaskOnce, type TaskSaveContext } from '@core/tasks/taskLedger';
import { uploadReferenceImage } from '@kit/intake';
import { resolveProjectFileLocation } from '@media/fileSystem';
import { pageMessage } from './pageMessage';
import { UNSAVED_TEXT, resultImageOf } from './taskList';
import { errorMessageText } from '@core/service/errors';

/** The list of addresses kept in session storage under `key` (nothing else that is stored there). */
export const readSessionList = (key: string): string[] => {
  const v = sessionStore.getJson(key);
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
};

/**
 * A picture the seller picked, uploaded in its role and kept at an address that outlives the session (under
 * the page's key); null when the upload failed, which is said (`failText` when it gives no reason) and, with
 * a `tag`, logged under it.
 */
export async function intakePicture(
  file: File,
  o: {
    role: 'product' | 'style';
    prefix?: string;
    root: string;
    pageKey: string;
    tag?: string;
    failText?: string;
  },
): Promise<string | null> {
  const r = await uploadReferenceImage(file, o.role, o.prefix ? { prefix: o.prefix } : undefined);
  if (!r.success || !r.image) {
    if (o.tag) console.warn('[' + o.tag + '] 图片上传失败:', r.error);
    pageMessage.error(r.error || (o.failText ?? '图片上传失败'));
    return null;
  }
  const blob = await (await fetch(r.image.url)).blob().catch(() => null);
  return normalizeToPersistableUrl(r.image.url, blob, o.root, o.pageKey);
}

/** Copies a card's prompt (the message is the same when the clipboard refuses). */
export const copyPrompt = (text: string) =>
  void navigator.clipboard?.writeText(text).then(
    () => pageMessage.success('已复制提示词'),
    () => pageMessage.success('已复制提示词'),
  );

/** A gallery picture taken into a list of at most `max` pictures, or the page's warning when it is full. */
export function sendIntoList(o: {
  count: number;
  max: number;
  fullText: string;
  addedText: string;
  add: () => void;
}): void {
  if (o.count >= o.max) return void pageMessage.warning(o.fullText);
  o.add();
  pageMessage.success(o.addedText);
}

/** The address and saved file of a gallery picture taken in as a finished card. */
export function importedResult(root: string, url: string, path: string | undefined) {
  const localPath =
    path && path !== url ? resolveProjectFileLocation(root, { originalFilePath: path }) : undefined;
  return { imageUrl: url, localPath };
}

/** The fields a finished card carries. */
export interface ArrivedFields {
  status: 'success' | 'failed';
  imageUrl?: string;
  localPath?: string;
  savedAt?: string;
  error?: string;
}

export interface ArrivalOptions {
  running: RunningTask;
  /** The shop folder of now (empty: nothing is saved, with `noShopText`). */
  root: string;
  noShopText: string;
  /** Fetches the picture before it is saved (its bytes, for the saved file or to show from memory). */
  fetch?: (url: string) => Promise<{ source?: string; bytes?: Uint8Array }>;
  /** A path a save made earlier (nothing is fetched or saved then). */
  earlier?: string;
  /** Writes the picture, given its address (or what `fetch` gave) and the ledger's save context. */
  write: (source: string, bytes: Uint8Array | undefined, save: TaskSaveContext) => Promise<string>;
  update: (fields: ArrivedFields) => void;
  /** The gallery shows what this arrival saved. */
  onSaved?: () => void;
  /** The card is shown from memory until its saved file takes over. */
  show?: (bytes: Uint8Array, source: string) => void;
  /** The card's failure when the task brought no picture (default "任务成功但未返回图片"). */
  missingText?: string;
  /** Set: nothing is saved without the fetched bytes, and this is said instead. */
  noBytesText?: string;
  /** What is said when the save failed (default "已生成，但自动保存失败：" and its reason). */
  saveFailedText?: (e: unknown) => string;
  /** The address the card keeps (default: the result's, but never a blob address). */
  keptUrl?: (url: string, bytes: Uint8Array | undefined) => string | undefined;
  /** How the page says a warning (default: its message). */
  warn?: (text: string) => void;
}

/**
 * A finished result: its picture saved once (a result the runtime saved while the page was away answers
 * its path), then its card finished, with "not saved" where no file was written.
 */
export async function finishArrival(o: ArrivalOptions): Promise<void> {
  const warn = o.warn ?? pageMessage.warning;
  const url = resultImageOf(o.running);
  if (!url) return o.update({ status: 'failed', error: o.missingText ?? '任务成功但未返回图片' });
  let source = url;
  let bytes: Uint8Array | undefined;
  if (!o.earlier && o.fetch) {
    const fetched = await o.fetch(url);
    source = fetched.source ?? url;
    bytes = fetched.bytes;
  }
  let localPath = o.earlier;
  if (!localPath && !bytes && o.noBytesText !== undefined) {
    warn(o.noBytesText);
  } else if (!localPath && o.root) {
    try {
      const paths = await saveTaskOnce(o.running.id, async (save) => [await o.write(source, bytes, save)]);
      const path = paths?.[0];
      if (!path) throw new Error('保存函数未返回本地路径');
      localPath = path;
      o.onSaved?.();
    } catch (e) {
      console.warn('[结果卡片] 自动保存失败:', e);
      warn(
        o.saveFailedText ? o.saveFailedText(e) : '已生成，但自动保存失败：' + errorMessageText(e, '未知错误'),
      );
    }
  } else if (!localPath) {
    warn(o.noShopText);
  }
  o.update({
    status: 'success',
    imageUrl: o.keptUrl ? o.keptUrl(url, bytes) : url.startsWith('blob:') ? undefined : url,
    localPath,
    savedAt: localPath ? new Date().toISOString() : undefined,
    error: localPath ? undefined : UNSAVED_TEXT,
  });
  // Registered only now, as the display releases the addresses of entries that are not finished yet.
  if (bytes) o.show?.(bytes, source);
}
