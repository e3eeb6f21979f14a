// The try-on page's settings: the shop, the catalogue's models (Seedream and Doubao left out), the page's
// slice without its list, the run's memory without the batch's progress, the modes they make, and the size
// of a drawing (a model limited to 1K holds the resolution at 1K) and what a result is saved with.
import { useEffect, useRef } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { isOneKOnlyModel } from '@core/catalogue/models-config';
import { useStore } from '@core/session/store';
import { useModelSizeOptions } from '@kit/controls';
import { useDrawingPixels, usePageModels } from '@kit/taskList/usePageModels';
import { useTryonSession } from './batchSession';
import { tryonSavePlan } from './tryonPlan';
import { useTryonStore, type TryonImage, type TryonTask } from './tryonState';

const drawable = (o: { value: string; _modelName?: string }) =>
  !/seedream|doubao/i.test(o.value) && !/seedream|doubao/i.test(o._modelName ?? '');

export function useTryonSettings() {
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const pageModels = usePageModels(drawable);
  const { drawingModel } = pageModels;
  // Everything but the list: settings changes re-render the controls, list changes only what shows them.
  const st = useTryonStore(useShallow(({ tasks: _tasks, ...rest }) => rest));
  const set = st.setTryonState;
  // The batch's progress is read by the progress box and the button alone.
  const session = useTryonSession(useShallow(({ progress: _progress, ...rest }) => rest));

  const multi = st.pairingMode === 'multi_product';
  const paired = st.pairingMode === 'paired';
  const folderOn = multi && session.folderBatch;
  const group = st.multiSceneMode !== 'single';

  const oneK = !!drawingModel && isOneKOnlyModel(drawingModel);
  useEffect(() => {
    if (oneK && st.resolution !== '1K') set({ resolution: '1K' });
  }, [oneK, st.resolution, set]);
  const sizeOptions = useModelSizeOptions(drawingModel, undefined, 'upper');
  const pixels = useDrawingPixels(drawingModel, st.aspectRatio, st.resolution);
  /** The model and size a drawing is submitted with. */
  const choice = () => ({
    modelId: drawingModel,
    aspectRatio: st.aspectRatio,
    resolution: oneK ? '1K' : st.resolution,
  });

  return {
    root,
    storeName,
    ...pageModels,
    st,
    set,
    session,
    multi,
    paired,
    folderOn,
    group,
    oneK,
    sizeOptions,
    pixels,
    choice,
  };
}

export type TryonSettings = ReturnType<typeof useTryonSettings>;

/**
 * The settings a result is saved with, as they are now (a result that arrives later is saved with the
 * settings of then), and the save plan a submission records.
 */
export function useSaveSettings(page: TryonSettings, products: TryonImage[]) {
  const { root, storeName, drawingModel, pixels } = page;
  const latest = useRef({ root, storeName, drawingModel, pixels, products });
  useEffect(() => {
    latest.current = { root, storeName, drawingModel, pixels, products };
  });
  const planFor = (task: TryonTask, prompt: string) => {
    const c = latest.current;
    return tryonSavePlan(task, prompt, {
      storeName: c.storeName,
      state: useTryonStore.getState(),
      model: c.drawingModel,
      size: c.pixels,
      productUrls: c.products.map((p) => p.url),
    });
  };
  return { latest, planFor };
}

export type SaveSettings = ReturnType<typeof useSaveSettings>;
