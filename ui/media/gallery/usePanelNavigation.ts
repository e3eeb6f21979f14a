// Moving about the gallery panel: tabs, folders in and out, the folder choices of each tab, and the
// selection (one record, all, the inverse).
import { useMemo } from 'react';
import { FEATURE_REGISTRY, TOOL_GALLERY_FOLDERS, galleryFolderLabel } from '@core/shop/featureRegistry';
import {
  ALL_CATEGORIES,
  MATERIAL_CATEGORIES,
  VIDEO_SETS_CATEGORY,
  type GalleryItem,
} from '../fileSystem/listImages';
import { type PanelTab, type GalleryPanelProps, WORKS_OPTIONS, joinPath, startCategory } from './panelModel';
import type { usePanelState } from './usePanelState';
import type { usePanelData } from './usePanelData';

export function usePanelNavigation(
  props: GalleryPanelProps,
  s: ReturnType<typeof usePanelState> & ReturnType<typeof usePanelData>,
) {
  const { tab, setTab, category, setCategory, setSubPaths, setSelectedIds, filtered } = s;

  const changeTab = (next: string) => {
    if (props.lockedTab) return;
    const t = next as PanelTab;
    setTab(t);
    setSelectedIds(new Set());
    setSubPaths({});
    setCategory(startCategory(t, props));
  };
  const enterFolder = (name: string, folderCategory: string) => {
    const target =
      category === ALL_CATEGORIES && tab !== 'other'
        ? folderCategory
        : tab === 'other'
          ? folderCategory
          : category;
    if (target !== category) setCategory(target);
    setSubPaths((prev) => ({ ...prev, [target]: joinPath(prev[target], name) }));
  };
  const goUp = () =>
    setSubPaths((prev) => {
      const parts = (prev[category] ?? '').split('/').filter(Boolean);
      parts.pop();
      return { ...prev, [category]: parts.join('/') };
    });

  const categoryOptions = useMemo(() => {
    if (tab === 'gallery') {
      const out = [{ label: '全部功能图', value: ALL_CATEGORIES }];
      if (props.enableVideoSetVirtualCategory) out.push({ label: '视频套装', value: VIDEO_SETS_CATEGORY });
      for (const f of FEATURE_REGISTRY) out.push({ label: f.label, value: f.galleryDir });
      // The simple tools' folders, outside the registry, are listed under their tools' names.
      for (const f of TOOL_GALLERY_FOLDERS) out.push({ label: f.label, value: f.galleryDir });
      // A folder a page names that neither table holds is offered as well.
      const given = props.currentFunctionDir;
      if (given && !out.some((o) => o.value === given))
        out.push({ label: galleryFolderLabel(given), value: given });
      return out;
    }
    if (tab === 'materials')
      return [...MATERIAL_CATEGORIES, ALL_CATEGORIES].map((c) => ({ label: c, value: c }));
    return WORKS_OPTIONS.map((c) => ({ label: c, value: c }));
  }, [tab, props.enableVideoSetVirtualCategory, props.currentFunctionDir]);

  // Selection.

  const toggle = (_e: unknown, record: GalleryItem) =>
    setSelectedIds((prev) => {
      const next = new Set(prev);
      if (next.has(record.id)) next.delete(record.id);
      else next.add(record.id);
      return next;
    });
  const selectAll = () => setSelectedIds(new Set(filtered.map((r) => r.id)));
  const invert = () =>
    setSelectedIds((prev) => {
      const next = new Set(prev);
      for (const r of filtered) {
        if (next.has(r.id)) next.delete(r.id);
        else next.add(r.id);
      }
      return next;
    });

  return { changeTab, enterFolder, goUp, categoryOptions, toggle, selectAll, invert };
}
