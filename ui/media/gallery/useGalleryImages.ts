// The listing behind a gallery panel: lists the view whenever it changes or on request, and lists it again
// 120 ms after the last gallery-updated event that concerns it (a burst of saves reloads once).
import { useCallback, useEffect, useRef, useState } from 'react';
import { clearBlobUrlCache } from '../fileSystem/displayUrl';
import { listImages, ALL_CATEGORIES, type GalleryItem } from '../fileSystem/listImages';
import { GALLERY_UPDATED_EVENT, type GalleryUpdatedDetail } from '../fileSystem/saveImage';

export const RELOAD_DELAY_MS = 120;

export interface GalleryView {
  rootPath: string;
  currentTab: string;
  selectedCategory: string;
  extraPaths?: string[];
  subPaths?: Record<string, string>;
}

const firstSegment = (category: string) =>
  String(category ?? '')
    .replace(/\\/g, '/')
    .split('/')[0];

/**
 * Whether a gallery-updated event concerns a panel: it names the panel's shop (when both name one), the
 * panel shows the gallery tab, and the panel shows all gallery folders or the event's folder (a save into a
 * sub-folder of that folder counts).
 */
export function takesGalleryEvent(
  detail: Partial<GalleryUpdatedDetail> | null | undefined,
  view: GalleryView,
): boolean {
  if (!detail) return false;
  if (detail.rootPath && view.rootPath && detail.rootPath !== view.rootPath) return false;
  if (detail.tab !== view.currentTab || view.currentTab !== 'gallery') return false;
  return (
    view.selectedCategory === ALL_CATEGORIES ||
    firstSegment(detail.category ?? '') === firstSegment(view.selectedCategory)
  );
}

export function useGalleryImages(view: GalleryView): {
  images: GalleryItem[];
  loading: boolean;
  loadImages: () => Promise<void>;
} {
  const { rootPath, currentTab, selectedCategory } = view;
  const extraKey = JSON.stringify(view.extraPaths ?? []);
  const subKey = JSON.stringify(view.subPaths ?? {});
  const viewKey = JSON.stringify([rootPath, currentTab, selectedCategory, extraKey, subKey]);
  // The listing shown and the view it was made for; a view without its listing yet is loading.
  const [shown, setShown] = useState<{ key: string; items: GalleryItem[] }>({ key: '', items: [] });
  const [reloading, setReloading] = useState(0);
  const latest = useRef(0);

  const list = useCallback(async () => {
    const run = ++latest.current;
    clearBlobUrlCache();
    let items: GalleryItem[] = [];
    try {
      items = await listImages({
        rootPath,
        tab: currentTab,
        selectedCategory,
        extraPaths: JSON.parse(extraKey),
        subPaths: JSON.parse(subKey),
      });
    } catch (e) {
      const text = String((e as Error)?.message ?? e);
      if (/permission|NotAllowed|权限/i.test(text)) console.warn('[useGalleryImages] 需要用户点击选择目录');
      else console.warn('[useGalleryImages] 加载失败:', e);
    }
    if (run === latest.current) setShown({ key: viewKey, items });
  }, [rootPath, currentTab, selectedCategory, extraKey, subKey, viewKey]);

  /** Lists the view again (the spinner shows until the new listing arrives). */
  const loadImages = useCallback(async () => {
    setReloading((n) => n + 1);
    try {
      await list();
    } finally {
      setReloading((n) => n - 1);
    }
  }, [list]);

  useEffect(() => {
    void list();
  }, [list]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onUpdated = (e: Event) => {
      const detail = (e as CustomEvent<GalleryUpdatedDetail>).detail;
      if (!takesGalleryEvent(detail, { rootPath, currentTab, selectedCategory })) return;
      if (timer !== undefined) clearTimeout(timer);
      // The grid stays (with its scroll position) until the new listing replaces it.
      timer = setTimeout(() => {
        timer = undefined;
        void list();
      }, RELOAD_DELAY_MS);
    };
    window.addEventListener(GALLERY_UPDATED_EVENT, onUpdated);
    return () => {
      window.removeEventListener(GALLERY_UPDATED_EVENT, onUpdated);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [rootPath, currentTab, selectedCategory, list]);

  return { images: shown.items, loading: shown.key !== viewKey || reloading > 0, loadImages };
}
