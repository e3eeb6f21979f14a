// What every handler of the product-video page reads: the shop, the catalogue's models, the toasts, the
// page's waits, shop paths and display addresses, and the shots of the active set.
import { message as staticMessage } from 'antd';
import { utcStamp } from '@core/app/dates';
import { isDesktopShell } from '@core/host';
import { useStore } from '@core/session/store';
import { toPhysicalPath } from '@core/shop/featureRegistry';
import { getDisplayUrl, getLocalFileUrl } from '@media/fileSystem';
import { MASS_GALLERY_DIR, type VideoModelRecord } from '../../storyboard';
import { activeSetKey, shotsOfSet } from '../pageModel';
import type { PageShot } from '../pageTypes';
import { pv } from '../productVideoStore';
import { MASS_CATEGORY } from '../videoSet';
import { errorMessageText } from '@core/service/errors';

export const COMPOSE_PROGRESS_EVENT = 'video:compose-progress';
/** How the page waits (never through the task websocket); tests shorten the intervals. */
export const WAITS = {
  media: { timeoutMs: 1_800_000, intervalMs: 5000, preferWebSocket: false },
  audio: { timeoutMs: 600_000, intervalMs: 3000, preferWebSocket: false },
  analysis: { timeoutMs: 600_000, intervalMs: 3000, preferWebSocket: false },
  /** A submission whose reply was lost: how often and how long the service's task list is asked for it. */
  reconcile: { timeoutMs: 360_000, intervalMs: 3000, preferWebSocket: false },
};

export const shop = () => useStore.getState().currentProject;
export const rootOf = () => shop()?.rootPath ?? '';
export const catalogueModels = (): VideoModelRecord[] => {
  const s = useStore.getState();
  return (s.modelConfigs.length > 0 ? s.modelConfigs : s.systemModelConfigs) as VideoModelRecord[];
};

type Level = 'success' | 'warning' | 'error' | 'info';
export function notify(level: Level, text: string): void {
  const api = useStore.getState().messageApi as Record<Level, (t: string) => void> | null;
  if (api?.[level]) api[level](text);
  else staticMessage[level](text);
}

/** A model's catalogue name from the page's value (an id), for the set's `source.modelName`. */
export function modelNameOfId(id: string): string {
  const rec = catalogueModels().find((m) => String(m.id) === String(id));
  return rec?.model_name ?? rec?.modelName ?? String(id ?? '');
}

/** The page's value (the catalogue id) of a model name; '' when no record has it. */
export function modelIdOfName(name: string): string {
  const lower = String(name ?? '').toLowerCase();
  const rec = catalogueModels().find(
    (m) => String(m.id) === name || (m.model_name ?? m.modelName ?? '').toLowerCase() === lower,
  );
  return rec?.id !== undefined ? String(rec.id) : '';
}

/** A file of the MASS folder as a shop path: full inside the host, the category path in a browser. */
export function massPath(name: string): string {
  const root = rootOf().replace(/\\/g, '/').replace(/\/+$/, '');
  return isDesktopShell() && root
    ? `${root}/${toPhysicalPath(MASS_CATEGORY)}/${name}`
    : `${MASS_CATEGORY}/${name}`;
}

export const lastPart = (p: string) =>
  String(p ?? '')
    .split(/[/\\]/)
    .pop() ?? '';

/** The display address of a saved shop path. */
export async function displayUrlOfPath(path: string, category = MASS_GALLERY_DIR): Promise<string> {
  if (!path) return '';
  if (isDesktopShell() && /^\/|^[A-Za-z]:/.test(path)) return getLocalFileUrl(path);
  return getDisplayUrl({ rootPath: rootOf(), tab: 'gallery', category, fileName: lastPart(path) });
}

export const stamp = () => utcStamp();

export const allImages = () => [...pv().productImages, ...pv().refImages];

export function activeSetShots(): PageShot[] {
  const s = pv();
  return shotsOfSet(s.cloneShots, activeSetKey(s.cloneShots, s.directions, s.activeSetId));
}

/** A submission failure as the seller reads it: a connection lost before any reply is said in words. */
export function submitFailureText(e: unknown, fallback = '提交失败'): string {
  const m = errorMessageText(e, fallback);
  return /^Network Error$|timeout of \d+ms exceeded|Failed to fetch|Load failed/i.test(m)
    ? '网络连接中断，提交未完成，请检查网络后重试'
    : m;
}
