// What the gallery panel lists and offers: the records of the opened folder (listed again on each
// refresh), the sub-folders of the materials and works sub-menus, the enabled tools and their costs, and
// the search and selection over the records.
import { useEffect, useMemo, useRef } from 'react';
import { useCostEstimate } from '@core/catalogue/costEstimator';
import { getAvailableTaskTypes } from '@core/service/api/admin';
import { listSubdirs } from '@core/shop/projectFs';
import { useGalleryImages } from './useGalleryImages';
import type { usePanelState } from './usePanelState';

export function usePanelData(s: ReturnType<typeof usePanelState>) {
  const {
    drawingModel,
    rootPath,
    tab,
    category,
    subPaths,
    selectedIds,
    search,
    extraPaths,
    setMaterialSubdirs,
    setWorkSubdirs,
    setFeatures,
    refresh,
  } = s;

  const { images, loading, loadImages } = useGalleryImages({
    rootPath,
    currentTab: tab,
    selectedCategory: category,
    extraPaths,
    subPaths,
  });
  const firstLoad = useRef(true);
  useEffect(() => {
    if (firstLoad.current) {
      firstLoad.current = false;
      return;
    }
    void loadImages();
  }, [refresh, loadImages]);

  // The sub-folders offered by the materials and works sub-menus.
  useEffect(() => {
    if (!rootPath) return;
    let live = true;
    Promise.all([listSubdirs(rootPath, 'materials'), listSubdirs(rootPath, 'works')])
      .then(([m, w]) => {
        if (!live) return;
        setMaterialSubdirs(m);
        setWorkSubdirs(w);
      })
      .catch((e) => console.warn('[Gallery] 扫描子目录失败:', e));
    return () => {
      live = false;
    };
  }, [rootPath, refresh, setMaterialSubdirs, setWorkSubdirs]);

  useEffect(() => {
    let live = true;
    getAvailableTaskTypes()
      .then((reply) => {
        const available = reply?.available ?? {};
        if (live)
          setFeatures({
            inpaint: available.inpaint !== false,
            whiteBg: available.white_background !== false,
          });
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [rootPath, setFeatures]);

  const costOptions = { drawingModelId: drawingModel, count: 1, width: 1024, height: 1024, resolution: '1k' };
  const inpaintCost = useCostEstimate('inpaint', costOptions).total;
  const whiteBgCost = useCostEstimate('white_background', costOptions).total;
  const label = (points: number) => (points > 0 ? `${points} 翎币` : '? 翎币');

  const filtered = useMemo(() => {
    const q = search.trim().toLowerCase();
    if (!q) return images;
    return images.filter(
      (r) => r.name.toLowerCase().includes(q) || String(r.category).toLowerCase().includes(q),
    );
  }, [images, search]);
  const selected = useMemo(() => images.filter((r) => selectedIds.has(r.id)), [images, selectedIds]);

  return {
    images,
    loading,
    loadImages,
    firstLoad,
    costOptions,
    inpaintCost,
    whiteBgCost,
    label,
    filtered,
    selected,
  };
}
