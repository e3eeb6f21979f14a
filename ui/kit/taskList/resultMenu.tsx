// What the result-list pages (product scenes, try-on) share about a result card: the gallery record behind
// it, the entries of its context menu (the gallery's menu with the page's own actions), sending its picture
// to the materials or works library, and the display address of a saved result.
import type { MouseEvent } from 'react';
import { isDesktopShell } from '@core/host';
import { showToast } from '@core/tasks/taskToast';
import { getDisplayUrl, getLocalFileUrl, type GalleryItem } from '@media/fileSystem';
import { buildGalleryContextMenu, type GalleryMenuEntry } from '@media/gallery/galleryContextMenu';

export const fileNameOf = (path: string) =>
  String(path ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .pop() ?? '';
const isBlob = (u: string | undefined) => !!u && u.startsWith('blob:');

export interface ResultRecordInput {
  id: string;
  savedPath?: string;
  /** The gallery folder of the page. */
  folder: string;
  /** The name of an unsaved result. */
  fallbackName: string;
  url?: string;
}

/** The gallery record of a result card: its saved file, else a name and the page's folder. */
export function resultRecord(r: ResultRecordInput): GalleryItem {
  const saved = r.savedPath ? fileNameOf(r.savedPath) : '';
  const name = saved || r.fallbackName;
  return {
    id: r.id,
    path: r.savedPath || `gallery/${r.folder}/${name}`,
    name,
    url: r.url && !isBlob(r.url) ? r.url : '',
    category: r.folder,
    tab: 'gallery',
    originalFilePath: r.savedPath || r.url,
  };
}

export type SendToLibrary = (root: string, address: string, target: string) => Promise<string>;

/** Sends the shown picture into a materials or works category, with the page's messages. */
export async function sendShownPicture(
  kind: 'material' | 'work',
  root: string,
  shownUrl: string,
  target: string,
  send: SendToLibrary,
): Promise<void> {
  if (!root || !shownUrl) {
    showToast('warning', '图片或店铺目录为空，无法发送');
    return;
  }
  try {
    await send(root, shownUrl, target);
    showToast('success', (kind === 'material' ? '已发送到素材库 - ' : '已发送到作品库 - ') + target);
  } catch (e) {
    console.warn('[结果卡片] 发送失败:', e);
    showToast('error', kind === 'material' ? '发送素材库失败' : '发送作品库失败');
  }
}

export interface ResultMenuInput {
  record: GalleryItem;
  rootPath: string;
  shownUrl: string;
  sendToMaterial: SendToLibrary;
  sendToWork: SendToLibrary;
  onPreview: () => void;
  onEditPrompt: () => void;
  onDelete: () => void;
}

/** The gallery menu of a result card with the actions a result page supports. */
export function resultMenuEntries(o: ResultMenuInput): GalleryMenuEntry[] {
  return buildGalleryContextMenu(o.record, {
    onPreview: () => o.onPreview(),
    onSendToMaterial: (_r, target) =>
      void sendShownPicture('material', o.rootPath, o.shownUrl, target, o.sendToMaterial),
    onSendToWork: (_r, target) => void sendShownPicture('work', o.rootPath, o.shownUrl, target, o.sendToWork),
    onEditPrompt: () => o.onEditPrompt(),
    onDelete: () => o.onDelete(),
  });
}

/** Where the pointer menu of a right click opens. */
export const pointerAt = (e: MouseEvent) => ({ x: e.clientX, y: e.clientY });

/**
 * The display address of a saved result: the loopback address of its path inside the desktop host, else
 * the granted folder's address of its name in the page's category.
 */
export function savedResultUrl(
  rootPath: string,
  tab: string,
  category: string,
  path: string,
): Promise<string> {
  if (isDesktopShell()) return getLocalFileUrl(path);
  return getDisplayUrl({ rootPath, tab, category, fileName: fileNameOf(path) });
}
